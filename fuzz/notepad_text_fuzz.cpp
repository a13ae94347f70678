// The file Notepad's stand-in shows is outside bytes: any of them give valid UTF-8 without a NUL or a
// carriage return, at most three bytes for each byte read.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "shim/machine/text_window.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text = shim::notepad_text(std::string_view(reinterpret_cast<const char*>(data), size));
    if (text.size() > 3 * size)
        std::abort();
    for (size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (b == 0 || b == '\r')
            std::abort();
        const size_t n = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : 0;
        if (n == 0 || i + n > text.size())
            std::abort();
        for (size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
                std::abort();
        i += n;
    }
    return 0;
}
