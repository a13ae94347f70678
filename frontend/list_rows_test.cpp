// The list rows' texts, the PCX reader and the photo loader.
#include "frontend/list_rows.h"

#include <gtest/gtest.h>

#include <cstring>

#include "frontend/gfx_element.h"
#include "frontend/testing/front_end_fixture.h"
#include "frontend/text_table.h"
#include "match/team_database.h"

namespace {

using fetest::Bytes;
using fetest::FrontEndFixture;

PlayerRecord Player(int position, const char* first, const char* last, int number) {
    PlayerRecord p{};
    bytes::SetU16(p.bytes + PlayerField::Position, static_cast<uint16_t>(position));
    std::memcpy(p.bytes + PlayerField::FirstName, first, std::min<size_t>(std::strlen(first), 7));
    std::memcpy(p.bytes + PlayerField::LastName, last, std::min<size_t>(std::strlen(last), 16));
    p.bytes[PlayerField::Number] = static_cast<uint8_t>(number);
    for (int r = 64; r < 80; ++r)
        p.bytes[r] = static_cast<uint8_t>(r);
    return p;
}

// A PCX file: the header with the picture's bounds and bytes per line, the coded rows, the palette.
Bytes Pcx(int width, int height, int bytesPerLine, const Bytes& rows) {
    Bytes f(128, 0);
    f[0] = 10;
    f[8] = static_cast<uint8_t>(width - 1);
    f[10] = static_cast<uint8_t>(height - 1);
    f[66] = static_cast<uint8_t>(bytesPerLine);
    f.insert(f.end(), rows.begin(), rows.end());
    f.push_back(12);
    for (int i = 0; i < 768; ++i)
        f.push_back(static_cast<uint8_t>(i & 0xFF));
    return f;
}

// A photo archive: entry 0 the picture, entry 1 `paletteBytes` of the palette.
Bytes PhotoArchive(uint8_t fill, size_t paletteBytes = 768) {
    Bytes pal(paletteBytes, 0);
    pal[3] = 63;
    Bytes image(12, 0);
    const Bytes pic = fetest::BitmapObject(4, 4, fill);
    const uint32_t offsets[3] = {12, uint32_t(12 + pic.size()), uint32_t(12 + pic.size() + pal.size())};
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 4; ++k)
            image[4 * size_t(i) + k] = static_cast<uint8_t>(offsets[i] >> (8 * k));
    image.insert(image.end(), pic.begin(), pic.end());
    image.insert(image.end(), pal.begin(), pal.end());
    return image;
}

class ListRowsTest : public FrontEndFixture {};

TEST_F(ListRowsTest, PlayerTextsByLanguage) {
    EXPECT_EQ(JoinNames("J.", "Smith"), "J.Smith");
    EXPECT_EQ(JoinNames("Jan", "Smith"), "Jan Smith");
    const PlayerRecord wing = Player(6, "Per", "Lindholmstromsen", 27); // a last name that fills its field
    EXPECT_EQ(PlayerDisplayName(wing), "Per Lindholmstromsen");
    struct Case {
        int language;
        const char* wing;
        const char* injured;
    };
    for (Case c : {Case{kLanguageEnglish, "LW", "IJ"}, Case{kLanguageGerman, "LA", "VL"},
                   Case{kLanguageFrench, "AG", "BL"}}) {
        table->SetLanguage(c.language);
        EXPECT_STREQ(PositionAbbreviation(wing), c.wing);
        EXPECT_STREQ(PositionAbbreviation(Player(6 | 0x40, "A", "B", 1)), c.injured);
    }
    EXPECT_EQ(PlayerRatingText(wing, '#'), "77");
    EXPECT_EQ(PlayerRatingText(wing, ')'), "65");
    const PlayerRecord goalie = Player(0, "Ola", "Berg", 30);
    EXPECT_EQ(PlayerRatingText(goalie, '#'), "74");
    EXPECT_EQ(PlayerRatingText(goalie, '$'), "00") << "no such rating for a goalie";
    table->SetLanguage(kLanguageEnglish);
    EXPECT_EQ(ListRows::Lineup(&wing), "27 LW Per Lindholmstr 77");
    EXPECT_EQ(ListRows::Roster(&goalie, '#'), "30  G Ola Berg        74");
    const uint8_t played[5] = {1, 3, 2, 5, 9}, future[5] = {1, 3, 255, 255, 0};
    EXPECT_EQ(ListRows::Schedule(played, "Drakes").substr(0, 4), "10  ");
    EXPECT_NE(ListRows::Schedule(played, "Drakes").find(" 5 - 2"), std::string::npos)
        << "the higher score first";
    EXPECT_NE(ListRows::Schedule(future, "Drakes").find("Drakes"), std::string::npos);
    const int counts[4] = {1, 2, 3, 4};
    EXPECT_EQ(ListRows::GoalieStatistics(1, "Berg", 12, -275, 912, counts),
              " 1 Berg       12  2.75 .912  1  2  3  4");
    EXPECT_EQ(ListRows::GoalieStatistics(1, "Berg", 12, -275, 1000, counts).substr(23, 4), "1.00");
    EXPECT_EQ(ListRows::ScoringSummaryPenalty(0, 5, 30, 5, 4, "Bo", "HOOKING"), "1.  4 Bo0:30 HOOKING");
}

TEST_F(ListRowsTest, PcxRowsAreDecodedEachOnTheirOwn) {
    // A 3 x 2 picture stored 4 bytes a line: a run of 5 across the first row's end stops there.
    const Bytes rows = {0xC5, 7, 0xC2, 9, 1, 2};
    uint8_t palette[768];
    auto b = DecodePcx(Pcx(3, 2, 4, rows), palette);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->width, 3);
    EXPECT_EQ(b->height, 2);
    EXPECT_EQ(std::vector<uint8_t>(b->Row(0), b->Row(0) + 3), (std::vector<uint8_t>{7, 7, 7}));
    EXPECT_EQ(std::vector<uint8_t>(b->Row(1), b->Row(1) + 3), (std::vector<uint8_t>{9, 9, 1}))
        << "the padding byte of the odd width is dropped";
    EXPECT_EQ(palette[255], 255 >> 2);
    Bytes notPcx = Pcx(3, 2, 4, rows);
    notPcx[0] = 11;
    EXPECT_FALSE(DecodePcx(notPcx, nullptr));
    Bytes huge = Pcx(3, 2, 4, rows);
    huge[9] = 0xFF; // 65,536 columns
    EXPECT_FALSE(DecodePcx(huge, nullptr));
    const Bytes whole = Pcx(3, 2, 4, rows);
    auto cut = DecodePcx(Bytes(whole.begin(), whole.begin() + 130), palette);
    ASSERT_TRUE(cut) << "a cut file gives what it has";
    EXPECT_EQ(cut->Row(1)[2], 0);
}

TEST_F(ListRowsTest, PhotosFallBackFromThePictureToTheArchivesToNone) {
    GfxElement photo;
    PhotoLoad(&photo, 123);
    EXPECT_EQ(photo.type, ElementType::Photo);
    EXPECT_EQ(photo.state, ElementState::NameOnly) << "no photo anywhere";
    // The shared default archive: picture and palette.
    auto archive = [](uint8_t fill) { return PhotoArchive(fill); };
    Put("photos\\c_9999.cmn", archive(1));
    PhotoLoad(&photo, 123);
    ASSERT_EQ(photo.state, ElementState::Loaded);
    EXPECT_EQ(photo.bitmap->Row(0)[0], 1);
    EXPECT_NE(photo.palette[1], 0);
    Put("photos\\c_0123.cmn", archive(2));
    PhotoLoad(&photo, 123);
    EXPECT_EQ(photo.bitmap->Row(0)[0], 2) << "the player's own archive before the default";
    Put("photos\\c_0123.pcx", Pcx(2, 1, 2, Bytes{0xC2, 5}));
    PhotoLoad(&photo, 123);
    EXPECT_EQ(photo.bitmap->width, 2) << "the picture before the archives";
    EXPECT_EQ(photo.bitmap->Row(0)[1], 5);
    // A custom player's picture is named by initial, last name and number; the name is never a path.
    uint8_t* c = g_GameData->customPlayers[3];
    // The record's name fields are zero-filled, not terminated by the copy.
    std::memcpy(c + 6, "Rob", 3);      // NOLINT(bugprone-not-null-terminated-result)
    std::memcpy(c + 13, "..\\Roy", 6); // NOLINT(bugprone-not-null-terminated-result)
    c[29] = 7;
    Put("photos\\R____Roy_07.pcx", Pcx(3, 1, 4, Bytes{0xC4, 6}));
    PhotoLoad(&photo, kFirstCustomId + 3);
    ASSERT_EQ(photo.state, ElementState::Loaded);
    EXPECT_EQ(photo.bitmap->width, 3);
    ElementFree(&photo);
}

// A photo that is there but damaged is named once, however often it is loaded, and the photo falls back as a
// missing one does (a cut picture shows what it has): to the player's archive, then to the default one.
TEST_F(ListRowsTest, DamagedPhotosAreNamedOnceAndFallBack) {
    Put("photos\\c_9999.cmn", PhotoArchive(1));
    const Bytes whole = Pcx(2, 2, 2, Bytes{0xC2, 5, 0xC2, 6});
    Bytes notPcx = whole;
    notPcx[0] = 11;
    Bytes noSize = whole;
    noSize[4] = 9; // its left edge right of its right one
    const struct {
        const char* what;
        const char* file;
        Bytes bytes;
        const char* said; // after the file's name
        uint8_t shown;    // the first pixel of the photo shown
    } cases[] = {
        {"whole", "photos\\c_0100.pcx", whole, "", 5},
        {"no PCX", "photos\\c_0101.pcx", notPcx, " is damaged: it is no PCX picture; it is not shown\n", 1},
        {"no size", "photos\\c_0102.pcx", noSize,
         " is damaged: its picture is too large or has no size; it is not shown\n", 1},
        {"cut in its rows", "photos\\c_0103.pcx", Bytes(whole.begin(), whole.begin() + 130),
         " is damaged: it ends inside its picture; the rest of the picture is blank\n", 5},
        {"cut in its palette", "photos\\c_0104.pcx", Bytes(whole.begin(), whole.end() - 100),
         " is damaged: its palette is cut short; the colours past its end are black\n", 5},
        {"an archive with its palette cut short", "photos\\c_0105.cmn", PhotoArchive(2, 100),
         " is damaged: it holds no whole picture with its palette; it is not shown\n", 1},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.what);
        Put(c.file, c.bytes);
        GfxElement photo;
        for (const std::string& said :
             {*c.said ? std::string(c.file) + c.said : std::string(), std::string()}) {
            testing::internal::CaptureStderr();
            PhotoLoad(&photo, 100 + static_cast<int>(i));
            EXPECT_EQ(testing::internal::GetCapturedStderr(), said);
            ASSERT_EQ(photo.state, ElementState::Loaded);
            EXPECT_EQ(photo.bitmap->Row(0)[0], c.shown);
        }
        ElementFree(&photo);
    }
}

} // namespace
