// Bitmaps, canvases, fonts, palettes and graphic elements.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "base/app_state.h"
#include "engine/display_devices.h"
#include "frontend/bitmap.h"
#include "frontend/canvas.h"
#include "frontend/font.h"
#include "frontend/gfx_element.h"
#include "frontend/loading_screen.h"
#include "frontend/screen_art.h"
#include "frontend/testing/front_end_fixture.h"

namespace {

using fetest::Bytes;
using fetest::FrontEndFixture;
using fetest::PixelAt;
using fetest::Rgb8;

// A font of one hand-made glyph 'X' (palette: 0 black, 1 white, 2 orange).
Bytes OneGlyphFont(const Bytes& glyph, int advance = 4, int height = 5, int baseline = 3) {
    Bytes f(1802, 0);
    f['X'] = static_cast<uint8_t>(advance);
    f['Y'] = 7;
    f[256] = static_cast<uint8_t>(height);
    f[257] = static_cast<uint8_t>(baseline);
    f[259] = 2; // spacing
    f[261] = 2;
    f[262 + 2 * 'X'] = static_cast<uint8_t>(glyph.size());
    const uint8_t palette[9] = {0, 0, 0, 63, 63, 63, 63, 32, 0};
    f.resize(1802 + 9 + glyph.size());
    std::copy(palette, palette + 9, f.begin() + 1802);
    std::copy(glyph.begin(), glyph.end(), f.begin() + 1802 + 9);
    return f;
}

class GfxTest : public FrontEndFixture {};

TEST_F(GfxTest, GlyphRowsSkipsEmptyRowsAndTheEndMark) {
    // Row 0: skip 1, two white; row 1: empty; row 2: one orange, skip 2, one white; then the end mark, and a
    // row after it that must not be drawn.
    const Bytes glyph = {0xC1, 2, 1, 1, 0, 0, 1, 2, 0xC2, 1, 1, 0, 0xC0, 3, 1, 1, 1, 0};
    auto font = Font::Parse(OneGlyphFont(glyph));
    ASSERT_TRUE(font);
    FontColours white;
    white.Build(*font, kFontTints[0], kFormat565);
    auto canvas = Canvas::Over(back, 640, 480);
    ASSERT_TRUE(canvas);
    SurfaceFillRect(back, nullptr, 0, 0, 255);           // blue
    DrawGlyph(*canvas, white, 10, 23, 'X', kScreenClip); // first row at 23 - baseline 3 = 20
    const Rgb8 blue{0, 0, 248}, whiteRgb{248, 248, 248}, orange{248, 124, 0}; // tint 63 / 64
    struct Pixel {
        int x, y;
        Rgb8 colour;
    };
    for (Pixel p : {Pixel{10, 20, blue}, Pixel{11, 20, whiteRgb}, Pixel{12, 20, whiteRgb},
                    Pixel{13, 20, blue}, Pixel{11, 21, blue}, Pixel{10, 22, orange}, Pixel{11, 22, blue},
                    Pixel{13, 22, whiteRgb}, Pixel{10, 23, blue}, Pixel{11, 23, blue}})
        EXPECT_EQ(PixelAt(back, p.x, p.y), p.colour) << p.x << "," << p.y;

    // Glyph sizes that run past the file are refused; so are negative ones.
    Bytes cut = OneGlyphFont(glyph);
    cut.resize(cut.size() - 3);
    EXPECT_FALSE(Font::Parse(cut));
    Bytes negative = OneGlyphFont(glyph);
    negative[262 + 2 * 'Y' + 1] = 0x80;
    EXPECT_FALSE(Font::Parse(negative));
    EXPECT_FALSE(Font::Parse(Bytes(100, 0)));
}

// A font file that is there but is no font leaves its texts undrawn, as a missing one does, and is named
// once on standard error with what is wrong with it; a whole font and a missing one say nothing.
TEST_F(GfxTest, ADamagedFontIsNamedOnceAndLeftOut) {
    const Bytes whole = OneGlyphFont({0xC0});
    Bytes negative = whole;
    negative[262 + 2 * 'Y' + 1] = 0x80;
    Bytes noPalette = whole;
    noPalette[261] = 255;
    const struct {
        const char* name;
        Bytes bytes;
        const char* said; // null: nothing
    } cases[] = {
        {"EMPTY", {}, "vorta\\EMPTY.fon is damaged: shorter than a font's header"},
        {"CUT", Bytes(whole.begin(), whole.begin() + 900),
         "vorta\\CUT.fon is damaged: shorter than a font's header"},
        {"NOPAL", Bytes(noPalette.begin(), noPalette.begin() + 1810),
         "vorta\\NOPAL.fon is damaged: its palette runs past its end"},
        {"NEGATIVE", negative, "vorta\\NEGATIVE.fon is damaged: a glyph's size is below 0"},
        {"SHORT", Bytes(whole.begin(), whole.end() - 1),
         "vorta\\SHORT.fon is damaged: its glyphs run past its end"},
        {"WHOLE", whole, nullptr},
    };
    for (const auto& c : cases)
        Put(std::string("vorta\\") + c.name + ".fon", c.bytes);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (int load = 0; load < 2; ++load) {
            GfxElement font;
            testing::internal::CaptureStderr();
            EXPECT_EQ(ElementLoadFont(c.name, &font), c.said == nullptr);
            const std::string said = testing::internal::GetCapturedStderr();
            EXPECT_EQ(said, c.said && load == 0 ? std::string(c.said) + "; its texts are not drawn\n" : "");
            ElementFree(&font);
        }
    }
    GfxElement missing;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(ElementLoadFont("NOSUCH", &missing));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(GfxTest, TextWidthCountsTheSpacingBetweenCharacters) {
    auto font = Font::Parse(OneGlyphFont({0xC0}));
    ASSERT_TRUE(font);
    EXPECT_EQ(TextWidthOf(*font, "XY"), 4 + 2 + 7);
    EXPECT_EQ(TextWidthOf(*font, "X"), 4);
    EXPECT_EQ(TextWidthOf(*font, ""), 0);
    EXPECT_EQ(TextWidth(*font, "%c%c", 'Y', 'Y'), 7 + 2 + 7);
    // A formatted text is cut at 119 characters.
    EXPECT_EQ(TextWidth(*font, "%s", std::string(500, 'X').c_str()), 119 * 4 + 118 * 2);
}

// The same text, drawn in a 565 and in a 555 surface, shows the same picture.
TEST_F(GfxTest, TextLooksTheSameIn565And555) {
    auto font = Font::Parse(fetest::BlockFont("AB", 5, 7, 5, 1));
    ASSERT_TRUE(font);
    IDirectDrawSurface* surfaces[2] = {fetest::MakeSurface(dd, 64, 16, kFormat565),
                                       fetest::MakeSurface(dd, 64, 16, kFormat555)};
    const PixelFormat16 formats[2] = {kFormat565, kFormat555};
    for (int k = 0; k < 2; ++k) {
        ASSERT_TRUE(surfaces[k]);
        SurfaceFillRect(surfaces[k], nullptr, 0, 0, 0);
        FontColours gold;
        gold.Build(*font, kFontTints[kVariantHighlight], formats[k]);
        auto canvas = Canvas::Over(surfaces[k], 64, 16);
        PrintText(*canvas, gold, 3, 9, ClipRect{0, 0, 63, 15}, "ABA");
    }
    int lit = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 64; ++x) {
            const Rgb8 a = PixelAt(surfaces[0], x, y), b = PixelAt(surfaces[1], x, y);
            // Green keeps one more bit in 565: compare at 5 bits a channel.
            EXPECT_EQ(a.r >> 3, b.r >> 3) << x << "," << y;
            EXPECT_EQ(a.g >> 3, b.g >> 3) << x << "," << y;
            EXPECT_EQ(a.b >> 3, b.b >> 3) << x << "," << y;
            lit += a.r > 0;
        }
    EXPECT_EQ(lit, 3 * 5 * 7);
    for (IDirectDrawSurface* s : surfaces)
        s->Release();
}

TEST_F(GfxTest, PalettesNeverTurnAColourIntoBlack) {
    Bytes palette(768, 0);
    palette[3] = 1;                            // (1, 0, 0)
    palette[6] = palette[7] = palette[8] = 63; // white
    palette[10] = 1;                           // (0, 1, 0)
    uint16_t out565[256], out555[256];
    PaletteTo16Bit(palette.data(), out565, kFormat565);
    PaletteTo16Bit(palette.data(), out555, kFormat555);
    EXPECT_EQ(out565[0], 0);
    EXPECT_EQ(out565[1], 1 << 11) << "red 1 of 6 bits stays red 1 of 5";
    EXPECT_EQ(out555[1], 1 << 10);
    EXPECT_EQ(out565[2], 0xFFFF);
    EXPECT_EQ(out555[2], 0x7FFF);
    EXPECT_EQ(out565[3], 1 << 5) << "green keeps its six bits in 565";
    EXPECT_EQ(out555[3], 1 << 5);
}

TEST_F(GfxTest, KeyedBitmapsLeaveIndexZeroAndStayInsideTheClip) {
    std::unique_ptr<Bitmap> b = Bitmap::Alloc(BitmapLayout::Rows8, 630, 2, 20, 3);
    ASSERT_TRUE(b);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 20; ++c)
            b->Row(r)[c] = (c % 2) ? 2 : 0;
    uint16_t palette[256] = {};
    palette[2] = 0xF800;
    auto canvas = Canvas::Over(back, 640, 480);
    SurfaceFillRect(back, nullptr, 0, 0, 255);
    canvas->PutBitmapKeyed(*b, palette, kScreenClip);
    EXPECT_EQ(PixelAt(back, 630, 2), (Rgb8{0, 0, 248})) << "index 0 leaves the screen";
    EXPECT_EQ(PixelAt(back, 631, 2), (Rgb8{248, 0, 0}));
    EXPECT_EQ(PixelAt(back, 639, 4), (Rgb8{248, 0, 0}));
    SurfaceFillRect(back, nullptr, 0, 0, 255);
    canvas->PutBitmapKeyed(*b, palette, ClipRect{0, 0, 632, 2});
    EXPECT_EQ(PixelAt(back, 631, 2), (Rgb8{248, 0, 0}));
    EXPECT_EQ(PixelAt(back, 633, 2), (Rgb8{0, 0, 248}));
    EXPECT_EQ(PixelAt(back, 631, 3), (Rgb8{0, 0, 248}));
}

TEST_F(GfxTest, ContainerBitmapsAreCheckedAgainstTheirEntry) {
    Bytes object = fetest::BitmapObject(4, 3, 7, -5, 9);
    auto b = Bitmap::Relocate(std::span<uint8_t>(object));
    ASSERT_TRUE(b);
    EXPECT_EQ(b->x, -5);
    EXPECT_EQ(b->y, 9);
    EXPECT_EQ(b->Row(2)[3], 7);
    EXPECT_EQ(b->Row(2), object.data() + 16 + 12 + 8);
    EXPECT_FALSE(b->Owned());
    Bytes cut(object.begin(), object.end() - 1);
    EXPECT_FALSE(Bitmap::Relocate(std::span<uint8_t>(cut)));
    EXPECT_FALSE(Bitmap::Relocate({}));
    object[10] = 5; // a 32-bit layout is no 8-bit picture
    EXPECT_FALSE(Bitmap::Relocate(std::span<uint8_t>(object)));
    EXPECT_FALSE(Bitmap::Alloc(BitmapLayout::Rows8, 0, 0, 0, 5));
    const int live = Bitmap::liveCount;
    {
        auto owned = Bitmap::Alloc(BitmapLayout::Rows8BottomUp, 0, 0, 2, 2);
        EXPECT_EQ(Bitmap::liveCount, live + 1);
        EXPECT_EQ(owned->Row(0), owned->pixels.data() + 2) << "bottom-up: the top row last in memory";
    }
    EXPECT_EQ(Bitmap::liveCount, live);
}

// Screen art whose archive is there but lacks what the screens need is named once on standard error; the
// screens go on without it. Whole art and missing art say nothing.
TEST_F(GfxTest, UnusableScreenArtIsNamedOnce) {
    const Bytes bitmap = fetest::BitmapObject(640, 480, 1);
    const Bytes swipes =
        fetest::Container({{"", bitmap}, {"", bitmap}, {"", fetest::Palette()}, {"", fetest::Palette()}});
    const struct {
        const char* name;
        Bytes swipes; // empty: no file
        int screen;
        std::vector<std::pair<std::string, Bytes>> objects; // of the screen's common archive; none: no file
        const char* said;
    } cases[] = {
        {"whole", swipes, 41, {{"s41.PAL", fetest::Palette()}}, ""},
        {"missing", {}, 42, {}, ""},
        {"swipes without palettes",
         fetest::Container({{"", bitmap}, {"", bitmap}}),
         43,
         {{"s43.PAL", fetest::Palette()}},
         "vorta\\swipes.cmn is damaged: it holds no two pictures with their palettes; the screens change "
         "without transitions\n"},
        {"another screen's archive",
         swipes,
         44,
         {{"s07.PAL", fetest::Palette()}, {"S07TITLE.WIN", bitmap}},
         "vorta\\s44.CMN is damaged: it holds no usable palette s44.PAL; the screen lacks its colours\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(tree_.path("c/game/vorta/swipes.cmn"));
        if (!c.swipes.empty())
            Put("vorta\\swipes.cmn", c.swipes);
        if (!c.objects.empty())
            Put("vorta\\s" + std::to_string(c.screen) + ".CMN", fetest::Container(c.objects));
        testing::internal::CaptureStderr();
        LoadSwipeArt();
        ScreenArtLoad(c.screen);
        FreeScreenArt();
        FreeSwipeArt();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.said);
    }
}

// A background larger than the screen is drawn centred: only its visible 640 x 480 part.
TEST_F(GfxTest, ALargeBackgroundIsCentred) {
    Bytes big = fetest::BitmapObject(800, 600, 1);
    for (int y = 0; y < 600; ++y) // a white frame 80 / 60 pixels in: exactly the screen's edge
        for (int x = 0; x < 800; ++x)
            if (x == 80 || x == 719 || y == 60 || y == 539)
                big[16 + 4 * 600 + size_t(y) * 800 + x] = 2;
    PutCommonArt();
    PutScreen(40, {{3, {0, "BIG"}}}, {}, {{"BIG", big}});
    ASSERT_TRUE(LoadSwipeArt());
    ASSERT_TRUE(ScreenArtLoad(40));
    GfxElement e;
    ElementLoadLargeBitmap("BIG", &e);
    EXPECT_EQ(e.type, ElementType::LargeBitmap);
    ASSERT_TRUE(e.bitmap);
    EXPECT_EQ(e.bitmap->x, -80);
    EXPECT_EQ(e.bitmap->y, -60);
    const Rgb8 white = PixelAt(back, 0, 0), red = PixelAt(back, 1, 1);
    EXPECT_EQ(white, (Rgb8{248, 252, 248}));
    EXPECT_EQ(red, (Rgb8{248, 0, 0}));
    EXPECT_EQ(PixelAt(back, 639, 479), white);
    EXPECT_EQ(PixelAt(back, 638, 478), red);
    // Drawn at its placement (the screen's centre), it stays centred.
    SurfaceFillRect(back, nullptr, 0, 0, 0);
    ElementDraw(0, 0, 0, &e);
    EXPECT_EQ(PixelAt(back, 0, 0), white);
    EXPECT_EQ(PixelAt(back, 1, 1), red);
    ElementFree(&e);
    FreeScreenArt();
    FreeSwipeArt();
    EXPECT_TRUE(fatalBoxes.empty());
}

TEST_F(GfxTest, TextElementsFollowTheirAnchorsAndStyles) {
    PutCommonArt();
    ASSERT_TRUE(LoadSwipeArt());
    GfxElement font, text;
    ASSERT_TRUE(ElementLoadFont("FONT00", &font)); // blocks 6 x 8, baseline 6, spacing 1
    ElementSetText("AB", &font, &text, false);
    EXPECT_EQ(text.state, 0);
    EXPECT_STREQ(text.text, "AB");
    struct Case {
        uint32_t flags;
        int left, top; // where the text's box lands for a placement at pixel (100, 50) from the centre
    };
    for (Case c : {Case{0, 420 - 6, 290 - 4}, Case{0x0800, 420 - 13, 290 - 4}, Case{0x1000, 420, 290 - 4},
                   Case{0x1800, 420, 290 - 4}, Case{0x2000, 420 - 6, 290 - 8}, Case{0x4000, 420 - 6, 290}}) {
        SurfaceFillRect(back, nullptr, 0, 0, 0);
        ElementDraw(100 << 16, 50 << 16, c.flags | PlacementFlag::Pixels, &text);
        EXPECT_EQ(text.lastX, c.left) << std::hex << c.flags;
        EXPECT_EQ(text.lastY, c.top) << std::hex << c.flags;
        EXPECT_EQ(PixelAt(back, c.left, c.top), (Rgb8{248, 248, 248})) << std::hex << c.flags;
        EXPECT_EQ(PixelAt(back, c.left - 1, c.top), (Rgb8{0, 0, 0})) << std::hex << c.flags;
    }
    // Highlighted text takes colour variant 3 (gold).
    text.style = TextStyle::Highlighted;
    ElementDraw(0, 0, 0, &text);
    EXPECT_EQ(PixelAt(back, text.lastX, text.lastY), (Rgb8{232, 216, 104}));
    // Nothing is drawn while the application is inactive.
    SurfaceFillRect(back, nullptr, 0, 0, 0);
    AppActive = 0;
    ElementDraw(0, 0, 0, &text);
    AppActive = 1;
    EXPECT_EQ(PixelAt(back, text.lastX, text.lastY), (Rgb8{0, 0, 0}));
    FreeSwipeArt();
}

TEST_F(GfxTest, PrintingIntoASurfaceStaysInsideIt) {
    PutCommonArt();
    GfxElement* font = nullptr;
    ASSERT_TRUE(NewFontElement("FONT02", &font)); // blocks 8 x 10, baseline 8
    IDirectDrawSurface* small = fetest::MakeSurface(dd, 20, 12, kFormat565);
    SurfaceFillRect(small, nullptr, 0, 0, 0);
    // Most of the text lies outside: left, right and below; nothing may be written there.
    PrintToSurface(small, font, -4, 14, 0, "%s", "ABCDEFG");
    EXPECT_EQ(PixelAt(small, 0, 11), (Rgb8{248, 248, 248}));
    EXPECT_EQ(PixelAt(small, 19, 11), (Rgb8{248, 248, 248}));
    EXPECT_EQ(PixelAt(small, 0, 5), (Rgb8{0, 0, 0}));
    EXPECT_EQ(ElementTextWidth(font, "%s", "AB"), 8 + 1 + 8);
    EXPECT_EQ(ElementFontHeight(font), 10);
    EXPECT_EQ(PrintColourVariant(2), kVariantStyle2);
    EXPECT_EQ(PrintColourVariant(5), 5);
    DeleteElement(&font);
    EXPECT_EQ(font, nullptr);
    small->Release();
    EXPECT_FALSE(NewFontElement("NOSUCH", &font));
    EXPECT_EQ(font, nullptr);
}

TEST_F(GfxTest, GridRowsStopAtTheRowsEnd) {
    PutCommonArt();
    GfxElement grid;
    ASSERT_TRUE(ElementLoadTextGrid("FONT00", &grid));
    EXPECT_EQ(GridWriteRow(&grid, true, 60, 65, "abc\xe9xyz"), 64);
    EXPECT_EQ(std::string(&grid.grid[64 + 60], 4), "ABC\xC9");
    EXPECT_EQ(grid.grid[2 * 64], ' ') << "the next row is untouched";
    EXPECT_EQ(grid.rowFlags[1], 1);
    EXPECT_EQ(GridWriteRow(&grid, false, 0, 1, "x"), 1);
    EXPECT_EQ(grid.rowFlags[1], 0);
}

} // namespace

namespace {

class LoadingScreenTest : public FrontEndFixture {};

TEST_F(LoadingScreenTest, TheBarGrowsStepByStepToItsFullWidth) {
    UseStandInData();
    const Rgb8 red{248, 0, 0};
    for (int fullScreen = 0; fullScreen < 2; ++fullScreen) {
        FullScreen = fullScreen;
        // The incoming transition of full screen waits on the clock.
        if (fullScreen)
            g_FrontEndMilliseconds = [] { return clockMs++; };
        IDirectDrawSurface* shown = fullScreen ? primary : back;
        SurfaceFillRect(primary, nullptr, 0, 0, 0);
        LoadingScreen screen;
        screen.Begin(105);
        EXPECT_EQ(screen.active, 1);
        EXPECT_NE(PixelAt(back, 320, 240), (Rgb8{0, 0, 0})) << "the picture";
        const int polls = frames;
        int widths = 0;
        for (int k = 1; k <= 105; ++k) {
            screen.Progress(0);
            EXPECT_EQ(screen.lastWidth, k * 440 / 105) << k;
            widths += screen.lastWidth != (k - 1) * 440 / 105;
        }
        EXPECT_EQ(widths, 105) << "440 pixels in 105 steps: every step draws";
        EXPECT_EQ(screen.lastWidth, 440);
        EXPECT_EQ(PixelAt(shown, 100, 393), red) << fullScreen;
        EXPECT_EQ(PixelAt(shown, 539, 418), red) << fullScreen;
        EXPECT_NE(PixelAt(shown, 540, 405), red) << fullScreen;
        // Further steps change nothing but still poll.
        screen.Progress(0);
        EXPECT_EQ(screen.lastWidth, 440);
        EXPECT_EQ(frames - polls, 106);
        screen.End();
        EXPECT_EQ(screen.active, 0);
    }
    FullScreen = 0;
    // No steps at all: nothing drawn, nothing divided by zero.
    LoadingScreen none;
    none.Begin(0);
    none.Progress(0);
    EXPECT_EQ(none.lastWidth, 0);
    EXPECT_TRUE(fatalBoxes.empty());
}

int s_presents = 0;

// A screen first shown by its bar presents nothing at Begin, nor at a step too small to move the bar.
TEST_F(LoadingScreenTest, AScreenShownByItsBarPresentsFirstWhenTheBarMoves) {
    UseStandInData();
    FullScreen = 0;
    SetDisplayPresenter([] { ++s_presents; });
    for (const bool atBegin : {true, false}) {
        s_presents = 0;
        LoadingScreen screen(atBegin);
        screen.Begin(500);
        EXPECT_EQ(s_presents, atBegin ? 1 : 0);
        screen.Progress(0); // 440 / 500: no pixel yet
        EXPECT_EQ(screen.lastWidth, 0);
        EXPECT_EQ(s_presents, atBegin ? 1 : 0);
        screen.Progress(0);
        EXPECT_EQ(screen.lastWidth, 1);
        EXPECT_EQ(s_presents, atBegin ? 2 : 1);
        screen.End();
    }
    SetDisplayPresenter(nullptr);
}

// A loading archive that is there without its whole picture and palette is named, once in a run; the bar is
// drawn all the same.
TEST_F(LoadingScreenTest, ADamagedLoadingArchiveIsNamedOnceAndTheBarStillGrows) {
    FullScreen = 0;
    const Bytes palette(768, 9);
    const struct {
        const char* what;
        Bytes archive;
        std::string said;
    } cases[] = {
        {"no picture", fetest::Container({{"s96.PAL", palette}}),
         "vorta\\s96.CMN is damaged: it holds no whole picture s96.WIN with its palette s96.PAL; the loading "
         "screen shows its bar alone\n"},
        {"its palette cut short, once named",
         fetest::Container({{"s96.PAL", Bytes(100, 9)}, {"s96.WIN", fetest::BitmapObject(4, 4, 1)}}), ""},
        {"whole", fetest::Container({{"s96.PAL", palette}, {"s96.WIN", fetest::BitmapObject(4, 4, 1)}}), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Put("vorta\\s96.CMN", c.archive);
        testing::internal::CaptureStderr();
        LoadingScreen screen;
        screen.Begin(2);
        screen.Progress(0);
        screen.Progress(0);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.said);
        EXPECT_EQ(screen.lastWidth, 440);
        EXPECT_EQ(PixelAt(back, 100, 393), (Rgb8{248, 0, 0}));
        screen.End();
    }
}

} // namespace
