#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "base/file_access.h"
#include "frontend/text_table.h"
#include "game2d/cdisplay.h"
#include "match/game_data.h"
#include "shim/testing/kernel_test_support.h"

namespace {

// A digit strip of `glyphs` glyphs 8 wide, glyph g's columns all g + 1.
std::unique_ptr<Bitmap> Strip(int glyphs) {
    std::unique_ptr<Bitmap> b = Bitmap::Alloc(0, 0, 0, glyphs * 8, 2);
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < glyphs * 8; ++c)
            b->Row(r)[c] = uint8_t(c / 8 + 1);
    return b;
}

std::unique_ptr<Bitmap> Filled(int x, int y, int w, int h, uint8_t v) {
    std::unique_ptr<Bitmap> b = Bitmap::Alloc(0, x, y, w, h);
    for (int r = 0; r < h; ++r)
        std::memset(b->Row(r), v, size_t(w));
    return b;
}

class HudTest : public ::testing::Test {
protected:
    void SetUp() override {
        clock = Strip(13);
        digits = Strip(10);
        panel = Filled(0, 0, 60, 32, 99);
        display.clockDigits = clock.get();
        display.scoreDigits = digits.get();
        display.panelClean = panel.get();
        display.panelWork = Filled(0, 0, 60, 32, 99);
        display.scoreClock = Filled(52, 22, 64, 2, 0);
        display.penaltyClock = Filled(278, 14, 64, 2, 0);
    }
    CDisplay display;
    std::unique_ptr<Bitmap> clock, digits, panel;
};

TEST_F(HudTest, ClockShowsSecondsAndTenthsInTheLastMinute) {
    display.DrawClock(0, 9, 5);
    EXPECT_EQ(display.scoreClockOffset, 24);
    const Bitmap& c = *display.scoreClock;
    // Blank minutes tens, then 0, the seconds 0 and 9, and the tenths 5, each glyph + 1 in the strip.
    EXPECT_EQ(c.Row(0)[0], 13);
    EXPECT_EQ(c.Row(0)[8], 1);
    EXPECT_EQ(c.Row(0)[24], 1);
    EXPECT_EQ(c.Row(0)[32], 10);
    EXPECT_EQ(c.Row(0)[48], 6);
    display.DrawClock(12, 30, 0);
    EXPECT_EQ(display.scoreClockOffset, 0);
    EXPECT_EQ(c.Row(1)[0], 2);
    EXPECT_EQ(c.Row(1)[8], 3);
}

TEST_F(HudTest, LastMinuteClockKeepsItsCellsFrameAfterFrame) {
    // The last-minute clock is shown from its seconds cell on; showing it must not move where the next
    // frame's digits go.
    for (int frame = 0; frame < 2; ++frame) {
        display.DrawClock(0, 58 - frame, 3 + frame);
        display.QueueHud();
        display.FlushOverlays();
    }
    const Bitmap& c = *display.scoreClock;
    EXPECT_EQ(c.x, 52);
    EXPECT_EQ(c.Row(0)[24], 6) << "seconds tens 5";
    EXPECT_EQ(c.Row(0)[32], 8) << "seconds units 7";
    EXPECT_EQ(c.Row(0)[48], 5) << "tenths 4";
}

TEST_F(HudTest, ScoresAndPenaltyClock) {
    display.DrawScores(12, 7);
    const Bitmap& w = *display.panelWork;
    EXPECT_EQ(w.Row(22)[33], 2); // "1"
    EXPECT_EQ(w.Row(22)[41], 3); // "2"
    EXPECT_EQ(w.Row(9)[33], 99); // no tens: the cell is left as it was
    EXPECT_EQ(w.Row(9)[41], 8);  // "7"
    display.DrawPenaltyClock(1, 5);
    const Bitmap& p = *display.penaltyClock;
    EXPECT_EQ(p.Row(0)[0], 2);  // 1
    EXPECT_EQ(p.Row(0)[16], 1); // 0
    EXPECT_EQ(p.Row(0)[24], 6); // 5
}

TEST_F(HudTest, PanelTakesOneMessageAtATime) {
    auto* banner = static_cast<SpriteObject*>(display.AddSceneObject(19));
    auto* message = static_cast<SpriteObject*>(display.AddSceneObject(16));
    auto* clear = static_cast<SpriteObject*>(display.AddSceneObject(22));
    display.DrawHudItem(banner);
    EXPECT_EQ(display.panelMode, 19);
    display.DrawHudItem(message);
    EXPECT_EQ(display.panelMode, 19);
    display.DrawHudItem(clear);
    EXPECT_EQ(display.panelMode, 22);
    display.DrawHudItem(message);
    EXPECT_EQ(display.panelMode, 16);
    for (SpriteObject* o : {banner, message, clear})
        display.RemoveSceneObject(o);
}

TEST_F(HudTest, GoalWithoutAssistWritesItsLineAndUnknownCharactersStayBlank) {
    std::unique_ptr<Bitmap> font = Filled(0, 0, 46 * 6, 10, 77);
    display.font = font.get();
    display.messageBackground[0] = Filled(100, 14, 120, 30, 5);
    display.messageBitmap = Filled(100, 14, 120, 30, 0);
    std::strcpy(display.noAssist, "UN");
    auto* goal = static_cast<SpriteObject*>(display.AddSceneObject(16));
    goal->payload[0] = 0;
    goal->payload[1] = 40; // no such roster slot: an empty name
    goal->payload[2] = 255;
    display.DrawHudItem(goal);
    const Bitmap& m = *display.messageBitmap;
    EXPECT_EQ(m.Row(15)[33], 77);
    EXPECT_EQ(m.Row(15)[44], 77);
    EXPECT_EQ(m.Row(15)[46], 5);
    // A character the font lacks is left out rather than read from beyond the font, and reported to the
    // debugger's output once, however often it is drawn.
    setenv("SHIM_DEBUG", "1", 1);
    testing::internal::CaptureStderr();
    display.DrawText(display.messageBitmap.get(), "\x81", 60, 0, 0);
    for (const char* text : {"A\x81", "!", "\x81!"})
        display.DrawText(display.messageBitmap.get(), text, 0, 0, 0);
    const std::string reported = testing::internal::GetCapturedStderr();
    unsetenv("SHIM_DEBUG");
    EXPECT_EQ(m.Row(0)[60], 5);
    EXPECT_EQ(reported, "LaunchGlyphReport: a character the font lacks in \"\x81\"\n"
                        "LaunchGlyphReport: a character the font lacks in \"!\"\n");
    display.RemoveSceneObject(goal);
}

// A font whose glyph g is filled with g + 1, so a drawn cell tells which glyph it took.
std::unique_ptr<Bitmap> NumberedFont() {
    std::unique_ptr<Bitmap> b = Bitmap::Alloc(0, 0, 0, 46 * 6, 10);
    for (int r = 0; r < 10; ++r)
        for (int c = 0; c < 46 * 6; ++c)
            b->Row(r)[c] = uint8_t(c / 6 + 1);
    return b;
}

// The glyphs of `cells` 6-pixel cells of a row, written as the font's characters: '[' and ']' for its A and U
// with umlaut, '?' for a blank cell.
std::string GlyphsOfRow(const uint8_t* row, int cells) {
    static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ 0123456789#.-':()[]";
    std::string drawn;
    for (int cell = 0; cell < cells; ++cell)
        drawn += row[cell * 6] ? kChars[row[cell * 6] - 1] : '?';
    return drawn;
}

// The match texts are in the Windows code page: the font's two accented capitals are drawn for their codes
// there, and every other accented letter as its base letter rather than as a blank.
TEST_F(HudTest, AccentedLettersOfTheTextsCodePageAreDrawnFromTheFont) {
    std::unique_ptr<Bitmap> font = NumberedFont();
    display.font = font.get();
    const struct {
        const char* text;
        const char* drawn;
    } cases[] = {
        {"B\xC2TON \xC9LEV\xC9", "BATON ELEVE"},
        {"F\xC4LLT 1 SPIEL AUS", "F[LLT 1 SPIEL AUS"},
        {"TORH\xDCTER K\xD6RPER", "TORH]TER KORPER"},
        {"ARRI\xC8RE BLESS\xC9", "ARRIERE BLESSE"},
        {"j\xe4ger m\xfcller", "J[GER M]LLER"},
        {"STO\xDF \xC7"
         "A \xC6",
         "STOSS CA AE"},
        {"\x8E\x9A", "[]"}, // the font's own codes for them stay
        {"A\xD7\x81"
         "B",
         "A??B"}, // signs and unused codes are no letters
    };
    for (const auto& c : cases) {
        display.messageBitmap = Filled(0, 0, 120, 5, 0);
        display.DrawText(display.messageBitmap.get(), c.text, 0, 0, 0);
        const int cells = int(std::strlen(c.drawn));
        EXPECT_EQ(GlyphsOfRow(display.messageBitmap->Row(0), cells), c.drawn) << c.drawn;
        EXPECT_EQ(display.messageBitmap->Row(0)[cells * 6], 0) << c.drawn;
    }
}

TEST(HudLabelsTest, LabelsByNumberOrName) {
    ASSERT_TRUE(AllocGameData());
    GameData& data = *g_GameData;
    data.Record(0).bytes[53] = 2;
    data.Record(1).bytes[53] = 1;
    PlayerRecord& named = data.Players(0)[1];
    std::memcpy(named.bytes + 40, "JOHNNYX", 7); // a first name that fills its field
    std::memcpy(named.bytes + 47, "LEE", 4);
    named.bytes[63] = 17;
    CDisplay display;
    data.setup.SetHudOption(0);
    display.BuildPlayerLabels();
    EXPECT_EQ(display.labelWidth[1 * 2 + 0], 12); // "17"
    EXPECT_EQ(display.labelWidth[1 * 2 + 1], 0);  // the away side dresses one skater
    EXPECT_EQ(display.labelWidth[29 * 2 + 1], 6); // a goalie's "0"
    data.setup.SetHudOption(1);
    display.BuildPlayerLabels();
    EXPECT_EQ(display.labelWidth[1 * 2 + 0], 18); // "LEE": no first-name bit
    named.bytes[12] |= 0x80;
    display.BuildPlayerLabels();
    EXPECT_EQ(display.labelWidth[1 * 2 + 0], 60); // "JOHNNYXLEE"
    // The labels have no accented glyph: a name's accented letters are written as their base letters.
    std::memcpy(named.bytes + 40, "J\xC9R\xD4ME", 7);
    std::memcpy(named.bytes + 47,
                "M\xDC"
                "\xDF",
                4);
    std::unique_ptr<Bitmap> font = NumberedFont();
    display.font = font.get();
    display.BuildPlayerLabels();
    ASSERT_EQ(display.labelWidth[1 * 2 + 0], 60);
    EXPECT_EQ(GlyphsOfRow(display.labelStrip->Row(0) + display.labelX[1 * 2 + 0], 10), "JEROMEMUSS");
    FreeGameData();
}

TEST_F(HudTest, PenaltyShowsTheNameOfItsCodeAndNoneForCodesPastTheTable) {
    std::unique_ptr<Bitmap> font = Filled(0, 0, 46 * 6, 10, 77);
    display.font = font.get();
    display.messageBackground[0] = Filled(100, 14, 120, 30, 5);
    display.messageBitmap = Filled(100, 14, 120, 30, 0);
    // Name i is i + 1 letters long, so the text's width tells which was drawn.
    for (int i = 0; i < 12; ++i)
        std::strcpy(display.penaltyNames[i], std::string(size_t(i + 1), 'A').c_str());
    struct Case {
        uint8_t code;
        int name; // -1: none
    } cases[] = {{0, 0}, {2, 2}, {0x13, 3}, {11, 11}, {12, -1}, {13, -1}, {15, -1}, {0xFC, -1}, {0xF4, 4}};
    auto* clear = static_cast<SpriteObject*>(display.AddSceneObject(22));
    for (const Case& c : cases) {
        display.DrawHudItem(clear); // the panel takes the next message
        auto* penalty = static_cast<SpriteObject*>(display.AddSceneObject(17));
        penalty->payload[0] = 0;
        penalty->payload[1] = 40;
        penalty->payload[2] = c.code;
        display.DrawHudItem(penalty);
        const Bitmap& m = *display.messageBitmap;
        int drawn = 0; // the columns of the name's line the font's colour reaches
        for (int x = 30; x < m.width; ++x)
            drawn = m.Row(20)[x] == 77 ? x - 30 + 1 : drawn;
        EXPECT_EQ(drawn, 6 * (c.name + 1)) << int(c.code);
        display.RemoveSceneObject(penalty);
    }
    display.RemoveSceneObject(clear);
}

// The panel's texts are copied from the match's text files in the player's language; the files are read
// from the stand-in CD's text folder.
TEST(HudTextsTest, TheMatchTextsComeFromTheMatchFilesInThePlayersLanguage) {
    shim::test::ScratchTree tree;
    tree.folder("c/game");
    std::filesystem::create_directory_symlink(std::filesystem::path(FL_CD_DIR) / "lan",
                                              tree.path("c/game/lan"));
    shim::test::ScopedEnv drives("SHIM_DRIVES", "C=" + tree.path("c"));
    shim::test::ScopedCwd cwd(tree.path("c/game"));
    FileAccess::LocateCd();
    AllocGameData();
    {
        TextTable table;
        table.SetLanguage(kLanguageFrench);
        CDisplay display;
        display.LoadMatchTexts();
        EXPECT_STREQ(display.penaltyNames[0], "RETENUE");
        EXPECT_STREQ(display.penaltyNames[7], "CROCHE-PIED");
        // Code 11 comes only with the shooter of an awarded penalty shot.
        EXPECT_STREQ(display.penaltyNames[11], "TIR DE P\xC9NALIT\xC9");
        EXPECT_STREQ(display.noAssist, "SANS AIDE");
        EXPECT_STREQ(display.injuryLines[1], "ABSENT 1 SEMAINE");
        EXPECT_STREQ(display.shortHandedTag, "IN");
        EXPECT_STREQ(display.advantageTag, "AN");
        FreeCommonTextFile();
        FreeLanguageTextFile();
    }
    FreeGameData();
}

} // namespace
