// Canvases: a locked view of a 16-bit DirectDraw surface with a pointer to each row, into which the front
// end draws 8-bit bitmaps through a 256-entry table of 16-bit pixels, and the conversion of the game's 6-bit
// palettes into the display's pixels. Every write is kept inside the canvas.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "shim/ddraw.h"

class Bitmap;

// A rectangle with inclusive corners.
struct ClipRect {
    int16_t left, top, right, bottom;
};
constexpr ClipRect kScreenClip{0, 0, 639, 479};
constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 480;

// The rectangle texts and keyed bitmaps are clipped to; the whole screen for every screen.
extern ClipRect g_TextClipRect;

// A 16-bit pixel format: for each channel the low bits dropped from an 8-bit value and its shift.
struct PixelFormat16 {
    int redLoss = 3, greenLoss = 2, blueLoss = 3;
    int redShift = 11, greenShift = 5, blueShift = 0;
};
constexpr PixelFormat16 kFormat565{3, 2, 3, 11, 5, 0};
constexpr PixelFormat16 kFormat555{3, 3, 3, 10, 5, 0};

// The display's format (read from its back surface at start-up).
PixelFormat16 DisplayPixelFormat();
// A surface's own format; the display's when the surface cannot say.
PixelFormat16 SurfacePixelFormat(IDirectDrawSurface* surface);

// A 6-bit component in a channel: shifted right by the channel's loss - 2.
inline uint16_t Channel6(int value6, int loss, int shift) {
    const int v = loss >= 2 ? (value6 & 63) >> (loss - 2) : (value6 & 63) << (2 - loss);
    return static_cast<uint16_t>(v << shift);
}

// 256 palette entries of 6-bit RGB into pixels. A nonzero component never vanishes (it becomes at least 1),
// so a colour other than black never becomes pixel 0.
void PaletteTo16Bit(const uint8_t* palette, uint16_t* out,
                    const PixelFormat16& format = DisplayPixelFormat());

namespace CanvasKind {
constexpr int32_t Screen = 1;   // the display's back surface
constexpr int32_t Own = 2;      // an off-screen surface of its own
constexpr int32_t Borrowed = 3; // a surface it was given
} // namespace CanvasKind

class Canvas {
public:
    // Kind 1 is the back surface of the display; kinds 2 and 3 make an off-screen surface of their own.
    // Null when there is no surface.
    static std::unique_ptr<Canvas> Create(int32_t kind, int width, int height);
    // A canvas over a surface it does not own (kept at most the surface's size).
    static std::unique_ptr<Canvas> Over(IDirectDrawSurface* surface, int width, int height);
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    // Locks the surface and fills the row pointers; nothing when already locked. False when it cannot.
    bool Lock();
    void Unlock();
    // True when the surface was lost (its contents are gone).
    bool IsLost() const;

    uint16_t* Row(int y) const { return rows[static_cast<size_t>(y)]; }

    // All rows of an 8-bit bitmap to the same rows of the canvas, through the palette.
    void PutBitmap(const Bitmap& bitmap, const uint16_t* palette);
    // At the bitmap's position, every pixel, clipped to the screen.
    void PutBitmapClipped(const Bitmap& bitmap, const uint16_t* palette);
    // At the bitmap's position; index 0 leaves the canvas as it is; clipped to the rectangle.
    void PutBitmapKeyed(const Bitmap& bitmap, const uint16_t* palette, const ClipRect& clip);

    // The part of a rectangle inside the canvas.
    ClipRect Within(const ClipRect& clip) const;

    int16_t x = 0, y = 0;
    uint16_t width = 0, height = 0;
    int32_t kind = 0;
    bool locked = false;
    uint8_t* pixels = nullptr;
    int pitch = 0;
    IDirectDrawSurface* surface = nullptr;
    std::vector<uint16_t*> rows;

private:
    Canvas() = default;
    bool ownsSurface_ = false;
};

// Blits the rectangle `from` of `source` to (to.x, to.y) of `destination`, a surface of width x height,
// cut to the destination (the source rectangle shrinks with it), without colour key.
void BlitInside(IDirectDrawSurface* destination, int width, int height, IDirectDrawSurface* source, RECT from,
                POINT to);

// Locks a canvas for a scope when it was not locked already.
class CanvasLock {
public:
    explicit CanvasLock(Canvas& canvas) : canvas_(canvas), took_(!canvas.locked && canvas.Lock()) {}
    ~CanvasLock() {
        if (took_)
            canvas_.Unlock();
    }
    CanvasLock(const CanvasLock&) = delete;
    CanvasLock& operator=(const CanvasLock&) = delete;
    bool Ok() const { return canvas_.locked; }

private:
    Canvas& canvas_;
    bool took_;
};
