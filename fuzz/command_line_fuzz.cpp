// The game's command line is outside bytes: any text either keeps the stored settings (only a first word of
// "-r0", in either case) or asks for the configuration sheet, never reading past its end.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "game3d/shell.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string line(reinterpret_cast<const char*>(data), size);
    const int asks = CommandLineAsksForConfig(line.c_str());
    const size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line[start] == '\0')
        return asks == 0 ? 0 : (std::abort(), 0);
    const std::string word = line.substr(start, line.find_first_of(std::string(" \t\0", 3), start) - start);
    const bool keep = word.size() == 3 && word[0] == '-' &&
                      std::tolower(static_cast<unsigned char>(word[1])) == 'r' && word[2] == '0';
    if (asks != (keep ? 0 : 1))
        std::abort();
    return 0;
}
