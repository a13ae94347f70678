/*
 * Checks the Display2D layer through what ends up on the shim's desktop and through counts of its
 * DirectDraw calls. Two plain tests cover the command line search and the mode ids. The others
 * share a fixture that resets the desk and the global display state around each test. Open then
 * runs the start-up chain of probe, create, set mode and surfaces, with "win" on the command line
 * choosing the window and an empty line full screen. After that a test draws, presents and reads
 * desktop pixels back.
 */
#include "game2d/display2d.h"

#include <gtest/gtest.h>

#include <utility>

#include "display/testing/ddraw_test_window.h"
#include "engine/display_devices.h"
#include "input/message_pump.h"
#include "shim/machine/ddraw.h"

using namespace Display2D;

TEST(CommandLineCopyTest, WordsAreSoughtInTheFirst29Characters) {
    struct Case {
        const char* line;
        const char* word;
        int found;
    };
    // The limit applies to the word's end: 26 letters and "win" make exactly 29 characters and
    // match, while two more characters before it leave only the "w" inside.
    const Case cases[] = {
        {"win", "win", 1},
        {"twin", "win", 1},
        {"abcdefghijklmnopqrstuvwxyz12win", "win", 0}, // past the 29th character
        {"abcdefghijklmnopqrstuvwxyzwin", "win", 1},
        {"WIN", "win", 0},
        {"1999", "99", 1},
        {"win dbg", "dbg", 1},
    };
    for (const Case& c : cases) {
        SetCommandLineCopy(c.line);
        EXPECT_EQ(CommandLineHas(c.word), c.found) << c.line;
    }
    SetCommandLineCopy(nullptr);
    EXPECT_EQ(CommandLineHas("win"), 0);
}

TEST(VideoModeTest, IdsOfModes) {
    for (int id : {19, 22, 25})
        EXPECT_EQ(IsVideoModeId(id), 1);
    // 24 lies between the accepted 22 and 25, so a plain range check would not pass.
    for (int id : {-1, 0, 999, 24})
        EXPECT_EQ(IsVideoModeId(id), 0);
}

class DisplayLayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ddtest::ResetDesk();
        MainWindow = ddtest::Window();
        g_Display = State{};
        g_DisplaySuspended = 0;
    }
    void TearDown() override {
        // The display goes first, while its window and the desk it was made on still exist.
        ReleaseDisplay(1);
        MainWindow = nullptr;
        SetCommandLineCopy("");
        ddtest::ResetDesk();
    }
    bool Open(const char* commandLine) {
        SetCommandLineCopy(commandLine);
        // Each step needs the one before, so the first failure stops the chain. In full screen the
        // mode switch has already made the surfaces.
        return ProbeDisplay() && CreateDisplay() && Display2D::DisplaySetMode(640, 480, 16) &&
               (g_Display.fullScreen || CreateSurfaces());
    }
    uint32_t Presented(int x, int y) {
        int w = 0, h = 0;
        const uint32_t* pixels = shim::ddraw::presented_pixels(&w, &h);
        // The marker for a missing pixel also fails the masked checks: with 0xF8F8F8 it gives
        // 0xA8B8E8, neither black nor white.
        return pixels && x < w && y < h ? pixels[y * w + x] : 0xDEADBEEF;
    }
};

TEST_F(DisplayLayerTest, RinkModeHasA320ByteRowAndItsPalette) {
    for (const char* line : {"", "win"}) {
        ASSERT_TRUE(Open(line)) << line;
        EnterRinkMode();
        uint8_t* page = LockRinkPixels();
        ASSERT_NE(page, nullptr) << line;
        page[5 * 320 + 7] = 3;
        UnlockRinkPixels(page);
        uint8_t palette[256][3] = {};
        palette[3][0] = 63; // red
        SetRinkPalette(palette);
        Display2D::DisplayPresent();
        const int x = g_Display.fullScreen ? 7 : 100 + 7, y = g_Display.fullScreen ? 5 : 100 + 5;
        // Palette levels run to 63 and are shown times four, so 63 gives 0xFC. In the window only
        // red's top five bits are compared, as a 16-bit desktop keeps no more.
        if (g_Display.fullScreen)
            EXPECT_EQ(Presented(x, y), 0xFC0000u) << line;
        else
            EXPECT_EQ(Presented(x, y) & 0xF80000u, 0xF80000u) << line;
        TearDown();
        SetUp();
    }
}

TEST_F(DisplayLayerTest, AWindowedRinkViewLeavesNothingOfTheMenusAroundIt) {
    ASSERT_TRUE(Open("win"));
    SurfaceFillRect(g_BackSurface2D, nullptr, 255, 255, 255);
    Display2D::DisplayPresent();
    // White here first, outside the rink's corner, so that black later proves the mode change
    // cleared it.
    ASSERT_EQ(Presented(100 + 600, 100 + 400) & 0xF8F8F8u, 0xF8F8F8u);
    EnterRinkMode();
    Display2D::DisplayPresent();
    // Right of, below and beside the corner of the rink's 320 x 240: black, as inside it.
    for (const auto& [x, y] : {std::pair{100 + 600, 100 + 100},
                               {100 + 100, 100 + 400},
                               {100 + 600, 100 + 400},
                               {100 + 639, 100 + 479},
                               {100 + 10, 100 + 10}})
        EXPECT_EQ(Presented(x, y) & 0xF8F8F8u, 0u) << x << "," << y;
    // Back to the menus' size: the whole area is the menus' again.
    Display2D::DisplaySetMode(640, 480, 16);
    SurfaceFillRect(g_BackSurface2D, nullptr, 255, 255, 255);
    Display2D::DisplayPresent();
    EXPECT_EQ(Presented(100 + 600, 100 + 400) & 0xF8F8F8u, 0xF8F8F8u);
}

TEST_F(DisplayLayerTest, SuspendedPageRoutinesLockButWriteNothing) {
    ASSERT_TRUE(Open(""));
    EnterRinkMode();
    g_DisplaySuspended = 1;
    // Read after the rink mode is entered, so that only FillScreen's locks count.
    const int locks = shim::ddraw::call_count(shim::ddraw::Call::Lock);
    FillScreen(9);
    EXPECT_GT(shim::ddraw::call_count(shim::ddraw::Call::Lock), locks);
    // Lifted before the page is read back; its first and last bytes would hold 9 had the fill been
    // written.
    g_DisplaySuspended = 0;
    uint8_t* page = LockRinkPixels();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page[0], 0);
    EXPECT_EQ(page[320 * 240 - 1], 0);
    UnlockRinkPixels(page);
}

TEST_F(DisplayLayerTest, SameModeAgainRebuildsNothing) {
    ASSERT_TRUE(Open(""));
    SetVideoModeId(kMode640x480);
    // Counted after the first call, which leaves only the repeated call's creations in the
    // difference.
    const int creations = shim::ddraw::call_count(shim::ddraw::Call::CreateSurface);
    SetVideoModeId(kMode640x480);
    // The full-screen mode switch makes its surfaces anew; no second rebuild follows it.
    EXPECT_EQ(shim::ddraw::call_count(shim::ddraw::Call::CreateSurface) - creations, 1);
    EXPECT_EQ(GetVideoModeId(), kMode640x480);
    SetVideoModeId(kMode320x240);
    EXPECT_EQ(GetVideoModeId(), kMode320x240);
    EXPECT_EQ(g_Display.currentModeId, kMode320x240);
}

TEST_F(DisplayLayerTest, WindowNeedsASixteenBitDesktop) {
    ddtest::SetDesktop(1024, 768, 8);
    SetCommandLineCopy("win");
    ASSERT_TRUE(ProbeDisplay());
    EXPECT_EQ(g_Display.fullScreen, 0);
    // The probe accepts an 8-bit desktop and creation refuses it; once the depth is 16, creation
    // succeeds without a new probe.
    EXPECT_FALSE(CreateDisplay());
    ddtest::SetDesktop(1024, 768, 16);
    EXPECT_TRUE(CreateDisplay());
}
