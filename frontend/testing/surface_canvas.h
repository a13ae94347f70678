// A 16-bit system-memory surface of the stand-in's DirectDraw with a canvas over it, for tests, benchmarks
// and fuzz targets that draw without a display; everything is released with it.
#pragma once

#include <memory>

#include "frontend/canvas.h"
#include "shim/ddraw.h"

namespace fetest {

// A 16-bit off-screen surface of the given format; null when it cannot be made.
IDirectDrawSurface* MakeSurface(IDirectDraw* dd, int width, int height, const PixelFormat16& format);

class SurfaceCanvas {
public:
    SurfaceCanvas(int width, int height, const PixelFormat16& format = kFormat565);
    ~SurfaceCanvas();
    SurfaceCanvas(const SurfaceCanvas&) = delete;
    SurfaceCanvas& operator=(const SurfaceCanvas&) = delete;

    Canvas* canvas() const { return canvas_.get(); }
    IDirectDrawSurface* surface() const { return surface_; }

private:
    IDirectDraw* dd_ = nullptr;
    IDirectDrawSurface* surface_ = nullptr;
    std::unique_ptr<Canvas> canvas_;
};

} // namespace fetest
