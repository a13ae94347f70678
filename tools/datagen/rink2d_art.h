// The overhead game's match art ("gart\"): its palettes, the sprite encoder and the painters of the rink,
// the skaters, goalies, referee and puck, the head-up display's pieces and the team files.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "datagen.h"

namespace datagen::rink2d {

using Colour = std::array<uint8_t, 3>; // 6-bit

// The sprite value that shades the page pixel under it.
constexpr uint8_t kShadePixel = 199;

// The rink palette's 200 fixed colours and the overlay palette's 256.
const std::vector<Colour>& rink_palette();
const std::vector<Colour>& overlay_palette();

// The nearest colour (8-bit components) among palette entries [first, last].
uint8_t nearest(const std::vector<Colour>& palette, int r, int g, int b, int first, int last);

// An 8-bit picture; 0 is transparent.
struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;
    Picture(int w, int h) : width(w), height(h), pixels(size_t(w) * h, 0) {}
    uint8_t& at(int x, int y) { return pixels[size_t(y) * width + x]; }
    uint8_t at(int x, int y) const { return pixels[size_t(y) * width + x]; }
    bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
};

// A sprite frame record: the hot spot (x from the left, y from the top), the stick point's offset in pixels
// from the hot spot, and the picture as columns (0 transparent; 199 shades the page under it).
Bytes frame_record(const Picture& p, int hotX, int hotY, int stickX = 0, int stickY = 0);

// The 6 x 5 font: glyph g of variant v (0 or 1) as 30 pixels, 1 where set.
const std::array<uint8_t, 30>& font_glyph(int glyph);

} // namespace datagen::rink2d
