/*
 * Draws, measures and reads back text and pixels through the device context of a small offscreen
 * surface, and checks the results by counting or sampling colours. Each test calls make, then
 * takes the context itself with GetDC, so that a palette can be attached in between. The
 * expectations avoid exact glyph shapes and use bounds, sums and clipping instead, so they don't
 * depend on one font's pixels. TearDown gives back whatever the test still holds.
 */
#include "shim/gditext.h"

#include <cstdint>
#include <limits>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "shim/ddraw.h"
#include "shim/machine/ddraw.h"

namespace {

struct GdiTextTest : ::testing::Test {
    IDirectDraw* dd = nullptr;
    IDirectDrawSurface* surface = nullptr;
    HDC dc = nullptr;

    // Builds a 64 by 32 surface in system memory. The 8-bit palettised format counts only when
    // DDSD_PIXELFORMAT is set; for other values of bits the filled-in format is not flagged, and
    // the surface takes the display's format.
    void make(int bits) {
        shim::ddraw::reset_machine();
        ASSERT_EQ(DirectDrawCreate(nullptr, &dd, nullptr), DD_OK);
        DDSURFACEDESC desc{};
        desc.dwSize = sizeof desc;
        desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | (bits == 8 ? DDSD_PIXELFORMAT : 0);
        desc.dwWidth = 64;
        desc.dwHeight = 32;
        desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
        desc.ddpfPixelFormat.dwSize = sizeof(DDPIXELFORMAT);
        desc.ddpfPixelFormat.dwFlags = DDPF_RGB | DDPF_PALETTEINDEXED8;
        desc.ddpfPixelFormat.dwRGBBitCount = 8;
        ASSERT_EQ(dd->CreateSurface(&desc, &surface, nullptr), DD_OK);
    }
    void TearDown() override {
        // Released in the reverse order of creation: the context belongs to the surface. A test
        // that releases the context itself must null dc, or it would be released twice.
        if (dc)
            surface->ReleaseDC(dc);
        if (surface)
            surface->Release();
        if (dd)
            dd->Release();
    }
    // Counts over a half-open rectangle, x1 and y1 excluded. Positions off the surface read as
    // CLR_INVALID, which equals no RGB colour, so they add nothing.
    int count(COLORREF colour, int x0, int y0, int x1, int y1) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                n += GetPixel(dc, x, y) == colour;
        return n;
    }
};

TEST_F(GdiTextTest, TransparentTextInksOnlyInsideItsCell) {
    make(16);
    ASSERT_EQ(surface->GetDC(&dc), DD_OK);
    SetTextColor(dc, RGB(255, 255, 255));
    // SetBkMode returns the mode it replaces, so this also checks that a new context starts out
    // opaque.
    EXPECT_EQ(SetBkMode(dc, TRANSPARENT), OPAQUE);
    ASSERT_TRUE(TextOutA(dc, 4, 2, "Hi", 2));
    SIZE extent{};
    ASSERT_TRUE(GetTextExtentPoint32A(dc, "Hi", 2, &extent));
    EXPECT_GT(extent.cx, 8);
    EXPECT_GT(extent.cy, 10);
    EXPECT_GT(count(RGB(255, 255, 255), 4, 2, 4 + extent.cx, 2 + extent.cy), 10);
    // Nothing outside the cell, and the background stays black.
    EXPECT_EQ(count(RGB(255, 255, 255), 0, 0, 64, 32),
              count(RGB(255, 255, 255), 4, 2, 4 + extent.cx, 2 + extent.cy));
    EXPECT_EQ(GetPixel(dc, 63, 31), RGB(0, 0, 0));
}

TEST_F(GdiTextTest, OpaqueTextFillsTheCellAndClipsAtTheEdge) {
    make(16);
    ASSERT_EQ(surface->GetDC(&dc), DD_OK);
    SetTextColor(dc, RGB(0, 0, 0));
    SetBkColor(dc, RGB(255, 0, 0));
    // The cell starts 24 pixels from the right edge and 12 from the bottom, less than the text
    // needs either way.
    ASSERT_TRUE(TextOutA(dc, 40, 20, "Wide text", 9)); // runs off the right and bottom
    EXPECT_EQ(GetPixel(dc, 40, 20), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(dc, 63, 20), RGB(255, 0, 0));
    // One pixel left of the cell must keep the surface's initial black, and x = 64 below is the
    // first column past the edge.
    EXPECT_EQ(GetPixel(dc, 39, 20), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(dc, 64, 20), CLR_INVALID);
}

// Text placed at the ends of an int's range, opaque or not, lies off the surface: nothing is drawn and
// nothing wraps round onto it.
TEST_F(GdiTextTest, TextFarOffTheSurfaceDrawsNothing) {
    make(16);
    ASSERT_EQ(surface->GetDC(&dc), DD_OK);
    SetTextColor(dc, RGB(255, 255, 255));
    SetBkColor(dc, RGB(255, 0, 0));
    const int far = std::numeric_limits<int>::max(), near = std::numeric_limits<int>::min();
    // With far - 2 the start fits in an int but the end of the text does not, so a 32-bit sum
    // would wrap to a negative position.
    const std::pair<int, int> places[] = {{far - 2, 0}, {0, far - 2}, {far, far},
                                          {near, 0},    {0, near},    {near, near}};
    for (const int mode : {OPAQUE, TRANSPARENT}) {
        SetBkMode(dc, mode);
        for (const auto& [x, y] : places) {
            SCOPED_TRACE(testing::Message() << x << "," << y << (mode == OPAQUE ? " opaque" : ""));
            EXPECT_TRUE(TextOutA(dc, x, y, "Wide text", 9));
            // Black is neither the ink nor the paper, so all 2048 pixels must still be untouched.
            // The surface is not cleared between places; a stray pixel would fail the later rounds
            // too.
            EXPECT_EQ(count(RGB(0, 0, 0), 0, 0, 64, 32), 64 * 32);
        }
    }
}

// A text is as wide as its characters' advances together; one wider than an int can say measures as wide
// as an int goes, never less.
TEST_F(GdiTextTest, AVeryLongTextMeasuresAtMostTheWidestInt) {
    make(16);
    ASSERT_EQ(surface->GetDC(&dc), DD_OK);
    SIZE one{}, two{};
    ASSERT_TRUE(GetTextExtentPoint32A(dc, "W", 1, &one));
    ASSERT_TRUE(GetTextExtentPoint32A(dc, "WiW", 3, &two));
    ASSERT_GT(one.cx, 0);
    SIZE i{};
    ASSERT_TRUE(GetTextExtentPoint32A(dc, "i", 1, &i));
    EXPECT_EQ(two.cx, 2 * one.cx + i.cx);
    ASSERT_GE(one.cx, 8); // a text that passes the widest int in under 300 MB
    // The division rounds down, and the 1000 extra characters carry the sum past the limit. With
    // an advance of 8 that is 268435455 + 1000 characters, 2147491640 pixels against a limit of
    // 2147483647.
    const int length = std::numeric_limits<int32_t>::max() / one.cx + 1000;
    const std::string text(length, 'W');
    SIZE size{};
    ASSERT_TRUE(GetTextExtentPoint32A(dc, text.data(), length, &size));
    EXPECT_EQ(size.cx, std::numeric_limits<int32_t>::max());
    EXPECT_EQ(size.cy, one.cy);
}

TEST_F(GdiTextTest, PixelsRoundTripThroughTheSurfaceFormat) {
    make(16);
    ASSERT_EQ(surface->GetDC(&dc), DD_OK);
    EXPECT_EQ(SetPixel(dc, 3, 3, RGB(255, 255, 255)), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(dc, 3, 3), RGB(255, 255, 255));
    // SetPixel returns the colour as the surface stores it, not the one asked for, so the
    // read-back is compared with that result.
    COLORREF near = SetPixel(dc, 4, 3, RGB(13, 130, 77)); // loses its low bits
    EXPECT_EQ(GetPixel(dc, 4, 3), near);
    EXPECT_NEAR(GetGValue(near), 130, 8);
    EXPECT_EQ(SetPixel(dc, -1, 0, 0), CLR_INVALID);
    // The context is given back before the surface is locked for direct access, and dc is nulled
    // so that TearDown leaves it alone.
    ASSERT_EQ(surface->ReleaseDC(dc), DD_OK);
    dc = nullptr;
    DDSURFACEDESC d{};
    d.dwSize = sizeof d;
    ASSERT_EQ(surface->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
    // Row 3 is three pitches down, and column 3 is 6 bytes in at two bytes a pixel.
    uint16_t white = *reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(d.lpSurface) + 3 * d.lPitch + 6);
    surface->Unlock(nullptr);
    EXPECT_EQ(white,
              d.ddpfPixelFormat.dwRBitMask | d.ddpfPixelFormat.dwGBitMask | d.ddpfPixelFormat.dwBBitMask);
}

TEST_F(GdiTextTest, PalettisedSurfaceMatchesTheNearestEntry) {
    make(8);
    PALETTEENTRY entries[256]{};
    // The other entries stay black. RGB(200, 10, 10) is 50, 10 and 10 away from entry 1 but 200,
    // 10 and 10 away from black, so entry 1 is the match.
    entries[1] = {250, 0, 0, 0};
    entries[2] = {0, 0, 250, 0};
    IDirectDrawPalette* palette = nullptr;
    ASSERT_EQ(dd->CreatePalette(DDPCAPS_8BIT | DDPCAPS_ALLOW256, entries, &palette, nullptr), DD_OK);
    ASSERT_EQ(surface->SetPalette(palette), DD_OK);
    // The surface holds its own reference from SetPalette on, so the test can drop the one it got
    // from CreatePalette.
    palette->Release();
    ASSERT_EQ(surface->GetDC(&dc), DD_OK);
    EXPECT_EQ(SetPixel(dc, 0, 0, RGB(200, 10, 10)), RGB(250, 0, 0));
    SetTextColor(dc, RGB(0, 0, 255));
    SetBkMode(dc, TRANSPARENT);
    ASSERT_TRUE(TextOutA(dc, 0, 0, "M", 1));
    EXPECT_GT(count(RGB(0, 0, 250), 0, 0, 20, 20), 5);
}

} // namespace
