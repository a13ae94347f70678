#include "shim/ddraw.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "ddraw/ddraw_internal.h"
#include "internal.h"
#include "shim/gditext.h"
#include "shim/machine/clock.h"
#include "shim/machine/ddraw.h"
#include "shim/machine/desktop.h"
#include "shim/mmsystem.h"
#include "shim/testing/ddraw_fixture.h"
#include "shim/testing/user_test_fixture.h"
#include "shim/wingdi.h"
#include "shim/wintime.h"
#include "shim/winuser.h"

namespace {

using shim::ddraw::Call;

HWND fake_window() {
    return reinterpret_cast<HWND>(static_cast<uintptr_t>(0x1234));
}

bool is555() {
    return shim::env("SHIM_PIXELS") == "555";
}
uint16_t pack16(int r, int g, int b) {
    if (is555())
        return static_cast<uint16_t>(((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
    return static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
}

struct DDrawTest : shim::test::DirectDrawFixture {
    IDirectDrawSurface* offscreen(int w, int h, DWORD caps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY) {
        DDSURFACEDESC desc{};
        desc.dwSize = sizeof desc;
        desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
        desc.dwWidth = static_cast<DWORD>(w);
        desc.dwHeight = static_cast<DWORD>(h);
        desc.ddsCaps.dwCaps = caps;
        IDirectDrawSurface* s = nullptr;
        EXPECT_EQ(dd->CreateSurface(&desc, &s, nullptr), DD_OK);
        return s;
    }
    IDirectDrawSurface* primary(bool chain) {
        DDSURFACEDESC desc{};
        desc.dwSize = sizeof desc;
        desc.dwFlags = DDSD_CAPS | (chain ? DDSD_BACKBUFFERCOUNT : 0);
        desc.dwBackBufferCount = chain ? 1 : 0;
        desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | (chain ? DDSCAPS_FLIP | DDSCAPS_COMPLEX : 0);
        IDirectDrawSurface* s = nullptr;
        EXPECT_EQ(dd->CreateSurface(&desc, &s, nullptr), DD_OK);
        return s;
    }
    // A full-screen 640 x 480 x 16 display with a flip chain: its front, and its back in back.
    IDirectDrawSurface* full_screen_chain(IDirectDrawSurface** back) {
        EXPECT_EQ(dd->SetCooperativeLevel(fake_window(), DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN), DD_OK);
        EXPECT_EQ(dd->SetDisplayMode(640, 480, 16), DD_OK);
        IDirectDrawSurface* front = primary(true);
        DDSCAPS backCaps{DDSCAPS_BACKBUFFER};
        *back = nullptr;
        EXPECT_EQ(front->GetAttachedSurface(&backCaps, back), DD_OK);
        return front;
    }
    static uint16_t pixel16(IDirectDrawSurface* s, int x, int y) {
        DDSURFACEDESC d{};
        d.dwSize = sizeof d;
        EXPECT_EQ(s->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
        uint16_t v;
        std::memcpy(&v, static_cast<uint8_t*>(d.lpSurface) + y * d.lPitch + x * 2, 2);
        s->Unlock(nullptr);
        return v;
    }
    static void fill(IDirectDrawSurface* s, RECT* r, DWORD colour) {
        DDBLTFX fx{};
        fx.dwSize = sizeof fx;
        fx.dwFillColor = colour;
        ASSERT_EQ(s->Blt(r, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx), DD_OK);
    }
};

// --- drivers, caps and memory -----------------------------------------------------------------------------

struct EnumRecord {
    std::vector<bool> hasGuid;
    std::vector<GUID> guids;
    std::vector<std::string> names;
};

BOOL record_driver(GUID* guid, LPSTR description, LPSTR, LPVOID context) {
    auto* r = static_cast<EnumRecord*>(context);
    r->hasGuid.push_back(guid != nullptr);
    r->guids.push_back(guid ? *guid : GUID{});
    r->names.push_back(description);
    return DDENUMRET_OK;
}

TEST_F(DDrawTest, EnumeratesPrimaryWithoutGuidAndCreatesExtraDriversByGuid) {
    shim::ddraw::DriverSpec drivers[2];
    drivers[1].name = "card";
    drivers[1].description = "3D card";
    drivers[1].has3d = true;
    shim::ddraw::set_drivers(drivers, 2);
    EnumRecord r;
    ASSERT_EQ(DirectDrawEnumerateA(record_driver, &r), DD_OK);
    ASSERT_EQ(r.hasGuid.size(), 2u);
    EXPECT_FALSE(r.hasGuid[0]);
    EXPECT_TRUE(r.hasGuid[1]);
    EXPECT_EQ(r.names[1], "3D card");

    IDirectDraw* card = nullptr;
    ASSERT_EQ(DirectDrawCreate(&r.guids[1], &card, nullptr), DD_OK);
    DDCAPS hw{}, hel{};
    hw.dwSize = hel.dwSize = sizeof(DDCAPS);
    ASSERT_EQ(card->GetCaps(&hw, &hel), DD_OK);
    EXPECT_TRUE(hw.dwCaps & DDCAPS_3D);
    EXPECT_FALSE(hel.dwCaps & DDCAPS_3D);
    IDirectDraw2* dd2 = nullptr;
    ASSERT_EQ(card->QueryInterface(IID_IDirectDraw2, reinterpret_cast<void**>(&dd2)), DD_OK);
    dd2->Release();
    card->Release();

    GUID unknown = r.guids[1];
    unknown.Data1 ^= 1;
    IDirectDraw* none = nullptr;
    EXPECT_EQ(DirectDrawCreate(&unknown, &none, nullptr), DDERR_INVALIDDIRECTDRAWGUID);
    EXPECT_EQ(none, nullptr);
}

TEST_F(DDrawTest, GetCapsChecksRecordSize) {
    DDCAPS hw{};
    hw.dwSize = 100;
    EXPECT_EQ(dd->GetCaps(&hw, nullptr), DDERR_INVALIDPARAMS);
}

TEST_F(DDrawTest, VideoMemoryBudget) {
    shim::ddraw::DriverSpec small;
    small.videoMemory = 640 * 480 * 2 + 1000;
    shim::ddraw::set_drivers(&small, 1);
    DDCAPS hw{};
    hw.dwSize = sizeof hw;
    ASSERT_EQ(dd->GetCaps(&hw, nullptr), DD_OK);
    EXPECT_EQ(hw.dwVidMemFree, small.videoMemory);

    IDirectDrawSurface* a = offscreen(640, 480, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_VIDEOMEMORY);
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(dd->GetCaps(&hw, nullptr), DD_OK);
    EXPECT_EQ(hw.dwVidMemFree, 1000u);

    DDSURFACEDESC desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    desc.dwWidth = 64;
    desc.dwHeight = 64;
    desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_VIDEOMEMORY;
    IDirectDrawSurface* b = nullptr;
    EXPECT_EQ(dd->CreateSurface(&desc, &b, nullptr), DDERR_OUTOFVIDEOMEMORY);
    // Without a memory wish the surface lands in system memory.
    desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
    ASSERT_EQ(dd->CreateSurface(&desc, &b, nullptr), DD_OK);
    DDSCAPS caps{};
    b->GetCaps(&caps);
    EXPECT_TRUE(caps.dwCaps & DDSCAPS_SYSTEMMEMORY);
    b->Release();
    a->Release();
    ASSERT_EQ(dd->GetCaps(&hw, nullptr), DD_OK);
    EXPECT_EQ(hw.dwVidMemFree, small.videoMemory);
}

TEST_F(DDrawTest, TexturesTakeTheirShareOfWhatTheFrameBuffersLeave) {
    shim::ddraw::DriverSpec card;
    card.videoMemory = 4u << 20;
    card.textureMemory = 2u << 20;
    shim::ddraw::set_drivers(&card, 1);
    IDirectDraw2* dd2 = nullptr;
    ASSERT_EQ(dd->QueryInterface(IID_IDirectDraw2, reinterpret_cast<void**>(&dd2)), DD_OK);
    auto available = [&](DWORD caps) {
        DDSCAPS query{caps};
        DWORD total = 0, free = 0;
        EXPECT_EQ(dd2->GetAvailableVidMem(&query, &total, &free), DD_OK);
        return std::pair{total, free};
    };
    EXPECT_EQ(available(DDSCAPS_TEXTURE), std::pair(card.textureMemory, card.textureMemory));

    // 2.5 MB of frame buffers leave 1.5 MB, all of it usable by textures.
    IDirectDrawSurface* frames = offscreen(1280, 1024, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_VIDEOMEMORY);
    EXPECT_EQ(available(DDSCAPS_TEXTURE).second, (4u << 20) - 1280u * 1024 * 2);
    EXPECT_EQ(available(0).second, (4u << 20) - 1280u * 1024 * 2);
    frames->Release();
    // Textures use up their own share, whatever the frame buffers leave.
    IDirectDrawSurface* texture = offscreen(1024, 512, DDSCAPS_TEXTURE | DDSCAPS_VIDEOMEMORY);
    EXPECT_EQ(available(DDSCAPS_TEXTURE).second, (2u << 20) - 1024u * 512 * 2);
    texture->Release();
    dd2->Release();
}

HRESULT count_mode(LPDDSURFACEDESC mode, LPVOID context) {
    auto* modes = static_cast<std::vector<std::string>*>(context);
    modes->push_back(std::to_string(mode->dwWidth) + "x" + std::to_string(mode->dwHeight) + "x" +
                     std::to_string(mode->ddpfPixelFormat.dwRGBBitCount));
    return DDENUMRET_OK;
}

TEST_F(DDrawTest, DisplayModesListAndSwitch) {
    const int modes[][3] = {{640, 480, 16}, {320, 240, 8}};
    shim::ddraw::set_modes(modes, 2);
    std::vector<std::string> seen;
    ASSERT_EQ(dd->EnumDisplayModes(0, nullptr, &seen, count_mode), DD_OK);
    EXPECT_EQ(seen, (std::vector<std::string>{"640x480x16", "320x240x8"}));

    EXPECT_EQ(dd->SetDisplayMode(640, 480, 16), DDERR_NOEXCLUSIVEMODE);
    ASSERT_EQ(dd->SetCooperativeLevel(fake_window(), DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN), DD_OK);
    EXPECT_EQ(dd->SetDisplayMode(800, 600, 16), DDERR_INVALIDMODE);
    ASSERT_EQ(dd->SetDisplayMode(320, 240, 8), DD_OK);
    DDSURFACEDESC mode{};
    mode.dwSize = sizeof mode;
    ASSERT_EQ(dd->GetDisplayMode(&mode), DD_OK);
    EXPECT_EQ(mode.dwWidth, 320u);
    EXPECT_EQ(mode.ddpfPixelFormat.dwRGBBitCount, 8u);
    ASSERT_EQ(dd->SetCooperativeLevel(fake_window(), DDSCL_NORMAL), DD_OK);
    ASSERT_EQ(dd->GetDisplayMode(&mode), DD_OK);
    EXPECT_EQ(mode.dwWidth, 1024u);
    EXPECT_EQ(mode.ddpfPixelFormat.dwRGBBitCount, 16u);
}

// DirectDraw's desktop is the one the window module reads from SHIM_DESKTOP: a setting read anew reaches
// both, and one that gives no mode falls back to the default for both and is said once.
TEST_F(DDrawTest, TheDesktopIsTheWindowModulesOne) {
    const struct {
        const char* setting;
        int width, height, bits;
        bool said;
    } cases[] = {{"800x600x32", 800, 600, 32, false}, {"huge", 1024, 768, 16, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting);
        setenv("SHIM_DESKTOP", c.setting, 1);
        shim::reset_desktop();
        testing::internal::CaptureStderr();
        DDSURFACEDESC mode{};
        mode.dwSize = sizeof mode;
        ASSERT_EQ(dd->GetDisplayMode(&mode), DD_OK);
        HDC screen = GetDC(nullptr);
        const int capsWidth = GetDeviceCaps(screen, HORZRES), capsBits = GetDeviceCaps(screen, BITSPIXEL);
        ReleaseDC(nullptr, screen);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(mode.dwWidth, DWORD(c.width));
        EXPECT_EQ(mode.dwHeight, DWORD(c.height));
        EXPECT_EQ(mode.ddpfPixelFormat.dwRGBBitCount, DWORD(c.bits));
        EXPECT_EQ(capsWidth, c.width);
        EXPECT_EQ(capsBits, c.bits);
        const size_t first = said.find("SHIM_DESKTOP=");
        EXPECT_EQ(first != std::string::npos, c.said) << said;
        if (first != std::string::npos) {
            EXPECT_EQ(said.find("SHIM_DESKTOP=", first + 1), std::string::npos) << said;
        }
    }
    unsetenv("SHIM_DESKTOP");
    shim::reset_desktop();
}

// --- surfaces ----------------------------------------------------------------------------------------------

TEST_F(DDrawTest, LockGivesPitchWiderThanRowAndFormatMasks) {
    shim::ddraw::set_pitch_padding(24);
    IDirectDrawSurface* s = offscreen(10, 4);
    DDSURFACEDESC d{};
    d.dwSize = sizeof d;
    ASSERT_EQ(s->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
    EXPECT_GT(d.lPitch, 20);
    EXPECT_EQ(d.ddpfPixelFormat.dwRGBBitCount, 16u);
    EXPECT_EQ(d.ddpfPixelFormat.dwGBitMask, is555() ? 0x03E0u : 0x07E0u);
    EXPECT_EQ(s->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DDERR_SURFACEBUSY);
    EXPECT_EQ(s->Blt(nullptr, s, nullptr, DDBLT_WAIT, nullptr), DDERR_SURFACEBUSY);
    ASSERT_EQ(s->Unlock(nullptr), DD_OK);
    EXPECT_EQ(s->Unlock(nullptr), DDERR_NOTLOCKED);
    // A locked rectangle starts at its own corner.
    RECT r{2, 1, 4, 3};
    DDSURFACEDESC whole{};
    whole.dwSize = sizeof whole;
    ASSERT_EQ(s->Lock(nullptr, &whole, DDLOCK_WAIT, nullptr), DD_OK);
    s->Unlock(nullptr);
    ASSERT_EQ(s->Lock(&r, &d, DDLOCK_WAIT, nullptr), DD_OK);
    EXPECT_EQ(static_cast<uint8_t*>(d.lpSurface), static_cast<uint8_t*>(whole.lpSurface) + whole.lPitch + 4);
    s->Unlock(nullptr);
    RECT outside{8, 0, 11, 1};
    EXPECT_EQ(s->Lock(&outside, &d, DDLOCK_WAIT, nullptr), DDERR_INVALIDRECT);
    s->Release();
}

TEST_F(DDrawTest, BltFillCopyColourKeyAndExclusiveRectangles) {
    IDirectDrawSurface* dst = offscreen(8, 8);
    IDirectDrawSurface* src = offscreen(4, 4);
    fill(dst, nullptr, 0x1111);
    fill(src, nullptr, 0x2222);
    RECT hole{1, 1, 3, 3};
    fill(src, &hole, 0); // a transparent middle
    DDCOLORKEY key{0, 0};
    ASSERT_EQ(src->SetColorKey(DDCKEY_SRCBLT, &key), DD_OK);

    RECT to{4, 4, 8, 8}; // right and bottom are exclusive: the last pixel is (7, 7)
    ASSERT_EQ(dst->Blt(&to, src, nullptr, DDBLT_WAIT | DDBLT_KEYSRC, nullptr), DD_OK);
    EXPECT_EQ(pixel16(dst, 4, 4), 0x2222);
    EXPECT_EQ(pixel16(dst, 7, 7), 0x2222);
    EXPECT_EQ(pixel16(dst, 5, 5), 0x1111); // key skipped
    EXPECT_EQ(pixel16(dst, 3, 3), 0x1111);

    ASSERT_EQ(dst->BltFast(0, 0, src, nullptr, DDBLTFAST_NOCOLORKEY | DDBLTFAST_WAIT), DD_OK);
    EXPECT_EQ(pixel16(dst, 1, 1), 0); // copied, key ignored

    RECT tooBig{4, 4, 9, 8};
    EXPECT_EQ(dst->Blt(&tooBig, src, nullptr, DDBLT_WAIT, nullptr), DDERR_INVALIDRECT);
    EXPECT_EQ(dst->BltFast(5, 5, src, nullptr, DDBLTFAST_WAIT), DDERR_INVALIDRECT);
    RECT empty{3, 3, 3, 5};
    DDBLTFX fx{};
    fx.dwSize = sizeof fx;
    EXPECT_EQ(dst->Blt(&empty, nullptr, nullptr, DDBLT_COLORFILL, &fx), DDERR_INVALIDRECT);

    // Stretching doubles each source pixel.
    RECT strip{0, 0, 2, 1};
    fill(src, nullptr, 0x3333);
    RECT one{0, 0, 1, 1};
    fill(src, &one, 0x4444);
    RECT wide{0, 7, 4, 8};
    ASSERT_EQ(dst->Blt(&wide, src, &strip, DDBLT_WAIT, nullptr), DD_OK);
    EXPECT_EQ(pixel16(dst, 1, 7), 0x4444);
    EXPECT_EQ(pixel16(dst, 2, 7), 0x3333);
    src->Release();
    dst->Release();
}

// Rectangles at the ends of the coordinates' range are refused or clipped to nothing, never worked out past
// that range, with or without a clipper to cut them.
TEST_F(DDrawTest, BlitsAtTheEndsOfTheCoordinatesDrawNothing) {
    IDirectDrawSurface* dst = offscreen(8, 8);
    IDirectDrawSurface* src = offscreen(4, 4);
    fill(dst, nullptr, 0x1111);
    fill(src, nullptr, 0x2222);
    constexpr LONG kLeast = std::numeric_limits<LONG>::min(), kMost = std::numeric_limits<LONG>::max();
    struct Case {
        RECT to;
        HRESULT unclipped, clipped;
    };
    const Case cases[] = {
        {{kLeast, 0, kMost, 4}, DDERR_INVALIDRECT, DDERR_INVALIDRECT},
        {{0, kLeast, 4, kMost}, DDERR_INVALIDRECT, DDERR_INVALIDRECT},
        {{kLeast, kLeast, kLeast + 4, kLeast + 4}, DDERR_INVALIDRECT, DD_OK},
        {{kMost - 4, 0, kMost, 4}, DDERR_INVALIDRECT, DD_OK},
    };
    IDirectDrawClipper* clipper = nullptr;
    ASSERT_EQ(dd->CreateClipper(0, &clipper, nullptr), DD_OK);
    for (const bool clipping : {false, true}) {
        ASSERT_EQ(dst->SetClipper(clipping ? clipper : nullptr), DD_OK);
        for (const Case& c : cases) {
            RECT to = c.to;
            EXPECT_EQ(dst->Blt(&to, src, nullptr, DDBLT_WAIT, nullptr), clipping ? c.clipped : c.unclipped)
                << to.left << "," << to.top << " " << to.right << "," << to.bottom;
        }
    }
    ASSERT_EQ(dst->SetClipper(nullptr), DD_OK);
    for (const DWORD far : {DWORD{0x7FFFFFFE}, DWORD{0x7FFFFFFF}, DWORD{0x80000000u}, DWORD{0xFFFFFFFFu}}) {
        EXPECT_EQ(dst->BltFast(far, 0, src, nullptr, DDBLTFAST_WAIT), DDERR_INVALIDRECT) << far;
        EXPECT_EQ(dst->BltFast(0, far, src, nullptr, DDBLTFAST_WAIT), DDERR_INVALIDRECT) << far;
    }
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            ASSERT_EQ(pixel16(dst, x, y), 0x1111) << x << "," << y;
    clipper->Release();
    src->Release();
    dst->Release();
}

// A surface blitted whole onto the same place again is copied by what changed since: every way of changing
// either side between the two blits must still leave the copy equal to the source, and a copy to another
// place (a moved window) must bring the whole picture.
TEST_F(DDrawTest, WholeSurfaceCopiedAgainShowsEveryChangeSince) {
    constexpr int kW = 24, kH = 16;
    struct Case {
        const char* name;
        void (*change)(IDirectDrawSurface* src, IDirectDrawSurface* dst, IDirectDrawSurface* other);
        int moveX = 0, moveY = 0; // where the second blit goes, from the first
    };
    const Case cases[] = {
        {"nothing", [](IDirectDrawSurface*, IDirectDrawSurface*, IDirectDrawSurface*) {}},
        {"nothing, but copied elsewhere",
         [](IDirectDrawSurface*, IDirectDrawSurface*, IDirectDrawSurface*) {}, -4, -3},
        {"a fill of the source, then copied elsewhere",
         [](IDirectDrawSurface* src, IDirectDrawSurface*, IDirectDrawSurface*) {
             RECT row{0, 5, kW, 6};
             fill(src, &row, 0x0F0F);
         },
         2, 2},
        {"a blit into the source",
         [](IDirectDrawSurface* src, IDirectDrawSurface*, IDirectDrawSurface* other) {
             RECT bar{3, 9, 11, 12};
             ASSERT_EQ(src->Blt(&bar, other, nullptr, DDBLT_WAIT, nullptr), DD_OK);
         }},
        {"two blits far apart",
         [](IDirectDrawSurface* src, IDirectDrawSurface*, IDirectDrawSurface* other) {
             ASSERT_EQ(src->BltFast(0, 0, other, nullptr, DDBLTFAST_WAIT), DD_OK);
             ASSERT_EQ(src->BltFast(kW - 8, kH - 4, other, nullptr, DDBLTFAST_WAIT), DD_OK);
         }},
        {"a fill of the source",
         [](IDirectDrawSurface* src, IDirectDrawSurface*, IDirectDrawSurface*) {
             RECT corner{kW - 2, kH - 1, kW, kH};
             fill(src, &corner, 0x0F0F);
         }},
        {"a lock of the source",
         [](IDirectDrawSurface* src, IDirectDrawSurface*, IDirectDrawSurface*) {
             DDSURFACEDESC d{};
             d.dwSize = sizeof d;
             ASSERT_EQ(src->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
             static_cast<uint8_t*>(d.lpSurface)[(kH - 1) * d.lPitch] = 0x5A;
             src->Unlock(nullptr);
         }},
        {"text on the source",
         [](IDirectDrawSurface* src, IDirectDrawSurface*, IDirectDrawSurface*) {
             HDC dc = nullptr;
             ASSERT_EQ(src->GetDC(&dc), DD_OK);
             SetPixel(dc, 1, 1, RGB(255, 255, 255));
             src->ReleaseDC(dc);
         }},
        {"the source blitted onto itself",
         [](IDirectDrawSurface* src, IDirectDrawSurface*, IDirectDrawSurface*) {
             RECT from{0, 0, 4, 4}, to{10, 10, 14, 14};
             ASSERT_EQ(src->Blt(&to, src, &from, DDBLT_WAIT, nullptr), DD_OK);
         }},
        {"a blit into the copy",
         [](IDirectDrawSurface*, IDirectDrawSurface* dst, IDirectDrawSurface* other) {
             ASSERT_EQ(dst->BltFast(kW - 8, 0, other, nullptr, DDBLTFAST_WAIT), DD_OK);
         }},
        {"the source copied elsewhere, then changed",
         [](IDirectDrawSurface* src, IDirectDrawSurface*, IDirectDrawSurface* other) {
             // The other surface is as large as the source's first rows: a whole copy of it goes there.
             RECT top{0, 0, 8, 4};
             ASSERT_EQ(other->Blt(nullptr, src, &top, DDBLT_WAIT, nullptr), DD_OK);
             ASSERT_EQ(src->BltFast(4, 4, other, nullptr, DDBLTFAST_WAIT), DD_OK);
         }},
        {"a whole copy of another surface in between",
         [](IDirectDrawSurface* src, IDirectDrawSurface* dst, IDirectDrawSurface* other) {
             RECT somewhere{0, 0, 8, 4};
             ASSERT_EQ(dst->Blt(&somewhere, other, nullptr, DDBLT_WAIT, nullptr), DD_OK);
             ASSERT_EQ(src->BltFast(8, 8, other, nullptr, DDBLTFAST_WAIT), DD_OK);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IDirectDrawSurface* src = offscreen(kW, kH);
        IDirectDrawSurface* dst = offscreen(kW + 6, kH + 5);
        IDirectDrawSurface* other = offscreen(8, 4);
        DDSURFACEDESC d{};
        d.dwSize = sizeof d;
        ASSERT_EQ(src->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW * 2; ++x)
                static_cast<uint8_t*>(d.lpSurface)[y * d.lPitch + x] = static_cast<uint8_t>(y * 31 + x);
        src->Unlock(nullptr);
        fill(other, nullptr, 0x7BEF);
        RECT at{4, 3, 4 + kW, 3 + kH};

        ASSERT_EQ(dst->Blt(&at, src, nullptr, DDBLT_WAIT, nullptr), DD_OK);
        c.change(src, dst, other);
        at = RECT{at.left + c.moveX, at.top + c.moveY, at.right + c.moveX, at.bottom + c.moveY};
        ASSERT_EQ(dst->Blt(&at, src, nullptr, DDBLT_WAIT, nullptr), DD_OK);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                ASSERT_EQ(pixel16(dst, at.left + x, at.top + y), pixel16(src, x, y)) << x << "," << y;
        other->Release();
        dst->Release();
        src->Release();
    }
}

TEST_F(DDrawTest, PrimaryWritesShowWithoutFlipInWindow) {
    ASSERT_EQ(dd->SetCooperativeLevel(fake_window(), DDSCL_NORMAL), DD_OK);
    IDirectDrawSurface* front = primary(false);
    IDirectDrawClipper* clip = nullptr;
    ASSERT_EQ(dd->CreateClipper(0, &clip, nullptr), DD_OK);
    clip->SetHWnd(0, fake_window());
    ASSERT_EQ(front->SetClipper(clip), DD_OK);

    IDirectDrawSurface* back = offscreen(64, 48);
    fill(back, nullptr, pack16(255, 0, 0));
    // The client area sits at (100, 50) on the desktop; a blit there is what the window shows.
    RECT client{100, 50, 164, 98};
    int before = shim::ddraw::presented_frames();
    ASSERT_EQ(front->Blt(&client, back, nullptr, DDBLT_WAIT, nullptr), DD_OK);
    EXPECT_EQ(shim::ddraw::presented_frames(), before + 1);
    int w = 0, h = 0;
    const uint32_t* shown = shim::ddraw::presented_pixels(&w, &h);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(w, 64);
    EXPECT_EQ(h, 48);
    EXPECT_EQ(shown[0], 0xFF0000u);

    // A write through a lock is visible at the unlock.
    DDSURFACEDESC d{};
    d.dwSize = sizeof d;
    ASSERT_EQ(front->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
    uint16_t blue = pack16(0, 0, 255);
    std::memcpy(static_cast<uint8_t*>(d.lpSurface) + 50 * d.lPitch + 100 * 2, &blue, 2);
    ASSERT_EQ(front->Unlock(nullptr), DD_OK);
    shown = shim::ddraw::presented_pixels(&w, &h);
    EXPECT_EQ(shown[0], 0x0000FFu);

    // A clipped blit that hangs over the desktop's edge keeps the part inside.
    RECT hanging{1024 - 10, 0, 1024 + 54, 48};
    EXPECT_EQ(front->Blt(&hanging, back, nullptr, DDBLT_WAIT, nullptr), DD_OK);
    // The window can't use BltFast while a clipper is attached.
    EXPECT_EQ(front->BltFast(0, 0, back, nullptr, 0), DDERR_BLTFASTCANTCLIP);
    back->Release();
    front->Release();
    clip->Release();
}

TEST_F(DDrawTest, WhatWasPresentedOutlivesThePrimary) {
    ASSERT_EQ(dd->SetCooperativeLevel(fake_window(), DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN | DDSCL_ALLOWREBOOT),
              DD_OK);
    ASSERT_EQ(dd->SetDisplayMode(640, 480, 16), DD_OK);
    IDirectDrawSurface* front = primary(false);
    IDirectDrawSurface* back = offscreen(64, 48);
    fill(back, nullptr, pack16(0, 255, 0));
    RECT corner{0, 0, 64, 48};
    ASSERT_EQ(front->Blt(&corner, back, nullptr, DDBLT_WAIT, nullptr), DD_OK);
    back->Release();
    front->Release(); // before anything read what it showed
    int w = 0, h = 0;
    const uint32_t* shown = shim::ddraw::presented_pixels(&w, &h);
    ASSERT_NE(shown, nullptr);
    ASSERT_EQ(w, 640);
    ASSERT_EQ(h, 480);
    EXPECT_EQ(shown[0], 0x00FF00u);
    EXPECT_EQ(shown[63 + 47 * 640], 0x00FF00u);
    EXPECT_EQ(shown[64], 0u);
}

TEST_F(DDrawTest, FlipChainInFullScreen) {
    IDirectDrawSurface* none = nullptr;
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = DDSD_CAPS;
    desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
    EXPECT_EQ(dd->CreateSurface(&desc, &none, nullptr), DDERR_NOCOOPERATIVELEVELSET);

    ASSERT_EQ(dd->SetCooperativeLevel(fake_window(), DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN | DDSCL_ALLOWREBOOT),
              DD_OK);
    ASSERT_EQ(dd->SetDisplayMode(640, 480, 16), DD_OK);
    IDirectDrawSurface* front = primary(true);
    DDSCAPS wanted{DDSCAPS_BACKBUFFER};
    IDirectDrawSurface* back = nullptr;
    ASSERT_EQ(front->GetAttachedSurface(&wanted, &back), DD_OK);
    DDSURFACEDESC fd{};
    fd.dwSize = sizeof fd;
    ASSERT_EQ(front->GetSurfaceDesc(&fd), DD_OK);
    EXPECT_EQ(fd.dwWidth, 640u);
    EXPECT_TRUE(fd.ddsCaps.dwCaps & DDSCAPS_FLIP);

    int before = shim::ddraw::presented_frames();
    fill(back, nullptr, pack16(0, 255, 0));
    EXPECT_EQ(shim::ddraw::presented_frames(), before); // the back buffer is not on show
    ASSERT_EQ(front->Flip(nullptr, DDFLIP_WAIT), DD_OK);
    int w = 0, h = 0;
    const uint32_t* shown = shim::ddraw::presented_pixels(&w, &h);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
    EXPECT_EQ(shown[640 * 479 + 639], 0x00FF00u);
    // The game never releases the attached back buffer; the chain goes with the primary.
    front->Release();
}

TEST_F(DDrawTest, PalettisedPrimaryShowsThroughPalette) {
    ASSERT_EQ(dd->SetCooperativeLevel(fake_window(), DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN), DD_OK);
    ASSERT_EQ(dd->SetDisplayMode(320, 240, 8), DD_OK);
    IDirectDrawSurface* front = primary(true);
    PALETTEENTRY entries[256]{};
    entries[7] = {10, 20, 30, PC_RESERVED};
    IDirectDrawPalette* palette = nullptr;
    ASSERT_EQ(dd->CreatePalette(DDPCAPS_8BIT | DDPCAPS_ALLOW256, entries, &palette, nullptr), DD_OK);
    ASSERT_EQ(front->SetPalette(palette), DD_OK);
    DDSCAPS wanted{DDSCAPS_BACKBUFFER};
    IDirectDrawSurface* back = nullptr;
    ASSERT_EQ(front->GetAttachedSurface(&wanted, &back), DD_OK);
    DDSURFACEDESC d{};
    d.dwSize = sizeof d;
    ASSERT_EQ(back->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
    EXPECT_EQ(d.lPitch, 320); // the rink view writes at a 320-byte stride
    EXPECT_TRUE(d.ddpfPixelFormat.dwFlags & DDPF_PALETTEINDEXED8);
    static_cast<uint8_t*>(d.lpSurface)[0] = 7;
    back->Unlock(nullptr);
    ASSERT_EQ(front->Flip(nullptr, DDFLIP_WAIT), DD_OK);
    int w = 0, h = 0;
    EXPECT_EQ(shim::ddraw::presented_pixels(&w, &h)[0], 0x0A141Eu);

    PALETTEENTRY brighter{200, 100, 50, 0};
    ASSERT_EQ(palette->SetEntries(0, 7, 1, &brighter), DD_OK);
    EXPECT_EQ(shim::ddraw::presented_pixels(&w, &h)[0], 0xC86432u); // at once, without a flip
    PALETTEENTRY back7{};
    ASSERT_EQ(palette->GetEntries(0, 7, 1, &back7), DD_OK);
    EXPECT_EQ(back7.peRed, 200);
    EXPECT_EQ(palette->SetEntries(0, 200, 57, entries), DDERR_INVALIDPARAMS);

    palette->Release();
    front->Release();
    // What it showed outlives it, in the colours it last had.
    EXPECT_EQ(shim::ddraw::presented_pixels(&w, &h)[0], 0xC86432u);
    EXPECT_EQ(shim::ddraw::presented_pixels(&w, &h)[1], 0u);
}

// --- faults, loss and restore ------------------------------------------------------------------------------

TEST_F(DDrawTest, InjectedFaultsAnswerThenClear) {
    IDirectDrawSurface* s = offscreen(4, 4);
    shim::ddraw::inject_fault(Call::Lock, DDERR_SURFACEBUSY, 2);
    DDSURFACEDESC d{};
    d.dwSize = sizeof d;
    EXPECT_EQ(s->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DDERR_SURFACEBUSY);
    EXPECT_EQ(s->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DDERR_SURFACEBUSY);
    EXPECT_EQ(s->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
    s->Unlock(nullptr);
    EXPECT_EQ(shim::ddraw::call_count(Call::Lock), 3);

    shim::ddraw::inject_fault(Call::CreateSurface, DDERR_OUTOFVIDEOMEMORY, -1);
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    desc.dwWidth = desc.dwHeight = 2;
    desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
    IDirectDrawSurface* t = nullptr;
    EXPECT_EQ(dd->CreateSurface(&desc, &t, nullptr), DDERR_OUTOFVIDEOMEMORY);
    EXPECT_EQ(dd->CreateSurface(&desc, &t, nullptr), DDERR_OUTOFVIDEOMEMORY);
    s->Release();
}

TEST_F(DDrawTest, LostSurfacesRefuseUntilRestored) {
    IDirectDrawSurface* a = offscreen(4, 4);
    IDirectDrawSurface* b = offscreen(4, 4);
    shim::ddraw::lose_surfaces();
    EXPECT_EQ(a->IsLost(), DDERR_SURFACELOST);
    DDSURFACEDESC d{};
    d.dwSize = sizeof d;
    EXPECT_EQ(a->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DDERR_SURFACELOST);
    ASSERT_EQ(a->Restore(), DD_OK);
    EXPECT_EQ(a->Blt(nullptr, b, nullptr, DDBLT_WAIT, nullptr), DDERR_SURFACELOST); // the source is lost
    ASSERT_EQ(b->Restore(), DD_OK);
    EXPECT_EQ(a->Blt(nullptr, b, nullptr, DDBLT_WAIT, nullptr), DD_OK);
    // A mode switch loses the primary.
    ASSERT_EQ(dd->SetCooperativeLevel(fake_window(), DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN), DD_OK);
    IDirectDrawSurface* front = primary(false);
    ASSERT_EQ(dd->SetDisplayMode(800, 600, 16), DD_OK);
    EXPECT_EQ(front->IsLost(), DDERR_SURFACELOST);
    front->Release();
    b->Release();
    a->Release();
}

// Another program taking the display (Alt+Tab, a window taking the focus) takes a full-screen exclusive
// program's primary with its flip chain and its video memory; system memory stays. They cannot be restored
// until the program is active again, and a restored surface holds nothing of what it held. A program in a
// window loses nothing.
struct DDrawActivation : shim::test::WindowTest {};

TEST_F(DDrawActivation, AFullScreenProgramLosesItsVideoMemoryWithTheDisplay) {
    struct Case {
        const char* how;
        DWORD level;
        void (*take)(HWND);
        void (*give_back)(HWND);
    };
    const DWORD full = DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN;
    const auto minimize = [](HWND h) { ShowWindow(h, SW_MINIMIZE); };
    const auto restore = [](HWND h) { ShowWindow(h, SW_RESTORE); };
    const Case cases[] = {
        {"full screen, minimized", full, minimize, restore},
        {"full screen, hidden", full, [](HWND h) { ShowWindow(h, SW_HIDE); },
         [](HWND h) { ShowWindow(h, SW_SHOW); }},
        {"in a window", DDSCL_NORMAL, minimize, restore},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        shim::ddraw::reset_machine();
        HWND hwnd = make_shown_window();
        IDirectDraw* dd = nullptr;
        ASSERT_EQ(DirectDrawCreate(nullptr, &dd, nullptr), DD_OK);
        ASSERT_EQ(dd->SetCooperativeLevel(hwnd, c.level), DD_OK);
        if (c.level == full) {
            ASSERT_EQ(dd->SetDisplayMode(640, 480, 16), DD_OK);
        }
        const auto make = [dd](DWORD caps, DWORD backBuffers) {
            DDSURFACEDESC desc{};
            desc.dwSize = sizeof desc;
            desc.dwFlags = DDSD_CAPS;
            if (!(caps & DDSCAPS_PRIMARYSURFACE)) {
                desc.dwFlags |= DDSD_WIDTH | DDSD_HEIGHT;
                desc.dwWidth = desc.dwHeight = 8;
            }
            if (backBuffers) {
                desc.dwFlags |= DDSD_BACKBUFFERCOUNT;
                desc.dwBackBufferCount = backBuffers;
            }
            desc.ddsCaps.dwCaps = caps;
            IDirectDrawSurface* s = nullptr;
            EXPECT_EQ(dd->CreateSurface(&desc, &s, nullptr), DD_OK);
            return s;
        };
        IDirectDrawSurface* front =
            make(DDSCAPS_PRIMARYSURFACE | (c.level == full ? DDSCAPS_FLIP | DDSCAPS_COMPLEX : 0),
                 c.level == full ? 1 : 0);
        IDirectDrawSurface* video = make(DDSCAPS_OFFSCREENPLAIN | DDSCAPS_VIDEOMEMORY, 0);
        IDirectDrawSurface* system = make(DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY, 0);
        ASSERT_TRUE(front && video && system);
        IDirectDrawSurface* back = nullptr;
        if (c.level == full) {
            DDSCAPS backCaps{DDSCAPS_BACKBUFFER};
            ASSERT_EQ(front->GetAttachedSurface(&backCaps, &back), DD_OK);
        }
        for (IDirectDrawSurface* s : {video, system})
            DDrawTest::fill(s, nullptr, 0x1234);
        if (c.level == full)
            DDrawTest::fill(front, nullptr, 0xFFFF);

        c.take(hwnd);
        drain();
        const HRESULT expected = c.level == full ? DDERR_SURFACELOST : DD_OK;
        if (c.level == full) {
            int w = 0, h = 0;
            const uint32_t* shown = shim::ddraw::presented_pixels(&w, &h);
            ASSERT_TRUE(shown && w > 0 && h > 0);
            EXPECT_EQ(shown[0], 0u) << "the screen is another program's now";
        }
        EXPECT_EQ(front->IsLost(), expected);
        if (back) {
            EXPECT_EQ(back->IsLost(), expected);
        }
        EXPECT_EQ(video->IsLost(), expected);
        EXPECT_EQ(system->IsLost(), DD_OK);
        // Until the program is back, the display is not its own: nothing lost comes back yet.
        const HRESULT refused = c.level == full ? DDERR_WRONGMODE : DD_OK;
        EXPECT_EQ(front->Restore(), refused);
        EXPECT_EQ(video->Restore(), refused);
        EXPECT_EQ(front->IsLost(), expected);
        EXPECT_EQ(video->IsLost(), expected);
        EXPECT_EQ(system->Restore(), DD_OK);

        c.give_back(hwnd);
        drain();
        EXPECT_EQ(front->Restore(), DD_OK);
        if (back) {
            EXPECT_EQ(back->IsLost(), DD_OK) << "restored with its primary";
        }
        EXPECT_EQ(video->Restore(), DD_OK);
        EXPECT_EQ(DDrawTest::pixel16(video, 3, 3), c.level == full ? 0 : 0x1234);
        EXPECT_EQ(DDrawTest::pixel16(system, 3, 3), 0x1234);

        if (back)
            back->Release();
        for (IDirectDrawSurface* s : {system, video, front})
            s->Release();
        dd->Release();
        DestroyWindow(hwnd);
        drain();
    }
    shim::ddraw::reset_machine();
}

// In a window the display shows the program's picture: where it last blitted it, until the window takes
// another size. A program that clears its old area with a blit, then gives its window another size and
// writes the new picture through a lock (game2d going from its menus to its rink view) is shown at the new
// size, each pixel once, not through the area of its last blit.
TEST_F(DDrawActivation, AWindowShowsItsClientAreaAfterItTakesAnotherSize) {
    shim::ddraw::reset_machine();
    HWND hwnd = make_shown_window();
    IDirectDraw* dd = nullptr;
    ASSERT_EQ(DirectDrawCreate(nullptr, &dd, nullptr), DD_OK);
    ASSERT_EQ(dd->SetCooperativeLevel(hwnd, DDSCL_NORMAL), DD_OK);
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = DDSD_CAPS;
    desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
    IDirectDrawSurface* front = nullptr;
    ASSERT_EQ(dd->CreateSurface(&desc, &front, nullptr), DD_OK);
    IDirectDrawClipper* clip = nullptr;
    ASSERT_EQ(dd->CreateClipper(0, &clip, nullptr), DD_OK);
    ASSERT_EQ(clip->SetHWnd(0, hwnd), DD_OK);
    ASSERT_EQ(front->SetClipper(clip), DD_OK);

    const auto client_on_desktop = [hwnd] {
        RECT client{};
        POINT origin{0, 0};
        GetClientRect(hwnd, &client);
        ClientToScreen(hwnd, &origin);
        return RECT{origin.x, origin.y, origin.x + client.right, origin.y + client.bottom};
    };
    RECT before = client_on_desktop();
    DDrawTest::fill(front, &before, 0);

    RECT outer{};
    GetWindowRect(hwnd, &outer);
    ASSERT_TRUE(SetWindowPos(hwnd, nullptr, 0, 0, (outer.right - outer.left) / 2,
                             (outer.bottom - outer.top) / 2, SWP_NOMOVE | SWP_NOZORDER));
    drain();
    const RECT now = client_on_desktop();
    const int width = now.right - now.left, height = now.bottom - now.top;
    ASSERT_LT(width, before.right - before.left);

    // The new picture's corners, written where the client area now lies.
    const uint16_t red = pack16(255, 0, 0), blue = pack16(0, 0, 255);
    DDSURFACEDESC d{};
    d.dwSize = sizeof d;
    ASSERT_EQ(front->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
    auto* pixels = static_cast<uint8_t*>(d.lpSurface);
    std::memcpy(pixels + now.top * d.lPitch + now.left * 2, &red, 2);
    std::memcpy(pixels + (now.bottom - 1) * d.lPitch + (now.right - 1) * 2, &blue, 2);
    ASSERT_EQ(front->Unlock(nullptr), DD_OK);

    int w = 0, h = 0;
    const uint32_t* shown = shim::ddraw::presented_pixels(&w, &h);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(w, width);
    EXPECT_EQ(h, height);
    EXPECT_EQ(shown[0], 0xFF0000u);
    EXPECT_EQ(shown[static_cast<size_t>(w) * h - 1], 0x0000FFu);

    // A blit made while the window has this size says again where the picture is, whatever its size: the
    // window shows it scaled (game3d keeps its picture's size in a window the player sized).
    RECT picture{now.left, now.top, now.left + 2 * width, now.top + 2 * height};
    DDrawTest::fill(front, &picture, pack16(0, 255, 0));
    shown = shim::ddraw::presented_pixels(&w, &h);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(w, 2 * width);
    EXPECT_EQ(h, 2 * height);
    EXPECT_EQ(shown[0], 0x00FF00u);

    front->Release();
    clip->Release();
    dd->Release();
    DestroyWindow(hwnd);
    drain();
    shim::ddraw::reset_machine();
}

// A program's static object that holds a surface (a screen's canvas) and was made before the display was
// first asked for: at exit it is destroyed after the stand-in's display, and releases its surface then.
struct HeldAtExit {
    IDirectDraw* display = nullptr;
    IDirectDrawSurface* surface = nullptr;
    ~HeldAtExit() {
        if (surface)
            surface->Release();
        if (display)
            display->Release();
    }
} s_heldAtExit;

// The program ends with exit() anywhere (a fatal box, the X display gone): its static objects may still
// release their surfaces and display objects while the exit handlers run.
TEST_F(DDrawTest, SurfacesReleasedAtExitFindTheDisplayStillThere) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        s_heldAtExit.surface = offscreen(8, 8);
        s_heldAtExit.display = dd;
        dd->AddRef();
        std::exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

// The same with a full-screen display object on a window SDL shows: released at exit, it puts its window
// back where it was, from what the stand-in kept of it, which must outlive every such object.
TEST_F(DDrawActivation, AFullScreenDisplayReleasedAtExitPutsItsWindowBack) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        shim::ddraw::reset_machine();
        shim::use_sdl_headless(true);
        HWND hwnd = make_shown_window();
        IDirectDraw* display = nullptr;
        if (shim::sdl_window_for(hwnd) == nullptr || DirectDrawCreate(nullptr, &display, nullptr) != DD_OK ||
            display->SetCooperativeLevel(hwnd, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN) != DD_OK)
            _exit(3);
        s_heldAtExit.display = display;
        std::exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

TEST_F(DDrawTest, DeviceContextHoldsTheSurface) {
    IDirectDrawSurface* s = offscreen(4, 4);
    HDC dc = nullptr;
    ASSERT_EQ(s->GetDC(&dc), DD_OK);
    DDSURFACEDESC d{};
    d.dwSize = sizeof d;
    EXPECT_EQ(s->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DDERR_SURFACEBUSY);
    EXPECT_EQ(s->ReleaseDC(reinterpret_cast<HDC>(&d)), DDERR_NODC);
    ASSERT_EQ(s->ReleaseDC(dc), DD_OK);
    EXPECT_EQ(s->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
    s->Unlock(nullptr);
    s->Release();
}

// A loop paced by the vertical blank runs at the display's 60 Hz, whatever the flags and wherever in a
// refresh it starts; on the leaping clock every wait is the time passing, so no loop can spin on it.
TEST_F(DDrawTest, VerticalBlankWaitsComeSixtyTimesASecond) {
    struct Case {
        DWORD start;
        DWORD flags;
    } cases[] = {{1000, DDWAITVB_BLOCKBEGIN}, {1005, DDWAITVB_BLOCKEND}, {1016, DDWAITVB_BLOCKBEGIN}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        shim::clock::use_leaping(c.start);
        int waits = 0;
        DWORD last = timeGetTime(), shortest = 1000, longest = 0;
        while (timeGetTime() < c.start + 1000 && waits < 1000) {
            ASSERT_EQ(dd->WaitForVerticalBlank(c.flags, nullptr), DD_OK);
            const DWORD now = timeGetTime();
            shortest = std::min(shortest, now - last);
            longest = std::max(longest, now - last);
            last = now;
            ++waits;
        }
        EXPECT_GE(waits, 59);
        EXPECT_LE(waits, 61);
        EXPECT_GE(shortest, 1u);
        EXPECT_LE(longest, 17u);
    }
    // The manual clock stands until its test moves it: a wait there must not hang.
    shim::clock::use_manual(0);
    EXPECT_EQ(dd->WaitForVerticalBlank(DDWAITVB_BLOCKBEGIN, nullptr), DD_OK);
    EXPECT_EQ(dd->WaitForVerticalBlank(2, nullptr), DDERR_UNSUPPORTED);
    shim::clock::use_real();
}

// A program that draws faster than the display refreshes (a menu at 100 frames a second, a transition
// that blits a few strips into the primary per step) gets one picture a refresh on the screen, always its
// latest frame, which shows at the refresh whether the program then draws on, waits or only reads the clock.
TEST_F(DDrawTest, TheDisplayShowsTheLatestFrameOnceARefresh) {
    IDirectDrawSurface* back = nullptr;
    IDirectDrawSurface* front = full_screen_chain(&back);
    ASSERT_NE(back, nullptr);
    IDirectDrawSurface* strip = offscreen(64, 480);
    fill(strip, nullptr, pack16(0, 0, 255));
    auto latest_shows = [] { return shim::ddraw::shown_frame() == shim::ddraw::presented_frames(); };

    // A second of frames 10 ms apart, each flipped and followed by a wait.
    shim::clock::use_leaping(1000);
    const int firstShows = shim::ddraw::shown_pictures();
    for (int frame = 0; frame < 100; ++frame) {
        fill(back, nullptr, pack16(frame, 0, 0));
        ASSERT_EQ(front->Flip(nullptr, DDFLIP_WAIT), DD_OK);
        Sleep(10);
    }
    EXPECT_GE(shim::ddraw::shown_pictures() - firstShows, 59);
    EXPECT_LE(shim::ddraw::shown_pictures() - firstShows, 61);
    EXPECT_TRUE(latest_shows());

    // Strips blitted into the primary within one refresh: the first shows at once, the last at the next
    // refresh, during a wait that goes past it, and the wait still lasts as long as it was asked to.
    shim::clock::use_leaping(3000);
    int shows = shim::ddraw::shown_pictures();
    for (int x = 0; x < 640; x += 128) {
        RECT to{x, 0, x + 64, 480};
        ASSERT_EQ(front->Blt(&to, strip, nullptr, DDBLT_WAIT, nullptr), DD_OK);
    }
    EXPECT_EQ(shim::ddraw::shown_pictures(), shows + 1);
    EXPECT_FALSE(latest_shows());
    const DWORD before = timeGetTime();
    Sleep(100);
    EXPECT_EQ(shim::ddraw::shown_pictures(), shows + 2);
    EXPECT_TRUE(latest_shows());
    EXPECT_EQ(timeGetTime() - before, 100u);

    // A program that only reads the clock (a loop of PeekMessage) sees its frame at the refresh too.
    shows = shim::ddraw::shown_pictures();
    fill(back, nullptr, pack16(0, 255, 0));
    ASSERT_EQ(front->Flip(nullptr, DDFLIP_WAIT), DD_OK);
    fill(back, nullptr, pack16(0, 0, 255));
    ASSERT_EQ(front->Flip(nullptr, DDFLIP_WAIT), DD_OK);
    EXPECT_FALSE(latest_shows());
    const DWORD start = timeGetTime();
    while (!latest_shows() && timeGetTime() - start < 100) {
    }
    EXPECT_TRUE(latest_shows());
    EXPECT_LE(timeGetTime() - start, 17u);
    EXPECT_EQ(shim::ddraw::shown_pictures(), shows + 2);

    // A program that waits for its next message shows its latest frame before it waits.
    fill(back, nullptr, pack16(255, 0, 0));
    ASSERT_EQ(front->Flip(nullptr, DDFLIP_WAIT), DD_OK);
    fill(back, nullptr, pack16(0, 255, 0));
    ASSERT_EQ(front->Flip(nullptr, DDFLIP_WAIT), DD_OK);
    EXPECT_FALSE(latest_shows());
    const UINT_PTR timer = SetTimer(nullptr, 0, 40, nullptr);
    ASSERT_NE(timer, 0u);
    MSG msg{};
    ASSERT_EQ(GetMessageA(&msg, nullptr, WM_TIMER, WM_TIMER), TRUE);
    KillTimer(nullptr, timer);
    EXPECT_TRUE(latest_shows());

    // A frame that waits while the program holds the primary's pixels shows after it lets them go; one of
    // a primary that is gone never shows.
    RECT corner{0, 0, 64, 480};
    ASSERT_EQ(front->Blt(&corner, strip, nullptr, DDBLT_WAIT, nullptr), DD_OK);
    ASSERT_EQ(front->Blt(&corner, strip, nullptr, DDBLT_WAIT, nullptr), DD_OK);
    EXPECT_FALSE(latest_shows());
    DDSURFACEDESC d{};
    d.dwSize = sizeof d;
    ASSERT_EQ(front->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
    shows = shim::ddraw::shown_pictures();
    Sleep(50);
    EXPECT_EQ(shim::ddraw::shown_pictures(), shows);
    ASSERT_EQ(front->Unlock(nullptr), DD_OK);
    EXPECT_TRUE(latest_shows());
    ASSERT_EQ(front->Blt(&corner, strip, nullptr, DDBLT_WAIT, nullptr), DD_OK);
    EXPECT_FALSE(latest_shows());
    shows = shim::ddraw::shown_pictures();
    strip->Release();
    front->Release();
    Sleep(50);
    EXPECT_EQ(shim::ddraw::shown_pictures(), shows);
    shim::clock::use_real();
}

// A program that draws no faster than the display refreshes loses no frame to it: a match frame held to
// 30 ms, or one every 17 ms (at times two fall into one refresh and the second waits for the next), shows
// every frame it flips, at the rate it flips them, wherever in a refresh it starts.
TEST_F(DDrawTest, FramesNoFasterThanTheRefreshAllShow) {
    IDirectDrawSurface* back = nullptr;
    IDirectDrawSurface* front = full_screen_chain(&back);
    ASSERT_NE(back, nullptr);
    struct Case {
        DWORD start;
        DWORD frameMs;
    } cases[] = {{1000, 30}, {2005, 30}, {4000, 17}, {6011, 17}, {8000, 20}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.frameMs << " ms from " << c.start);
        shim::clock::use_leaping(c.start);
        const int firstShows = shim::ddraw::shown_pictures();
        const int firstFrames = shim::ddraw::presented_frames();
        while (timeGetTime() - c.start < 1000) {
            fill(back, nullptr, pack16(shim::ddraw::presented_frames() & 31, 0, 0));
            ASSERT_EQ(front->Flip(nullptr, DDFLIP_WAIT), DD_OK);
            Sleep(c.frameMs);
        }
        const int frames = shim::ddraw::presented_frames() - firstFrames;
        EXPECT_EQ(shim::ddraw::shown_pictures() - firstShows, frames);
        EXPECT_EQ(shim::ddraw::shown_frame(), shim::ddraw::presented_frames());
        EXPECT_EQ(frames, static_cast<int>((1000 + c.frameMs - 1) / c.frameMs));
    }
    front->Release();
    shim::clock::use_real();
}

TEST(PicturePlace, ThePictureKeepsItsProportionsInAnyWindow) {
    using shim::dd::PicturePlace;
    const struct {
        int pw, ph, ww, wh;
        PicturePlace place;
    } cases[] = {
        {640, 480, 640, 480, {0, 0, 640, 480}},       // a window of the picture's size
        {640, 480, 1280, 1024, {0, 32, 1280, 960}},   // a 5:4 screen: bars at the top and bottom
        {640, 480, 1920, 1080, {240, 0, 1440, 1080}}, // a wide screen: bars at the sides
        {320, 240, 1024, 768, {0, 0, 1024, 768}},     // game2d's picture on a 4:3 screen
        {640, 480, 641, 480, {0, 0, 640, 480}},       // a pixel too wide: the column left over stays black
        {640, 480, 1000, 1, {499, 0, 1, 1}},          // a window one row high still shows a pixel
        {640, 480, 0, 480, {}},                       // a window without area shows nothing
        {0, 480, 640, 480, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(shim::dd::picture_place(c.pw, c.ph, c.ww, c.wh), c.place)
            << c.pw << "x" << c.ph << " in " << c.ww << "x" << c.wh;
}

} // namespace
