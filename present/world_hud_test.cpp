// The head-up display as the world draws it over the stand-in art: texts printed onto a team bar line by
// line, a player's tag where he stands, an overlay turned left to right, and a goal's box in the top-right
// corner.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/display_devices.h"
#include "frontend/gfx_element.h"
#include "frontend/text_table.h"
#include "match/game_data.h"
#include "present/hud.h"
#include "present/overlay.h"
#include "present/surface2d.h"
#include "present/testing/match_view.h"
#include "present/world.h"

namespace {

// The rows (top, bottom exclusive) and columns where two pictures differ; empty when they do not.
struct Change {
    int top = -1, bottom = -1, left = -1, right = -1;
    bool Empty() const { return top < 0; }
};

Change Difference(const Picture& a, const Picture& b) {
    Change c;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            const size_t i = (static_cast<size_t>(y) * a.width + x) * 3;
            if (std::memcmp(&a.rgb[i], &b.rgb[i], 3) == 0)
                continue;
            if (c.Empty()) {
                c = Change{y, y + 1, x, x + 1};
                continue;
            }
            c.bottom = y + 1;
            c.left = std::min(c.left, x);
            c.right = std::max(c.right, x + 1);
        }
    return c;
}

class WorldHudTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(view.ok);
        ASSERT_NE(view.world->messageFont, nullptr);
        ASSERT_NE(view.world->tagFont, nullptr);
    }

    // The picture of a drawing made on a black back surface.
    template <typename Draw> Picture Drawn(Draw draw) {
        SurfaceFillBlack(GetBackBufferSurface(), nullptr);
        draw();
        return view.Capture();
    }

    Overlay& Art(HudArt art) { return *view.world->overlays[art]; }

    MatchView view{3};
};

// The program's end can come while the art loads (a window closed mid-load ends the game from inside the
// loader's message pump): a world left part-loaded frees the fonts it had made when it goes.
TEST_F(WorldHudTest, AWorldLeftPartLoadedFreesItsFonts) {
    World partLoaded;
    partLoaded.LoadOverlays();
    EXPECT_FALSE(partLoaded.ArtLoaded());
    EXPECT_NE(partLoaded.tagFont, nullptr);
    EXPECT_NE(partLoaded.messageFont, nullptr);
}

TEST_F(WorldHudTest, ATeamBarsLinesArePrintedOneUnderTheOther) {
    Overlay& bar = Art(kArtTeamBarHome);
    const OverlayPlacement at{0, 0, 0, 0, bar.Width(), bar.Height(), 1.0f, 0};
    const GfxElement* font = view.world->messageFont;
    const Picture plain = Drawn([&] { bar.DrawWithTexts(at, font, 3, nullptr, nullptr, nullptr); });
    const Picture one = Drawn([&] { bar.DrawWithTexts(at, font, 3, "12 Tremblay", nullptr, nullptr); });
    const Picture two = Drawn([&] { bar.DrawWithTexts(at, font, 3, "12 Tremblay", "Unassisted", nullptr); });
    const Picture gap = Drawn([&] { bar.DrawWithTexts(at, font, 3, "12 Tremblay", nullptr, "Unassisted"); });

    const int h = ElementFontHeight(font);
    const Change first = Difference(plain, one);
    ASSERT_FALSE(first.Empty());
    EXPECT_GE(first.top, 2);
    EXPECT_LE(first.bottom, 2 + h);
    EXPECT_LE(first.right, bar.Width());
    // The second line starts 4 pixels above the bottom of the first; a missing line takes no room.
    const Change second = Difference(one, two);
    ASSERT_FALSE(second.Empty());
    EXPECT_GE(second.top, 2 + h - 4);
    EXPECT_LE(second.bottom, std::min(bar.Height(), 2 + 2 * h - 4));
    EXPECT_TRUE(Difference(two, gap).Empty());
}

TEST_F(WorldHudTest, ATagIsPrintedAtItsScreenPosition) {
    const char* text = "12 C";
    const Change tag =
        Difference(Drawn([] {}), Drawn([&] { ScreenText::Draw(text, view.world->tagFont, 200, 150, 1.0f); }));
    ASSERT_FALSE(tag.Empty());
    EXPECT_GE(tag.left, 200);
    EXPECT_LE(tag.right, 200 + ElementTextWidth(view.world->tagFont, "%s", text) + 4);
    EXPECT_GE(tag.top, 150);
    EXPECT_LE(tag.bottom, 150 + ElementFontHeight(view.world->tagFont));
}

TEST_F(WorldHudTest, AMirroredOverlayIsTheOverlayTurnedLeftToRight) {
    Overlay& board = Art(kArtScoreboard);
    const int w = board.Width(), h = board.Height();
    const OverlayPlacement at{0, 0, 0, 0, w, h, 1.0f, 0};
    const Picture plain = Drawn([&] { board.Draw(at); });
    const Picture turned = Drawn([&] { board.Draw(at, true); });
    bool symmetric = true, mirrored = true;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint8_t* p = &plain.rgb[(static_cast<size_t>(y) * plain.width + x) * 3];
            const uint8_t* q = &plain.rgb[(static_cast<size_t>(y) * plain.width + (w - 1 - x)) * 3];
            const uint8_t* t = &turned.rgb[(static_cast<size_t>(y) * turned.width + (w - 1 - x)) * 3];
            symmetric = symmetric && std::memcmp(p, q, 3) == 0;
            mirrored = mirrored && std::memcmp(p, t, 3) == 0;
        }
    EXPECT_FALSE(symmetric) << "the art must tell left from right";
    EXPECT_TRUE(mirrored);
}

TEST_F(WorldHudTest, AGoalsBoxIsDrawnInTheTopRightCornerAndTheQueueEmptied) {
    for (int side = 0; side < 2; ++side)
        for (int i = 0; i < 32; ++i) {
            PlayerRecord& p = view.data->Players(side)[i];
            std::memcpy(p.bytes + 40, "Jean", 5);
            std::memcpy(p.bytes + 47, "Tremblay", 9);
        }
    SceneObject goal{};
    goal.flags = kHudGoal;
    const uint8_t message[5] = {0, 3, 5, 6, 0};
    std::memcpy(goal.payload, message, sizeof message);
    const Change box = Difference(Drawn([] {}), Drawn([&] {
                                      g_HudQueue.Push(goal);
                                      view.world->DrawHud();
                                  }));
    EXPECT_EQ(g_HudQueue.Count(), 0u);
    ASSERT_FALSE(box.Empty());
    const Picture frame = view.Capture();
    // Both the strip and the bar end 5 HUD units from the right edge.
    const OverlayPlacement corner{5, 0, 0, 0, 1, 1, g_OverlayScaleY, kAnchorTopRight};
    EXPECT_EQ(box.right, OverlayDestination(corner, CurrentOverlayScreen()).right);
    EXPECT_LT(box.bottom, frame.height / 4);
    EXPECT_GT(box.left, frame.width / 2);
}

TEST_F(WorldHudTest, EachMatchActivationCopiesTheHudsTextsInTheSetupsLanguage) {
    TextTable table;
    struct Case {
        int language;
        uint8_t namesInTags;
        const char* centre;
        const char* boarding;
        const char* penaltyShot; // code 11 comes only with the shooter of an awarded penalty shot
    };
    const Case cases[] = {
        {kLanguageEnglish, 0, "C", "BOARDING", "PENALTY SHOT"},
        {kLanguageGerman, 0, "C", "CHECK GEGEN DIE BANDE", "STRAFSCHUSS"},
        {kLanguageEnglish, 1, "", "BOARDING", "PENALTY SHOT"}, // tags with names need no position texts
    };
    for (const Case& c : cases) {
        table.SetLanguage(c.language);
        view.data->setup.SetHudOption(c.namesInTags);
        view.world->Activate(kActivateMatch);
        EXPECT_STREQ(g_HudTexts.position[0], c.centre) << c.language;
        EXPECT_STREQ(g_HudTexts.penalty[2], c.boarding) << c.language;
        EXPECT_STREQ(g_HudTexts.spare[3], c.penaltyShot) << c.language;
        EXPECT_STREQ(g_HudTexts.noAssist, c.language == kLanguageEnglish ? "UNASSISTED" : "OHNE VORLAGE");
    }
    // Back at the menus the position texts are gone, and the table is the front end's again.
    view.data->setup.SetHudOption(0);
    view.world->Activate(kActivateMatch);
    view.world->Activate(kActivateMenus);
    EXPECT_STREQ(g_HudTexts.position[0], "");
    EXPECT_STREQ(table.Text(36), "");
}

// In the last minute the clock reads seconds, a point and tenths; the point stands on the digits' bottom
// row.
TEST(ScoreboardArtTest, TheClocksPointSitsOnTheDigitsBottomRow) {
    std::ifstream in(std::string(FL_CD_DIR) + "/gart3/ovl/scorbord/CLOKFONT.BMP", std::ios::binary);
    const std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GE(b.size(), 54u);
    auto u32 = [&b](size_t at) {
        return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16;
    };
    ASSERT_EQ(b[28], 8); // palette indexes, bottom row first
    const uint32_t offset = u32(10), width = u32(18), height = u32(22), stride = (width + 3) & ~3u;
    ASSERT_LE(offset + stride * height, b.size());
    auto index = [&](uint32_t x, uint32_t y) { return b[offset + (height - 1 - y) * stride + x]; };
    // The lowest row of a cell (columns left to right, exclusive) with a lit pixel: one unlike the cell's
    // panel, in the rows the panel fills (the cell's left column is unlit).
    auto lowestInk = [&](uint32_t left, uint32_t right) {
        int lowest = -1;
        for (uint32_t y = 0; y < height && index(left, y) == index(left, 0); ++y)
            for (uint32_t x = left; x < right; ++x)
                if (index(x, y) != index(left, 0))
                    lowest = int(y);
        return lowest;
    };
    ASSERT_GT(lowestInk(0, 7), 0);
    for (uint32_t digit : {5u, 9u})
        EXPECT_EQ(lowestInk(9 * digit, 9 * digit + 7), lowestInk(0, 7)) << digit;
    EXPECT_EQ(lowestInk(99, 102), lowestInk(0, 7));
}

} // namespace
