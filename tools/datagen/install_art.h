// The pictures that setup and launch carry among their resources: setup's title, wizard picture, copy
// animation and progress board, and launch's spinning puck. Drawn here, compiled into each program by
// rescomp.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "datagen.h"

namespace datagen {

// A 24-bit picture under construction: 0x00RRGGBB pixels, rows from the top.
struct RgbImage {
    RgbImage(int w, int h, uint32_t fill = 0)
        : width(w), height(h), pixels(static_cast<size_t>(w) * h, fill) {}
    void Fill(uint32_t colour);
    void Rect(int x, int y, int w, int h, uint32_t colour);
    void Ellipse(double cx, double cy, double rx, double ry, uint32_t colour);
    void Line(double x0, double y0, double x1, double y1, double thickness, uint32_t colour);
    // Capitals, digits, blanks and ' - . in the jersey lettering, `scale` pixels a dot, bottoms aligned.
    void Text(int x, int y, int scale, const std::string& text, uint32_t colour);
    // A 24-bit BMP file.
    Bytes Encode() const;

    int width;
    int height;
    std::vector<uint32_t> pixels;
};

struct Resource {
    std::string name; // empty for an integer id
    int id;
    Bytes bmp;
};

// The bitmap resources of "setup" or "launch".
std::vector<Resource> ProgramResources(std::string_view program);

} // namespace datagen
