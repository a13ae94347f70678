/*
 * Copies, fills and recolours 8-bit pixels between bitmaps that may sit at different places in one
 * shared view. The copying functions all end in Overlap, which clips the asked rectangle to both
 * bitmaps and hands each remaining pixel to a lambda that decides what to store. The whole-bitmap
 * calls pass the source's own position and size as that rectangle. Nothing is kept between calls,
 * and a missing bitmap or one with too few rows draws nothing.
 */
#include "game2d/bitmap_ops.h"

#include <algorithm>
#include <cstring>

#include "frontend/bitmap.h"

namespace {

bool HasPixels(const Bitmap* b) {
    return b && !b->rows.empty() && b->rows.size() >= b->height;
}

// The pixel of (x, y) in view coordinates, or null outside the bitmap.
inline uint8_t* At(const Bitmap* b, int x, int y) {
    const int col = x - b->x, row = y - b->y;
    if (col < 0 || row < 0 || col >= b->width || row >= b->height)
        return nullptr;
    return b->Row(row) + col;
}

// Calls f(destination pixel, source pixel, x, y) for each pixel of the rectangle inside both bitmaps, rows
// from the last to the first.
template <typename F> void Overlap(Bitmap* d, const Bitmap* s, int x, int y, int width, int rows, F f) {
    if (!HasPixels(d) || !HasPixels(s))
        return;
    // The bounds are half-open, so an empty overlap gives loops that do not run. For a 320-wide
    // destination at x 0 and a 40-wide source copied whole at x 300, x0 is 300 and x1 is min(340,
    // 320, 340) = 320: 20 columns are visited.
    const int x0 = std::max({x, int(d->x), int(s->x)});
    const int y0 = std::max({y, int(d->y), int(s->y)});
    const int x1 = std::min({x + width, d->x + int(d->width), s->x + int(s->width)});
    const int y1 = std::min({y + rows, d->y + int(d->height), s->y + int(s->height)});
    for (int yy = y1 - 1; yy >= y0; --yy) {
        uint8_t* out = d->Row(yy - d->y) + (x0 - d->x);
        const uint8_t* in = s->Row(yy - s->y) + (x0 - s->x);
        for (int xx = x0; xx < x1; ++xx, ++out, ++in)
            f(out, *in, xx, yy);
    }
}

} // namespace

void FillBitmap(Bitmap* bitmap, uint8_t value) {
    if (!HasPixels(bitmap))
        return;
    for (int r = bitmap->height - 1; r >= 0; --r)
        std::memset(bitmap->Row(r), value, bitmap->width);
}

void CopyRect(Bitmap* destination, const Bitmap* source, int x, int y, int width, int rows) {
    Overlap(destination, source, x, y, width, rows, [](uint8_t* out, uint8_t v, int, int) { *out = v; });
}

void CopyRectOver(Bitmap* destination, const Bitmap* source, const Bitmap* background, int x, int y,
                  int width, int rows) {
    Overlap(destination, source, x, y, width, rows, [&](uint8_t* out, uint8_t v, int xx, int yy) {
        if (v) {
            *out = v;
        } else if (HasPixels(background)) {
            // Where the background does not reach this view position, the destination pixel stays
            // as it was.
            if (const uint8_t* b = At(background, xx, yy))
                *out = *b;
        }
    });
}

void CopyBitmap(Bitmap* destination, const Bitmap* source) {
    if (source)
        CopyRect(destination, source, source->x, source->y, source->width, source->height);
}

void DrawKeyed(Bitmap* destination, const Bitmap* source, const Bitmap* background) {
    if (source)
        CopyRectOver(destination, source, background, source->x, source->y, source->width, source->height);
}

void DrawMapped(Bitmap* destination, const Bitmap* source, const uint8_t* table, const Bitmap* background) {
    if (!source || !table)
        return;
    Overlap(destination, source, source->x, source->y, source->width, source->height,
            [&](uint8_t* out, uint8_t v, int xx, int yy) {
                if (v) {
                    *out = table[v];
                } else if (HasPixels(background)) {
                    // A background pixel goes through the table too; the source's 0 is not looked
                    // up itself.
                    if (const uint8_t* b = At(background, xx, yy))
                        *out = table[*b];
                }
            });
}
