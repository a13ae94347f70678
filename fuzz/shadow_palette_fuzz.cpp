// The shadows' palette file is outside bytes: any file gives 32 colours, each from its own four bytes or
// black, and is called short exactly when it lacks some.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "present/shadow_sprites.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    uint8_t rgb[kShadowColours][3];
    const bool whole = ReadShadowPalette(std::span<const uint8_t>(data, size), rgb);
    if (whole != (size >= size_t(kShadowColours) * 4 - 1))
        std::abort();
    for (int i = 0; i < kShadowColours; ++i) {
        const size_t at = size_t(i) * 4;
        const bool there = at + 2 < size;
        if (rgb[i][0] != (there ? data[at + 2] : 0) || rgb[i][1] != (there ? data[at + 1] : 0) ||
            rgb[i][2] != (there ? data[at] : 0))
            std::abort();
    }
    return 0;
}
