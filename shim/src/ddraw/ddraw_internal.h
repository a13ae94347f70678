// The DirectDraw stand-in's objects as the other parts of the stand-in see them (GDI text on surface
// contexts, and Direct3D, which draws into the same surfaces and answers QueryInterface through the hook).
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "com_object.h"
#include "internal.h"
#include "shim/ddraw.h"
#include "shim/machine/ddraw.h"

namespace shim::dd {

struct PixelFormat {
    DWORD flags = DDPF_RGB;
    int bits = 16;
    uint32_t red = 0, green = 0, blue = 0, alpha = 0;
};

// The 16-bit format of this run (SHIM_PIXELS=565, the default, or 555) and the 8-bit palettised one.
PixelFormat rgb16_format();
PixelFormat palette8_format();

class DirectDraw;
class Palette;
class Clipper;

// A surface's pixels, zero from the start. The primary surface's block is mapped fresh from the system, whose
// pages read as zero until written: it is desktop-sized, and what is never drawn (the desktop around a
// window) is never touched. The others come from the process heap, whose zeroing writes them whole but whose
// pages the blocks freed before have mostly faulted in already.
//
// A block also knows the one block it was last copied into whole and which of its bytes changed since, so
// that a frame presented again with little new in it (a loading bar growing under a still picture) is
// copied in part. A writer that takes data() may have changed any byte; the blits, which know what they
// write, take raw() and say so with wrote().
class PixelMemory {
public:
    PixelMemory() = default;
    // Throws std::bad_alloc when the memory cannot be had.
    PixelMemory(size_t size, bool mapped);
    // A block that moves keeps no copy: the blocks it is linked with are told.
    PixelMemory(PixelMemory&& other) noexcept : block(std::move(other.block)), bytes(other.bytes) {
        other.unlink();
        other.bytes = 0;
    }
    PixelMemory& operator=(PixelMemory&& other) noexcept;
    ~PixelMemory() { unlink(); }

    uint8_t* data() {
        wrote(0, bytes);
        return block.get();
    }
    const uint8_t* data() const { return block.get(); }
    uint8_t* raw() { return block.get(); }
    size_t size() const { return bytes; }
    // Bytes [from, to) changed.
    void wrote(size_t from, size_t to);

    // This block now holds `original`'s bytes; its own writes end that.
    void copied_from(PixelMemory& original);
    // Whether this block still holds `original`'s bytes, but for [*from, *to) (empty when from == to).
    bool holds_copy_of(const PixelMemory& original, size_t* from, size_t* to) const;
    // This block holds `original`'s bytes again, having written its own [from, to) for it.
    void caught_up(PixelMemory& original, size_t from, size_t to);

private:
    struct Free {
        size_t mappedBytes; // 0: from the heap (a unique_ptr value-initialises its deleter)
        void operator()(uint8_t* p) const;
    };
    void unlink();
    void note_changed(size_t from, size_t to);

    std::unique_ptr<uint8_t, Free> block;
    size_t bytes = 0;
    PixelMemory* copy = nullptr;     // the block that holds our bytes, but for [changedFrom, changedTo)
    PixelMemory* original = nullptr; // the block whose bytes we hold
    size_t changedFrom = 0, changedTo = 0;
};

class Surface;

// A copy of a surface's pixels somewhere else, drawn into there (a render target on the graphics card).
// One of the two is the surface's at a time; the processor's memory takes over, with the pixels brought
// back, before the processor reads or writes it.
class PixelHolder {
public:
    virtual ~PixelHolder() = default;
    virtual void to_processor(Surface& surface) = 0;
};

class Surface final : public IDirectDrawSurface2 {
public:
    Surface(DirectDraw* owner, int width, int height, const PixelFormat& format, DWORD caps);
    ~Surface();

    HRESULT QueryInterface(REFIID riid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT AddAttachedSurface(LPDIRECTDRAWSURFACE surface) override;
    HRESULT Blt(LPRECT destRect, LPDIRECTDRAWSURFACE source, LPRECT sourceRect, DWORD flags,
                LPDDBLTFX fx) override;
    HRESULT BltFast(DWORD x, DWORD y, LPDIRECTDRAWSURFACE source, LPRECT sourceRect, DWORD trans) override;
    HRESULT Flip(LPDIRECTDRAWSURFACE target, DWORD flags) override;
    HRESULT GetAttachedSurface(LPDDSCAPS caps, LPDIRECTDRAWSURFACE* surface) override;
    HRESULT GetCaps(LPDDSCAPS caps) override;
    HRESULT GetClipper(LPDIRECTDRAWCLIPPER* clipper) override;
    HRESULT GetColorKey(DWORD flags, LPDDCOLORKEY key) override;
    HRESULT GetDC(HDC* dc) override;
    HRESULT GetPalette(LPDIRECTDRAWPALETTE* palette) override;
    HRESULT GetPixelFormat(LPDDPIXELFORMAT format) override;
    HRESULT GetSurfaceDesc(LPDDSURFACEDESC desc) override;
    HRESULT IsLost() override;
    HRESULT Lock(LPRECT rect, LPDDSURFACEDESC desc, DWORD flags, HANDLE event) override;
    HRESULT ReleaseDC(HDC dc) override;
    HRESULT Restore() override;
    HRESULT SetClipper(LPDIRECTDRAWCLIPPER clipper) override;
    HRESULT SetColorKey(DWORD flags, LPDDCOLORKEY key) override;
    HRESULT SetPalette(LPDIRECTDRAWPALETTE palette) override;
    HRESULT Unlock(LPVOID pixels) override;
    HRESULT GetDDInterface(LPVOID* directDraw) override;
    HRESULT PageLock(DWORD flags) override;
    HRESULT PageUnlock(DWORD flags) override;

    int bytes_per_pixel() const { return (format.bits + 7) / 8; }
    uint8_t* row(int y) { return memory.data() + static_cast<size_t>(y) * pitch; }
    const uint8_t* row(int y) const { return memory.data() + static_cast<size_t>(y) * pitch; }
    bool is_primary() const { return (caps & DDSCAPS_PRIMARYSURFACE) != 0; }
    // Shows the primary surface's picture, when this is the primary (or its visible buffer changed).
    void changed();
    // A lost surface is restored: usable again, its pixels cleared.
    void regain_memory();
    // The processor is about to read (or write) the pixels: they are brought back from wherever they are
    // held, and a write counts in `writes`.
    void processor_access(bool write) {
        if (holder)
            holder->to_processor(*this);
        if (write)
            ++writes;
    }

    DirectDraw* owner;
    int width, height, pitch;
    PixelFormat format;
    DWORD caps;
    PixelMemory memory;
    size_t videoBytes = 0; // taken from the driver's video memory

    std::atomic<ULONG> references{1};
    bool lost = false;
    int locks = 0;
    bool dcOut = false;
    bool hasSourceKey = false;
    DDCOLORKEY sourceKey{};
    Palette* palette = nullptr;
    Clipper* clipper = nullptr;
    Surface* backBuffer = nullptr;  // the flip chain's back buffer, owned by the primary
    Surface* frontBuffer = nullptr; // for a back buffer: its primary
    Surface* zbuffer = nullptr;     // attached with AddAttachedSurface (a reference is held)
    Surface* mipNext = nullptr;     // the next smaller level of a mip-map chain, owned by the top level
    Surface* mipTop = nullptr;      // for a lower level: the chain's top, whose lifetime it shares
    int pageLocks = 0;
    DeviceContext dc;
    RECT copyRect{};                     // where the block this surface's memory holds a copy of was put
    std::unique_ptr<PixelHolder> holder; // the copy on the graphics card, if any
    uint64_t writes = 0;                 // accesses that may have changed the pixels (copies compare it)
};

class Palette final : public SimpleComObject<Palette, IDirectDrawPalette, IID_IDirectDrawPalette> {
public:
    Palette(DWORD caps, const PALETTEENTRY* entries);
    HRESULT GetCaps(LPDWORD caps) override;
    HRESULT GetEntries(DWORD flags, DWORD base, DWORD count, LPPALETTEENTRY entries) override;
    HRESULT SetEntries(DWORD flags, DWORD start, DWORD count, LPPALETTEENTRY entries) override;

    DWORD caps;
    PALETTEENTRY entries[256]{};
};

class Clipper final : public SimpleComObject<Clipper, IDirectDrawClipper, IID_IDirectDrawClipper> {
public:
    HRESULT GetHWnd(HWND* window) override;
    HRESULT SetHWnd(DWORD flags, HWND window) override;

    HWND window = nullptr;
};

// Lets Direct3D answer QueryInterface on the DirectDraw object and on surfaces: set once by the Direct3D
// part of the stand-in. `object` is the DirectDraw or Surface object asked; an answer other than
// E_NOINTERFACE ends the query.
using QueryHook = HRESULT (*)(IUnknown* object, bool isSurface, REFIID riid, void** out);
void set_query_hook(QueryHook hook);
QueryHook query_hook();

// Counts a call and answers its injected fault, or DD_OK when there is none.
HRESULT fault(ddraw::Call call);

// Every display mode refreshes 60 times a second of the program's clock: refresh n begins at millisecond
// refresh_start(n), and millisecond `ms` falls in refresh refresh_of(ms).
constexpr int64_t kRefreshRate = 60;
constexpr int64_t refresh_of(int64_t ms) {
    return ms * kRefreshRate / 1000;
}
constexpr int64_t refresh_start(int64_t refresh) {
    return (refresh * 1000 + kRefreshRate - 1) / kRefreshRate;
}

// Presents the visible part of a primary surface (and writes it to SHIM_CAPTURE). The display shows it at
// once when it is the first frame of its refresh; a later one waits for the next refresh (held_picture_due).
void present(Surface* primary);
// The colours (0x00RRGGBB) of what was presented last, row by row; null before the first frame.
const uint32_t* presented_colours();
// A surface about to go: when it is the one last presented, its pixels are kept for presented_colours; a
// frame of it that waits for its refresh is not shown.
void keep_presented(Surface* surface);
// Where a picture of picture_w x picture_h pixels is shown in a window of window_w x window_h: as large as
// fits with its proportions kept, centred, the rest of the window left black (bars at the sides or at the
// top and bottom).
struct PicturePlace {
    int x = 0, y = 0, w = 0, h = 0;
    bool operator==(const PicturePlace&) const = default;
};
PicturePlace picture_place(int picture_w, int picture_h, int window_w, int window_h);
// The window a DirectDraw object works with, for presentation and full screen.
void window_changed(HWND window, bool fullScreen);

// 0x00RRGGBB of one pixel of a surface in its own format (palettised through its palette, or the
// primary's palette when it has none).
uint32_t pixel_to_rgb(const Surface* surface, uint32_t pixel);
// 0x00RRGGBB of a pixel of an RGB format.
uint32_t rgb_pixel_to_rgb(const PixelFormat& format, uint32_t pixel);
// The surface value closest to a 0x00RRGGBB colour.
uint32_t rgb_to_pixel(const Surface* surface, uint32_t rgb);
uint32_t read_pixel(const Surface* surface, int x, int y);
void write_pixel(Surface* surface, int x, int y, uint32_t value);

} // namespace shim::dd
