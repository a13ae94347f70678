// The DirectDraw object of the stand-in and the machine it runs on (drivers, modes, desktop, faults).
#pragma once

#include <string>
#include <vector>

#include "ddraw/ddraw_internal.h"
#include "shim/machine/ddraw.h"

namespace shim::dd {

struct Driver {
    ddraw::DriverSpec spec;
    std::string name = "display";
    std::string description = "Primary Display Driver";
    GUID guid{};
};

struct Mode {
    int width, height, bits;
};

struct Fault {
    HRESULT result = DD_OK;
    int remaining = 0; // < 0: for ever
};

class DirectDraw;

struct Machine {
    Machine();
    void reset();

    std::vector<Driver> drivers;
    std::vector<Mode> modes;
    // The desktop a test set (set_desktop); otherwise the window module's virtual desktop.
    bool desktopSet = false;
    int desktopWidth = 1024, desktopHeight = 768, desktopBits = 16;
    int pitchPadding = 0;
    Fault faults[static_cast<int>(ddraw::Call::Count)];
    int counts[static_cast<int>(ddraw::Call::Count)]{};
    std::vector<Surface*> surfaces; // every live surface
    DirectDraw* exclusiveOwner = nullptr;

    // What was presented last. An 8 or 16-bit primary is read where it is: every change to it (or to its
    // palette) presents it again, so its pixels are what was presented; they are converted to colours
    // (shown) only when a window, a capture or a test reads them, and kept when the surface goes first (a
    // 16-bit one's pixels in shownPixels, an 8-bit one's colours). Any other primary's colours are made at
    // once.
    int frames = 0;
    Surface* shownSurface = nullptr;
    RECT shownRect{};
    std::vector<uint16_t> shownPixels;
    PixelFormat shownFormat;
    std::vector<uint32_t> shown;
    bool shownConverted = false;
    int shownWidth = 0, shownHeight = 0;

    // What the display shows: at most one frame a refresh. The refresh last shown (-1: none yet), the
    // pictures shown and the frame (numbered as `frames`) showing now; the primary whose frame waits for the
    // next refresh, and the part of it to show.
    int64_t shownRefresh = -1;
    int shows = 0;
    int showingFrame = 0;
    Surface* held = nullptr;
    RECT heldRect{};
};

Machine& machine();

PixelFormat format_for_bits(int bits);
void describe_mode(int width, int height, int bits, DDSURFACEDESC* desc);

class DirectDraw final : public IDirectDraw, public IDirectDraw2 {
public:
    explicit DirectDraw(int driver);
    ~DirectDraw();

    HRESULT QueryInterface(REFIID riid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT CreateClipper(DWORD flags, LPDIRECTDRAWCLIPPER* clipper, IUnknown* outer) override;
    HRESULT CreatePalette(DWORD flags, LPPALETTEENTRY entries, LPDIRECTDRAWPALETTE* palette,
                          IUnknown* outer) override;
    HRESULT CreateSurface(LPDDSURFACEDESC desc, LPDIRECTDRAWSURFACE* surface, IUnknown* outer) override;
    HRESULT EnumDisplayModes(DWORD flags, LPDDSURFACEDESC filter, LPVOID context,
                             LPDDENUMMODESCALLBACK callback) override;
    HRESULT FlipToGDISurface() override;
    HRESULT GetCaps(LPDDCAPS driverCaps, LPDDCAPS emulationCaps) override;
    HRESULT GetDisplayMode(LPDDSURFACEDESC desc) override;
    HRESULT RestoreDisplayMode() override;
    HRESULT SetCooperativeLevel(HWND window, DWORD flags) override;
    HRESULT SetDisplayMode(DWORD width, DWORD height, DWORD bitsPerPixel) override;
    HRESULT SetDisplayMode(DWORD width, DWORD height, DWORD bitsPerPixel, DWORD refreshRate,
                           DWORD flags) override;
    HRESULT WaitForVerticalBlank(DWORD flags, HANDLE event) override;
    HRESULT GetAvailableVidMem(LPDDSCAPS caps, LPDWORD total, LPDWORD free) override;

    Driver& driver();
    size_t video_used() const;
    void current_mode(int* width, int* height, int* bits) const;
    void surface_gone(Surface* surface);
    // What lives in video memory and the primary with its flip chain are lost, as when another program
    // takes the display: each answers DDERR_SURFACELOST until it is restored.
    void lose_own_surfaces();

    std::atomic<ULONG> references{1};
    int driverIndex;
    HWND window = nullptr;
    DWORD cooperativeLevel = 0;
    bool exclusive = false;
    bool modeSet = false;
    // The display was given up to another program and is not back: the lost surfaces cannot be restored.
    bool displayGivenUp = false;
    int modeWidth = 0, modeHeight = 0, modeBits = 0;
    Surface* primary = nullptr;
    // Where the window's client area lies on the primary in window mode: the last clipped blit there, and the
    // window's client size when it was made.
    bool windowRectKnown = false;
    RECT windowRect{};
    SIZE clientAtBlit{};

private:
    HRESULT set_display_mode(DWORD width, DWORD height, DWORD bits);
    void fill_caps(DDCAPS* caps, bool emulation);
};

} // namespace shim::dd
