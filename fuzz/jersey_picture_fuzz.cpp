// Feeds arbitrary bytes to the jersey composer's BMP reader as a file: what it accepts must have been read
// inside the bytes, and its palette, usage count and a copy onto another picture must stay inside the
// pictures.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "texpatch/jersey.h"
#include "texpatch/picture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The library's diagnostics would only slow the run.
    static FILE* quiet = std::freopen("/dev/null", "w", stdout);
    (void)quiet;
    if (size == 0)
        return 0;
    FILE* file = fmemopen(const_cast<uint8_t*>(data), size, "rb");
    if (!file)
        return 0;
    Picture picture;
    const bool ok = ReadBmp(file, picture);
    std::fclose(file);
    if (!ok || picture.pixels.size() > (1u << 22))
        return 0;
    std::vector<PaletteEntry> palette;
    int depth = 0;
    int colours = 0;
    ReadBmpPalette(picture, 256, palette, &depth, &colours);
    if (depth > 8)
        return 0;
    CountPaletteUsage(picture, palette, colours);
    Picture target;
    target.Allocate(64, 64, {1, 2, 3});
    BlitPicture(target, picture, palette, 255, -3, 5, 2, -1, picture.width, picture.Rows(), nullptr);
    const Rgb16 text{200, 10, 10};
    BlitPicture(target, picture, palette, 255, 10, 10, 0, 0, 40, 6, &text);
    return 0;
}
