// A program that only tells how it was started: its arguments and its current directory, appended as one
// line to the file RECORD_START names. The launcher tests put it where a game or setup would be.
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

int main(int argc, char** argv) {
    const char* record = std::getenv("RECORD_START");
    if (!record)
        return 1;
    FILE* f = std::fopen(record, "a");
    if (!f)
        return 1;
    char cwd[4096] = {};
    if (!getcwd(cwd, sizeof cwd))
        cwd[0] = '\0';
    for (int i = 0; i < argc; ++i)
        std::fprintf(f, "%s%s", i ? " | " : "", argv[i]);
    std::fprintf(f, " @ %s\n", cwd);
    std::fclose(f);
    return 0;
}
