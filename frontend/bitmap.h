// Bitmaps: an image with a position and a row table, either owned (made by Bitmap::Alloc) or living inside
// a loaded container image (made usable by Bitmap::Relocate, which points the rows into the image's bytes
// and writes nothing into them). The front end draws 8-bit bitmaps through a 256-entry table of 16-bit
// pixels; game2d draws its match art and pages with the same records.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

// Header flags.
namespace BitmapFlag {
constexpr uint16_t LayoutMask = 0x7;
constexpr uint16_t TopDown8 = 0;   // 8-bit rows, top row first in memory
constexpr uint16_t Rgb24 = 1;      // 24-bit rows
constexpr uint16_t BottomUp8 = 3;  // 8-bit rows, bottom row first in memory
constexpr uint16_t Rgb32 = 5;      // 32-bit rows
constexpr uint16_t RowOffsets = 6; // a table of row offsets without pixels
constexpr uint16_t Owned = 0x8;    // header, rows and pixels are the bitmap's own
constexpr uint16_t OwnedPixels = 0x10;
} // namespace BitmapFlag

// The layouts Bitmap::Alloc takes.
namespace BitmapLayout {
constexpr int Rows8 = 0;
constexpr int Rows8BottomUp = 1;
constexpr int Rows24 = 4;
constexpr int Rows8NotOwned = 5;
constexpr int Rows32 = 6;
// 2, 3 and 7: a table of row offsets (y + i) x width, no pixels.
} // namespace BitmapLayout

// The container form: x, y (i16), width, height, stride, flags (u16), four bytes of space, a table of
// height four-byte slots, then the rows, each `width` bytes.
constexpr size_t kContainerBitmapHeader = 16;

class Bitmap {
public:
    // A new bitmap of the layout with its pixels (not cleared); null when the size is 0 or too large.
    static std::unique_ptr<Bitmap> Alloc(int layout, int x, int y, int width, int height);
    // The bitmap stored at the start of a container entry, its rows inside the entry (which must outlive
    // it); null when the header's size does not fit the entry or its layout is not an 8-bit one.
    static std::unique_ptr<Bitmap> Relocate(std::span<uint8_t> entry);

    ~Bitmap();
    Bitmap(const Bitmap&) = delete;
    Bitmap& operator=(const Bitmap&) = delete;

    int Layout() const { return flags & BitmapFlag::LayoutMask; }
    bool Owned() const { return (flags & (BitmapFlag::Owned | BitmapFlag::OwnedPixels)) != 0; }
    // Row r (0 the top row); rows of a bitmap with pixels only.
    uint8_t* Row(int r) const { return rows[static_cast<size_t>(r)]; }

    int16_t x = 0, y = 0;
    uint16_t width = 0, height = 0;
    uint16_t stride = 0; // bytes per row
    uint16_t flags = 0;
    std::vector<uint8_t*> rows;       // the first byte of each row, top row first
    std::vector<uint32_t> rowOffsets; // the row-offset layout's table
    std::vector<uint8_t> pixels;      // an owned bitmap's pixels

    // Owned bitmaps alive, for leak checks.
    static int liveCount;

private:
    Bitmap() = default;
};
