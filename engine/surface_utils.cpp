// The surface utilities of the 2D code: off-screen surfaces, blits, fills, copies, locks and colour
// matching on raw DirectDraw surfaces. A fill or copy cuts its rectangle to the surfaces it touches first, so
// a caller's rectangle that runs over an edge never writes outside a surface; a blit hands its rectangles to
// DirectDraw, which refuses one that does not fit.
#include <algorithm>
#include <cstring>
#include <string>

#include "display/ddraw_display.h"
#include "engine/display_devices.h"
#include "engine/render_port.h"
#include "shim/gditext.h"
#include "shim/windows.h"

namespace {

// A surface that stays busy or lost this long is given up instead of waited for for ever.
constexpr int kMaxTries = 100;

enum class Retry { Again, Done, Failed };

// The retry rule: busy or still drawing, again at once; lost, restore (and for blits and fills the primary
// too, with the window messages pumped) and again; anything else ends the utility.
Retry Judge(HRESULT result, IDirectDrawSurface* surface, bool restorePrimary) {
    if (result == DD_OK)
        return Retry::Done;
    if (result == DDERR_SURFACEBUSY || result == DDERR_WASSTILLDRAWING)
        return Retry::Again;
    if (result == DDERR_SURFACELOST) {
        if (restorePrimary) {
            if (g_PrimarySurface2D)
                g_PrimarySurface2D->Restore();
            if (surface)
                surface->Restore();
            PumpMessages();
        } else if (surface) {
            surface->Restore();
        }
        return Retry::Again;
    }
    return Retry::Failed;
}

template <typename Call> HRESULT WithRetries(IDirectDrawSurface* surface, bool restorePrimary, Call call) {
    HRESULT result = DD_OK;
    for (int tries = 0; tries < kMaxTries; ++tries) {
        result = call();
        if (Judge(result, surface, restorePrimary) != Retry::Again)
            return result;
    }
    return result;
}

// A failed creation or blit: the display object's last recorded result, shown as the system shows it.
void ReportLastResult() {
    tDDraw* display = tPort::display;
    if (!display || display->GetLastResult() == DD_OK)
        return;
    if (IDirectDraw* dd = display->GetDirectDraw())
        dd->FlipToGDISurface();
    HWND window = display->GetWindow();
    SetWindowPos(window, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    std::string text = std::string("DDraw: ") + DDErrorText(display->GetLastResult());
    OutputDebugStringA(text.c_str());
    MessageBoxA(nullptr, text.c_str(), "DirectDraw Error", MB_OK);
    SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

struct Size {
    int width = 0, height = 0, bytesPerPixel = 0;
};

Size SizeOf(IDirectDrawSurface* surface) {
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof desc;
    if (!surface || surface->GetSurfaceDesc(&desc) != DD_OK)
        return Size{};
    return Size{static_cast<int>(desc.dwWidth), static_cast<int>(desc.dwHeight),
                static_cast<int>((desc.ddpfPixelFormat.dwRGBBitCount + 7) / 8)};
}

// The part of a rectangle (null: the whole surface) that lies inside a surface; false when none does.
bool ClipToSurface(const RECT* rect, const Size& size, RECT* out) {
    RECT r = rect ? *rect : RECT{0, 0, size.width, size.height};
    r.left = std::max<LONG>(r.left, 0);
    r.top = std::max<LONG>(r.top, 0);
    r.right = std::min<LONG>(r.right, size.width);
    r.bottom = std::min<LONG>(r.bottom, size.height);
    *out = r;
    return r.left < r.right && r.top < r.bottom;
}

HRESULT ColourFill(IDirectDrawSurface* surface, const RECT& rect, uint32_t pixel) {
    DDBLTFX fx{};
    fx.dwSize = sizeof fx;
    fx.dwFillColor = pixel;
    RECT r = rect;
    return WithRetries(surface, true,
                       [&] { return surface->Blt(&r, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx); });
}

} // namespace

IDirectDrawSurface* CreateOffscreenSurface(int width, int height, int memory) {
    tDDraw* display = tPort::display;
    IDirectDraw* dd = display ? display->GetDirectDraw() : nullptr;
    // A program that drives the display without opening the render port (game2d) has only the 2D object.
    if (!dd)
        dd = g_DirectDraw2D;
    if (!dd || memory < 0 || memory > 2)
        return nullptr;
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    desc.dwWidth = static_cast<DWORD>(width);
    desc.dwHeight = static_cast<DWORD>(height);
    desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | (memory == 0 ? DDSCAPS_SYSTEMMEMORY : DDSCAPS_VIDEOMEMORY);
    IDirectDrawSurface* surface = nullptr;
    HRESULT result = dd->CreateSurface(&desc, &surface, nullptr);
    if (result == DDERR_OUTOFVIDEOMEMORY && memory == 2) {
        desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
        result = dd->CreateSurface(&desc, &surface, nullptr);
    }
    if (result != DD_OK || !surface) {
        ReportLastResult();
        return nullptr;
    }
    DDCOLORKEY key{0, 0};
    surface->SetColorKey(DDCKEY_SRCBLT, &key);
    return surface;
}

void ReleaseSurface(IDirectDrawSurface* surface) {
    if (surface)
        surface->Release();
}

void SurfaceBlit(const SurfaceBlitRecord& record) {
    if (!record.destination || !record.source || (record.mode != 0 && record.mode != 1))
        return;
    DWORD flags = DDBLT_WAIT | (record.mode == 1 ? DDBLT_KEYSRC : 0);
    RECT d = record.destinationRect, s = record.sourceRect;
    HRESULT result = WithRetries(record.destination, true, [&] {
        return record.destination->Blt(&d, record.source, &s, flags, nullptr);
    });
    if (result != DD_OK)
        ReportLastResult();
}

void SurfaceFillBlack(IDirectDrawSurface* surface, const RECT* rect) {
    RECT r;
    if (!surface || !ClipToSurface(rect, SizeOf(surface), &r))
        return;
    ColourFill(surface, r, 0);
}

void SurfaceFillRect(IDirectDrawSurface* surface, const RECT* rect, int red, int green, int blue) {
    Size size = SizeOf(surface);
    RECT r;
    if (!surface || !ClipToSurface(rect, size, &r))
        return;
    uint16_t pixel = RgbToPixel16(red, green, blue);
    if (ColourFill(surface, r, pixel) != DDERR_NOBLTHW)
        return;
    // No blitter: the pixels by hand.
    int pitch = 0;
    auto* pixels = static_cast<uint8_t*>(SurfaceLock(surface, &pitch));
    if (!pixels)
        return;
    if (size.bytesPerPixel == 2)
        for (LONG y = r.top; y < r.bottom; ++y) {
            uint8_t* row = pixels + static_cast<ptrdiff_t>(y) * pitch;
            for (LONG x = r.left; x < r.right; ++x)
                std::memcpy(row + x * 2, &pixel, 2);
        }
    SurfaceUnlock(surface, pixels);
}

void SurfaceZeroRect(IDirectDrawSurface* surface, const RECT* rect) {
    Size size = SizeOf(surface);
    RECT r;
    if (!surface || size.bytesPerPixel != 2 || !ClipToSurface(rect, size, &r))
        return;
    int pitch = 0;
    auto* pixels = static_cast<uint8_t*>(SurfaceLock(surface, &pitch));
    if (!pixels)
        return;
    for (LONG y = r.top; y < r.bottom; ++y)
        std::memset(pixels + static_cast<ptrdiff_t>(y) * pitch + r.left * 2, 0,
                    static_cast<size_t>(r.right - r.left) * 2);
    SurfaceUnlock(surface, pixels);
}

void SurfaceCopy(IDirectDrawSurface* destination, POINT point, IDirectDrawSurface* source, const RECT* rect,
                 int mode) {
    if (!destination || !source || !rect)
        return;
    Size dSize = SizeOf(destination), sSize = SizeOf(source);
    if (dSize.bytesPerPixel != 2 || sSize.bytesPerPixel != 2 || point.x < 0 || point.y < 0)
        return;
    // The rectangle gives the size only; the source starts at its own first pixel.
    int width = std::min<int>({rect->right - rect->left, sSize.width, dSize.width - point.x});
    int height = std::min<int>({rect->bottom - rect->top, sSize.height, dSize.height - point.y});
    if (width <= 0 || height <= 0)
        return;
    DDSURFACEDESC s{}, d{};
    s.dwSize = d.dwSize = sizeof(DDSURFACEDESC);
    if (WithRetries(source, false, [&] {
            return source->Lock(nullptr, &s, DDLOCK_WAIT | DDLOCK_READONLY, nullptr);
        }) != DD_OK)
        return;
    if (WithRetries(destination, false, [&] {
            return destination->Lock(nullptr, &d, DDLOCK_WAIT | DDLOCK_WRITEONLY, nullptr);
        }) != DD_OK) {
        source->Unlock(nullptr);
        return;
    }
    for (int y = 0; y < height; ++y) {
        const auto* from = static_cast<const uint8_t*>(s.lpSurface) + static_cast<ptrdiff_t>(y) * s.lPitch;
        auto* to =
            static_cast<uint8_t*>(d.lpSurface) + static_cast<ptrdiff_t>(point.y + y) * d.lPitch + point.x * 2;
        if (mode == 0) {
            std::memcpy(to, from, static_cast<size_t>(width) * 2);
            continue;
        }
        for (int x = 0; x < width; ++x) {
            uint16_t p;
            std::memcpy(&p, from + x * 2, 2);
            if (p != 0) // black is the colour key
                std::memcpy(to + x * 2, &p, 2);
        }
    }
    WithRetries(destination, false, [&] { return destination->Unlock(nullptr); });
    WithRetries(source, false, [&] { return source->Unlock(nullptr); });
}

void* SurfaceLock(IDirectDrawSurface* surface, int* pitch) {
    *pitch = 0;
    if (!surface)
        return nullptr;
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof desc;
    if (WithRetries(surface, false, [&] { return surface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr); }) !=
        DD_OK)
        return nullptr;
    *pitch = desc.lPitch;
    return desc.lpSurface;
}

void SurfaceUnlock(IDirectDrawSurface* surface, void* pixels) {
    if (surface)
        WithRetries(surface, false, [&] { return surface->Unlock(pixels); });
}

uint32_t SurfaceColourMatch(IDirectDrawSurface* surface, COLORREF colour) {
    if (!surface)
        return 0;
    HDC dc = nullptr;
    if (surface->GetDC(&dc) != DD_OK)
        return 0;
    COLORREF remembered = GetPixel(dc, 0, 0);
    SetPixel(dc, 0, 0, colour);
    surface->ReleaseDC(dc);
    uint32_t value = 0;
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof desc;
    if (WithRetries(surface, false, [&] { return surface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr); }) ==
        DD_OK) {
        // Only the bytes of one pixel: a narrow surface has no whole word at its corner.
        int bits = static_cast<int>(desc.ddpfPixelFormat.dwRGBBitCount);
        std::memcpy(&value, desc.lpSurface, static_cast<size_t>(std::clamp((bits + 7) / 8, 1, 4)));
        if (bits < 32)
            value &= (1u << bits) - 1;
        surface->Unlock(nullptr);
    }
    if (surface->GetDC(&dc) == DD_OK) {
        SetPixel(dc, 0, 0, remembered);
        surface->ReleaseDC(dc);
    }
    return value;
}
