#include "art3d.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "present/hud_layout.h"

namespace datagen::art3d {
namespace {

constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr char kGlyphs[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789:.-'/+";

// One character drawn by the font, as 7 rows of 5 dots (1 inked).
std::vector<float> Drawn(char c) {
    Image img(5, 7);
    img.Text(0, 0, std::string(1, c), 1, Rgb{255, 255, 255});
    std::vector<float> dots;
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 5; ++x)
            dots.push_back(img.At(x, y).r ? 1.0f : 0.0f);
    return dots;
}

// The glyph at half size, as the broadcast camera shows the scoreboard: each pixel the mean of 2 x 2 dots,
// the glyph falling on the pixel grid with an offset of (ox, oy) dots.
std::vector<float> HalfSize(const std::vector<float>& dots, int ox, int oy) {
    std::vector<float> out;
    for (int y = -1; y < 4; ++y)
        for (int x = -1; x < 3; ++x) {
            float sum = 0;
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx) {
                    const int gx = 2 * x + dx + ox, gy = 2 * y + dy + oy;
                    if (gx >= 0 && gx < 5 && gy >= 0 && gy < 7)
                        sum += dots[gy * 5 + gx];
                }
            out.push_back(sum / 4);
        }
    return out;
}

float Difference(const std::vector<float>& a, const std::vector<float>& b) {
    float d = 0;
    for (size_t i = 0; i < a.size(); ++i)
        d += std::fabs(a[i] - b[i]);
    return d;
}

TEST(Font, EveryGlyphIsDrawnAndNoTwoAreNearlyAlike) {
    for (const char* a = kGlyphs; *a; ++a) {
        EXPECT_GT(Difference(Drawn(*a), std::vector<float>(35, 0.0f)), 0) << *a << " draws nothing";
        for (const char* b = a + 1; *b; ++b)
            EXPECT_GE(Difference(Drawn(*a), Drawn(*b)), 3) << *a << " and " << *b;
    }
}

TEST(Font, LettersStayDistinctAtHalfSize) {
    // Three quarters of a dot: V and U of the plain 5 x 7 shapes differ by half a dot at half size, and a
    // team named with a V read as one with a U.
    for (const char* a = kLetters; *a; ++a)
        for (const char* b = a + 1; *b; ++b) {
            float least = 1e9f;
            for (int oy = 0; oy < 2; ++oy)
                for (int ox = 0; ox < 2; ++ox)
                    least =
                        std::min(least, Difference(HalfSize(Drawn(*a), ox, oy), HalfSize(Drawn(*b), ox, oy)));
            EXPECT_GE(least, 0.75f) << *a << " and " << *b;
        }
}

// The strips behind the goal, notice and penalty boxes carry their word in the art. The game shows each
// strip by the rectangle the layout names; the word must lie whole inside it and off its highlight row.
TEST(MessageBar, EachWordStandsWholeUnderTheHighlightOfItsStrip) {
    for (char language : {'E', 'F', 'G'}) {
        const Image art = MessageBar(language);
        for (uint32_t kind : {kHudGoal, kHudNotice, kHudPenalty}) {
            HudBlitList list;
            LayoutMessageStrip(kind, list);
            ASSERT_EQ(list.count, 1u);
            const HudBlit& b = list.blits[0];
            SCOPED_TRACE(testing::Message() << language << " kind " << kind);
            const Rgb highlight = art.At(b.left, b.top), back = art.At(b.left, b.bottom - 1);
            int drawnOver = 0;
            for (int x = b.left; x < b.right; ++x)
                drawnOver += !(art.At(x, b.top) == highlight);
            EXPECT_EQ(drawnOver, 0) << "pixels of the highlight row drawn over";
            int inkTop = b.bottom, inkBottom = -1;
            Rgb ink{};
            for (int y = b.top + 1; y < b.bottom; ++y)
                for (int x = b.left; x < b.right; ++x)
                    if (!(art.At(x, y) == back)) {
                        ink = art.At(x, y);
                        inkTop = std::min(inkTop, y);
                        inkBottom = std::max(inkBottom, y);
                    }
            EXPECT_EQ(inkBottom - inkTop + 1, 7) << "the word's letters are not whole in the strip";
            int below = 0;
            for (int x = b.left; x < b.right; ++x)
                below += art.At(x, b.bottom) == ink;
            EXPECT_EQ(below, 0) << "pixels of the word below the strip";
        }
    }
}

} // namespace
} // namespace datagen::art3d
