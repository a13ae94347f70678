// Feeds arbitrary bytes to the bitmap and palette readers: a container bitmap (header, row table, rows) and
// a 6-bit palette; what they accept is drawn, keyed and clipped, into a canvas.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "frontend/bitmap.h"
#include "frontend/canvas.h"
#include "frontend/testing/surface_canvas.h"

namespace {

Canvas* TestCanvas() {
    static fetest::SurfaceCanvas s(64, 48);
    return s.canvas();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The first 768 bytes (when there are that many) are a palette, the rest a bitmap.
    uint16_t palette[256] = {};
    std::vector<uint8_t> bytes(data, data + size);
    if (bytes.size() >= 768) {
        PaletteTo16Bit(bytes.data(), palette, kFormat555);
        bytes.erase(bytes.begin(), bytes.begin() + 768);
    }
    std::unique_ptr<Bitmap> bitmap = Bitmap::Relocate(std::span<uint8_t>(bytes));
    Canvas* canvas = TestCanvas();
    if (!bitmap || !canvas)
        return 0;
    canvas->PutBitmapKeyed(*bitmap, palette, ClipRect{1, 1, 62, 46});
    canvas->PutBitmapClipped(*bitmap, palette);
    canvas->PutBitmap(*bitmap, palette);
    return 0;
}
