// "data.hcf" is outside bytes: any file reads as a settings word or as none, and a word read back from
// what was written is the word written.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/config_flags.h"
#include "fuzz/fuzz_scratch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = FuzzScratchFile("data.hcf");
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    const uint32_t word = ReadConfigWord(path.c_str());
    if (WriteConfigWord(word, path.c_str()) && ReadConfigWord(path.c_str()) != word)
        std::abort();
    std::remove(path.c_str());
    return 0;
}
