#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/app_state.h"
#include "match/game_data.h"
#include "present/hud.h"
#include "present/hud_layout.h"
#include "present/line_change_overlay.h"

namespace {

// The blits of one art as "left,top@x,y" strings, in drawing order.
std::vector<std::string> Of(const HudBlitList& list, HudArt art) {
    std::vector<std::string> out;
    for (size_t i = 0; i < list.count; ++i) {
        const HudBlit& b = list.blits[i];
        if (b.art == art)
            out.push_back(std::to_string(b.left) + "," + std::to_string(b.top) + "@" + std::to_string(b.x) +
                          "," + std::to_string(b.y));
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
    EXPECT_EQ(Of(Board({0, 0, 0, 0, 9, 5}), kArtClockFont),
              (Strings{"81,0@63,26", "99,0@71,26", "45,0@76,26"}));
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
        {1, 4, {"102,9@42,15"}},                // the first overtime: the label alone
        {2, 5, {"102,18@40,15", "26,0@74,15"}}, // the second: the label and its number beside it
        {1, 12, {"102,9@40,15", "117,0@74,15"}},
        {1, 13, {"102,9@47,15"}}, // past the font's digits: the label alone
        {4, 20, {"102,27@47,15"}},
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
        {kHudGoal, kArtMessageBar, {"0,0@5,3"}},
        {kHudNotice, kArtMessageBar, {"0,11@5,3"}},
        {kHudPenalty, kArtMessageBar, {"0,22@5,3"}},
        {kHudIcing, kArtScoreboard, {"0,81@13,40"}},
        {kHudOffside, kArtScoreboard, {"0,68@13,40"}},
        {kHudTwoLinePass, kArtScoreboard, {"0,94@13,40"}},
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

TEST(g_HudReplayPanel, PiecesByControlMode) {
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
            if (b.top != 90)
                continue;
            EXPECT_EQ(b.left, 0); // cut from the ramp's red end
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

// --- the queue and the drawing -----------------------------------------------------------------------------

namespace {

class RecordingPainter : public HudPainter {
public:
    void Blit(const HudBlit& b, float scale) override {
        blits.push_back(b);
        scales.push_back(scale);
    }
    int ArtWidth(HudArt) override { return 170; }
    void BlitWithTexts(const HudBlit& panel, float, const char* const lines[3]) override {
        panels.push_back(panel);
        std::string all;
        for (int i = 0; i < 3; ++i)
            all += std::string(lines[i] ? lines[i] : "-") + "|";
        texts.push_back(all);
    }
    void Tag(const char* text, int x, int y) override {
        tags.push_back(std::string(text) + "@" + std::to_string(x) + "," + std::to_string(y));
    }
    void PauseSurface(int32_t id) override { pauseSurfaces.push_back(id); }
    void DemoCaption() override { ++captions; }
    void StartArenaLights() override { ++lights; }

    std::vector<HudBlit> blits, panels;
    std::vector<float> scales;
    std::vector<std::string> texts, tags;
    std::vector<int32_t> pauseSurfaces;
    int captions = 0, lights = 0;
};

PlayerRecord Player(const char* first, const char* last, int number, bool firstNameInTag = false) {
    PlayerRecord p{};
    std::memcpy(p.bytes + 40, first, std::min<size_t>(7, std::strlen(first)));
    std::memcpy(p.bytes + 47, last, std::min<size_t>(16, std::strlen(last)));
    p.bytes[63] = static_cast<uint8_t>(number);
    p.bytes[12] = firstNameInTag ? 0x80 : 0;
    return p;
}

PlayerRecord s_players[2][32];
const PlayerRecord* LookUp(int side, int index) {
    return &s_players[side & 1][index];
}

const char* FakeText(int id) {
    static char buffer[40];
    switch (id) {
    case 1:
        return "PP";
    case 2:
        return "SH";
    case 3:
        return "unassisted";
    case 36:
        return "C";
    case 34:
        return "G";
    case 8:
        return "Tripping";
    case 23:
        return "Injured %d";
    case 17:
        return "out %d games";
    case 28:
        return "out a week";
    case 24:
        return "%s%s%n"; // a hostile text is shown as it stands
    default:
        std::snprintf(buffer, sizeof buffer, "t%d", id);
        return buffer;
    }
}

HudFrame Frame() {
    HudFrame f;
    f.player = LookUp;
    f.scale = 1.4f;
    f.lineChangeScale = 1.2f;
    return f;
}

SceneObject Message(uint32_t kind, std::initializer_list<uint8_t> bytes) {
    SceneObject o;
    o.flags = kind;
    int i = 0;
    for (uint8_t b : bytes)
        o.payload[i++] = b;
    return o;
}

TEST(Hud, ComposesTheMessageBoxes) {
    g_HudTexts.BuildInGameTexts(FakeText);
    s_players[0][3] = Player("Jo", "Smith", 12);
    s_players[0][4] = Player("Maximil", "Vandersteenhoven", 7);
    s_players[0][5] = Player("Al", "Ek", 4);
    const HudFrame f = Frame();
    uint8_t goal[5] = {0, 3, 4, 5, 1};
    HudLines l = MessageLines(16, goal, f);
    ASSERT_EQ(l.count, 3);
    EXPECT_STREQ(l.line[0], "12 Jo Smith SH");
    EXPECT_STREQ(l.line[1], " 7 Vandersteenhoven"); // too long with the first name
    EXPECT_STREQ(l.line[2], " 4 Al Ek");
    uint8_t unassisted[5] = {0, 3, 255, 5, 2};
    l = MessageLines(16, unassisted, f);
    ASSERT_EQ(l.count, 2);
    EXPECT_STREQ(l.line[0], "12 Jo Smith PP");
    EXPECT_STREQ(l.line[1], "UNASSISTED");
    // The penalty's name by the low four bits of its code: the eight common names, then the further
    // slots (ids 6, 5, 10, 4), which name a high-sticking call, a fighting major and the penalty shot's
    // call; past the twelve, nothing.
    uint8_t penalty[5] = {0, 3, 0x12, 0, 0};
    l = MessageLines(17, penalty, f);
    EXPECT_STREQ(l.line[0], "12 Jo Smith");
    EXPECT_STREQ(l.line[1], "Tripping");
    const struct {
        uint8_t code;
        const char* name;
    } names[] = {{0, "t16"}, {7, "t12"}, {8, "t6"}, {9, "t5"}, {10, "t10"}, {11, "t4"}, {12, ""}, {15, ""}};
    for (const auto& c : names) {
        penalty[2] = c.code;
        EXPECT_STREQ(MessageLines(17, penalty, f).line[1], c.name) << int(c.code);
    }
    // Notices by their code; a text is never used as a format.
    uint8_t notice[5] = {0, 3, 7, 0, 0};
    l = MessageLines(18, notice, f);
    ASSERT_EQ(l.count, 3);
    EXPECT_STREQ(l.line[1], "Injured 7");
    EXPECT_STREQ(l.line[2], "out 7 games");
    notice[2] = 0x11; // one of the larger unit
    EXPECT_STREQ(MessageLines(18, notice, f).line[1], "out a week");
    notice[2] = 0x40;
    EXPECT_STREQ(MessageLines(18, notice, f).line[1], "%s%s%n");
    EXPECT_STREQ(MessageLines(18, notice, f).line[2], "t18");
    char out[8];
    FormatNumberText("abc %d %d", 1234567, out, sizeof out);
    EXPECT_STREQ(out, "abc 123");
    // A notice text longer than its slot is cut to 29 characters once its number is in, not before.
    g_HudTexts.BuildInGameTexts([](int id) -> const char* {
        return id == 24 ? "OUT FOR %d WEEKS WITH A BROKEN WRIST" : id == 18 ? "%d" : "";
    });
    notice[2] = 0x30; // three of the larger unit
    l = MessageLines(18, notice, f);
    EXPECT_STREQ(l.line[1], "OUT FOR 3 WEEKS WITH A BROKEN");
    EXPECT_STREQ(l.line[2], "3");
    g_HudTexts.BuildInGameTexts(FakeText);
}

TEST(Hud, TagsShowNumberAndPositionOrTheName) {
    g_HudTexts.BuildPositionTexts(FakeText, false);
    s_players[1][9] = Player("Ann", "Lee", 21, true);
    HudFrame f = Frame();
    char text[40];
    TagText(f, 1, 9, 1, text, sizeof text);
    EXPECT_STREQ(text, "21 C");
    TagText(f, 1, 9, 7, text, sizeof text);
    EXPECT_STREQ(text, "21 G");
    TagText(f, 1, 9, 0, text, sizeof text); // no position: no text for it
    EXPECT_STREQ(text, "21 ");
    f.namesInTags = true;
    TagText(f, 1, 9, 1, text, sizeof text);
    EXPECT_STREQ(text, "AnnLee");
    TagText(f, 1, 40, 1, text, sizeof text); // a roster index past the roster
    EXPECT_STREQ(text, "");
}

TEST(Hud, DrainsTheQueueByKind) {
    g_HudTexts.BuildInGameTexts(FakeText);
    g_HudTexts.BuildPositionTexts(FakeText, false);
    HudQueue queue;
    SceneObject board = Message(kSceneScoreboard, {0, 2, 1, 5, 0, 0});
    SceneObject tag;
    tag.flags = kScenePlayer | (1u << 8);
    tag.x = 300;
    tag.y = 200;
    tag.rosterIndex = 3;
    SceneObject goal = Message(16, {0, 3, 255, 255, 0});
    SceneObject awayGoal = Message(16, {1, 3, 255, 255, 0});
    SceneObject icing = Message(19, {});
    SceneObject pause = Message(55, {});
    const int32_t id = 601;
    std::memcpy(pause.payload, &id, sizeof id);
    SceneObject sprite;
    sprite.flags = 59;
    sprite.y = 120;
    for (const SceneObject* o : {&board, &tag, &goal, &awayGoal, &icing, &pause})
        queue.Push(*o);
    queue.Push(sprite, 9900);
    EXPECT_EQ(queue.Count(), 7u);

    LineChangeOverlay home;
    const uint16_t fatigue[kLineChangeUnits] = {};
    home.Show(fatigue, 0, 0, 99);
    HudFrame f = Frame();
    f.lineChange[0] = &home;
    RecordingPainter painter;
    DrawHud(queue, f, painter);
    EXPECT_EQ(queue.Count(), 0u);
    EXPECT_EQ(painter.tags, (std::vector<std::string>{"12 C@300,200"}));
    EXPECT_EQ(painter.panels.size(), 2u);
    EXPECT_EQ(painter.lights, 1); // the home goal only
    EXPECT_EQ(painter.pauseSurfaces, (std::vector<int32_t>{601}));
    EXPECT_EQ(painter.captions, 0);
    bool icingStrip = false, lineChangePanel = false;
    for (size_t i = 0; i < painter.blits.size(); ++i) {
        if (painter.blits[i].art == kArtScoreboard && painter.blits[i].top == 81)
            icingStrip = true;
        if (painter.blits[i].art == kArtLineChange) {
            lineChangePanel = true;
            EXPECT_FLOAT_EQ(painter.scales[i], 1.2f);
        }
    }
    EXPECT_TRUE(icingStrip);
    EXPECT_TRUE(lineChangePanel);

    // Paused: no tags and no line-change panel. Switched off: nothing, but the queue still empties.
    queue.Push(tag);
    queue.Push(sprite, 9900);
    f.pauseOpen = true;
    RecordingPainter paused;
    DrawHud(queue, f, paused);
    EXPECT_TRUE(paused.tags.empty());
    EXPECT_TRUE(paused.blits.empty());
    g_HudShown = 0;
    queue.Push(board);
    RecordingPainter off;
    DrawHud(queue, f, off);
    g_HudShown = 1;
    EXPECT_TRUE(off.blits.empty());
    EXPECT_EQ(queue.Count(), 0u);
    // More items than the queue holds are dropped, never written past it.
    for (size_t i = 0; i < HudQueue::kCapacity + 10; ++i)
        queue.Push(board);
    EXPECT_EQ(queue.Count(), HudQueue::kCapacity);
}

} // namespace
