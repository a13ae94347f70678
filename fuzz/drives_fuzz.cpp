// SHIM_DRIVES is outside bytes: any text gives drive letters, each once and in order, never more than it has
// entries.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "shim/machine/scripts.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    size_t entries = 1;
    for (char c : text)
        entries += c == ';';
    const std::string letters = shim::drive_letters(text);
    if (letters.size() > entries || letters.size() > 26)
        std::abort();
    for (size_t i = 0; i < letters.size(); ++i)
        if (letters[i] < 'A' || letters[i] > 'Z' || (i > 0 && letters[i] <= letters[i - 1]))
            std::abort();
    return 0;
}
