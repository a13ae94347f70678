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
constexpr char kGlyphs[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789:.-'/+\xC4\xC9\xD6\xDC";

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

// The strips of the scoreboard and the message boxes carry their word in the art. The game shows each strip
// by the rectangle its layout names, and draws the layout's later pieces (the penalty clock on the power-play
// banner) over it: the word must lie whole inside the rectangle, a dot clear of its ends, off its highlight
// row and clear of what is drawn over it.
struct StripCase {
    const char* name;
    Image (*art)(char language);
    HudArt kind;
    void (*layout)(HudBlitList& list);
};

template <uint32_t kMessage> void Message(HudBlitList& list) {
    LayoutMessageStrip(kMessage, list);
}

template <uint8_t kBanner> void Banner(HudBlitList& list) {
    uint8_t board[12] = {kBanner};
    LayoutScoreboard(board, ScoreboardSettings{}, list);
}

TEST(HudArt, EachWordStandsWholeInsideItsStrip) {
    const StripCase cases[] = {
        {"goal", MessageBar, kArtMessageBar, Message<kHudGoal>},
        {"notice", MessageBar, kArtMessageBar, Message<kHudNotice>},
        {"penalty", MessageBar, kArtMessageBar, Message<kHudPenalty>},
        {"icing", Scoreboard, kArtScoreboard, Message<kHudIcing>},
        {"offside", Scoreboard, kArtScoreboard, Message<kHudOffside>},
        {"two-line pass", Scoreboard, kArtScoreboard, Message<kHudTwoLinePass>},
        {"full strength", Scoreboard, kArtScoreboard, Banner<1>},
        {"power play", Scoreboard, kArtScoreboard, Banner<3>},
        {"delayed penalty", Scoreboard, kArtScoreboard, Banner<5>},
    };
    for (char language : {'E', 'F', 'G'})
        for (const StripCase& c : cases) {
            SCOPED_TRACE(testing::Message() << language << " " << c.name);
            const Image art = c.art(language);
            HudBlitList list;
            c.layout(list);
            // The strip: the one piece of the art whose rectangle spans a strip's length.
            size_t at = list.count;
            for (size_t i = 0; i < list.count; ++i)
                if (list.blits[i].art == c.kind && list.blits[i].right - list.blits[i].left >= 100)
                    at = i;
            ASSERT_LT(at, list.count) << "no strip in the layout";
            const HudBlit& b = list.blits[at];
            // The strip's colour, the panel's right of a shorter strip and the art's past the strip's end:
            // anything else is the word.
            const Rgb highlight = art.At(b.left, b.top), back = art.At(b.left, b.bottom - 1),
                      panel = art.At(b.right - 1, b.bottom - 1), past = art.At(art.Width() - 1, b.bottom - 1);
            int drawnOver = 0;
            for (int x = b.left; x < b.right; ++x)
                drawnOver +=
                    !(art.At(x, b.top) == highlight) && !(art.At(x, b.top) == art.At(b.right - 1, b.top));
            EXPECT_EQ(drawnOver, 0) << "pixels of the highlight row drawn over";
            int inkTop = b.bottom, inkBottom = -1, outside = 0, hidden = 0;
            Rgb ink{};
            for (int y = b.top + 1; y < b.bottom; ++y)
                for (int x = 0; x < art.Width(); ++x) {
                    const Rgb p = art.At(x, y);
                    if (p == back || p == panel || p == past ||
                        (x >= b.left && x < b.right && p == highlight))
                        continue;
                    ink = p;
                    inkTop = std::min(inkTop, y);
                    inkBottom = std::max(inkBottom, y);
                    outside += x < b.left + 1 || x >= b.right - 1;
                    const int sx = b.x + x - b.left, sy = b.y + y - b.top;
                    for (size_t j = at + 1; j < list.count; ++j) {
                        const HudBlit& o = list.blits[j];
                        hidden += o.anchor == b.anchor && sx >= o.x && sx < o.x + (o.right - o.left) &&
                                  sy >= o.y && sy < o.y + (o.bottom - o.top);
                    }
                }
            EXPECT_EQ(inkBottom - inkTop + 1, 7) << "the word's letters are not whole in the strip";
            EXPECT_EQ(outside, 0) << "pixels of the word at or past the strip's ends";
            EXPECT_EQ(hidden, 0) << "pixels of the word under a piece drawn over the strip";
            int below = 0;
            for (int x = b.left; x < b.right; ++x)
                below += art.At(x, b.bottom) == ink;
            EXPECT_EQ(below, 0) << "pixels of the word below the strip";
        }
}

} // namespace
} // namespace datagen::art3d
