#include "rink2d_art.h"

#include <gtest/gtest.h>

#include <string>

namespace datagen::rink2d {
namespace {

// The glyph as five rows of five, '#' where set.
std::string Rows(int glyph) {
    const auto& g = font_glyph(glyph);
    std::string rows;
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 5; ++x)
            rows += g[size_t(y * 6 + x)] ? '#' : '.';
        rows += y < 4 ? "|" : "";
    }
    return rows;
}

// Names and clocks are read in this font at 6 x 5 pixels: a shape a cell short turns its lower rows into
// another character.
TEST(Rink2dFont, EveryGlyphIsWholeAndTheLettersReadAsThemselves) {
    for (int glyph = 0; glyph < 46; ++glyph)
        EXPECT_NO_THROW(font_glyph(glyph)) << glyph;
    struct Case {
        int glyph;
        const char* rows;
    };
    for (const Case c :
         {Case{0, ".###.|#...#|#####|#...#|#...#"}, Case{4, "#####|#....|####.|#....|#####"},
          Case{12, "#...#|##.##|#.#.#|#...#|#...#"}, Case{13, "#...#|##..#|#.#.#|#..##|#...#"},
          Case{31, "#...#|#...#|#####|....#|....#"}, Case{36, ".###.|#...#|.####|....#|.###."}})
        EXPECT_EQ(Rows(c.glyph), c.rows) << c.glyph;
}

} // namespace
} // namespace datagen::rink2d
