// The overhead game's command line is outside bytes: only its first 29 characters are kept, always ended,
// and a word is found in them exactly when it is there, never reading past the line's end.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "game2d/display2d.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string line(reinterpret_cast<const char*>(data), size);
    SetCommandLineCopy(line.c_str());
    if (g_CommandLineCopy[kCommandLineCopySize - 1] != '\0')
        std::abort();
    const std::string kept = std::string(line.c_str()).substr(0, kCommandLineCopySize - 1);
    if (kept != g_CommandLineCopy)
        std::abort();
    for (const char* word : {"win", "dbg", "99"})
        if (CommandLineHas(word) != (kept.find(word) != std::string::npos ? 1 : 0))
            std::abort();
    return 0;
}
