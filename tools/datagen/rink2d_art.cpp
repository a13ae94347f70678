// The overhead game's match art: palettes, the sprite encoder, the 6 x 5 font, and the characters built as
// small solid models (ellipsoids and limbs) splatted through a depth buffer in an oblique view and shaded,
// so that every direction and skating frame is the same figure turned and moving.
#include "rink2d_art.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace datagen::rink2d {

namespace {

// Channels outside 0-63 saturate instead of wrapping when narrowed to a byte, so a computed
// channel of 70 is stored as 63 and one of -2 as 0.
Colour c6(int r, int g, int b) {
    return Colour{uint8_t(std::clamp(r, 0, 63)), uint8_t(std::clamp(g, 0, 63)),
                  uint8_t(std::clamp(b, 0, 63))};
}

// n colours from a to b (6-bit).
void ramp(std::vector<Colour>& p, Colour a, Colour b, int n) {
    for (int i = 0; i < n; ++i) {
        // Both ends are included: i = 0 gives a and i = n - 1 gives b. The test on n keeps a
        // one-colour ramp from dividing by zero; it yields a alone. In the ice ramp, red goes from
        // 38 to 63 in 32 steps, so its second entry is 38 + 25/31, rounded to 39.
        const float t = n > 1 ? float(i) / float(n - 1) : 0.f;
        p.push_back(c6(int(std::lround(a[0] + (b[0] - a[0]) * t)), int(std::lround(a[1] + (b[1] - a[1]) * t)),
                       int(std::lround(a[2] + (b[2] - a[2]) * t))));
    }
}

} // namespace

// An entry's index is its place in the push order, so changing a ramp's length renumbers
// everything after it. The table has 200 entries, is built on the first call and is shared by
// later ones.
const std::vector<Colour>& rink_palette() {
    static const std::vector<Colour> palette = [] {
        std::vector<Colour> p;
        p.push_back(c6(0, 0, 0));
        ramp(p, c6(4, 4, 5), c6(60, 60, 61), 16);    // 1-16 greys
        ramp(p, c6(38, 44, 50), c6(63, 63, 63), 32); // 17-48 ice
        ramp(p, c6(18, 2, 3), c6(63, 22, 22), 16);   // 49-64 reds
        ramp(p, c6(2, 6, 24), c6(30, 42, 63), 16);   // 65-80 blues
        ramp(p, c6(30, 22, 2), c6(63, 60, 24), 16);  // 81-96 yellows and golds
        ramp(p, c6(14, 8, 4), c6(52, 40, 26), 16);   // 97-112 woods
        ramp(p, c6(28, 16, 10), c6(63, 50, 40), 16); // 113-128 skin
        ramp(p, c6(2, 16, 4), c6(30, 58, 30), 16);   // 129-144 greens
        ramp(p, c6(20, 36, 42), c6(50, 60, 63), 16); // 145-160 glass
        ramp(p, c6(22, 8, 22), c6(63, 36, 10), 16);  // 161-176 the crowd's purples to oranges
        ramp(p, c6(2, 3, 10), c6(24, 28, 44), 16);   // 177-192 night blues
        for (const Colour& c : {c6(63, 32, 0), c6(63, 40, 48), c6(0, 40, 40), c6(30, 0, 4), c6(0, 0, 22),
                                c6(30, 30, 8), c6(32, 32, 34)})
            p.push_back(c); // 193-199
        return p;
    }();
    return palette;
}

// A full 256-entry table. The ramps from 128 up run from light to dark, the reverse of those in
// the rink palette.
const std::vector<Colour>& overlay_palette() {
    static const std::vector<Colour> palette = [] {
        std::vector<Colour> p;
        p.push_back(c6(0, 0, 0));
        ramp(p, c6(0, 2, 8), c6(6, 12, 30), 8);  // 1-8 translucent navies
        ramp(p, c6(4, 4, 4), c6(24, 24, 26), 8); // 9-16 translucent greys
        ramp(p, c6(12, 0, 0), c6(40, 6, 6), 8);  // 17-24 translucent reds
        ramp(p, c6(0, 10, 2), c6(8, 36, 12), 7); // 25-31 translucent greens
        // The ramps so far end at index 31; black fills 32-127 so that the next ramp starts
        // exactly at 128.
        while (p.size() < 128)
            p.push_back(c6(0, 0, 0));
        ramp(p, c6(63, 63, 63), c6(4, 4, 4), 16);   // 128-143 white to black
        ramp(p, c6(63, 58, 20), c6(36, 24, 0), 16); // 144-159 yellows
        ramp(p, c6(63, 30, 26), c6(26, 0, 0), 16);  // 160-175 reds
        ramp(p, c6(36, 48, 63), c6(0, 4, 26), 16);  // 176-191 blues
        ramp(p, c6(36, 63, 36), c6(0, 22, 4), 16);  // 192-207 greens
        ramp(p, c6(63, 44, 10), c6(36, 14, 0), 16); // 208-223 oranges
        ramp(p, c6(40, 63, 63), c6(0, 24, 30), 16); // 224-239 cyans
        ramp(p, c6(48, 30, 60), c6(14, 4, 22), 16); // 240-255 purples
        return p;
    }();
    return palette;
}

// Takes 8-bit channels and drops their low two bits to match the palette's 6-bit ones, so 255
// becomes 63. The range includes last but is cut at the palette's end; if it holds no candidate,
// first is returned.
uint8_t nearest(const std::vector<Colour>& palette, int r, int g, int b, int first, int last) {
    const int r6 = r >> 2, g6 = g >> 2, b6 = b >> 2;
    int best = first, bestDistance = 1 << 30;
    for (int i = first; i <= last && i < int(palette.size()); ++i) {
        if (i == 199)
            continue; // the shading code in sprites
        const int dr = r6 - palette[size_t(i)][0], dg = g6 - palette[size_t(i)][1],
                  db = b6 - palette[size_t(i)][2];
        // A squared distance weighted by channel, green counting most and blue least. The strict
        // comparison below leaves a tie with the lowest index.
        const int d = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return uint8_t(best);
}

// Encodes a picture column by column: a 22-byte header, a table of one 32-bit offset per column,
// then the columns' data. Palette index 0 is treated as empty. A column holding 0 0 5 7 0 0 is
// written as 0 2 5 7 0 0: skip two rows, two pixels, end mark.
Bytes frame_record(const Picture& p, int hotX, int hotY, int stickX, int stickY) {
    Bytes b;
    put_u32(b, 0);
    // Going through int16_t keeps a negative coordinate as two's complement: -3 is stored as
    // 0xFFFD.
    put_u16(b, uint16_t(int16_t(hotX)));
    put_u16(b, uint16_t(int16_t(hotY)));
    put_u16(b, uint16_t(p.width));
    put_u16(b, uint16_t(p.height));
    put_u32(b, 0);
    put_u16(b, 0);
    put_u16(b, uint16_t(int16_t(stickX)));
    put_u16(b, uint16_t(int16_t(stickY)));
    const size_t table = b.size();
    // Space for the table is reserved first, because a column's offset is known only once the
    // columns before it have been encoded.
    b.resize(table + 4 * size_t(p.width), 0);
    for (int x = 0; x < p.width; ++x) {
        // Counted from the start of the record, header included: with 10 columns the first one
        // begins at 22 + 40 = 62. It is stored low byte first.
        const uint32_t offset = uint32_t(b.size());
        for (int i = 0; i < 4; ++i)
            b[table + 4 * size_t(x) + size_t(i)] = uint8_t(offset >> (8 * i));
        int y = 0;
        while (y < p.height) {
            int run = 0;
            while (y + run < p.height && p.at(x, y + run) == 0)
                ++run;
            if (y + run >= p.height)
                break; // the rest of the column is empty
            // A skip's length must fit in a byte, so a gap of 300 rows becomes 0 255 0 45. The
            // length written is never 0, since that pair would read as the end mark.
            while (run > 0) {
                const int n = std::min(run, 255);
                put_u8(b, 0);
                put_u8(b, uint8_t(n));
                run -= n;
                y += n;
            }
            // Pixels are copied without a count; being non-zero, they can't be mistaken for the 0
            // that opens a skip or the end mark.
            while (y < p.height && p.at(x, y) != 0)
                put_u8(b, p.at(x, y++));
        }
        // Ends each column, including an entirely empty one, whose data is just this pair.
        put_u8(b, 0);
        put_u8(b, 0);
    }
    return b;
}

// Returns five rows of six bytes, 1 for ink and 0 for blank. The index follows the order of the
// shapes: 0 is A, 26 the space, 27 the digit 0, 45 the last.
const std::array<uint8_t, 30>& font_glyph(int glyph) {
    // 5 x 5 shapes in a 6-pixel cell: a-z (as capitals), space, 0-9, '#', '.', '-', ''', ':', '(', ')', A
    // with umlaut, U with umlaut.
    static const char* const kShapes[46] = {
        ".###.#...#######...##...#", "####.#...#####.#...#####.", ".#####....#....#.....####",
        "####.#...##...##...#####.", "######....####.#....#####", "######....####.#....#....",
        ".#####....#..###...#.####", "#...##...#######...##...#", "#####..#....#....#..#####",
        "..###...#....#.#..#.##...", "#...##..#.###..#..#.#...#", "#....#....#....#....#####",
        "#...###.###.#.##...##...#", "#...###..##.#.##..###...#", ".###.#...##...##...#.###.",
        "####.#...#####.#....#....", ".###.#...##.#.##..#..##.#", "####.#...#####.#..#.#...#",
        ".#####.....###.....#####.", "#####..#....#....#....#..", "#...##...##...##...#.###.",
        "#...##...#.#.#..#.#...#..", "#...##...##.#.##.#.##.#.#", "#...#.#.#...#...#.#.#...#",
        "#...#.#.#...#....#....#..", "#####...#...#...#...#####", ".........................",
        ".###.#..###.#.###..#.###.", "..#...##....#....#...###.", "####.....#.###.#....#####",
        "####.....#.###.....#####.", "#...##...######....#....#", "######....####.....#####.",
        ".###.#....####.#...#.###.", "#####....#...#...#....#..", ".###.#...#.###.#...#.###.",
        ".###.#...#.####....#.###.", ".#.#.#####.#.#.#####.#.#.", "......................#..",
        "..........###............", "..#....#.................", ".......#.........#.......",
        "..#...#....#.....#.....#.", "..#.....#....#....#...#..", "#.#.#.###.#...#######...#",
        "#.#.##...##...##...#.###.",
    };
    static const std::array<std::array<uint8_t, 30>, 46> glyphs = [] {
        // Zeroed at the start, so the sixth column, which the loops never write, stays blank as
        // the gap between letters.
        std::array<std::array<uint8_t, 30>, 46> g{};
        for (int i = 0; i < 46; ++i) {
            const std::string shape = kShapes[i];
            // A cell left out would shift every later row of the glyph.
            if (shape.size() != 25)
                throw std::runtime_error("glyph " + std::to_string(i) + " is not 5 x 5");
            // Source rows are 5 apart and cell rows 6: row 2, column 3 is read from 13 and written
            // to 15.
            for (int y = 0; y < 5; ++y)
                for (int x = 0; x < 5; ++x)
                    g[size_t(i)][size_t(y * 6 + x)] = shape[size_t(y * 5 + x)] == '#' ? 1 : 0;
        }
        return g;
    }();
    if (glyph < 0 || glyph >= 46)
        throw std::runtime_error("no such glyph");
    return glyphs[size_t(glyph)];
}

} // namespace datagen::rink2d
