// Feeds arbitrary bytes to the PCX reader of the player photos: what it accepts must be decoded inside the
// file and the picture, and what it refuses is said to be damaged.
#include <cstddef>
#include <cstdint>

#include "frontend/list_rows.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    uint8_t palette[768];
    const char* damage = nullptr;
    std::unique_ptr<Bitmap> b = DecodePcx(std::span<const uint8_t>(data, size), palette, &damage);
    if (!b && !damage)
        __builtin_trap();
    if (b && b->width > 0)
        return b->Row(b->height - 1)[b->width - 1] == 0x5A;
    return 0;
}
