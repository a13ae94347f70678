/*
 * Wraps one off-screen DirectDraw surface whose blits go to SurfaceBlit as a single record, finds
 * the display's back surface, and blends 16-bit pictures in software on locked memory. Create has
 * to succeed before the blits have an effect, because each tests the surface pointer first. The
 * blend takes its channel layout from the display's global shifts and losses, so these must match
 * the surfaces' format when it runs.
 */
#include "present/surface2d.h"

#include <algorithm>
#include <cstring>

#include "display/ddraw_display.h"
#include "engine/display_devices.h"
#include "engine/render_port.h"

// The old surface goes first, so a repeated call does not leak it. The sizes are stored even when
// no surface results: Create(0, 10, 0) leaves height 10 and a null surface, so test the pointer,
// not the size.
void Surface2D::Create(int w, int h, int memory) {
    Release();
    width = visibleWidth = w;
    height = visibleHeight = h;
    if (w <= 0 || h <= 0)
        return;
    surface = CreateOffscreenSurface(w, h, memory);
}

// There is no destructor, so the owner must call this. The sizes stay as they were.
void Surface2D::Release() {
    ReleaseSurface(surface);
    surface = nullptr;
}

void Surface2D::BltFrom(const RECT& destination, IDirectDrawSurface* source, const RECT& sourceRect,
                        int keyed) {
    if (!surface || !source)
        return;
    SurfaceBlit(SurfaceBlitRecord{surface, destination, source, sourceRect, keyed == 1 ? 1 : 0});
}

void Surface2D::BltTo(IDirectDrawSurface* destination, const RECT& destinationRect, const RECT& sourceRect,
                      int keyed) {
    if (!surface || !destination)
        return;
    SurfaceBlit(SurfaceBlitRecord{destination, destinationRect, surface, sourceRect, keyed == 1 ? 1 : 0});
}

IDirectDrawSurface* GetBackBufferSurface() {
    tDDraw* display = tPort::display;
    if (!display)
        return nullptr;
    tDDSurface* back = display->GetBackSurface();
    return back ? back->GetSurface() : nullptr;
}

namespace {

struct Channel {
    uint16_t mask;
    int shift;
};

// Halving before adding keeps each sum inside its channel: two full 5-bit values give 15 + 15 =
// 30, so nothing carries into the neighbour, and white blended with white ends slightly darker.
uint16_t Blend(uint16_t source, uint16_t colour, const Channel (&channels)[3]) {
    uint16_t out = 0;
    for (const Channel& c : channels) {
        const uint32_t s = (source & c.mask) >> c.shift;
        const uint32_t k = (colour & c.mask) >> c.shift;
        out = static_cast<uint16_t>(out | ((((s >> 1) + (k >> 1)) << c.shift) & c.mask));
    }
    return out;
}

bool SizeOf(IDirectDrawSurface* surface, int* w, int* h) {
    DDSURFACEDESC desc{};
    // DirectDraw rejects a description whose dwSize is not set.
    desc.dwSize = sizeof desc;
    if (surface->GetSurfaceDesc(&desc) != DD_OK || desc.ddpfPixelFormat.dwRGBBitCount != 16)
        return false;
    *w = static_cast<int>(desc.dwWidth);
    *h = static_cast<int>(desc.dwHeight);
    return true;
}

} // namespace

void BlendSurfaceWithColour(IDirectDrawSurface* destination, IDirectDrawSurface* source, int r, int g, int b,
                            int width, int height) {
    if (!destination || !source || destination == source)
        return;
    int dw, dh, sw, sh;
    if (!SizeOf(destination, &dw, &dh) || !SizeOf(source, &sw, &sh))
        return;
    width = std::min({width, dw, sw});
    height = std::min({height, dh, sh});
    if (width <= 0 || height <= 0)
        return;
    // Masks in place, for example 565 green: loss 2 and shift 5 give 63 << 5 = 0x07E0.
    const Channel channels[3] = {
        {static_cast<uint16_t>((0xFF >> g_RedLoss) << g_RedShift), g_RedShift},
        {static_cast<uint16_t>((0xFF >> g_GreenLoss) << g_GreenShift), g_GreenShift},
        {static_cast<uint16_t>((0xFF >> g_BlueLoss) << g_BlueShift), g_BlueShift},
    };
    const uint16_t colour = RgbToPixel16(r, g, b);
    int sourcePitch = 0, destinationPitch = 0;
    auto* from = static_cast<const uint8_t*>(SurfaceLock(source, &sourcePitch));
    if (!from)
        return;
    auto* to = static_cast<uint8_t*>(SurfaceLock(destination, &destinationPitch));
    if (to) {
        for (int y = 0; y < height; ++y) {
            // Rows are stepped by each surface's own pitch, which can exceed width * 2 bytes.
            const uint8_t* row = from + static_cast<ptrdiff_t>(y) * sourcePitch;
            uint8_t* out = to + static_cast<ptrdiff_t>(y) * destinationPitch;
            for (int x = 0; x < width; ++x) {
                uint16_t pixel;
                std::memcpy(&pixel, row + 2 * x, 2);
                pixel = Blend(pixel, colour, channels);
                std::memcpy(out + 2 * x, &pixel, 2);
            }
        }
        SurfaceUnlock(destination, to);
    }
    // Reached also when the destination's lock failed, so the source never stays locked.
    SurfaceUnlock(source, const_cast<uint8_t*>(from));
}
