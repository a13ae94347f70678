// A stand-in for videocheck in the configuration sheet's tests: it notes its arguments as a line of
// "calls.txt" in its current directory and exits with the number that "answer.txt" there holds.
#include <cstdio>

int main(int argc, char** argv) {
    if (FILE* calls = std::fopen("calls.txt", "a")) {
        for (int i = 0; i < argc; ++i)
            std::fprintf(calls, "%s%s", i ? "|" : "", argv[i]);
        std::fputc('\n', calls);
        std::fclose(calls);
    }
    long code = -99;
    if (FILE* answer = std::fopen("answer.txt", "r")) {
        if (std::fscanf(answer, "%ld", &code) != 1)
            code = -99;
        std::fclose(answer);
    }
    return static_cast<int>(code);
}
