#include "present/hud_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The blits of one art as "left,top@x,y" strings, in drawing order.
std::vector<std::string> Of(const HudBlitList& list, HudArt art) {
    std::vector<std::string> out;
    for (size_t i = 0; i < list.count; ++i) {
        const HudBlit& b = list.blits[i];
        if (b.art == art)
            out.push_back(std::to_string(b.left) + "," + std::to_string(b.top) + "@" + std::to_string(b.x) + "," +
                          std::to_string(b.y));
    }
    return out;
}

HudBlitList Board(std::vector<uint8_t> bytes, ScoreboardSettings settings = {}) {
    bytes.resize(12);
    HudBlitList list;
    LayoutScoreboard(bytes.data(), settings, list);
    return list;
}

using Strings = std::vector<std::string>;

TEST(HudScoreboard, DrawsTheClockInItsLongAndShortForms) {
    // Under a minute: seconds, a point and tenths; no leading seconds digit.
    EXPECT_EQ(Of(Board({0, 0, 0, 0, 9, 5}), kArtClockFont), (Strings{"81,0@63,26", "99,0@71,26", "45,0@76,26"}));
    // A minute: minutes units, the colon and both seconds digits.
    EXPECT_EQ(Of(Board({0, 0, 0, 1, 0, 0}), kArtClockFont),
              (Strings{"9,0@55,26", "90,0@63,26", "0,0@68,26", "0,0@76,26"}));
    EXPECT_EQ(Of(Board({0, 0, 0, 12, 34, 0}), kArtClockFont),
              (Strings{"9,0@47,26", "18,0@55,26", "90,0@63,26", "27,0@68,26", "36,0@76,26"}));
    // With the minutes always shown, 0:09 keeps its minute digit.
    ScoreboardSettings always;
    always.alwaysMinutes = true;
    EXPECT_EQ(Of(Board({0, 0, 0, 0, 9, 0}, always), kArtClockFont),
              (Strings{"0,0@55,26", "90,0@63,26", "0,0@68,26", "81,0@76,26"}));
    // A clock of 100 minutes or more shows 99: the font has no glyph past 9.
    EXPECT_EQ(Of(Board({0, 0, 0, 150, 0, 0}), kArtClockFont)[0], "81,0@47,26");
}

TEST(HudScoreboard, DrawsScoresWithOneOrTwoDigits) {
    EXPECT_EQ(Of(Board({0, 12, 7}), kArtScoreFont), (Strings{"105,0@27,30", "15,0@90,30", "30,0@105,30"}));
    EXPECT_EQ(Of(Board({0, 0, 10}), kArtScoreFont), (Strings{"15,0@12,30", "0,0@27,30", "0,0@105,30"}));
    // A score past 99 stays within the font's glyphs.
    EXPECT_EQ(Of(Board({0, 127, 0}), kArtScoreFont), (Strings{"0,0@27,30", "135,0@90,30", "135,0@105,30"}));
}

TEST(HudScoreboard, DrawsThePeriodInEachLanguage) {
    struct Case {
        int language, period;
        Strings blits;
    };
    const Case cases[] = {
        {1, 1, {"0,9@47,15"}},
        {2, 2, {"34,18@47,15"}},
        {4, 3, {"68,27@47,15"}},
        {1, 4, {"102,9@42,15"}},                 // the first overtime: the label alone
        {2, 5, {"102,18@40,15", "26,0@74,15"}},  // the second: the label and its number beside it
        {1, 12, {"102,9@40,15", "117,0@74,15"}},
        {1, 13, {"102,9@42,15"}},                // past the font's digits: the label alone
        {1, 0, {}},
    };
    for (const Case& c : cases) {
        ScoreboardSettings s;
        s.language = c.language;
        s.period = c.period;
        EXPECT_EQ(Of(Board({}, s), kArtPeriod), c.blits) << c.language << " " << c.period;
    }
}

TEST(HudScoreboard, DrawsTheBannerOfTheManpower) {
    // Frame and two logos always; the banner row and marker by mode.
    EXPECT_EQ(Of(Board({0}), kArtScoreboard), (Strings{"0,2@5,15"}));
    EXPECT_EQ(Of(Board({1}), kArtScoreboard), (Strings{"0,2@5,15", "0,55@13,40", "93,132@116,40"}));
    EXPECT_EQ(Of(Board({2}), kArtScoreboard), (Strings{"0,2@5,15", "0,55@13,40", "0,132@3,40"}));
    EXPECT_EQ(Of(Board({5}), kArtScoreboard), (Strings{"0,2@5,15", "0,107@13,40"}));
    // A man advantage shows its clock: home from bytes 6-8, away from 9-11.
    EXPECT_EQ(Of(Board({3, 0, 0, 0, 0, 0, 1, 42, 0}), kArtPowerFont),
              (Strings{"10,0@88,41", "100,0@96,41", "40,0@98,41", "20,0@106,41"}));
    EXPECT_EQ(Of(Board({4, 0, 0, 0, 0, 0, 0, 0, 0, 1, 5, 0}), kArtPowerFont),
              (Strings{"10,0@88,41", "100,0@96,41", "0,0@98,41", "50,0@106,41"}));
    EXPECT_EQ(Of(Board({4}), kArtScoreboard).back(), "0,132@3,40");
    EXPECT_EQ(Of(Board({}), kArtLogoAway), (Strings{"0,0@8,3"}));
    EXPECT_EQ(Of(Board({}), kArtLogoHome), (Strings{"0,0@86,3"}));
}

TEST(HudMessages, StripsAndBoxesByKind) {
    struct Case {
        uint32_t kind;
        HudArt art;
        Strings blits;
    };
    const Case cases[] = {
        {kHudGoal, kArtMessageBar, {"0,0@5,3"}},     {kHudNotice, kArtMessageBar, {"0,11@5,3"}},
        {kHudPenalty, kArtMessageBar, {"0,22@5,3"}}, {kHudIcing, kArtScoreboard, {"0,81@13,40"}},
        {kHudOffside, kArtScoreboard, {"0,68@13,40"}}, {kHudTwoLinePass, kArtScoreboard, {"0,94@13,40"}},
        {22, kArtScoreboard, {}},
    };
    for (const Case& c : cases) {
        HudBlitList list;
        LayoutMessageStrip(c.kind, list);
        EXPECT_EQ(Of(list, c.art), c.blits) << c.kind;
        if (c.art == kArtMessageBar) {
            EXPECT_EQ(list.blits[0].anchor, kAnchorTopRight);
        }
    }
    const HudBlit panel = MessagePanel(1, 170);
    EXPECT_EQ(panel.art, kArtTeamBarAway);
    EXPECT_EQ(panel.right, 170);
    EXPECT_EQ(panel.bottom, 34);
    EXPECT_EQ(panel.y, 11);
}

TEST(HudReplayPanel, PiecesByControlMode) {
    HudBlit b;
    ASSERT_TRUE(ReplayPanelPiece(1, 4, 5, 5, &b));
    EXPECT_EQ(b.top, 107);
    EXPECT_EQ(b.right, 156);
    EXPECT_EQ(b.anchor, kAnchorBottomRight);
    ASSERT_TRUE(ReplayPanelPiece(6, 6, 42, 66, &b));
    EXPECT_EQ(b.left, 105);
    EXPECT_EQ(b.anchor, kAnchorBottomLeft);
    EXPECT_EQ(b.x, 42);
    ASSERT_TRUE(ReplayPanelPiece(11, 0, 72, 67, &b));
    EXPECT_EQ(b.left, 83);
    EXPECT_FALSE(ReplayPanelPiece(10, 4, 0, 0, &b));
    EXPECT_FALSE(ReplayPanelPiece(0, 0, 0, 0, &b));
    EXPECT_FALSE(ReplayPanelPiece(12, 6, 0, 0, &b));
    EXPECT_FALSE(ReplayPanelPiece(-1, 6, 0, 0, &b));
}

TEST(HudLineChange, BarsAreAsWideAsTheEnergyAndEndTogether) {
    const int16_t energy[8] = {31, 1, 16, 0, 20, 10, 5, 0};
    for (int rows : {2, 7}) {
        HudBlitList list;
        LayoutLineChangePanel(0, rows, energy, 0, 120, list);
        int bars = 0;
        for (size_t i = 0; i < list.count; ++i) {
            const HudBlit& b = list.blits[i];
            EXPECT_EQ(b.anchor, kAnchorBottomRight);
            if (b.top != 58)
                continue;
            ++bars;
            // Right-aligned: every bar of a column ends at the same place.
            EXPECT_EQ((b.x + (b.right - b.left)) % 70, 39);
        }
        EXPECT_EQ(bars, rows == 2 ? 2 : 6); // a row with no energy has no bar
    }
    HudBlitList away;
    LayoutLineChangePanel(1, 2, energy, 0, 120, away);
    EXPECT_EQ(away.blits[0].anchor, kAnchorBottomLeft);
    EXPECT_TRUE(away.blits[0].mirrored);
    HudBlitList markers;
    LayoutLineChangeMarker(9901, 70, 100, markers);
    LayoutLineChangeMarker(9908, 27, 100, markers);
    LayoutLineChangeMarker(9905, 0, 120, markers); // the panel's own code: no marker
    ASSERT_EQ(markers.count, 2u);
    EXPECT_EQ(Of(markers, kArtLineChange), (Strings{"0,16@70,97", "0,40@27,100"}));
    EXPECT_EQ(markers.blits[1].anchor, kAnchorBottomLeft);
}

} // namespace
