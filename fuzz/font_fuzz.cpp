// Feeds arbitrary bytes to the font reader as a ".fon" file: what it accepts must measure and draw every
// character (its glyph decoded inside the glyph's bytes, every pixel inside the canvas and the clip).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "frontend/canvas.h"
#include "frontend/font.h"
#include "frontend/testing/surface_canvas.h"

namespace {

Canvas* TestCanvas() {
    static fetest::SurfaceCanvas s(96, 64);
    return s.canvas();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::unique_ptr<Font> font = Font::Parse(std::span<const uint8_t>(data, size));
    if (!font)
        return 0;
    FontColours colours;
    colours.Build(*font, kFontTints[3], kFormat565);
    Canvas* canvas = TestCanvas();
    if (!canvas || !canvas->Lock())
        return 0;
    char text[2] = {0, 0};
    int width = 0;
    for (int c = 1; c < 256; ++c) {
        text[0] = static_cast<char>(c);
        width += TextWidthOf(*font, text);
        DrawGlyph(*canvas, colours, 40 - c % 50, 30, static_cast<uint8_t>(c), ClipRect{2, 3, 80, 50});
    }
    PrintText(*canvas, colours, -10, 20, ClipRect{0, 0, 95, 63}, "The quick brown fox \xE9\xFC\xDF");
    canvas->Unlock();
    return width == -1;
}
