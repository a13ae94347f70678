/*
 * Makes bitmaps whose row table always runs from the top row down, whatever the order in memory,
 * so readers go through the rows without caring about the layout. Alloc gives the bitmap its own
 * storage; Relocate checks a container entry and points the rows into it. The count of live
 * bitmaps follows the owned flags, which the destructor tests again, so those flags must not
 * change during a bitmap's life.
 */
#include "frontend/bitmap.h"

#include "base/bytes.h"

int Bitmap::liveCount = 0;

namespace {

// Bitmaps are at most this many pixels across and down (a screen is 640 x 480; art larger than the screen
// scrolls behind it).
constexpr int kMaxSide = 4096;

} // namespace

std::unique_ptr<Bitmap> Bitmap::Alloc(int layout, int x, int y, int width, int height) {
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide)
        return nullptr;
    std::unique_ptr<Bitmap> b(new Bitmap);
    b->x = static_cast<int16_t>(x);
    b->y = static_cast<int16_t>(y);
    b->width = static_cast<uint16_t>(width);
    b->height = static_cast<uint16_t>(height);
    int bytesPerPixel = 1;
    bool bottomUp = false;
    switch (layout) {
    case BitmapLayout::Rows8:
        b->flags = BitmapFlag::TopDown8 | BitmapFlag::Owned;
        break;
    case BitmapLayout::Rows8BottomUp:
        b->flags = BitmapFlag::BottomUp8 | BitmapFlag::Owned;
        bottomUp = true;
        break;
    case BitmapLayout::Rows24:
        b->flags = BitmapFlag::Rgb24 | BitmapFlag::Owned;
        bytesPerPixel = 3;
        break;
    case BitmapLayout::Rows8NotOwned:
        b->flags = BitmapFlag::TopDown8;
        break;
    case BitmapLayout::Rows32:
        b->flags = BitmapFlag::Rgb32 | BitmapFlag::Owned;
        bytesPerPixel = 4;
        break;
    // Any other value lands here too. With y = 2 and width 10 the offsets are 20, 30, 40 and so
    // on; the rows stay empty, so Row must not be used.
    default: // 2, 3 and 7
        b->flags = BitmapFlag::RowOffsets | BitmapFlag::Owned;
        b->stride = static_cast<uint16_t>(width);
        b->rowOffsets.resize(static_cast<size_t>(height));
        for (int i = 0; i < height; ++i)
            b->rowOffsets[static_cast<size_t>(i)] = static_cast<uint32_t>((y + i) * width);
        ++liveCount;
        return b;
    }
    // The side limit keeps this within 16 bits: 4096 pixels of 4 bytes are 16384.
    b->stride = static_cast<uint16_t>(width * bytesPerPixel);
    b->pixels.resize(static_cast<size_t>(b->stride) * static_cast<size_t>(height));
    b->rows.resize(static_cast<size_t>(height));
    for (int i = 0; i < height; ++i) {
        // Bottom-up with height 3, top row 0 is memory row 2 and row 2 is memory row 0.
        const int memoryRow = bottomUp ? height - 1 - i : i;
        b->rows[static_cast<size_t>(i)] = b->pixels.data() + static_cast<size_t>(memoryRow) * b->stride;
    }
    if (b->Owned())
        ++liveCount;
    return b;
}

std::unique_ptr<Bitmap> Bitmap::Relocate(std::span<uint8_t> entry) {
    if (entry.size() < kContainerBitmapHeader)
        return nullptr;
    uint8_t* h = entry.data();
    const uint16_t width = bytes::U16(h + 4), height = bytes::U16(h + 6);
    const uint16_t layout = bytes::U16(h + 10) & BitmapFlag::LayoutMask;
    if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide)
        return nullptr;
    if (layout != BitmapFlag::TopDown8 && layout != BitmapFlag::BottomUp8)
        return nullptr;
    // The slots are skipped, not read: for height 10 the rows begin at 16 + 40 = 56.
    const size_t first = kContainerBitmapHeader + 4 * size_t(height);
    // The first comparison keeps the subtraction from wrapping below zero.
    if (entry.size() < first || entry.size() - first < size_t(width) * height)
        return nullptr;
    std::unique_ptr<Bitmap> b(new Bitmap);
    b->x = bytes::I16(h);
    b->y = bytes::I16(h + 2);
    b->width = width;
    b->height = height;
    // Rows are packed at the width; the stride stored in the header is not used.
    b->stride = width;
    b->flags = layout; // not owned: the rows are the image's
    b->rows.resize(height);
    uint8_t* base = h + first;
    for (size_t i = 0; i < height; ++i) {
        const size_t memoryRow = layout == BitmapFlag::BottomUp8 ? height - 1 - i : i;
        b->rows[i] = base + memoryRow * width;
    }
    return b;
}

Bitmap::~Bitmap() {
    if (Owned())
        --liveCount;
}
