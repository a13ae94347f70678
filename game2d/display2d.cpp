/*
 * Sets up DirectDraw for a 640 x 480 menu display and a 320 x 240 rink display, full screen or in
 * a window, and moves finished pictures onto the screen. ProbeDisplay fills g_Display first,
 * CreateDisplay reads those flags to make the DirectDraw object and shape the window, and
 * CreateSurfaces builds on that object. Later size and depth changes go through DisplaySetMode,
 * which the video-mode functions wrap. The page routines write 8-bit pixels into the locked back
 * buffer, and nothing they draw is seen until DisplayPresent flips, blits or converts it. The
 * surfaces are globals that may be null, so most routines check them before use.
 */
#include "game2d/display2d.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/display_devices.h"
#include "frontend/bitmap.h"
#include "input/message_pump.h"
#include "shim/windows.h"

char g_CommandLineCopy[kCommandLineCopySize] = {};
int g_RunFlag = 1;
int g_DisplaySuspended = 0;
int g_InactiveRedraw = 0;

void SetCommandLineCopy(const char* commandLine) {
    // Clearing the whole buffer first keeps the text terminated: strncpy adds no zero when the
    // source has 29 characters or more, and the last byte is never written after this. A null
    // command line leaves an empty copy.
    std::memset(g_CommandLineCopy, 0, sizeof g_CommandLineCopy);
    if (commandLine)
        std::strncpy(g_CommandLineCopy, commandLine, kCommandLineCopySize - 1);
}

int CommandLineHas(const char* word) {
    // A plain substring match, so a longer word such as "window" also counts as "win".
    return std::strstr(g_CommandLineCopy, word) ? 1 : 0;
}

namespace Display2D {

State g_Display;

namespace {

// A surface that stays busy or lost this long is given up: the stand-in's surfaces come back at once, and a
// display that never does must not hold the program for ever.
constexpr int kMaxTries = 1000;

// Takes the pointer by reference and nulls it, so releasing the same variable twice is harmless
// and later null checks see that the object is gone.
template <typename T> void ReleaseInterface(T*& object) {
    if (object) {
        object->Release();
        object = nullptr;
    }
}

// The retry rule of every surface call: busy or still drawing, again; lost, restore the primary (and the
// surface in use), pump the window's messages and again; anything else ends it.
template <typename Call> HRESULT WithRetries(IDirectDrawSurface* surface, Call call) {
    HRESULT result = DD_OK;
    for (int tries = 0; tries < kMaxTries; ++tries) {
        result = call();
        // Busy results go straight to the next try, without restoring surfaces or pumping
        // messages.
        if (result == DDERR_SURFACEBUSY || result == DDERR_WASSTILLDRAWING)
            continue;
        if (result != DDERR_SURFACELOST)
            break;
        if (g_PrimarySurface2D)
            g_PrimarySurface2D->Restore();
        // The primary has already been restored just above, so it is left out here when it is also
        // the surface in use.
        if (surface && surface != g_PrimarySurface2D)
            surface->Restore();
        PumpMessages();
    }
    // Reached both after an outright failure and after the tries run out; in either case the last
    // error is reported and handed back.
    if (result != DD_OK)
        DDErrorText(result);
    return result;
}

// The 3-3-2 palette the surfaces start with.
void ThreeThreeTwo(PALETTEENTRY* entries) {
    // The index is split into three red bits, three green and two blue, each stretched to 0..255.
    // Index 0x49 has red 2, green 2 and blue 1, which gives 2 * 255 / 7 = 72 for red and green and
    // 255 / 3 = 85 for blue.
    for (int i = 0; i < 256; ++i) {
        entries[i].peRed = static_cast<BYTE>(((i & 0xE0) >> 5) * 255 / 7);
        entries[i].peGreen = static_cast<BYTE>(((i & 0x1C) >> 2) * 255 / 7);
        entries[i].peBlue = static_cast<BYTE>((i & 3) * 255 / 3);
        entries[i].peFlags = PC_RESERVED;
    }
}

int TrailingZeros(uint32_t mask) {
    // Without this test an empty mask would keep the loop below shifting zeros for ever.
    if (!mask)
        return 0;
    int n = 0;
    while (!(mask & 1)) {
        mask >>= 1;
        ++n;
    }
    return n;
}

int BitCount(uint32_t mask) {
    int n = 0;
    // Each pass clears the lowest set bit, so the loop runs once per set bit: 0x07E0 takes six
    // passes.
    for (; mask; mask &= mask - 1)
        ++n;
    return n;
}

// Derives the pixel-packing globals from the back buffer's colour masks: the shift is where a
// channel starts, the loss is how many of its 8 bits are dropped. With a 5-6-5 format the red mask
// 0xF800 gives shift 11 and loss 3, the green mask 0x07E0 gives shift 5 and loss 2. A surface that
// is not 16-bit, such as the windowed rink buffer, leaves the earlier values standing.
void ReadPixelFormat() {
    if (!g_BackSurface2D)
        return;
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof desc;
    if (g_BackSurface2D->GetSurfaceDesc(&desc) != DD_OK || desc.ddpfPixelFormat.dwRGBBitCount != 16)
        return;
    const DDPIXELFORMAT& f = desc.ddpfPixelFormat;
    g_RedShift = TrailingZeros(f.dwRBitMask);
    g_GreenShift = TrailingZeros(f.dwGBitMask);
    g_BlueShift = TrailingZeros(f.dwBBitMask);
    g_RedLoss = 8 - BitCount(f.dwRBitMask);
    g_GreenLoss = 8 - BitCount(f.dwGBitMask);
    g_BlueLoss = 8 - BitCount(f.dwBBitMask);
}

// The output rectangle is in screen coordinates, since windowed drawing goes to the primary
// surface. A 640 x 480 window picture at (100, 100) gives 100, 100, 740, 580. It depends on
// fullScreen, width, height and windowPos, so it must be worked out again after any of them
// changes.
void SetOutputRect() {
    const State& s = g_Display;
    if (s.fullScreen)
        g_Display.output = RECT{0, 0, s.width, s.height};
    else
        g_Display.output =
            RECT{s.windowPos.x, s.windowPos.y, s.windowPos.x + s.width, s.windowPos.y + s.height};
    ScreenRect = g_Display.output;
}

int SurfaceBits(IDirectDrawSurface* surface) {
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof desc;
    // 0 stands for a missing surface or one that cannot be described, and so matches no real
    // depth.
    if (!surface || surface->GetSurfaceDesc(&desc) != DD_OK)
        return 0;
    return static_cast<int>(desc.ddpfPixelFormat.dwRGBBitCount);
}

// A windowed display under the exclusive level shows the primary surface over the whole screen: before the
// window takes another size (the menus' 640 x 480 to the rink's 320 x 240), the area it showed is cleared to
// black, so that nothing of the larger picture stays standing round the smaller one.
void ClearOutput() {
    const RECT area = g_Display.output;
    // An empty or inverted rectangle means there is no earlier picture to wipe.
    if (!g_PrimarySurface2D || area.right <= area.left || area.bottom <= area.top)
        return;
    DDBLTFX fx{};
    fx.dwSize = sizeof fx;
    fx.dwFillColor = SurfaceColourMatch(g_PrimarySurface2D, RGB(0, 0, 0));
    RECT target = area;
    WithRetries(g_PrimarySurface2D, [&] {
        return g_PrimarySurface2D->Blt(&target, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx);
    });
}

// The window's outer size for a client area of the given size in the window's style (twice the size on a
// bank-switched board).
SIZE WindowSizeFor(int width, int height) {
    const int scale = g_Display.bankSwitched ? 2 : 1;
    RECT r{0, 0, width * scale, height * scale};
    // The call grows the rectangle outwards from the client area, so its left and top can become
    // negative; the size is therefore taken as differences. The style is read from the window,
    // which must already have its final style.
    AdjustWindowRectEx(&r, static_cast<DWORD>(GetWindowLongA(MainWindow, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongA(MainWindow, GWL_EXSTYLE)));
    return SIZE{r.right - r.left, r.bottom - r.top};
}

// The windowed rink view: the window's surfaces keep the desktop's 16 bits, so the rink view draws into an
// 8-bit back buffer of its own that carries the palette, and presenting converts it into the window.
IDirectDrawSurface* CreateIndexedSurface(int width, int height) {
    if (!g_DirectDraw2D)
        return nullptr;
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    desc.dwWidth = static_cast<DWORD>(width);
    desc.dwHeight = static_cast<DWORD>(height);
    desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
    desc.ddpfPixelFormat.dwSize = sizeof(DDPIXELFORMAT);
    // The format is stated outright because a surface made without one takes the display's own
    // format, here 16 bits.
    desc.ddpfPixelFormat.dwFlags = DDPF_RGB | DDPF_PALETTEINDEXED8;
    desc.ddpfPixelFormat.dwRGBBitCount = 8;
    IDirectDrawSurface* surface = nullptr;
    if (g_DirectDraw2D->CreateSurface(&desc, &surface, nullptr) != DD_OK)
        return nullptr;
    if (g_Display.palette)
        surface->SetPalette(g_Display.palette);
    return surface;
}

// Converts the 8-bit back buffer into the 16-bit primary surface by hand, through a table built
// from rinkPalette. Both surfaces are locked meanwhile, and each successful lock has its unlock on
// the way out. A primary of another depth is locked and unlocked but not written.
void PresentIndexedInWindow() {
    int sourcePitch = 0, destPitch = 0;
    auto* source = static_cast<const uint8_t*>(SurfaceLock(g_BackSurface2D, &sourcePitch));
    if (!source)
        return;
    auto* dest = static_cast<uint8_t*>(SurfaceLock(g_PrimarySurface2D, &destPitch));
    if (dest) {
        DDSURFACEDESC desc{};
        desc.dwSize = sizeof desc;
        g_PrimarySurface2D->GetSurfaceDesc(&desc);
        const RECT& r = g_Display.output;
        // The copy is limited to the rink view, so that reading never runs past the 320 x 240
        // source even when the output rectangle is larger.
        const int width = std::min<int>(r.right - r.left, kRinkWidth);
        const int height = std::min<int>(r.bottom - r.top, kRinkHeight);
        uint16_t lut[256];
        // The table turns each index into a finished pixel once per frame, instead of once per
        // pixel. The 6-bit components are shifted up by two, so 63 becomes 252.
        for (int i = 0; i < 256; ++i)
            lut[i] = RgbToPixel16(g_Display.rinkPalette[i][0] << 2, g_Display.rinkPalette[i][1] << 2,
                                  g_Display.rinkPalette[i][2] << 2);
        if (desc.ddpfPixelFormat.dwRGBBitCount == 16) {
            for (int y = 0; y < height; ++y) {
                const int dy = r.top + y;
                // The window may hang over an edge of the desktop; rows off the surface are
                // skipped here, and columns are tested one by one below.
                if (dy < 0 || dy >= static_cast<int>(desc.dwHeight))
                    continue;
                // The pitch counts bytes, so the row offset is added before the cast to 16-bit
                // pixels.
                auto* out = reinterpret_cast<uint16_t*>(dest + static_cast<size_t>(dy) * destPitch);
                const uint8_t* in = source + static_cast<size_t>(y) * sourcePitch;
                for (int x = 0; x < width; ++x) {
                    const int dx = r.left + x;
                    if (dx >= 0 && dx < static_cast<int>(desc.dwWidth))
                        out[dx] = lut[in[x]];
                }
            }
        }
        SurfaceUnlock(g_PrimarySurface2D, dest);
    }
    SurfaceUnlock(g_BackSurface2D, const_cast<uint8_t*>(source));
}

} // namespace

// Sets the start-up defaults and asks a temporary DirectDraw object what the hardware can do,
// releasing it again at once. The defaults are in place even when 0 is returned, and the
// capability flags stay 0 if the capabilities cannot be read.
int ProbeDisplay() {
    State& s = g_Display;
    s.bits = 16;
    s.flipChain = 1;
    s.fullScreen = CommandLineHas("win") ? 0 : 1;
    s.bankSwitched = s.emulation = s.blit = 0;
    s.width = 640;
    s.height = 480;
    s.windowPos = POINT{100, 100};
    FullScreen = s.fullScreen;
    IDirectDraw* probe = nullptr;
    if (DirectDrawCreate(nullptr, &probe, nullptr) != DD_OK || !probe)
        return 0;
    DDCAPS caps{};
    caps.dwSize = sizeof caps;
    if (probe->GetCaps(&caps, nullptr) == DD_OK) {
        s.emulation = (caps.dwCaps & DDCAPS_NOHARDWARE) ? 1 : 0;
        s.bankSwitched = (caps.dwCaps & DDCAPS_BANKSWITCHED) ? 1 : 0;
        s.blit = (caps.dwCaps & (DDCAPS_BLT | DDCAPS_BLTQUEUE)) ? 1 : 0;
    }
    probe->Release();
    return 1;
}

// Makes the lasting DirectDraw object and gives the window its style and place; the surfaces are
// left to CreateSurfaces. Returns 0 if the object or the cooperative level is refused, or if a
// windowed start finds a desktop that is not 16-bit.
int CreateDisplay() {
    State& s = g_Display;
    ReleaseInterface(g_DirectDraw2D);
    if (DirectDrawCreate(s.emulation ? DDCREATE_EMULATIONONLY : nullptr, &g_DirectDraw2D, nullptr) != DD_OK ||
        !g_DirectDraw2D) {
        g_DirectDraw2D = nullptr;
        return 0;
    }
    HWND window = MainWindow;
    if (s.fullScreen) {
        if (g_DirectDraw2D->SetCooperativeLevel(window, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE |
                                                            DDSCL_ALLOWMODEX) != DD_OK)
            return 0;
        const LONG style = GetWindowLongA(window, GWL_STYLE);
        // The mask takes off the caption, system menu, sizing border and the minimise and maximise
        // boxes, leaving a bare popup window to cover the screen.
        SetWindowLongA(window, GWL_STYLE,
                       static_cast<LONG>((static_cast<DWORD>(style) & 0xFF30FFFFu) | WS_POPUP | 0x8u));
        return 1;
    }
    // Even a windowed display takes the exclusive level, unless the command line contains "dbg".
    const DWORD level = CommandLineHas("dbg") ? DDSCL_NORMAL : (DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE);
    if (g_DirectDraw2D->SetCooperativeLevel(window, level) != DD_OK)
        return 0;
    HDC screen = GetDC(nullptr);
    // The desktop's depth is bits per pixel times planes, for example 16 * 1. Windowed mode cannot
    // change it, so any other depth ends the start with a message box.
    s.bits = GetDeviceCaps(screen, BITSPIXEL) * GetDeviceCaps(screen, PLANES);
    ReleaseDC(nullptr, screen);
    if (s.bits != 16) {
        MessageBoxA(nullptr, kDepthText, kDepthCaption, MB_OK);
        return 0;
    }
    const LONG style = GetWindowLongA(window, GWL_STYLE);
    // The opposite of the full-screen case: the popup bit goes, and the caption, border and boxes
    // come back.
    const DWORD windowStyle = (static_cast<DWORD>(style) & 0x7FFFFFFFu) | 0x00CF0000u;
    SetWindowLongA(window, GWL_STYLE, static_cast<LONG>(windowStyle));
    // Must follow the style change, because WindowSizeFor reads the style from the window.
    const SIZE outer = WindowSizeFor(640, 480);
    SetWindowPos(window, nullptr, 0, 0, outer.cx, outer.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    SetWindowPos(window, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // The work area is the screen: keep the window's left and top edges on it.
    RECT placed{};
    GetWindowRect(window, &placed);
    // Only a negative edge is moved: a window at (-8, 30) goes to (0, 30).
    if (placed.left < 0 || placed.top < 0)
        SetWindowPos(window, nullptr, std::max<LONG>(placed.left, 0), std::max<LONG>(placed.top, 0), 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    return 1;
}

// Makes an off-screen surface in the display's own pixel format, which the caller must release.
// Video memory is used when asked for, with system memory as the fallback when it is full. Null is
// returned on any other failure.
IDirectDrawSurface* CreateWorkSurface(int width, int height, int systemMemory, int colourKey) {
    if (!g_DirectDraw2D)
        return nullptr;
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    desc.dwWidth = static_cast<DWORD>(width);
    desc.dwHeight = static_cast<DWORD>(height);
    desc.ddsCaps.dwCaps =
        DDSCAPS_OFFSCREENPLAIN | (systemMemory ? DDSCAPS_SYSTEMMEMORY : DDSCAPS_VIDEOMEMORY);
    IDirectDrawSurface* surface = nullptr;
    HRESULT result = g_DirectDraw2D->CreateSurface(&desc, &surface, nullptr);
    if (result == DDERR_OUTOFVIDEOMEMORY) {
        desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
        result = g_DirectDraw2D->CreateSurface(&desc, &surface, nullptr);
    }
    if (result != DD_OK) {
        DDErrorText(result);
        return nullptr;
    }
    if (colourKey) {
        // The low and high ends of the key are both 0, so exactly the pixel value 0 is transparent
        // in source-keyed blits.
        DDCOLORKEY key{0, 0};
        surface->SetColorKey(DDCKEY_SRCBLT, &key);
    }
    return surface;
}

// Replaces the primary surface, back buffer, clipper and palette with new ones suited to the
// current state. A failure part-way returns 0 with the pieces already made still in their
// variables; the next call releases them before starting again.
int CreateSurfaces() {
    State& s = g_Display;
    if (!g_DirectDraw2D)
        return 0;
    DDCAPS caps{};
    caps.dwSize = sizeof caps;
    // Tested before anything is released, so a failure here leaves the existing surfaces in place.
    if (g_DirectDraw2D->GetCaps(&caps, nullptr) != DD_OK)
        return 0;
    ReleaseInterface(g_BackSurface2D);
    ReleaseInterface(g_PrimarySurface2D);
    ReleaseInterface(s.clipper);
    ReleaseInterface(s.palette);
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof desc;
    if (s.fullScreen && s.flipChain) {
        // The full-screen case asks for one complex surface with a single back buffer, which
        // DisplayPresent can exchange with a flip.
        desc.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
        desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX | DDSCAPS_MODEX;
        desc.dwBackBufferCount = 1;
        if (g_DirectDraw2D->CreateSurface(&desc, &g_PrimarySurface2D, nullptr) != DD_OK) {
            g_PrimarySurface2D = nullptr;
            return 0;
        }
        DDSCAPS backCaps{DDSCAPS_BACKBUFFER | DDSCAPS_MODEX};
        // GetAttachedSurface adds a reference to the back buffer, which is why it is released
        // separately from the primary.
        if (g_PrimarySurface2D->GetAttachedSurface(&backCaps, &g_BackSurface2D) != DD_OK) {
            g_BackSurface2D = nullptr;
            return 0;
        }
    } else {
        desc.dwFlags = DDSD_CAPS;
        desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
        if (HRESULT result = g_DirectDraw2D->CreateSurface(&desc, &g_PrimarySurface2D, nullptr);
            result != DD_OK) {
            DDErrorText(result);
            g_PrimarySurface2D = nullptr;
            return 0;
        }
        // With no flip chain the back buffer is a separate system-memory surface, and its picture
        // is copied to the primary.
        g_BackSurface2D = CreateWorkSurface(s.width, s.height, 1, 0);
        if (!g_BackSurface2D)
            return 0;
        if (g_DirectDraw2D->CreateClipper(0, &s.clipper, nullptr) != DD_OK || !s.clipper) {
            s.clipper = nullptr;
            return 0;
        }
        // The clipper follows the window's visible area, so blits to the primary do not paint over
        // other windows lying on top.
        s.clipper->SetHWnd(0, MainWindow);
        g_PrimarySurface2D->SetClipper(s.clipper);
    }
    PALETTEENTRY entries[256];
    ThreeThreeTwo(entries);
    // The palette is made at every depth, because CreateIndexedSurface attaches it to the windowed
    // rink buffer while the display itself stays at 16 bits. Failing to make it is not fatal; the
    // pointer is just left null.
    if (g_DirectDraw2D->CreatePalette(DDPCAPS_8BIT | DDPCAPS_ALLOW256, entries, &s.palette, nullptr) != DD_OK)
        s.palette = nullptr;
    if (s.bits == 8 && s.palette) {
        g_PrimarySurface2D->SetPalette(s.palette);
        g_BackSurface2D->SetPalette(s.palette);
    }
    SetOutputRect();
    ReadPixelFormat();
    return 1;
}

// Changes only the recorded depth. The display follows when a later DisplaySetMode call is given
// the value, as SetVideoModeId does.
void SetDisplayBits(int bits) {
    g_Display.bits = bits;
}

// Full screen, this switches the monitor's mode and rebuilds every surface. In a window the
// desktop's mode stays, and only the output area, the window's size and, if its depth is wrong,
// the back buffer change; there s.bits keeps the desktop's depth even when 8 is asked for.
int DisplaySetMode(int width, int height, int bits) {
    State& s = g_Display;
    s.width = width;
    s.height = height;
    ScreenWidth = DisplayWidth = width;
    ScreenHeight = DisplayHeight = height;
    if (s.fullScreen) {
        s.bits = bits;
        if (!g_DirectDraw2D)
            return 0;
        if (HRESULT result = g_DirectDraw2D->SetDisplayMode(
                static_cast<DWORD>(width), static_cast<DWORD>(height), static_cast<DWORD>(bits));
            result != DD_OK) {
            DDErrorText(result);
            return 0;
        }
        if (!CreateSurfaces())
            return 0;
        ClearScreen();
        s.output = RECT{0, 0, width, height};
        ScreenRect = s.output;
        return 1;
    }
    // The order matters: ClearOutput wipes the old rectangle, which SetOutputRect then overwrites
    // with the new one.
    ClearOutput();
    SetOutputRect();
    // The windowed rink view's own 8-bit back buffer, and the desktop-format one back for the menus.
    if (g_PrimarySurface2D &&
        SurfaceBits(g_BackSurface2D) != (bits == 8 ? 8 : SurfaceBits(g_PrimarySurface2D))) {
        // The new buffer is made before the old one is released, so a failure leaves the old back
        // buffer usable.
        IDirectDrawSurface* back =
            bits == 8 ? CreateIndexedSurface(width, height) : CreateWorkSurface(width, height, 1, 0);
        if (back) {
            ReleaseInterface(g_BackSurface2D);
            g_BackSurface2D = back;
            ReadPixelFormat();
        }
    }
    // The mode's pixels are the window's client area, as the window was first made.
    const SIZE outer = WindowSizeFor(width, height);
    const BOOL placed = SetWindowPos(MainWindow, nullptr, s.windowPos.x, s.windowPos.y, outer.cx, outer.cy,
                                     SWP_NOZORDER | SWP_SHOWWINDOW);
    return placed ? 1 : 0;
}

// Full screen, the answer comes from DirectDraw; in a window it is the recorded size and the
// desktop's depth, so the windowed rink view reports 16 bits. The outputs are not written when 0
// is returned.
int ReadDisplayMode(int* width, int* height, int* bits) {
    const State& s = g_Display;
    if (s.fullScreen) {
        DDSURFACEDESC mode{};
        mode.dwSize = sizeof mode;
        if (!g_DirectDraw2D || g_DirectDraw2D->GetDisplayMode(&mode) != DD_OK)
            return 0;
        *width = static_cast<int>(mode.dwWidth);
        *height = static_cast<int>(mode.dwHeight);
        *bits = static_cast<int>(mode.ddpfPixelFormat.dwRGBBitCount);
        return 1;
    }
    *width = s.width;
    *height = s.height;
    *bits = s.bits;
    return 1;
}

// Judges by size alone, not depth. 320 x 400 gives kModeOtherHeight, since the width is known,
// while 800 x 600 gives kModeOtherWidth, as does a mode that cannot be read.
int GetVideoModeId() {
    int width = 0, height = 0, bits = 0;
    if (!ReadDisplayMode(&width, &height, &bits))
        return kModeOtherWidth;
    if (width == 320)
        return height == 200 ? kMode320x200 : height == 240 ? kMode320x240 : kModeOtherHeight;
    if (width == 640)
        return height == 480 ? kMode640x480 : kModeOtherHeight;
    return kModeOtherWidth;
}

void SetVideoModeId(int id) {
    State& s = g_Display;
    // The old mode and depth are noted now because the steps below overwrite the state they are
    // read from.
    const int before = GetVideoModeId();
    const int bitsBefore = s.bits;
    int width = 640, height = 480;
    if (id == kMode320x200) {
        width = 320;
        height = 200;
        s.currentModeId = kMode320x200;
    } else if (id == kMode320x240) {
        width = 320;
        height = 240;
        s.currentModeId = kMode320x240;
    } else {
        // Every id other than the two 320-wide ones lands here and gets 640 x 480 at 16 bits. The
        // 320-wide modes keep the depth currently recorded.
        SetDisplayBits(16);
        s.currentModeId = kMode640x480;
    }
    DisplaySetMode(width, height, s.bits);
    // Surfaces are rebuilt only when a known mode or the depth really changed. Going from the
    // full-screen rink (320 x 240, 8 bits) to the menus changes both, so the code runs on.
    if ((id == before || before == kModeOtherWidth) && s.bits == bitsBefore)
        return;
    // The argument 0 keeps the DirectDraw object, which CreateSurfaces needs straight afterwards.
    ReleaseDisplay(0);
    CreateSurfaces();
    ClearScreen();
}

// GetVideoModeId's two "other" results are not accepted as modes to set.
int IsVideoModeId(int id) {
    return id == kMode320x200 || id == kMode320x240 || id == kMode640x480 ? 1 : 0;
}

int VideoModeReset(int) {
    // Only the remembered id is forgotten; the display itself is not touched.
    g_Display.currentModeId = 0;
    return 1;
}

int VideoModeRelease() {
    return ReleaseDisplay(1);
}

int ReleaseDisplay(int all) {
    // The palette and clipper belong to g_Display, so they are released here, and DisplayRelease
    // is left to deal with the rest.
    ReleaseInterface(g_Display.palette);
    ReleaseInterface(g_Display.clipper);
    return DisplayRelease(all);
}

namespace {
void SaveStartingMode() {
    // -1 means that nothing is saved yet. SvgaInit and SvgaSetMode both call this, and an id
    // already stored is not replaced by a later mode.
    if (g_Display.savedModeId == -1)
        g_Display.savedModeId = GetVideoModeId();
}
} // namespace

int SvgaInit(int) {
    SaveStartingMode();
    VideoModeReset(0);
    std::printf("GFX - Detected SVGA chipset #%d\n", 1);
    return 1;
}

// The starting mode is noted before the id is tested, so even a refused id records it. The result
// 1 says the id was accepted; SetVideoModeId reports no outcome of its own.
int SvgaSetMode(int id) {
    SaveStartingMode();
    if (!IsVideoModeId(id))
        return 0;
    SetVideoModeId(id);
    return 1;
}

int SvgaSetMenuMode() {
    return SvgaSetMode(kMode640x480);
}

void SvgaRestoreMode() {
    // A saved id that is not one of the three modes, such as kModeOtherWidth, ends in
    // SetVideoModeId's last branch and so gives 640 x 480.
    if (g_Display.savedModeId != -1)
        SetVideoModeId(g_Display.savedModeId);
}

int SvgaRelease() {
    return VideoModeRelease();
}

void EnterRinkMode() {
    // Goes straight to DisplaySetMode, so currentModeId keeps its earlier value. The depth of 8 is
    // what gives the page routines a back buffer they will accept.
    DisplaySetMode(kRinkWidth, kRinkHeight, 8);
    FillScreen(0);
}

// Widens 6-bit components to 8 bits for the DirectDraw palette and keeps a 6-bit copy in
// rinkPalette. The copy is stored first, so PresentIndexedInWindow has the new colours even when
// there is no palette object and DDERR_GENERIC is returned.
HRESULT PaletteSet(const uint8_t (*entries)[4]) {
    State& s = g_Display;
    PALETTEENTRY wide[256];
    for (int i = 0; i < 256; ++i) {
        wide[i].peRed = static_cast<BYTE>(entries[i][0] << 2);
        wide[i].peGreen = static_cast<BYTE>(entries[i][1] << 2);
        wide[i].peBlue = static_cast<BYTE>(entries[i][2] << 2);
        wide[i].peFlags = 0;
        for (int c = 0; c < 3; ++c)
            s.rinkPalette[i][c] = static_cast<uint8_t>(entries[i][c] & 63);
    }
    if (!s.palette)
        return DDERR_GENERIC;
    HRESULT result = s.palette->SetEntries(0, 0, 256, wide);
    // A lost surface is restored, with at most kMaxTries attempts, and the entries are then set
    // once more; the result of that second attempt is returned.
    if (result == DDERR_SURFACELOST && g_PrimarySurface2D) {
        HRESULT restored = DD_OK;
        for (int tries = 0; tries < kMaxTries; ++tries) {
            restored = g_PrimarySurface2D->Restore();
            if (restored != DDERR_SURFACEBUSY && restored != DDERR_WASSTILLDRAWING &&
                restored != DDERR_SURFACELOST)
                break;
        }
        result = s.palette->SetEntries(0, 0, 256, wide);
    }
    return result;
}

// Pads each colour to four bytes so that PaletteSet does the real work for both layouts.
HRESULT SetRinkPalette(const uint8_t (*entries)[3]) {
    uint8_t wide[256][4];
    for (int i = 0; i < 256; ++i) {
        wide[i][0] = entries[i][0];
        wide[i][1] = entries[i][1];
        wide[i][2] = entries[i][2];
        wide[i][3] = 0;
    }
    return PaletteSet(wide);
}

void WaitVBlank(int end) {
    // Nonzero waits for the vertical blank to end, 0 for it to begin. With no DirectDraw object it
    // returns at once.
    if (g_DirectDraw2D)
        g_DirectDraw2D->WaitForVerticalBlank(end ? DDWAITVB_BLOCKEND : DDWAITVB_BLOCKBEGIN, nullptr);
}

void DisplayPresent() {
    State& s = g_Display;
    if (!g_PrimarySurface2D || !g_BackSurface2D)
        return;
    // An 8-bit buffer in a 16-bit window needs its colours looked up, so it is converted by hand
    // and not blitted.
    if (!s.fullScreen && SurfaceBits(g_BackSurface2D) == 8 && SurfaceBits(g_PrimarySurface2D) != 8) {
        PresentIndexedInWindow();
        return;
    }
    // Bank-switched boards are blitted to even in full screen. A null source rectangle means the
    // whole back buffer, fitted to the output rectangle.
    if (s.bankSwitched || !s.fullScreen) {
        RECT output = s.output;
        WithRetries(g_PrimarySurface2D, [&] {
            return g_PrimarySurface2D->Blt(&output, g_BackSurface2D, nullptr, DDBLT_WAIT, nullptr);
        });
        return;
    }
    WithRetries(g_PrimarySurface2D, [&] { return g_PrimarySurface2D->Flip(nullptr, DDFLIP_WAIT); });
}

void ClearScreen() {
    State& s = g_Display;
    // Lets a pending repaint run now, before the clearing, so that it does not draw over the
    // cleared screen afterwards.
    if (MainWindow)
        UpdateWindow(MainWindow);
    if (!g_BackSurface2D || !g_PrimarySurface2D)
        return;
    const uint32_t black = SurfaceColourMatch(g_BackSurface2D, RGB(0, 0, 0));
    DDBLTFX fx{};
    fx.dwSize = sizeof fx;
    fx.dwFillColor = black;
    // Full screen, the back buffer is blackened and then presented. In a window only the output
    // area of the primary is filled, and the back buffer keeps its picture.
    if (s.fullScreen) {
        WithRetries(g_BackSurface2D, [&] {
            return g_BackSurface2D->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx);
        });
        DisplayPresent();
        return;
    }
    RECT output = s.output;
    WithRetries(g_PrimarySurface2D, [&] {
        return g_PrimarySurface2D->Blt(&output, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx);
    });
}

// ---------------------------------------------------------------------------------------------------------
// Page routines

uint8_t* LockRinkPixels() {
    if (!g_BackSurface2D)
        return nullptr;
    int pitch = 0;
    auto* pixels = static_cast<uint8_t*>(SurfaceLock(g_BackSurface2D, &pitch));
    if (!pixels)
        return nullptr;
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof desc;
    g_BackSurface2D->GetSurfaceDesc(&desc);
    // The page routines step by a fixed 320 bytes and one byte a pixel, so any other layout is
    // refused, as is a failed description, whose zeroed depth is not 8. The surface is unlocked
    // first, so a null result leaves no lock behind.
    if (pitch != kRinkPitch || desc.ddpfPixelFormat.dwRGBBitCount != 8 || desc.dwWidth < kRinkWidth ||
        desc.dwHeight < kRinkHeight) {
        SurfaceUnlock(g_BackSurface2D, pixels);
        return nullptr;
    }
    return pixels;
}

void UnlockRinkPixels(uint8_t* pixels) {
    // Accepts null, so callers can pass on whatever LockRinkPixels returned without testing it.
    if (pixels)
        SurfaceUnlock(g_BackSurface2D, pixels);
}

namespace {

// The page's pixel of (x, y) in view coordinates, or null outside the 320 x 240 view.
inline uint8_t* PagePixel(uint8_t* pixels, int x, int y) {
    if (x < 0 || y < 0 || x >= kRinkWidth || y >= kRinkHeight)
        return nullptr;
    // Rows are 320 bytes apart: (10, 2) lies at 2 * 320 + 10 = 650.
    return pixels + static_cast<size_t>(y) * kRinkPitch + x;
}

// The bitmap's pixel at (x, y) in view coordinates (its own position applied), or null outside it.
inline const uint8_t* BitmapPixel(const Bitmap* bitmap, int x, int y) {
    if (!bitmap || bitmap->rows.empty())
        return nullptr;
    // View coordinates become the bitmap's own by taking off its position: with the bitmap at x =
    // 100, view column 105 is its column 5.
    const int col = x - bitmap->x, row = y - bitmap->y;
    if (col < 0 || row < 0 || col >= bitmap->width || row >= bitmap->height)
        return nullptr;
    return bitmap->Row(row) + col;
}

} // namespace

void FillScreen(uint8_t index) {
    uint8_t* pixels = LockRinkPixels();
    // A suspended display still goes through the lock and unlock, but no pixel is written; the
    // other page routines follow the same rule.
    if (pixels && !g_DisplaySuspended)
        std::memset(pixels, index, static_cast<size_t>(kRinkPitch) * kRinkHeight);
    UnlockRinkPixels(pixels);
}

// Copies rows whole, zeros included, always starting at the left edge: the bitmap's x is not used.
// The page argument is ignored, as the target is the back buffer.
void PageCopyBitmap(Bitmap*, const Bitmap* bitmap) {
    if (!bitmap || bitmap->rows.empty())
        return;
    uint8_t* pixels = LockRinkPixels();
    if (pixels && !g_DisplaySuspended) {
        // Whole-width bands, such as a saved screen: the bitmap's rows one after another from its y on.
        for (int r = 0; r < bitmap->height; ++r) {
            const int y = bitmap->y + r;
            if (y < 0 || y >= kRinkHeight)
                continue;
            // A wider bitmap is cut at 320 bytes, or its row would run on into the next one.
            const int width = std::min<int>(bitmap->width, kRinkPitch);
            std::memcpy(pixels + static_cast<size_t>(y) * kRinkPitch, bitmap->Row(r),
                        static_cast<size_t>(width));
        }
    }
    UnlockRinkPixels(pixels);
}

// Reads the view from its top left corner into a bitmap the caller has already allocated, ignoring
// the bitmap's position. PageCopyBitmap puts the rows back at the bitmap's y, so a y of 0 returns
// them to where they came from.
void SaveScreen(Bitmap* bitmap) {
    if (!bitmap || bitmap->rows.empty())
        return;
    uint8_t* pixels = LockRinkPixels();
    if (pixels && !g_DisplaySuspended) {
        const int rows = std::min<int>(bitmap->height, kRinkHeight);
        const int width = std::min<int>(bitmap->width, kRinkPitch);
        for (int r = 0; r < rows; ++r)
            std::memcpy(bitmap->Row(r), pixels + static_cast<size_t>(r) * kRinkPitch,
                        static_cast<size_t>(width));
    }
    UnlockRinkPixels(pixels);
}

// Draws with index 0 as transparent. Given a background, transparent pixels take the background's
// pixel at the same view position, which wipes whatever was drawn there before; where the
// background does not reach, the screen is left alone.
void PageDrawBitmap(Bitmap*, const Bitmap* bitmap, const Bitmap* background) {
    if (!bitmap || bitmap->rows.empty())
        return;
    uint8_t* pixels = LockRinkPixels();
    if (pixels && !g_DisplaySuspended) {
        for (int c = bitmap->width - 1; c >= 0; --c) {
            for (int r = 0; r < bitmap->height; ++r) {
                const int x = bitmap->x + c, y = bitmap->y + r;
                uint8_t* out = PagePixel(pixels, x, y);
                if (!out)
                    continue;
                const uint8_t v = bitmap->Row(r)[c];
                if (v) {
                    *out = v;
                } else if (background) {
                    if (const uint8_t* b = BitmapPixel(background, x, y))
                        *out = *b;
                }
            }
        }
    }
    UnlockRinkPixels(pixels);
}

// Draws part of a bitmap, with index 0 transparent, at the place that part has when the whole
// bitmap is drawn. With the bitmap at x = 100, a sourceX of 40 begins at view column 140.
void PageDrawClipped(Bitmap*, const Bitmap* bitmap, int sourceX, int row, int length, int rows) {
    if (!bitmap || bitmap->rows.empty() || sourceX < 0 || row < 0)
        return;
    // The part is trimmed to the bitmap: a width of 50, sourceX 40 and length 20 leave 10 columns.
    // Negative starts were turned away above, so the reads stay inside each row.
    length = std::min(length, bitmap->width - sourceX);
    rows = std::min(rows, bitmap->height - row);
    if (length <= 0 || rows <= 0)
        return;
    uint8_t* pixels = LockRinkPixels();
    if (pixels && !g_DisplaySuspended) {
        for (int r = 0; r < rows; ++r) {
            const uint8_t* in = bitmap->Row(row + r) + sourceX;
            for (int c = 0; c < length; ++c)
                if (in[c])
                    if (uint8_t* out = PagePixel(pixels, bitmap->x + sourceX + c, bitmap->y + row + r))
                        *out = in[c];
        }
    }
    UnlockRinkPixels(pixels);
}

void SetPages(Bitmap* first, Bitmap* second) {
    // The pages are only recorded here; what is presented is the back buffer, whichever page is
    // current.
    g_Display.currentPage = first;
    g_Display.otherPage = second;
    DisplayPresent();
    WaitVBlank(0);
}

void FlipPages() {
    // Exchanges two pointers and copies no pixels; the visible change comes from presenting the
    // back buffer.
    std::swap(g_Display.currentPage, g_Display.otherPage);
    DisplayPresent();
    WaitVBlank(0);
}

Bitmap* NewPage() {
    // release() gives up the smart pointer's ownership, so the caller must free the page.
    return Bitmap::Alloc(2, 0, 0, kRinkWidth, kRinkHeight).release();
}

} // namespace Display2D
