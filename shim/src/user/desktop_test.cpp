/*
 * Checks the virtual desktop from the outside: settings are parsed, then read back through
 * GetDeviceCaps and GetSystemMetrics, and mode changes are followed in the messages a window
 * receives. The desktop is read once and remembered, so a test that changes SHIM_DESKTOP has to
 * call reset_desktop before it asks anything. The fixture does this for each setting and clears up
 * after each test, since the environment and the desktop state are shared by the whole process.
 */
#include <cstdlib>

#include "shim/testing/user_test_fixture.h"
#include "shim/wingdi.h"

namespace shim::test {
namespace {

class Desktop : public WindowTest {
protected:
    // The variable goes before the reset, so the next question after it finds no setting left over
    // from this test.
    void TearDown() override {
        unsetenv("SHIM_DESKTOP");
        reset_desktop();
        WindowTest::TearDown();
    }
    static void use_setting(const char* value) {
        setenv("SHIM_DESKTOP", value, 1);
        reset_desktop();
    }
    // Order of the result: width, height, bits per pixel, planes.
    static std::vector<int> caps(HDC dc) {
        return {GetDeviceCaps(dc, HORZRES), GetDeviceCaps(dc, VERTRES), GetDeviceCaps(dc, BITSPIXEL),
                GetDeviceCaps(dc, PLANES)};
    }
};

TEST_F(Desktop, SettingsAreWidthHeightAndDepth) {
    struct Case {
        const char* text;
        bool good;
        DisplayMode mode;
    };
    // The bad texts each break a different rule: "-640" and "0" parse as numbers but are below 1,
    // 99999 is above 16384, 17 is no known depth, and a leading blank stops the number parser.
    const Case cases[] = {
        {"1024x768x16", true, {1024, 768, 16}},
        {"800X600X8", true, {800, 600, 8}},
        {"640x480x32", true, {640, 480, 32}},
        {"640x480", false, {}},
        {"0x480x16", false, {}},
        {"640x480x17", false, {}},
        {"axbxc", false, {}},
        {"640x480x16x", false, {}},
        {" 640x480x16", false, {}},
        {"99999x480x16", false, {}},
        {"-640x480x16", false, {}},
        {"", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<DisplayMode> m = parse_display_mode(c.text);
        ASSERT_EQ(m.has_value(), c.good);
        if (m) {
            EXPECT_EQ(m->width, c.mode.width);
            EXPECT_EQ(m->height, c.mode.height);
            EXPECT_EQ(m->bits, c.mode.bits);
        }
    }
}

TEST_F(Desktop, DeviceContextsReportTheVirtualDesktop) {
    unsetenv("SHIM_DESKTOP");
    reset_desktop();
    HDC screen = GetDC(nullptr);
    EXPECT_EQ(caps(screen), (std::vector<int>{1024, 768, 16, 1}));
    EXPECT_EQ(ReleaseDC(nullptr, screen), 1);

    // The context fetched earlier is kept for the ReleaseDC check further down, where a window is
    // expected to refuse it.
    use_setting("800x600x32");
    EXPECT_EQ(caps(GetDC(nullptr)), (std::vector<int>{800, 600, 32, 1}));
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 800);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 600);
    HWND hwnd = make_shown_window();
    HDC window_dc = GetDC(hwnd);
    EXPECT_EQ(GetDC(hwnd), window_dc); // the class's own DC
    EXPECT_EQ(caps(window_dc), (std::vector<int>{800, 600, 32, 1}));
    EXPECT_EQ(ReleaseDC(hwnd, window_dc), 1);
    EXPECT_EQ(ReleaseDC(hwnd, screen), 0);

    // A surface's context reports the surface.
    DeviceContext surface;
    // Four by two pixels of 16 bits, matching the size and depth set below.
    uint16_t pixels[4 * 2];
    surface.pixels = pixels;
    surface.width = 4;
    surface.height = 2;
    surface.bits_per_pixel = 16;
    EXPECT_EQ(caps(handle_of(&surface)), (std::vector<int>{4, 2, 16, 1}));
    EXPECT_EQ(GetDeviceCaps(nullptr, HORZRES), 0);
}

TEST_F(Desktop, BadSettingsFallBackToTheDefaultAndSaySo) {
    use_setting("huge");
    // The setting is parsed at the first question after the reset, so the capture has to start
    // before GetDeviceCaps or the warning would be missed.
    testing::internal::CaptureStderr();
    const int width = GetDeviceCaps(GetDC(nullptr), HORZRES);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(width, 1024);
    EXPECT_EQ(GetDeviceCaps(GetDC(nullptr), BITSPIXEL), 16);
    EXPECT_NE(said.find("SHIM_DESKTOP=huge"), std::string::npos);
}

// The message carries the depth in wParam and the width and height packed in lParam.
TEST_F(Desktop, FullScreenModesAreReportedAndAnnounced) {
    unsetenv("SHIM_DESKTOP");
    reset_desktop();
    make_shown_window();
    change_display_mode(640, 480, 16);
    ASSERT_NE(first_seen(WM_DISPLAYCHANGE), nullptr);
    EXPECT_EQ(first_seen(WM_DISPLAYCHANGE)->wParam, 16u);
    EXPECT_EQ(first_seen(WM_DISPLAYCHANGE)->lParam, MAKELONG(640, 480));
    EXPECT_EQ(caps(GetDC(nullptr)), (std::vector<int>{640, 480, 16, 1}));
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 640);

    // Clearing the log makes first_seen find the message of the restore instead of the one sent by
    // the change.
    message_log().clear();
    restore_display_mode();
    EXPECT_EQ(first_seen(WM_DISPLAYCHANGE)->lParam, MAKELONG(1024, 768));
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1024);
    message_log().clear();
    restore_display_mode(); // nothing to restore: nothing said
    EXPECT_EQ(first_seen(WM_DISPLAYCHANGE), nullptr);
}

// Goes from object number to handle and back to colour, with an unknown number and a null handle
// as the failing cases.
TEST_F(Desktop, StockBrushesAreKnownByTheirColour) {
    EXPECT_EQ(stock_brush_color(static_cast<HBRUSH>(GetStockObject(DKGRAY_BRUSH))), RGB(64, 64, 64));
    EXPECT_EQ(stock_brush_color(static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH))), RGB(255, 255, 255));
    EXPECT_EQ(GetStockObject(99), nullptr);
    EXPECT_EQ(stock_brush_color(nullptr), std::nullopt);
}

} // namespace
} // namespace shim::test
