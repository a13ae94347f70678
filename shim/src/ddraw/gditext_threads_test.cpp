// Text drawn and measured from two threads at once, each on a surface of its own.
#include "shim/gditext.h"

#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "shim/ddraw.h"
#include "shim/machine/ddraw.h"

namespace {

struct Page {
    IDirectDrawSurface* surface = nullptr;
    HDC dc = nullptr;
};

std::vector<COLORREF> PixelsOf(HDC dc, int width, int height) {
    std::vector<COLORREF> pixels;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels.push_back(GetPixel(dc, x, y));
    return pixels;
}

// Each thread draws its own text over and over and must see exactly what the same text drew alone: a glyph
// of the other thread's text, or a width measured from it, shows as a difference.
TEST(GdiTextThreads, TwoThreadsDrawTheirOwnTextUndisturbed) {
    constexpr int kWidth = 96, kHeight = 20, kRounds = 300;
    shim::ddraw::reset_machine();
    IDirectDraw* dd = nullptr;
    ASSERT_EQ(DirectDrawCreate(nullptr, &dd, nullptr), DD_OK);
    Page pages[2];
    for (Page& p : pages) {
        DDSURFACEDESC desc{};
        desc.dwSize = sizeof desc;
        desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
        desc.dwWidth = kWidth;
        desc.dwHeight = kHeight;
        desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
        ASSERT_EQ(dd->CreateSurface(&desc, &p.surface, nullptr), DD_OK);
        ASSERT_EQ(p.surface->GetDC(&p.dc), DD_OK);
        SetTextColor(p.dc, RGB(255, 255, 255));
        SetBkColor(p.dc, RGB(0, 0, 128));
        SetBkMode(p.dc, OPAQUE);
    }
    const char* texts[2] = {"WMWMWM", "il.il."};
    std::vector<COLORREF> alone[2];
    SIZE extentAlone[2]{};
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(TextOutA(pages[i].dc, 0, 0, texts[i], 6));
        ASSERT_TRUE(GetTextExtentPoint32A(pages[i].dc, texts[i], 6, &extentAlone[i]));
        alone[i] = PixelsOf(pages[i].dc, kWidth, kHeight);
    }
    ASSERT_NE(extentAlone[0].cx, extentAlone[1].cx);

    int differences[2] = {0, 0};
    auto draw = [&](int i) {
        for (int round = 0; round < kRounds; ++round) {
            SIZE extent{};
            TextOutA(pages[i].dc, 0, 0, texts[i], 6);
            GetTextExtentPoint32A(pages[i].dc, texts[i], 6, &extent);
            differences[i] += extent.cx != extentAlone[i].cx;
            differences[i] += PixelsOf(pages[i].dc, kWidth, kHeight) != alone[i];
        }
    };
    std::thread other(draw, 1);
    draw(0);
    other.join();
    EXPECT_EQ(differences[0], 0);
    EXPECT_EQ(differences[1], 0);

    for (Page& p : pages) {
        p.surface->ReleaseDC(p.dc);
        p.surface->Release();
    }
    dd->Release();
}

} // namespace
