/*
 * Makes 16-bit DirectDraw surfaces in system memory and keeps one together with the canvas that
 * draws on it. When the DirectDraw object or the surface cannot be made, the pointers stay null,
 * so callers test canvas() or surface() before drawing.
 */
#include "frontend/testing/surface_canvas.h"

namespace fetest {

IDirectDrawSurface* MakeSurface(IDirectDraw* dd, int width, int height, const PixelFormat16& f) {
    DDSURFACEDESC d{};
    d.dwSize = sizeof d;
    d.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    d.dwWidth = DWORD(width);
    d.dwHeight = DWORD(height);
    d.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
    d.ddpfPixelFormat.dwSize = sizeof d.ddpfPixelFormat;
    d.ddpfPixelFormat.dwFlags = DDPF_RGB;
    d.ddpfPixelFormat.dwRGBBitCount = 16;
    // A loss is the number of bits dropped from eight: red with loss 3 and shift 11 gives 31 <<
    // 11, or F800.
    d.ddpfPixelFormat.dwRBitMask = ((1u << (8 - f.redLoss)) - 1) << f.redShift;
    d.ddpfPixelFormat.dwGBitMask = ((1u << (8 - f.greenLoss)) - 1) << f.greenShift;
    d.ddpfPixelFormat.dwBBitMask = ((1u << (8 - f.blueLoss)) - 1) << f.blueShift;
    IDirectDrawSurface* s = nullptr;
    return dd && dd->CreateSurface(&d, &s, nullptr) == DD_OK ? s : nullptr;
}

SurfaceCanvas::SurfaceCanvas(int width, int height, const PixelFormat16& format) {
    DirectDrawCreate(nullptr, &dd_, nullptr);
    surface_ = MakeSurface(dd_, width, height, format);
    if (surface_)
        canvas_ = Canvas::Over(surface_, width, height);
}

SurfaceCanvas::~SurfaceCanvas() {
    // The canvas draws on the surface, so it goes first, then the surface, then its DirectDraw
    // object.
    canvas_.reset();
    if (surface_)
        surface_->Release();
    if (dd_)
        dd_->Release();
}

} // namespace fetest
