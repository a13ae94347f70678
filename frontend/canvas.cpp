/*
 * Converts 6-bit palettes into 16-bit pixels and copies 8-bit bitmaps through the resulting table
 * onto DirectDraw surfaces. The Put methods share one path: a scoped lock fills the row pointers,
 * the clip is cut to the canvas, and the bitmap is cut to that clip, so the inner loops need no
 * bounds checks. Row pointers hold good only between Lock and Unlock, since a surface's memory may
 * move after it is released.
 */
#include "frontend/canvas.h"

#include <algorithm>

#include "engine/display_devices.h"
#include "frontend/bitmap.h"

ClipRect g_TextClipRect = kScreenClip;

PixelFormat16 DisplayPixelFormat() {
    return PixelFormat16{g_RedLoss, g_GreenLoss, g_BlueLoss, g_RedShift, g_GreenShift, g_BlueShift};
}

PixelFormat16 SurfacePixelFormat(IDirectDrawSurface* surface) {
    DDPIXELFORMAT pf{};
    pf.dwSize = sizeof pf;
    // A null surface, a failed query or a depth other than 16 bits falls back to the display's
    // format, because the masks would then describe no 16-bit pixel.
    if (!surface || surface->GetPixelFormat(&pf) != DD_OK || pf.dwRGBBitCount != 16)
        return DisplayPixelFormat();
    PixelFormat16 f;
    MaskShift(pf.dwRBitMask, &f.redLoss, &f.redShift);
    MaskShift(pf.dwGBitMask, &f.greenLoss, &f.greenShift);
    MaskShift(pf.dwBBitMask, &f.blueLoss, &f.blueShift);
    return f;
}

void PaletteTo16Bit(const uint8_t* palette, uint16_t* out, const PixelFormat16& format) {
    auto channel = [](int v, int loss, int shift) {
        if (v == 0)
            return uint16_t(0);
        // With red loss 3 and shift 11, component 1 gives 1 >> 1 = 0 and would turn black, so the
        // line below makes it 1 << 11 = 0x0800; component 63 gives 31 << 11 = 0xF800.
        const uint16_t c = Channel6(v, loss, shift);
        return c ? c : static_cast<uint16_t>(1 << shift);
    };
    for (int i = 0; i < 256; ++i) {
        // Entries are three packed bytes, so the palette must hold 768 bytes and the output 256
        // pixels.
        const uint8_t* rgb = palette + 3 * i;
        out[i] = static_cast<uint16_t>(channel(rgb[0], format.redLoss, format.redShift) |
                                       channel(rgb[1], format.greenLoss, format.greenShift) |
                                       channel(rgb[2], format.blueLoss, format.blueShift));
    }
}

namespace {

// The surface's width and height; 0 x 0 when it cannot say.
void SurfaceSize(IDirectDrawSurface* surface, int* width, int* height) {
    DDSURFACEDESC desc{};
    // DirectDraw rejects a description whose dwSize is not set beforehand.
    desc.dwSize = sizeof desc;
    *width = *height = 0;
    if (surface && surface->GetSurfaceDesc(&desc) == DD_OK) {
        *width = static_cast<int>(desc.dwWidth);
        *height = static_cast<int>(desc.dwHeight);
    }
}

// The source rows and columns of a bitmap placed at (x, y) that land inside `clip`; false when none do.
struct Span {
    int firstRow, lastRow, firstColumn, lastColumn; // of the bitmap, inclusive
};
bool Placed(const Bitmap& b, int x, int y, const ClipRect& clip, Span* s) {
    // A 100-wide bitmap at x = -20 with clip 0..639 uses columns 20..99; at x = 600 it uses 0..39.
    s->firstColumn = std::max(0, clip.left - x);
    s->lastColumn = std::min(int(b.width) - 1, clip.right - x);
    s->firstRow = std::max(0, clip.top - y);
    s->lastRow = std::min(int(b.height) - 1, clip.bottom - y);
    const int layout = b.Layout();
    const bool eightBit = layout == BitmapFlag::TopDown8 || layout == BitmapFlag::BottomUp8;
    return eightBit && !b.rows.empty() && s->firstColumn <= s->lastColumn && s->firstRow <= s->lastRow;
}

} // namespace

void BlitInside(IDirectDrawSurface* destination, int width, int height, IDirectDrawSurface* source, RECT from,
                POINT to) {
    if (!destination || !source)
        return;
    // A negative target position skips as many source pixels as it lies outside: to.x = -10 moves
    // from.left from 0 to 10 and to.x to 0.
    if (to.x < 0) {
        from.left -= to.x;
        to.x = 0;
    }
    if (to.y < 0) {
        from.top -= to.y;
        to.y = 0;
    }
    // This needs the corrected left and top from above. For width 640, to.x = 600 and a source of
    // 0..100, the right edge becomes 40.
    from.right = std::min<LONG>(from.right, from.left + width - to.x);
    from.bottom = std::min<LONG>(from.bottom, from.top + height - to.y);
    if (from.right <= from.left || from.bottom <= from.top)
        return;
    // Both rectangles have the same size, so the blit never stretches.
    const RECT into{to.x, to.y, to.x + (from.right - from.left), to.y + (from.bottom - from.top)};
    SurfaceBlit(SurfaceBlitRecord{destination, into, source, from, 0});
}

std::unique_ptr<Canvas> Canvas::Create(int32_t kind, int width, int height) {
    if (width <= 0 || height <= 0)
        return nullptr;
    IDirectDrawSurface* surface = nullptr;
    bool owns = false;
    if (kind == CanvasKind::Screen) {
        surface = g_BackSurface2D;
    } else {
        surface = CreateOffscreenSurface(width, height, 0);
        owns = true;
    }
    if (!surface)
        return nullptr;
    // Over leaves the canvas without ownership, so until ownsSurface_ is set below a failure here
    // must release a newly made surface by hand.
    std::unique_ptr<Canvas> c = Over(surface, width, height);
    if (!c) {
        if (owns)
            ReleaseSurface(surface);
        return nullptr;
    }
    c->kind = kind;
    c->ownsSurface_ = owns;
    return c;
}

std::unique_ptr<Canvas> Canvas::Over(IDirectDrawSurface* surface, int width, int height) {
    int w, h;
    SurfaceSize(surface, &w, &h);
    w = std::min(w, width);
    h = std::min(h, height);
    if (w <= 0 || h <= 0)
        return nullptr;
    // The constructor is private, which rules out std::make_unique.
    std::unique_ptr<Canvas> c(new Canvas);
    c->surface = surface;
    c->width = static_cast<uint16_t>(w);
    c->height = static_cast<uint16_t>(h);
    c->kind = CanvasKind::Borrowed;
    c->rows.assign(static_cast<size_t>(h), nullptr);
    return c;
}

Canvas::~Canvas() {
    // The surface must be unlocked before it is released.
    Unlock();
    if (ownsSurface_)
        ReleaseSurface(surface);
}

bool Canvas::Lock() {
    if (locked)
        return true;
    int p = 0;
    auto* bits = static_cast<uint8_t*>(SurfaceLock(surface, &p));
    if (!bits)
        return false;
    pixels = bits;
    pitch = p;
    // The pitch counts bytes and may exceed width * 2, so the offset is added before the cast to
    // 16-bit pixels.
    for (size_t r = 0; r < rows.size(); ++r)
        rows[r] = reinterpret_cast<uint16_t*>(bits + r * static_cast<size_t>(p));
    locked = true;
    return true;
}

void Canvas::Unlock() {
    if (!locked)
        return;
    SurfaceUnlock(surface, pixels);
    locked = false;
    pixels = nullptr;
}

bool Canvas::IsLost() const {
    return surface && surface->IsLost() != DD_OK;
}

// A clip wholly outside gives right < left or bottom < top, which Placed treats as nothing to
// draw.
ClipRect Canvas::Within(const ClipRect& clip) const {
    return ClipRect{std::max<int16_t>(clip.left, 0), std::max<int16_t>(clip.top, 0),
                    std::min<int16_t>(clip.right, static_cast<int16_t>(width - 1)),
                    std::min<int16_t>(clip.bottom, static_cast<int16_t>(height - 1))};
}

void Canvas::PutBitmap(const Bitmap& bitmap, const uint16_t* palette) {
    CanvasLock lock(*this);
    Span s;
    if (!lock.Ok() || !Placed(bitmap, 0, 0, Within(kScreenClip), &s))
        return;
    for (int r = s.firstRow; r <= s.lastRow; ++r) {
        const uint8_t* from = bitmap.Row(r);
        uint16_t* to = Row(r);
        for (int c = s.firstColumn; c <= s.lastColumn; ++c)
            to[c] = palette[from[c]];
    }
}

void Canvas::PutBitmapClipped(const Bitmap& bitmap, const uint16_t* palette) {
    CanvasLock lock(*this);
    Span s;
    if (!lock.Ok() || !Placed(bitmap, bitmap.x, bitmap.y, Within(kScreenClip), &s))
        return;
    for (int r = s.firstRow; r <= s.lastRow; ++r) {
        const uint8_t* from = bitmap.Row(r);
        uint16_t* to = Row(bitmap.y + r);
        for (int c = s.firstColumn; c <= s.lastColumn; ++c)
            to[bitmap.x + c] = palette[from[c]];
    }
}

// The key is the index 0, tested before the palette lookup, so another index whose pixel happens
// to be 0 is still drawn.
void Canvas::PutBitmapKeyed(const Bitmap& bitmap, const uint16_t* palette, const ClipRect& clip) {
    CanvasLock lock(*this);
    Span s;
    if (!lock.Ok() || !Placed(bitmap, bitmap.x, bitmap.y, Within(clip), &s))
        return;
    for (int r = s.firstRow; r <= s.lastRow; ++r) {
        const uint8_t* from = bitmap.Row(r);
        uint16_t* to = Row(bitmap.y + r);
        for (int c = s.firstColumn; c <= s.lastColumn; ++c)
            if (const uint8_t v = from[c])
                to[bitmap.x + c] = palette[v];
    }
}
