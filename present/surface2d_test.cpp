/*
 * Runs Surface2D and the colour blend against the simulated DirectDraw machine, in a window set up
 * afresh for each test. Pixels are written and read back through surface locks, and the expected
 * values come from RgbToPixel16 or from arithmetic repeated in the test. The pixel format is held
 * in globals, so a test picks its layout with UseFormat before it packs or blends colours.
 */
#include "present/surface2d.h"

#include <gtest/gtest.h>

#include <cstring>

#include "display/testing/ddraw_test_window.h"
#include "engine/display_devices.h"
#include "engine/render_port.h"
#include "shim/machine/ddraw.h"

int PumpMessages() {
    return 1;
}

namespace {

// The machine is reset before the port and display are set up on it, and the pixel format is read
// only once windowed mode is on. TearDown goes the other way: the display is released while its
// machine still exists.
struct SurfaceTest : ::testing::Test {
    void SetUp() override {
        shim::ddraw::reset_machine();
        ddtest::ResetDesk();
        tPort::ResetForTests();
        tPort::display->SetErrorHandler([](tDDraw*, const char*, HRESULT) {});
        tPort::display->Init(ddtest::Window());
        ASSERT_EQ(tPort::display->SetWindowedMode(), 1);
        DisplayReadPixelFormat();
    }
    void TearDown() override {
        DisplayRelease(1);
        tPort::ResetForTests();
        shim::ddraw::reset_machine();
    }
};

// Locks and unlocks for a single pixel, so no lock is left open when the next blit or blend
// starts. A failed lock returns 0, the same value as black.
uint16_t Pixel(IDirectDrawSurface* s, int x, int y) {
    int pitch = 0;
    auto* p = static_cast<uint8_t*>(SurfaceLock(s, &pitch));
    uint16_t v = 0;
    if (p)
        std::memcpy(&v, p + y * pitch + x * 2, 2);
    SurfaceUnlock(s, p);
    return v;
}

void SetPixel(IDirectDrawSurface* s, int x, int y, uint16_t v) {
    int pitch = 0;
    auto* p = static_cast<uint8_t*>(SurfaceLock(s, &pitch));
    if (p)
        std::memcpy(p + y * pitch + x * 2, &v, 2);
    SurfaceUnlock(s, p);
}

// Sets only the globals; the surfaces themselves are untouched. Both layouts take two bytes a
// pixel, so surfaces made earlier serve for either. In 555 red moves down to bit 10 and green
// loses a bit.
void UseFormat(bool is555) {
    g_RedShift = is555 ? 10 : 11;
    g_GreenShift = 5;
    g_BlueShift = 0;
    g_RedLoss = 3;
    g_GreenLoss = is555 ? 3 : 2;
    g_BlueLoss = 3;
}

// White and black are the two extremes of the source. In 555 white (31, 31, 31) with the colour
// (16, 16, 25) gives (23, 23, 27), and black gives (8, 8, 12).
TEST_F(SurfaceTest, BlendsHalfThePictureWithHalfTheColourInBothFormats) {
    Surface2D source, target;
    source.Create(2, 1, 0);
    target.Create(2, 1, 0);
    ASSERT_NE(source.DDSurface(), nullptr);
    ASSERT_NE(target.DDSurface(), nullptr);
    EXPECT_EQ(source.visibleWidth, 2);
    for (bool is555 : {false, true}) {
        UseFormat(is555);
        const uint16_t white = RgbToPixel16(255, 255, 255);
        SetPixel(source.DDSurface(), 0, 0, white);
        SetPixel(source.DDSurface(), 1, 0, 0);
        BlendSurfaceWithColour(target.DDSurface(), source.DDSurface(), 128, 128, 200, 2, 1);
        // Each channel halved on its own: no bit of one channel carries into the next.
        const uint16_t colour = RgbToPixel16(128, 128, 200);
        auto half = [&](uint16_t p, int shift, int loss) { return ((p >> shift) & (0xFF >> loss)) >> 1; };
        // Adds the halves without masking the result, so a carry between channels in the blend
        // would show up as a difference.
        auto mix = [&](uint16_t p) {
            return static_cast<uint16_t>(
                ((half(p, g_RedShift, g_RedLoss) + half(colour, g_RedShift, g_RedLoss)) << g_RedShift) |
                ((half(p, g_GreenShift, g_GreenLoss) + half(colour, g_GreenShift, g_GreenLoss))
                 << g_GreenShift) |
                (half(p, g_BlueShift, g_BlueLoss) + half(colour, g_BlueShift, g_BlueLoss)));
        };
        EXPECT_EQ(Pixel(target.DDSurface(), 0, 0), mix(white)) << is555;
        EXPECT_EQ(Pixel(target.DDSurface(), 1, 0), mix(0)) << is555;
        // 565: white (31, 63, 31) and the colour (16, 32, 25) give (15 + 8, 31 + 16, 15 + 12).
        if (!is555) {
            EXPECT_EQ(Pixel(target.DDSurface(), 0, 0), (23 << 11) | (47 << 5) | 27);
        }
    }
    // A surface that was never made takes nothing and gives nothing.
    Surface2D none;
    // A width of 0 returns before any surface is requested. The calls below have no expectations
    // of their own: they pass by returning without touching the null surface.
    none.Create(0, 10, 0);
    EXPECT_EQ(none.DDSurface(), nullptr);
    const RECT r{0, 0, 2, 1};
    none.BltFrom(r, source.DDSurface(), r, 1);
    none.BltTo(target.DDSurface(), r, r, 0);
    BlendSurfaceWithColour(none.DDSurface(), source.DDSurface(), 0, 0, 0, 2, 1);
    source.Release();
    target.Release();
    EXPECT_EQ(source.DDSurface(), nullptr);
}

// The picture is never filled, so the keyed step counts on a new surface reading as black
// everywhere except the red pixel at (1, 1).
TEST_F(SurfaceTest, BlitsInAndOutWithTheBlackKey) {
    UseFormat(false);
    Surface2D panel;
    panel.Create(4, 4, 0);
    ASSERT_NE(panel.DDSurface(), nullptr);
    IDirectDrawSurface* picture = CreateOffscreenSurface(4, 4, 0);
    ASSERT_NE(picture, nullptr);
    const uint16_t grey = RgbToPixel16(100, 100, 100);
    RECT all{0, 0, 4, 4};
    SurfaceFillRect(panel.DDSurface(), &all, 100, 100, 100);
    SetPixel(picture, 1, 1, RgbToPixel16(255, 0, 0));
    // Keyed: black leaves the panel as it was.
    panel.BltFrom(all, picture, all, 1);
    EXPECT_EQ(Pixel(panel.DDSurface(), 0, 0), grey);
    EXPECT_EQ(Pixel(panel.DDSurface(), 1, 1), RgbToPixel16(255, 0, 0));
    // Plain: everything goes over.
    panel.BltTo(picture, all, all, 0);
    // This pixel was black in the picture and now holds the panel's grey.
    EXPECT_EQ(Pixel(picture, 3, 3), grey);
    // A lost surface is restored and the blit goes through.
    shim::ddraw::lose_surfaces();
    // Blue appears nowhere before this, so pixels left from the earlier blits cannot satisfy the
    // check.
    SurfaceFillRect(panel.DDSurface(), &all, 0, 0, 255);
    panel.BltTo(picture, all, all, 0);
    EXPECT_EQ(Pixel(picture, 0, 0), RgbToPixel16(0, 0, 255));
    // The picture was created directly, outside any Surface2D, so the test releases it itself.
    ReleaseSurface(picture);
    panel.Release();
}

} // namespace
