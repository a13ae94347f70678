// SHIM_ANSWERS files are outside bytes: any text gives its answers, line by line, and never more answers than
// it has lines.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "shim/machine/scripts.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    size_t lines = 1;
    for (char c : text)
        lines += c == '\n';
    if (shim::answer_entries(text) > lines)
        std::abort();
    return 0;
}
