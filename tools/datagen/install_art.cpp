#include "install_art.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "jersey_art.h"

namespace datagen {
namespace {

constexpr uint32_t kIce = 0xE8F0F8;
constexpr uint32_t kIceShade = 0xC8D8E8;
constexpr uint32_t kRed = 0xB01820;
constexpr uint32_t kBlue = 0x1838A0;
constexpr uint32_t kPuck = 0x181818;
constexpr uint32_t kPuckEdge = 0x505050;
constexpr uint32_t kBoards = 0xF4F4F0;
constexpr uint32_t kMenuGrey = 0xC0C0C0;
constexpr uint32_t kGold = 0xF0BE28;
constexpr uint32_t kNavy = 0x142A6E;

} // namespace

void RgbImage::Fill(uint32_t colour) {
    std::fill(pixels.begin(), pixels.end(), colour);
}

void RgbImage::Rect(int x, int y, int w, int h, uint32_t colour) {
    for (int j = std::max(0, y); j < std::min(height, y + h); ++j)
        for (int i = std::max(0, x); i < std::min(width, x + w); ++i)
            pixels[static_cast<size_t>(j) * width + i] = colour;
}

void RgbImage::Ellipse(double cx, double cy, double rx, double ry, uint32_t colour) {
    for (int j = 0; j < height; ++j)
        for (int i = 0; i < width; ++i) {
            const double dx = (i + 0.5 - cx) / rx;
            const double dy = (j + 0.5 - cy) / ry;
            if (dx * dx + dy * dy <= 1.0)
                pixels[static_cast<size_t>(j) * width + i] = colour;
        }
}

void RgbImage::Line(double x0, double y0, double x1, double y1, double thickness, uint32_t colour) {
    const double length = std::max(1.0, std::hypot(x1 - x0, y1 - y0));
    for (double t = 0; t <= length; t += 0.5) {
        const double x = x0 + (x1 - x0) * t / length;
        const double y = y0 + (y1 - y0) * t / length;
        Ellipse(x, y, thickness / 2, thickness / 2, colour);
    }
}

void RgbImage::Text(int x, int y, int scale, const std::string& text, uint32_t colour) {
    constexpr int kTallest = 9;
    for (char c : text) {
        int rows = 0;
        const char* const* dots = GlyphDots(c, &rows);
        if (!dots) {
            x += 3 * scale;
            continue;
        }
        // Letters stand on the digits' baseline; an apostrophe hangs from their top, or "'98" reads ",98".
        const int top = c == '\'' ? 0 : kTallest - rows;
        int width = 0;
        for (int r = 0; r < rows; ++r)
            for (int i = 0; dots[r][i]; ++i) {
                width = std::max(width, i + 1);
                if (dots[r][i] == '#')
                    Rect(x + i * scale, y + (top + r) * scale, scale, scale, colour);
            }
        x += (width + 1) * scale;
    }
}

Bytes RgbImage::Encode() const {
    const uint32_t rowBytes = (static_cast<uint32_t>(width) * 3 + 3) & ~3u;
    const uint32_t imageSize = rowBytes * static_cast<uint32_t>(height);
    Bytes b;
    put_u8(b, 'B');
    put_u8(b, 'M');
    put_u32(b, 54 + imageSize);
    put_u32(b, 0);
    put_u32(b, 54);
    put_u32(b, 40);
    put_u32(b, static_cast<uint32_t>(width));
    put_u32(b, static_cast<uint32_t>(height));
    put_u16(b, 1);
    put_u16(b, 24);
    put_u32(b, 0);
    put_u32(b, imageSize);
    put_u32(b, 0);
    put_u32(b, 0);
    put_u32(b, 0);
    put_u32(b, 0);
    for (int y = height - 1; y >= 0; --y) {
        for (int x = 0; x < width; ++x) {
            const uint32_t p = pixels[static_cast<size_t>(y) * width + x];
            put_u8(b, static_cast<uint8_t>(p));
            put_u8(b, static_cast<uint8_t>(p >> 8));
            put_u8(b, static_cast<uint8_t>(p >> 16));
        }
        for (uint32_t pad = static_cast<uint32_t>(width) * 3; pad < rowBytes; ++pad)
            put_u8(b, 0);
    }
    return b;
}

namespace {

// A puck seen from above at an angle, turned by `turn` (0..1 of a full turn): the logo band shows which way.
RgbImage PuckPicture(int frame) {
    RgbImage p(110, 110, kMenuGrey);
    const double turn = frame / 12.0 * 2 * M_PI;
    p.Ellipse(55, 62, 44, 22, 0x0A0A0A);
    p.Rect(11, 44, 88, 18, 0x0A0A0A);
    p.Ellipse(55, 44, 44, 22, kPuckEdge);
    p.Ellipse(55, 44, 40, 19, kPuck);
    // The logo across the top face turns with the puck.
    const double cx = std::cos(turn) * 30;
    const double cy = std::sin(turn) * 14;
    p.Line(55 - cx, 44 - cy, 55 + cx, 44 + cy, 6, kRed);
    p.Ellipse(55, 44, 8, 4, kGold);
    return p;
}

RgbImage TitlePicture() {
    RgbImage p(640, 512, kIce);
    // The rink from above: boards, red centre line, blue lines, the centre circle and two faceoff circles.
    p.Rect(0, 0, 640, 24, kBoards);
    p.Rect(0, 488, 640, 24, kBoards);
    p.Rect(0, 22, 640, 3, kNavy);
    p.Rect(0, 487, 640, 3, kNavy);
    p.Rect(190, 25, 10, 462, kBlue);
    p.Rect(440, 25, 10, 462, kBlue);
    p.Rect(316, 25, 8, 462, kRed);
    for (int r : {70, 67}) {
        p.Ellipse(320, 256, r, r, r == 70 ? kBlue : kIce);
    }
    p.Ellipse(320, 256, 5, 5, kBlue);
    for (int x : {95, 545})
        for (int y : {140, 372}) {
            p.Ellipse(x, y, 46, 46, kRed);
            p.Ellipse(x, y, 43, 43, kIce);
            p.Ellipse(x, y, 4, 4, kRed);
        }
    for (int x = 0; x < 640; x += 7)
        for (int y = 30 + (x % 3) * 11; y < 480; y += 37)
            p.Rect(x, y, 1, 1, kIceShade);
    // The title across the ice.
    p.Rect(60, 196, 520, 120, kNavy);
    p.Rect(64, 200, 512, 112, 0x20409A);
    // Letters are six rows high in a nine-row cell: the name's stand on 286, and the year's line, small
    // enough to fit under it, keeps inside the box.
    p.Text(96, 214, 8, "KTX FROSTLINE", kGold);
    p.Text(282, 291, 2, "'98 DEMO", 0xFFFFFF);
    return p;
}

// The wizard's and finish dialog's picture: a goalie's net under the lights, the puck flying in.
RgbImage SidePicture() {
    RgbImage p(175, 265, 0x102040);
    for (int y = 0; y < 265; ++y)
        p.Rect(0, y, 175, 1, y < 150 ? 0x102040 + ((y / 10) << 16) : kIce);
    p.Rect(0, 150, 175, 4, kRed);
    // The net: frame and mesh.
    p.Line(40, 230, 40, 175, 4, kRed);
    p.Line(135, 230, 135, 175, 4, kRed);
    p.Line(40, 175, 135, 175, 4, kRed);
    for (int x = 44; x < 133; x += 8)
        p.Line(x, 178, x, 228, 1, 0xDDDDDD);
    for (int y = 182; y < 228; y += 8)
        p.Line(42, y, 133, y, 1, 0xDDDDDD);
    p.Ellipse(100, 200, 6, 3, kPuck);
    p.Text(14, 30, 3, "FROSTLINE", kGold);
    p.Text(44, 60, 3, "'98", 0xFFFFFF);
    return p;
}

// One frame of the slap shot: a skater's stick swings back (frames 0-7) and through (8-14).
RgbImage SlapPicture(int frame) {
    RgbImage p(90, 80, kMenuGrey);
    p.Rect(0, 66, 90, 14, kIce);
    // The skater: legs, body, helmet.
    p.Line(40, 64, 34, 48, 5, kNavy);
    p.Line(48, 64, 50, 48, 5, kNavy);
    p.Rect(34, 26, 20, 24, kRed);
    p.Ellipse(46, 20, 7, 7, kNavy);
    // The stick: its angle follows the frame.
    const double back = frame < 8 ? frame / 7.0 : 1.0 - (frame - 7) / 7.0;
    const double angle = (0.15 + 0.75 * back) * M_PI;
    const double hx = 46, hy = 34;
    const double ex = hx + std::cos(angle) * 36;
    const double ey = hy + std::sin(angle) * 32;
    p.Line(hx, hy, ex, ey, 3, 0x8A5A2A);
    p.Line(ex, ey, ex + (angle < M_PI / 2 ? 8 : -8), ey, 3, 0x202020);
    return p;
}

// One frame of the goalie's save: the pads drop and the glove goes up.
RgbImage SavePicture(int frame) {
    RgbImage p(45, 60, kMenuGrey);
    const double spread = std::sin(frame / 13.0 * M_PI);
    p.Rect(14, 18, 17, 20, kBlue);
    p.Ellipse(22, 12, 6, 6, 0xEEEEEE);
    p.Line(18, 38, 18 - spread * 10, 56, 6, 0xFFFFFF);
    p.Line(27, 38, 27 + spread * 10, 56, 6, 0xFFFFFF);
    p.Ellipse(32 + spread * 6, 22 - spread * 10, 5, 5, 0x8A5A2A);
    p.Rect(6 - static_cast<int>(spread * 4), 26, 8, 10, 0xFFFFFF);
    return p;
}

RgbImage SmallPuck() {
    RgbImage p(7, 6, kMenuGrey);
    p.Ellipse(3.5, 3, 3.5, 3, kPuck);
    return p;
}

// The copy dialog's scoreboard post: the clock that counts the marks down.
RgbImage CopyPost() {
    RgbImage p(33, 56, kNavy);
    p.Rect(3, 3, 27, 18, 0x000000);
    p.Text(5, 7, 2, "FL", kGold);
    p.Rect(14, 21, 5, 35, 0x606060);
    return p;
}

// The progress dialog's background: an empty scoreboard of six rows, and the bands that fill them.
RgbImage ProgressBackground() {
    RgbImage p(336, 237, kNavy);
    p.Rect(0, 0, 336, 80, 0x0C1C4C);
    p.Text(60, 20, 4, "INSTALLING", kGold);
    for (int row = 0; row < 6; ++row)
        p.Rect(0, 87 + row * 25, 336, 23, 0x303848);
    return p;
}

RgbImage ProgressBands() {
    RgbImage p(336, 150, 0);
    for (int row = 0; row < 6; ++row)
        for (int x = 0; x < 336; ++x) {
            const uint32_t red = 0x40 + x * 0xBF / 336;
            p.Rect(x, row * 25, 1, 23, red << 16 | (0x20 + row * 0x18) << 8 | 0x20);
        }
    return p;
}

// The bar's marker, a puck: the mask keeps the background around it (white there, black under the puck)
// and the sprite adds the puck (black around it).
RgbImage MarkerMask() {
    RgbImage p(20, 20, 0xFFFFFF);
    p.Ellipse(10, 12, 9, 6, 0);
    return p;
}

RgbImage MarkerSprite() {
    RgbImage p(20, 20, 0);
    p.Ellipse(10, 12, 9, 6, kPuckEdge);
    p.Ellipse(10, 11, 8, 5, kPuck);
    return p;
}

} // namespace

std::vector<Resource> ProgramResources(std::string_view program) {
    std::vector<Resource> out;
    char name[24];
    if (program == "launch") {
        for (int i = 0; i < 12; ++i) {
            std::snprintf(name, sizeof name, "OSTRELPUCK%02d", i + 1);
            out.push_back({name, 0, PuckPicture(i).Encode()});
        }
        return out;
    }
    if (program == "setup") {
        out.push_back({"TITLE98", 0, TitlePicture().Encode()});
        out.push_back({"", 104, SidePicture().Encode()});
        out.push_back({"", 129, SmallPuck().Encode()});
        out.push_back({"", 152, CopyPost().Encode()});
        out.push_back({"", 168, MarkerSprite().Encode()});
        out.push_back({"", 170, MarkerMask().Encode()});
        out.push_back({"", 171, ProgressBands().Encode()});
        out.push_back({"", 172, ProgressBackground().Encode()});
        for (int i = 0; i < 15; ++i) {
            std::snprintf(name, sizeof name, "SLAP%02d", i);
            out.push_back({name, 0, SlapPicture(i).Encode()});
        }
        for (int i = 0; i < 14; ++i) {
            std::snprintf(name, sizeof name, "SAVE%02d", i);
            out.push_back({name, 0, SavePicture(i).Encode()});
        }
        return out;
    }
    throw std::invalid_argument("no resources for " + std::string(program));
}

} // namespace datagen
