#include "game2d/sprite_art.h"

#include <gtest/gtest.h>

#include <cstring>

#include "game2d/art_names.h"
#include "game2d/testing/rink_fixture.h"
#include "rink2d_art.h"

using game2dtest::Image;
using game2dtest::SolidFrame;

namespace {

// A frame of one column from a hand-written stream.
std::vector<uint8_t> ColumnFrame(const std::vector<uint8_t>& stream) {
    std::vector<uint8_t> b(22 + 4, 0);
    b[8] = 1;
    b[22] = 26;
    b.insert(b.end(), stream.begin(), stream.end());
    return b;
}

std::vector<uint8_t> Page() {
    return std::vector<uint8_t>(320 * 240, 7);
}

} // namespace

TEST(SpriteFrameTest, PreparesOffsetsAndStickPoint) {
    const std::vector<uint8_t> record = SolidFrame(4, 6, 9, 2, 130, 10, -4);
    SpriteFrame f;
    ASSERT_TRUE(ParseSpriteFrame(record, &f));
    EXPECT_EQ(f.xOffset, 2);
    EXPECT_EQ(f.yOffset, 10); // 120 less
    EXPECT_EQ(f.width, 4);
    EXPECT_EQ(f.height, 6);
    EXPECT_EQ(f.verticalAdjust, 0);
    EXPECT_EQ(f.stickX, -275); // 10 x -4904 / 178 = -275.5, truncated
    EXPECT_EQ(f.stickY, 104);  // -4 x -10000 / 382 = 104.7: pixels run down, rink units up
}

TEST(SpriteFrameTest, RefusesRecordsThatDoNotFitTheirEntry) {
    std::vector<uint8_t> good = SolidFrame(4, 4, 9, 0, 0);
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<uint8_t> columnOutside = good;
    columnOutside[22] = 0xFF;
    columnOutside[23] = 0xFF;
    std::vector<uint8_t> negativeWidth = good;
    negativeWidth[9] = 0x80;
    const Case cases[] = {
        {"header cut", std::vector<uint8_t>(good.begin(), good.begin() + 20)},
        {"column table cut", std::vector<uint8_t>(good.begin(), good.begin() + 30)},
        {"column outside", columnOutside},
        {"negative width", negativeWidth},
    };
    for (const Case& c : cases) {
        SpriteFrame f;
        EXPECT_FALSE(ParseSpriteFrame(c.bytes, &f)) << c.what;
    }
}

TEST(AnimationFileTest, HeaderRowByDirectionCount) {
    struct Case {
        uint8_t directions, stored, row;
    };
    const Case cases[] = {{1, 9, 0}, {2, 9, 1},  {4, 9, 2}, {6, 9, 3},
                          {8, 9, 4}, {16, 9, 5}, {3, 2, 2}, {3, 40, 6}};
    for (const Case& c : cases) {
        auto file = ParseAnimationFile(Image({{c.directions, c.stored}, SolidFrame(2, 2, 5, 1, 1)}));
        ASSERT_TRUE(file);
        EXPECT_EQ(file->row, c.row) << int(c.directions);
        EXPECT_TRUE(file->Frame(1));
    }
    EXPECT_FALSE(ParseAnimationFile(Image({{8}})));
}

TEST(DrawSpriteColumnsTest, SkipsShadesClipsAndStopsAtTheEnd) {
    // Two pixels, a skip of three rows, a shading pixel, the end.
    // The frame points into its record's bytes, which must outlive it.
    const std::vector<uint8_t> record = ColumnFrame({5, 6, 0, 3, kShadePixel, 0, 0});
    const std::vector<uint8_t> unended = ColumnFrame({5, 5, 5, 0});
    SpriteFrame f;
    ASSERT_TRUE(ParseSpriteFrame(record, &f));
    uint8_t colours[256], shade[256];
    for (int i = 0; i < 256; ++i) {
        colours[i] = uint8_t(i + 100);
        shade[i] = uint8_t(i + 1);
    }
    std::vector<uint8_t> page = Page();
    DrawSpriteColumns(page.data(), 10, 1, 1, 0, 20, f, colours, shade);
    EXPECT_EQ(page[20 * 320 + 10], 105);
    EXPECT_EQ(page[21 * 320 + 10], 106);
    EXPECT_EQ(page[22 * 320 + 10], 7);
    EXPECT_EQ(page[25 * 320 + 10], 8); // shaded
    EXPECT_EQ(page[26 * 320 + 10], 7);

    // Starting above the page, the rows above are walked without drawing.
    page = Page();
    DrawSpriteColumns(page.data(), 10, 1, 1, 0, -4, f, colours, shade);
    EXPECT_EQ(page[0 * 320 + 10], 7);
    EXPECT_EQ(page[1 * 320 + 10], 8);

    // Near the bottom the column stops at row 240; a stream without its end code stops at its bytes' end.
    page = Page();
    DrawSpriteColumns(page.data(), 10, 1, 1, 0, 239, f, colours, shade);
    EXPECT_EQ(page[239 * 320 + 10], 105);
    ASSERT_TRUE(ParseSpriteFrame(unended, &f));
    page = Page();
    DrawSpriteColumns(page.data(), 0, 1, 1, 0, 0, f, colours, shade);
    EXPECT_EQ(page[2 * 320], 105);
    EXPECT_EQ(page[3 * 320], 7);
}

TEST(DrawSpriteColumnsTest, UnmirroredColumnsRunFromTheLast) {
    // A frame whose columns hold 1, 2, 3 from the left.
    datagen::rink2d::Picture p(3, 1);
    p.pixels = {1, 2, 3};
    const std::vector<uint8_t> record = datagen::rink2d::frame_record(p, 0, 0);
    SpriteFrame f;
    ASSERT_TRUE(ParseSpriteFrame(record, &f));
    std::vector<uint8_t> page = Page();
    DrawSpriteColumns(page.data(), 0, 3, 1, 0, 0, f, nullptr, nullptr);
    EXPECT_EQ((std::vector<uint8_t>{page[0], page[1], page[2]}), (std::vector<uint8_t>{1, 2, 3}));
    DrawSpriteColumns(page.data(), 0, 3, 0, 0, 0, f, nullptr, nullptr);
    EXPECT_EQ((std::vector<uint8_t>{page[0], page[1], page[2]}), (std::vector<uint8_t>{3, 2, 1}));
    // Two columns from the second stored one: mirrored 2, 3; unmirrored from the last of them down.
    DrawSpriteColumns(page.data(), 0, 2, 1, 1, 0, f, nullptr, nullptr);
    EXPECT_EQ((std::vector<uint8_t>{page[0], page[1]}), (std::vector<uint8_t>{2, 3}));
    DrawSpriteColumns(page.data(), 0, 2, 0, 1, 0, f, nullptr, nullptr);
    EXPECT_EQ((std::vector<uint8_t>{page[0], page[1]}), (std::vector<uint8_t>{3, 2}));
}

TEST(TeamArtFileTest, FileByTeamIdAndInternationalFlag) {
    struct Case {
        int team;
        uint8_t modeByte;
        const char* file;
    };
    const Case cases[] = {
        {8, 0, "gart\\KTXKRV.BLB"},
        {30, 0, "gart\\INTSWE.BLB"},   // an international id is international by itself
        {5, 0x10, "gart\\INTCZE.BLB"}, // the flag reads club ids as rows 28 on: row 33
        {45, 0, "gart\\KTXKAZ.BLB"},
    };
    char name[64];
    for (const Case& c : cases) {
        ASSERT_TRUE(TeamArtFile(c.team, c.modeByte, name, sizeof name)) << c.team;
        EXPECT_STREQ(name, c.file);
    }
    EXPECT_FALSE(TeamArtFile(20, 0x10, name, sizeof name)); // row 48: no code
    EXPECT_FALSE(TeamArtFile(-1, 0, name, sizeof name));
    EXPECT_EQ(ArtIndexOf("cup01.asp"), 19);
    EXPECT_EQ(ArtIndexOf("trf01.asp"), 93);
}

// Entries of the match art that are not what the match takes them for are left undrawn, and the file is
// named once on standard error; an art file read from no file (a test's image) names nothing.
TEST(ArtFileTest, EntriesThatAreNotWholeNameTheirFile) {
    // A picture: x, y, width 2, height 1, flags top-down 8-bit, then a row table and the pixels.
    std::vector<uint8_t> picture(16 + 4 + 2, 0);
    picture[4] = 2;
    picture[6] = 1;
    const std::vector<uint8_t> frame = SolidFrame(2, 2, 5, 1, 1);
    const std::vector<uint8_t> cutFrame(frame.begin(), frame.begin() + 24); // its column table cut
    const struct {
        const char* path;
        std::vector<std::vector<uint8_t>> entries; // after the animation header
        const char* said;
    } cases[] = {
        {"gart\\whole.anm", {frame, SolidFrame(1, 1, 5, 0, 0)}, ""},
        {"gart\\cut.anm",
         {frame, cutFrame},
         "gart\\cut.anm is damaged: entry 2 is not a whole sprite frame; not drawn\n"},
        {"gart\\cuts.anm",
         {cutFrame, cutFrame, cutFrame},
         "gart\\cuts.anm is damaged: entry 1 and 2 more are not whole sprite frames; not drawn\n"},
        {"", {cutFrame}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        std::vector<std::vector<uint8_t>> entries = {{1, 0}};
        entries.insert(entries.end(), c.entries.begin(), c.entries.end());
        auto file = ParseAnimationFile(Image(entries));
        ASSERT_TRUE(file);
        file->path = c.path;
        testing::internal::CaptureStderr();
        file->CheckFrames(1, file->Count());
        file->CheckFrames(1, file->Count());
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.said);
    }

    auto art = ParseArtFile(Image({picture, std::vector<uint8_t>(picture.begin(), picture.end() - 1)}), {});
    ASSERT_TRUE(art);
    art->path = "gart\\pictures.blb";
    testing::internal::CaptureStderr();
    EXPECT_TRUE(art->TakeBitmap(0));
    EXPECT_FALSE(art->TakeBitmap(1));
    EXPECT_FALSE(art->TakeBitmap(1));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "gart\\pictures.blb is damaged: entry 1 is not a whole picture; it is not drawn\n");
}
