// A program's arguments are outside bytes (a shortcut, a script, a user's typing): whatever they hold, the
// command line the stand-in builds from them splits back into the same words, and any text splits without
// fault.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "shim/machine/command_line.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    size_t first_end = 0;
    const std::vector<std::string> split = shim::kernel::split_command_line(text, &first_end);
    if (first_end > text.size())
        std::abort();
    // The bytes as an argument vector, split at each NUL. A program's name holds no quote and is never empty.
    std::vector<std::string> words(1);
    for (char c : text) {
        if (c == '\0')
            words.emplace_back();
        else
            words.back() += c;
    }
    if (words[0].empty() || words[0].find('"') != std::string::npos)
        return 0;
    if (shim::kernel::split_command_line(shim::kernel::join_command_line(words)) != words)
        std::abort();
    return 0;
}
