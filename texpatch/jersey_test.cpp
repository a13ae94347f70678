/*
 * Runs the jersey composer against generated art and checks its answer, its printed lines and the
 * BMP it leaves in "out". The fixture prepares the art and the output folder before a test;
 * Compose calls the exported entry, and Load reads pictures back so that SameRect can hold areas
 * of the jersey against areas of the art. Other cases call the smaller steps directly: name
 * widths, the name strip and the style lookup. The last test carries a composed jersey on through
 * addRemoveTexture and the chunk loader to a texture on a fake device.
 */
#include "texpatch/jersey.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/art_handlers.h"
#include "engine/fatal_check.h"
#include "engine/inventory.h"
#include "engine/render_port.h"
#include "engine/testing/test_driver.h"
#include "engine/texture.h"
#include "jersey_art.h"
#include "match/team_codes.h"
#include "texpatch/testing/texpatch_fixtures.h"
#include "texpatch/texture_file.h"

namespace {

using namespace texpatch_test;
namespace fs = std::filesystem;

// Jersey art as setup installs it, written by the stand-in data builder from the league's colours, in the
// scratch folder "art".
class Jersey : public ScratchFolder {
protected:
    // The base class goes first: "art" and "out" are relative paths and must land in the scratch
    // folder it prepares.
    void SetUp() override {
        ScratchFolder::SetUp();
        datagen::write_jersey_art("art", datagen::read_league({FL_DATA_DIR, {}, {}}));
        fs::create_directory("out");
    }

    // Composes a jersey; what it printed comes back in `printed`.
    int Compose(const char* team, const char* side, const char* name, const char* number,
                std::string* printed = nullptr) {
        // The composer upper-cases team and side in place, so it gets writable copies and the
        // literals passed in stay untouched.
        std::string teamCopy = team;
        std::string sideCopy = side;
        testing::internal::CaptureStdout();
        const int result = texpatch("art", "out", teamCopy.data(), sideCopy.data(), name, number);
        std::fflush(stdout);
        const std::string out = testing::internal::GetCapturedStdout();
        if (printed)
            *printed = out;
        return result;
    }

    // Reads a picture back, dropping what ReadBmp prints. It captures stdout itself, and Google
    // Test allows one capture at a time, so it must not be called while another is open. The
    // checks are EXPECT because ASSERT needs a function returning void; a file that cannot be
    // opened gives an empty Picture.
    static Picture Load(const fs::path& path) {
        Picture p;
        FILE* f = std::fopen(path.c_str(), "rb");
        EXPECT_NE(f, nullptr) << path;
        if (f) {
            testing::internal::CaptureStdout();
            EXPECT_TRUE(ReadBmp(f, p));
            testing::internal::GetCapturedStdout();
            std::fclose(f);
        }
        return p;
    }

    // True when the w x h rectangle of `a` at (ax, ay) shows the same colours as `b`'s at (bx, by).
    static bool SameRect(const Picture& a, int ax, int ay, const Picture& b, int bx, int by, int w, int h) {
        // Pixels hold colours rather than palette indices, so pictures of different depth or
        // palette order can still compare equal.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (!(a.At(ax + x, ay + y) == b.At(bx + x, by + y)))
                    return false;
        return true;
    }
};

// Digit pictures hold five cells to a row: digit d starts at (d % 5 * 16, d / 5 * 22), so 7 is at
// (32, 22).
constexpr int kCellWidth = 16;
constexpr int kCellHeight = 22;

// The file name is the name with apostrophe, full stop and blanks as underscores, then the number,
// then the side's first letter in the case the caller passed: "home" ends in h, "HOME" in H.
TEST_F(Jersey, ANameWithPunctuationAndTwoDigitsMatchesTheReferencePicture) {
    ASSERT_EQ(Compose("KRV", "home", "D'Arcy St. John", "27"), 0);
    const fs::path made = "out/D_Arcy_St__John27h.BMP";
    ASSERT_TRUE(fs::exists(made));
    const fs::path reference = fs::path(TEXPATCH_TESTDATA) / "jersey_krv_home_darcy_st_john_27.bmp";
    // With the variable set, the new picture replaces the stored reference before the comparison,
    // which then holds by itself; use it to record an intended change of output.
    if (std::getenv("TEXPATCH_WRITE_REFERENCE"))
        fs::copy_file(made, reference, fs::copy_options::overwrite_existing);
    EXPECT_EQ(ReadAll(made), ReadAll(reference));
}

TEST_F(Jersey, OneDigitGoesInTheMiddleAndTheCallersStringsAreUpperCased) {
    char team[] = "krv";
    char side[] = "home";
    testing::internal::CaptureStdout();
    ASSERT_EQ(texpatch("art", "out", team, side, "O'NEIL", "7"), 0);
    testing::internal::GetCapturedStdout();
    EXPECT_STREQ(team, "KRV");
    EXPECT_STREQ(side, "HOME");
    const Picture out = Load("out/O_NEIL7h.BMP");
    const Picture mid = Load("art/krv/home/art/nummid.bmp");
    EXPECT_TRUE(SameRect(out, 24, 11, mid, 2 * kCellWidth, kCellHeight, kCellWidth, kCellHeight));
    EXPECT_EQ(out.bitsPerPixel, 8);
    // 14 bytes of file header, 40 of information header and 256 palette entries of 4 bytes make
    // 1078.
    EXPECT_EQ(out.dataOffset, 1078u);
    EXPECT_EQ(out.coloursUsed, 256u);
}

TEST_F(Jersey, NumbersPlaceTheirDigits) {
    const Picture back = Load("art/krv/away/art/back.bmp");
    const Picture left = Load("art/krv/away/art/numleft.bmp");
    const Picture right = Load("art/krv/away/art/numright.bmp");
    auto cell = [](int d) { return std::pair{(d % 5) * kCellWidth, (d / 5) * kCellHeight}; };
    const struct {
        const char* number;
        int leftDigit;  // -1: the back shows there
        int rightDigit; // -1: the back shows there
    } cases[] = {{"10", 1, 0}, {"05", -1, 5}, {"0", -1, -1}, {"9x", 9, -1}};
    // Zero counts as a digit only on the right of a pair: "10" draws both digits, "05" only the 5,
    // and a lone "0" nothing. In "9x" the x prints the complaint and the 9 is still drawn.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        std::string printed;
        ASSERT_EQ(Compose("KRV", "away", "LEE", c.number, &printed), 0);
        const Picture out = Load(std::string("out/LEE") + c.number + "a.BMP");
        if (c.leftDigit >= 0)
            EXPECT_TRUE(
                SameRect(out, 13, 11, left, cell(c.leftDigit).first, cell(c.leftDigit).second, 16, 22));
        else
            EXPECT_TRUE(SameRect(out, 13, 11, back, 13, 11, 11, 22)) << "no left digit";
        // The areas for a missing digit avoid its neighbour. A left digit would cover columns 13
        // to 28, but only 13 to 23 are compared, short of the middle digit's start at 24. On the
        // right, columns 29 to 47 run from just past a left digit to the end of a right one (32 +
        // 16 = 48).
        if (c.rightDigit >= 0)
            EXPECT_TRUE(
                SameRect(out, 32, 11, right, cell(c.rightDigit).first, cell(c.rightDigit).second, 16, 22));
        else
            EXPECT_TRUE(SameRect(out, 29, 11, back, 29, 11, 19, 22)) << "no right digit";
        // For the one-character "0", index 1 is the terminating zero, so the test for x stays
        // inside the string.
        EXPECT_EQ(printed, c.number[1] == 'x' ? "Ah crap...\n" : "");
    }
}

TEST_F(Jersey, LongNamesTakeTheNarrowFontAndTheTeamsRow) {
    // The limit for the regular font is 50: MACDONALD at 46 keeps it, while MACDONALDSON would
    // take 61 and is set in the narrow font, where it measures 50.
    EXPECT_EQ(NameWidthRegular("MACDONALD"), 46);
    EXPECT_EQ(NameWidthRegular("MACDONALDSON"), 61);
    EXPECT_EQ(NameWidthNarrow("MACDONALDSON"), 50);
    EXPECT_EQ(NameWidthRegular("o'neil"), NameWidthRegular("O'NEIL"));

    std::vector<Picture> pictures(kJerseyPictureCount);
    pictures[kRegularFont] = Load("art/alphabet.bmp");
    pictures[kNarrowFont] = Load("art/alphabt2.bmp");
    std::vector<PaletteEntry> palette(256);
    // Mixed-case names must give the upper-case widths. The answer 2 is the row of the KRV home
    // style, and 255 is the last palette index that the text colour may take.
    for (const char* name : {"MacDonald", "MacDonaldson"}) {
        Picture strip;
        EXPECT_EQ(BuildNameStrip(strip, pictures, name, palette, 255, true, "KRV"), 2);
        EXPECT_EQ(strip.width, std::string(name).size() > 9 ? 50 : 46);
        EXPECT_EQ(strip.Rows(), 6);
    }

    // On the back the strip is centred and covers rows 2 to 7.
    ASSERT_EQ(Compose("KRV", "home", "MACDONALD", "4"), 0);
    const Picture out = Load("out/MACDONALD4h.BMP");
    const Picture back = Load("art/krv/home/art/back.bmp");
    EXPECT_TRUE(SameRect(out, 0, 0, back, 0, 0, 64, 2));
    EXPECT_FALSE(SameRect(out, 9, 2, back, 9, 2, 46, 6));
    // Three rows only, 8 to 10, because the digits begin at row 11.
    EXPECT_TRUE(SameRect(out, 0, 8, back, 0, 8, 64, 3));
    EXPECT_TRUE(SameRect(out, 0, 2, back, 0, 2, 9, 6)) << "(64 - 46) / 2 = 9 columns stay clear";
}

TEST(TeamStyleTest, EveryTeamOfTheGamesHasItsOwnStyle) {
    // The same index is used in both tables, so the style rows must stand in the order of
    // kTeamCode. The lookup goes by code and must come back to that same row.
    for (int team = 0; team < kTeamCodes; ++team) {
        EXPECT_STREQ(TeamStyleTable[team].code, kTeamCode[team]);
        Rgb16 colour{};
        EXPECT_EQ(FindTeamStyle(true, kTeamCode[team], &colour), TeamStyleTable[team].homeNameRow)
            << kTeamCode[team];
        EXPECT_EQ(colour.r, TeamStyleTable[team].homeText[0])
            << kTeamCode[team] << ": another row has its code";
    }
}

TEST_F(Jersey, BadInputsGiveAnErrorAndWriteNothingOutsideTheOutputFolder) {
    std::string printed;
    // A first run with all the art in place shows that the failure after the removal comes from
    // numright.bmp alone.
    EXPECT_EQ(Compose("KRV", "HOME", "X", "12", &printed), 0);
    fs::remove("art/krv/home/art/numright.bmp");
    EXPECT_EQ(Compose("KRV", "HOME", "X", "12", &printed), 1);
    EXPECT_EQ(printed, "Could not open art\\KRV\\HOME\\art\\numright.BMP for reading\n");
    EXPECT_EQ(Compose("KRV", "HOME", "X", "3", &printed), 0) << "one digit needs only nummid";

    // Team and side become folder names in the art path, so parent folders, separators and an
    // empty team must end in 1.
    for (const auto& [team, side] :
         {std::pair{"..", "HOME"}, {"KRV", "../AWAY"}, {"", "HOME"}, {"K\\RV", "HOME"}}) {
        SCOPED_TRACE(std::string(team) + " " + side);
        EXPECT_EQ(Compose(team, side, "X", "3", &printed), 1);
    }
    fs::create_directory("out2");
    // In the player's name separators are replaced instead of refused: "../../" turns into six
    // underscores and the file stays in "out".
    EXPECT_EQ(Compose("TVL", "AWAY", "../../evil/x", "3", &printed), 0);
    EXPECT_TRUE(fs::exists("out/______evil_x3A.BMP"));
    EXPECT_EQ(std::distance(fs::directory_iterator("out2"), fs::directory_iterator()), 0);

    // A team without a style: no name, but the jersey and its number.
    EXPECT_EQ(Compose("ZZZ", "HOME", "NOBODY", "3", &printed), 1) << "no art for that team";
    // With art borrowed from another team the code gets past the file checks and fails only in the
    // style lookup, which costs the name but not the jersey. Rows 0 to 10, above the digits, must
    // then equal the back.
    fs::create_directories("art/ZZZ");
    fs::copy("art/krv/home", "art/ZZZ/home", fs::copy_options::recursive);
    EXPECT_EQ(Compose("ZZZ", "HOME", "NOBODY", "3", &printed), 0);
    EXPECT_EQ(printed, "Team not found.\n");
    const Picture out = Load("out/NOBODY3H.BMP");
    const Picture back = Load("art/krv/home/art/back.bmp");
    EXPECT_TRUE(SameRect(out, 0, 0, back, 0, 0, 64, 11));

    EXPECT_EQ(Compose("KRV", "HOME", "X", "3"), 0);
    // The art is still complete here, so the error can only come from opening the output.
    fs::remove_all("out");
    EXPECT_EQ(Compose("KRV", "HOME", "X", "3", &printed), 1) << "no output folder";
    EXPECT_EQ(printed, "Could not open out\\X3H.BMP for writing\n");
}

// A back of 16 colours: the name's and the digits' colours take entries past 15, so the file is written with
// 8 bits a pixel rather than packing those indices into 4 bits.
TEST_F(Jersey, ASixteenColourBackIsWrittenDeepEnoughForItsNewColours) {
    Indexed back = Pattern(64, 64, 4);
    WriteAll("art/krv/home/art/back.bmp", EncodeBmp(back));
    ASSERT_EQ(Compose("KRV", "HOME", "LEE", "8"), 0);
    const Picture out = Load("out/LEE8H.BMP");
    EXPECT_EQ(out.bitsPerPixel, 8);
    // The bottom left pixel lies clear of name and digits, so it must keep the back's own colour
    // after the change from 4 to 8 bits.
    EXPECT_EQ(out.At(0, 63),
              (Rgb16{back.palette[back.indices[63 * 64]].r, back.palette[back.indices[63 * 64]].g,
                     back.palette[back.indices[63 * 64]].b}));
    const Picture mid = Load("art/krv/home/art/nummid.bmp");
    EXPECT_TRUE(SameRect(out, 24, 11, mid, 3 * kCellWidth, kCellHeight, kCellWidth, kCellHeight));
}

// The composed picture, added to a per-user jersey file under the upper-cased name the match's art loader
// looks up, loads there as a texture (the picture's file is found whatever the case of its name).
TEST_F(Jersey, AComposedJerseyLoadsAsATextureOfThePerUserFile) {
    ASSERT_EQ(Compose("KRV", "home", "O'Neil", "7"), 0);
    // Data file and picture are named without a folder, so the call is made from inside "out"; the
    // scratch folder is made current again afterwards.
    fs::current_path("out");
    WriteAll("JHKRV.bin", DataFile({}));
    addRemoveTexture("JHKRV.bin", nullptr, "O_NEIL7H");
    const Bytes file = ReadAll("JHKRV.bin");
    fs::current_path(dir);

    testdriver::FakeDevice device;
    tPort::device = &device;
    Inventory().OpenSections();
    auto box = SetFatalBox([](const char*) { return true; });
    tTextureHandler textures;
    // The null pointer ends the handler list, which is passed without a count.
    tChunkHandler* handlers[] = {&textures, nullptr};
    EXPECT_EQ(LoadChunkFile(handlers, file.data(), uint32_t(file.size())), 0);
    auto* texture = static_cast<tTexture*>(Inventory().Find(tInventory::INVTEX, "O_NEIL7H"));
    ASSERT_NE(texture, nullptr);
    const testdriver::FakeTexture* driver = device.lastTexture;
    EXPECT_EQ(driver->desc.width, 64u);
    EXPECT_EQ(driver->desc.height, 64u);
    EXPECT_EQ(driver->desc.bitsPerPixel, 8u);
    // The inventory, the fatal box and tPort::device outlive this test but the fake device does
    // not, so the textures are purged while it still exists and the pointer is cleared last.
    Inventory().PurgeAll();
    SetFatalBox(box);
    tPort::device = nullptr;
}

} // namespace
