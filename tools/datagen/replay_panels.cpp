// The instant replay's control panels: one 8-bit sheet per input device (a four-button pad, a gamepad, the
// keyboard in English, French and German), holding the panel pictures that are always shown and a lit copy of
// each button, cut where the game's panel table takes them. Every unlit button sits on the panel picture
// exactly where the game draws its lit copy, so a pressed button lights up in place.
#include <algorithm>
#include <cstring>
#include <string>

#include "datagen.h"
#include "present/hud_layout.h"

namespace datagen {

namespace {

// The palette: 0 is black, the transparent colour of every overlay.
enum Colour : uint8_t {
    kClear = 0,
    kPlate,      // the panel's body: a dark rink-night blue
    kPlateEdge,  // its rim
    kPlateShine, // the lighter top band
    kKey,        // an unlit button
    kKeyEdge,
    kKeyIcon,
    kLitKey, // a lit button: scoreboard amber
    kLitEdge,
    kLitIcon,
    kTitle,   // white lettering
    kRedLine, // the rink's red line under the title
    kBlueLine,
    kColours,
};
constexpr uint8_t kRgb[kColours][3] = {
    {0, 0, 0},       {22, 34, 58},    {110, 136, 176}, {40, 58, 92},    {62, 74, 98},
    {150, 164, 188}, {214, 222, 232}, {255, 196, 36},  {255, 240, 160}, {70, 36, 0},
    {250, 250, 250}, {200, 24, 32},   {30, 80, 200},
};

struct Box {
    int left, top, width, height;
};

struct Sheet {
    int width = 0, height = 0;
    Bytes pixels; // top-down rows
    Box clip{};   // drawing stays inside it

    void Set(int x, int y, uint8_t c) {
        if (x >= 0 && y >= 0 && x < width && y < height && x >= clip.left && y >= clip.top &&
            x < clip.left + clip.width && y < clip.top + clip.height)
            pixels[size_t(y) * size_t(width) + size_t(x)] = c;
    }
};

// A rounded, rimmed rectangle.
void Plate(Sheet& s, const Box& b, uint8_t fill, uint8_t edge, int radius) {
    for (int y = 0; y < b.height; ++y)
        for (int x = 0; x < b.width; ++x) {
            const int dx = std::max({radius - x, x - (b.width - 1 - radius), 0});
            const int dy = std::max({radius - y, y - (b.height - 1 - radius), 0});
            const int d2 = dx * dx + dy * dy;
            if (d2 > radius * radius)
                continue;
            const bool rim =
                x == 0 || y == 0 || x == b.width - 1 || y == b.height - 1 || d2 > (radius - 1) * (radius - 1);
            s.Set(b.left + x, b.top + y, rim ? edge : fill);
        }
}

// A filled triangle pointing in a direction (0 up, 1 down, 2 left, 3 right), centred at (cx, cy).
void Arrow(Sheet& s, int cx, int cy, int size, int direction, uint8_t c) {
    for (int i = 0; i <= size; ++i)
        for (int j = -i / 2; j <= i / 2; ++j) {
            const int along = i - size / 2;
            switch (direction) {
            case 0:
                s.Set(cx + j, cy + along, c);
                break;
            case 1:
                s.Set(cx + j, cy - along, c);
                break;
            case 2:
                s.Set(cx + along, cy + j, c);
                break;
            default:
                s.Set(cx - along, cy + j, c);
                break;
            }
        }
}

// Capital letters, digits and a few signs in a 5 x 7 grid, a row a byte (bit 4 the leftmost pixel).
const uint8_t* Glyph(char c) {
    static const struct {
        char c;
        uint8_t rows[7];
    } kGlyphs[] = {
        {'A', {14, 17, 17, 31, 17, 17, 17}}, {'B', {30, 17, 17, 30, 17, 17, 30}},
        {'C', {14, 17, 16, 16, 16, 17, 14}}, {'D', {30, 17, 17, 17, 17, 17, 30}},
        {'E', {31, 16, 16, 30, 16, 16, 31}}, {'F', {31, 16, 16, 30, 16, 16, 16}},
        {'G', {14, 17, 16, 23, 17, 17, 15}}, {'H', {17, 17, 17, 31, 17, 17, 17}},
        {'I', {14, 4, 4, 4, 4, 4, 14}},      {'L', {16, 16, 16, 16, 16, 16, 31}},
        {'M', {17, 27, 21, 21, 17, 17, 17}}, {'N', {17, 25, 21, 19, 17, 17, 17}},
        {'O', {14, 17, 17, 17, 17, 17, 14}}, {'P', {30, 17, 17, 30, 16, 16, 16}},
        {'R', {30, 17, 17, 30, 20, 18, 17}}, {'S', {15, 16, 16, 14, 1, 1, 30}},
        {'T', {31, 4, 4, 4, 4, 4, 4}},       {'U', {17, 17, 17, 17, 17, 17, 14}},
        {'W', {17, 17, 17, 21, 21, 21, 10}}, {'Y', {17, 17, 10, 4, 4, 4, 4}},
        {'Z', {31, 1, 2, 4, 8, 16, 31}},     {'+', {0, 4, 4, 31, 4, 4, 0}},
        {'-', {0, 0, 0, 31, 0, 0, 0}},
    };
    for (const auto& g : kGlyphs)
        if (g.c == c)
            return g.rows;
    return nullptr;
}

int TextWidth(const std::string& text, int scale) {
    return text.empty() ? 0 : int(text.size()) * 6 * scale - scale;
}

void Text(Sheet& s, int x, int y, const std::string& text, int scale, uint8_t c) {
    for (char ch : text) {
        if (const uint8_t* rows = Glyph(ch))
            for (int r = 0; r < 7; ++r)
                for (int b = 0; b < 5; ++b)
                    if (rows[r] & (16 >> b))
                        for (int dy = 0; dy < scale; ++dy)
                            for (int dx = 0; dx < scale; ++dx)
                                s.Set(x + b * scale + dx, y + r * scale + dy, c);
        x += 6 * scale;
    }
}

// What a button does, drawn on its cap.
enum class Icon { Select, Forward, Backward, Up, Down, Left, Right, ZoomIn, ZoomOut, Zoom, Reset };

Icon IconOf(int item, int mode) {
    switch (item) {
    case 2:
        return Icon::Select;
    case 3:
        return mode == 0 ? Icon::Reset : mode == 4 ? Icon::Zoom : Icon::ZoomOut;
    case 4:
        return Icon::Backward;
    case 5:
        return Icon::Forward;
    case 6:
        return Icon::Up;
    case 7:
        return Icon::Left;
    case 8:
        return Icon::Down;
    case 9:
        return Icon::Right;
    case 10:
        return Icon::ZoomIn;
    default:
        return mode == 6 ? Icon::Reset : Icon::ZoomOut;
    }
}

void DrawIcon(Sheet& s, const Box& b, Icon icon, uint8_t c) {
    const int cx = b.left + b.width / 2, cy = b.top + b.height / 2;
    const int size = std::max(4, std::min(b.width, b.height) / 2);
    switch (icon) {
    case Icon::Up:
        Arrow(s, cx, cy, size, 0, c);
        break;
    case Icon::Down:
        Arrow(s, cx, cy, size, 1, c);
        break;
    case Icon::Left:
        Arrow(s, cx, cy, size, 2, c);
        break;
    case Icon::Right:
        Arrow(s, cx, cy, size, 3, c);
        break;
    case Icon::Forward:
        Arrow(s, cx - size / 4, cy, size / 2 + 2, 3, c);
        Arrow(s, cx + size / 4 + 1, cy, size / 2 + 2, 3, c);
        break;
    case Icon::Backward:
        Arrow(s, cx + size / 4, cy, size / 2 + 2, 2, c);
        Arrow(s, cx - size / 4 - 1, cy, size / 2 + 2, 2, c);
        break;
    case Icon::Select: {
        // The orbit point's marker: a ring with a dot.
        const int r = size / 2 + 2;
        for (int y = -r; y <= r; ++y)
            for (int x = -r; x <= r; ++x) {
                const int d2 = x * x + y * y;
                if ((d2 <= r * r && d2 >= (r - 2) * (r - 2)) || d2 <= 2)
                    s.Set(cx + x, cy + y, c);
            }
        break;
    }
    case Icon::ZoomIn:
    case Icon::ZoomOut:
    case Icon::Zoom:
    case Icon::Reset: {
        const char* letter = icon == Icon::ZoomIn    ? "+"
                             : icon == Icon::ZoomOut ? "-"
                             : icon == Icon::Zoom    ? "Z"
                                                     : "R";
        const int k = std::min(b.width, b.height) >= 24 ? 2 : 1;
        Text(s, cx - (5 * k) / 2, cy - (7 * k) / 2, letter, k, c);
        break;
    }
    }
}

// A button's cap, centred in its piece's rectangle.
Box CapBox(const Box& piece) {
    const int inset = std::min(piece.width, piece.height) > 28 ? 4 : 2;
    const int side = std::min(piece.width, piece.height) - 2 * inset;
    const int w = std::min(piece.width - 2 * inset, std::max(side, piece.width / 2));
    return Box{piece.left + (piece.width - w) / 2, piece.top + (piece.height - side) / 2, w, side};
}

void Button(Sheet& s, const Box& piece, Icon icon, bool lit) {
    const Box cap = CapBox(piece);
    const int side = cap.height;
    Plate(s, cap, lit ? kLitKey : kKey, lit ? kLitEdge : kKeyEdge, std::max(2, side / 5));
    DrawIcon(s, cap, icon, lit ? kLitIcon : kKeyIcon);
}

Box PieceBox(const HudBlit& b) {
    return Box{b.left, b.top, b.right - b.left, b.bottom - b.top};
}

Bytes Bmp8(const Sheet& s) {
    const int stride = (s.width + 3) & ~3;
    const uint32_t pixelBytes = uint32_t(stride) * uint32_t(s.height);
    const uint32_t offset = 14 + 40 + 256 * 4;
    Bytes b;
    put_u8(b, 'B');
    put_u8(b, 'M');
    put_u32(b, offset + pixelBytes);
    put_u32(b, 0);
    put_u32(b, offset);
    put_u32(b, 40);
    put_u32(b, uint32_t(s.width));
    put_u32(b, uint32_t(s.height));
    put_u16(b, 1);
    put_u16(b, 8);
    put_u32(b, 0);
    put_u32(b, pixelBytes);
    put_u32(b, 2835);
    put_u32(b, 2835);
    put_u32(b, 256);
    put_u32(b, 0);
    for (int i = 0; i < 256; ++i) {
        const uint8_t* rgb = i < kColours ? kRgb[i] : kRgb[0];
        put_u8(b, rgb[2]);
        put_u8(b, rgb[1]);
        put_u8(b, rgb[0]);
        put_u8(b, 0);
    }
    for (int y = s.height - 1; y >= 0; --y) {
        for (int x = 0; x < stride; ++x)
            put_u8(b, x < s.width ? s.pixels[size_t(y) * size_t(s.width) + size_t(x)] : 0);
    }
    return b;
}

// One panel sheet for a control mode (4 pad, 6 gamepad, 0 keyboard) with its title.
Sheet PanelSheet(int mode, const std::string& title) {
    Sheet s;
    HudBlit pieces[12];
    bool has[12] = {};
    for (int i = 0; i < 12; ++i) {
        has[i] = ReplayPanelPiece(i, mode, 0, 0, &pieces[i]);
        if (has[i]) {
            s.width = std::max(s.width, int(pieces[i].right) + 1);
            s.height = std::max(s.height, int(pieces[i].bottom) + 1);
        }
    }
    s.pixels.assign(size_t(s.width) * size_t(s.height), kClear);
    s.clip = Box{0, 0, s.width, s.height};
    // The two pictures always shown: the buttons' panel (item 1) and, on a joystick, the pad's plate
    // (item 0); each lit button is then placed on one of them.
    const Box panel = PieceBox(pieces[1]);
    Plate(s, panel, kPlate, kPlateEdge, 10);
    int freeTop = panel.height; // the panel's rows above its highest button
    Box plate{};
    if (has[0]) {
        plate = PieceBox(pieces[0]);
        Plate(s, plate, kPlate, kPlateEdge, 14);
        // The pad's cross.
        const int cx = plate.left + plate.width / 2, cy = plate.top + plate.height / 2, arm = plate.width / 6;
        for (int y = -3 * arm; y <= 3 * arm; ++y)
            for (int x = -arm; x <= arm; ++x) {
                s.Set(cx + x, cy + y, kPlateShine);
                s.Set(cx + y, cy + x, kPlateShine);
            }
    }
    int baseX, baseY;
    ReplayPanelBasePosition(mode, &baseX, &baseY);
    for (int item = 2; item < 12; ++item) {
        int x, y;
        if (!has[item] || !ReplayPanelLightPosition(item, mode, &x, &y))
            continue;
        const Box lit = PieceBox(pieces[item]);
        const Icon icon = IconOf(item, mode);
        s.clip = lit;
        Button(s, lit, icon, true);
        // Where the game draws the lit copy, inside the picture it belongs to (and no further: a piece
        // may reach past its picture, over other pieces of the sheet).
        Box unlit{};
        const bool onPlate = pieces[item].anchor == kAnchorBottomLeft && has[0];
        if (onPlate)
            unlit = Box{plate.left + (x - baseX), plate.top + plate.height - (y - baseY) - lit.height,
                        lit.width, lit.height};
        else
            unlit = Box{panel.left + panel.width - (x - baseX) - lit.width,
                        panel.top + panel.height - (y - baseY) - lit.height, lit.width, lit.height};
        s.clip = onPlate ? plate : panel;
        Button(s, unlit, icon, false);
        if (!onPlate)
            freeTop = std::min(freeTop, CapBox(unlit).top - panel.top);
    }
    // The title in the band above the buttons, with the rink's red line under it, where there is room.
    s.clip = panel;
    const int scale = freeTop >= 24 && TextWidth(title, 2) <= panel.width - 12 ? 2 : 1;
    if (freeTop >= 7 * scale + 8) {
        for (int y = 3; y < 7 * scale + 6; ++y)
            for (int x = 3; x < panel.width - 3; ++x)
                s.Set(panel.left + x, panel.top + y, kPlateShine);
        Text(s, panel.left + (panel.width - TextWidth(title, scale)) / 2, panel.top + 4, title, scale,
             kTitle);
        for (int x = 8; x < panel.width - 8; ++x)
            s.Set(panel.left + x, panel.top + 7 * scale + 6, kRedLine);
    }
    s.clip = Box{0, 0, s.width, s.height};
    return s;
}

} // namespace

void generate_replay_panels(const Output& out) {
    const std::filesystem::path folder = out.cd / "gart3" / "ovl" / "replay";
    write_file(folder / "REPLYPAD.BMP", Bmp8(PanelSheet(4, "REPLAY")));
    write_file(folder / "REPLYGRP.BMP", Bmp8(PanelSheet(6, "REPLAY")));
    write_file(folder / "REPLYK_E.BMP", Bmp8(PanelSheet(0, "REPLAY")));
    write_file(folder / "REPLYK_F.BMP", Bmp8(PanelSheet(0, "RALENTI")));
    write_file(folder / "REPLYK_G.BMP", Bmp8(PanelSheet(0, "ZEITLUPE")));
}

} // namespace datagen
