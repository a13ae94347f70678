// A small painter for the stand-in screen art: an RGBA image with anti-aliased shapes, gradients, noise and
// FreeType text, and the quantiser that turns a screen's pictures into 8-bit images over one shared 256-entry
// 6-bit palette (entry 0 stays black and means "transparent" in keyed pictures).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "datagen.h"

namespace datagen {

struct Rgba {
    float r = 0, g = 0, b = 0, a = 1;
};
inline Rgba rgb(int r, int g, int b, float a = 1.f) {
    return Rgba{r / 255.f, g / 255.f, b / 255.f, a};
}
Rgba mix(const Rgba& a, const Rgba& b, float t);
// The colour with its components scaled (darker below 1).
Rgba shade(const Rgba& c, float f);

struct Vec2 {
    float x, y;
};

// A colour by position (a gradient, a texture).
using Paint = std::function<Rgba(float x, float y)>;
Paint solid(Rgba c);
Paint vertical(float y0, Rgba top, float y1, Rgba bottom);
Paint linear(Vec2 from, Rgba a, Vec2 to, Rgba b);
Paint radial(Vec2 centre, float radius, Rgba inner, Rgba outer);

class FtFace;

class Image {
public:
    Image(int width, int height, Rgba fill = Rgba{0, 0, 0, 0});

    int width() const { return w_; }
    int height() const { return h_; }
    Rgba& at(int x, int y) { return px_[size_t(y) * w_ + x]; }
    const Rgba& at(int x, int y) const { return px_[size_t(y) * w_ + x]; }

    // Paints `paint` over a pixel with a coverage of 0-1 (source-over).
    void blend(int x, int y, const Rgba& c, float coverage);

    void fill(const Paint& paint);
    // Anti-aliased shapes (4 x 4 samples a pixel).
    void polygon(const std::vector<Vec2>& points, const Paint& paint);
    void rect(float x0, float y0, float x1, float y1, const Paint& paint);
    void rounded_rect(float x0, float y0, float x1, float y1, float radius, const Paint& paint);
    void ellipse(float cx, float cy, float rx, float ry, const Paint& paint);
    void ring(float cx, float cy, float rx, float ry, float width, const Paint& paint);
    void line(float x0, float y0, float x1, float y1, float width, const Paint& paint);
    // Adds grain: each pixel's colour moved by up to +-amount, from a fixed seed.
    void noise(float amount, uint32_t seed);
    // Draws another image over this one at (x, y).
    void draw(const Image& other, int x, int y);
    // A soft box blur of the alpha channel used as a shadow below everything already drawn? No: a blurred
    // copy of this image (radius in pixels), for glows.
    Image blurred(int radius) const;

    // Text in a face and size, its left end of the baseline at (x, y); outline and shadow in pixels.
    // Returns the text's width.
    int text(FtFace& face, int pixels, double slant, float x, float y, const std::string& cp1252,
             const Paint& fill, float outline = 0, Rgba outlineColour = Rgba{0, 0, 0, 1}, float shadow = 0);
    static int text_width(FtFace& face, int pixels, double slant, const std::string& cp1252);

private:
    int w_, h_;
    std::vector<Rgba> px_;
};

// A palette built for a set of pictures, and the pictures as 8-bit images over it.
class Quantiser {
public:
    // Collects the colours of a picture (pixels with alpha below 0.5 are transparent).
    void add(const Image& image, float weight = 1.f);
    // Builds the palette: entry 0 black, up to 255 more entries by median cut.
    void build();
    // 768 bytes of 6-bit RGB.
    Bytes palette6() const;
    // The picture as indices: transparent pixels 0 when `keyed`, every other pixel 1-255.
    std::vector<uint8_t> indices(const Image& image, bool keyed) const;

private:
    struct Sample {
        uint8_t r, g, b; // 6-bit
        float weight;
    };
    std::vector<Sample> samples_;
    std::vector<std::array<uint8_t, 3>> palette_; // 6-bit entries, 0 = black
    mutable std::vector<int16_t> cache_;          // 18-bit colour -> index
};

// A container bitmap object: the 16-byte header (x, y, width, height, stride, flags 0, four bytes of
// space), a row table of `height` zero slots, then the rows.
Bytes bitmap_object(int width, int height, const std::vector<uint8_t>& pixels, int x = 0, int y = 0);

// Writes an image as a 24-bit BMP (for looking at the art while making it).
void write_bmp(const std::string& path, const Image& image);

} // namespace datagen
