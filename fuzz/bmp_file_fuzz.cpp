// The stand-in's BMP reader on arbitrary bytes: a picture that fits what the bytes can hold, or none.
#include <cstdint>
#include <cstdlib>
#include <optional>

#include "gdi/bmp_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::optional<shim::dlg::Picture> picture = shim::dlg::decode_bmp(data, size);
    if (!picture)
        return 0;
    // A pixel takes at least one bit of the file.
    const size_t pixels = static_cast<size_t>(picture->width) * static_cast<size_t>(picture->height);
    if (picture->width <= 0 || picture->height <= 0 || picture->pixels.size() != pixels || pixels > size * 8)
        std::abort();
    for (uint32_t p : picture->pixels)
        if (p > 0xFFFFFF)
            std::abort();
    return 0;
}
