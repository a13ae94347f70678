// The tables the raster handlers share (colour packing, reciprocals of edge and span lengths, perspective
// correction) and the basic edge walk, ScanConvertPolygon.
#pragma once

#include <cstdint>

#include "render/soft/raster_state.h"
#include "render/soft/span_loops.h"

constexpr int kReciprocalEntries = 16384; // lengths below 1024 pixels, in sixteenths
constexpr int kPerspectiveRows = 128;
constexpr int kPerspectiveColumns = 512;

extern uint16_t RedTable[256];
extern uint16_t GreenTable[256];
extern uint16_t BlueTable[256];

// The tables that are the same on every display, computed by the compiler into the library's read-only data:
// they cost no start-up time and their pages are shared and read in only when drawn with.
struct ReciprocalEntries {
    uint32_t entries[kReciprocalEntries];
    uint32_t operator[](int32_t i) const { return entries[i]; }
};
struct PerspectiveRows {
    float entries[kPerspectiveRows][kPerspectiveColumns];
    const float* operator[](int32_t row) const { return entries[row]; }
};
extern const ReciprocalEntries ReciprocalTable;
extern const PerspectiveRows PerspectiveTable;
extern SpanDispatcher g_DispatcherTable[4];

// 2^20 / length for a length in sixteenths of a pixel: the reciprocal of the length in pixels as 16.16.
// Lengths of 1024 pixels or more lie beyond the table; they get the same value by division, so a display
// of any size is walked with the same arithmetic.
inline uint32_t Reciprocal(uint32_t sixteenths) {
    if (sixteenths < uint32_t(kReciprocalEntries))
        return ReciprocalTable[sixteenths];
    return uint32_t(1048576u / sixteenths);
}

// The host's colour packer: the 16-bit pixel of 8-bit r, g, b in the back surface's format.
using PixelPacker = uint16_t (*)(void* context, uint8_t r, uint8_t g, uint8_t b);

// Entry (row, column) of the perspective table: the fraction of the way from the far end to the near end,
// in the texture, at t = column / 512 of the way on the screen, for a far-to-near ratio of reciprocal depths
// of row / 128 (row 0: equal depths). PerspectiveTable holds it, computed by the compiler; the handlers that
// set a span up alone read the table, whose 256 KB stay in the second-level cache and cost less than a
// division per piece, while those that set up eight at once in lanes work the entries out, one division of
// eight lanes costing less than eight reads.
constexpr float PerspectiveEntry(int32_t row, int32_t column) {
    const float t = float(column) * 0.001953125f;
    if (row == 0)
        return t;
    const float q = float(row) * 0.0078125f;
    return t / ((1.0f - t) * q + t);
}

// Entry i of the reciprocal table: 2^20 / i rounded down, 0 for 0.
constexpr uint32_t ReciprocalEntry(int32_t i) {
    return i == 0 ? 0u : uint32_t(1048576.0 / double(i));
}

// Builds the tables that depend on the display: the colour tables through the packer, and the span
// dispatchers. The render context calls it with the back surface's PackRGB.
void BuildRasterTables(PixelPacker pack, void* context);

// The pixel of a colour: the packer's result, assembled from the colour tables.
inline uint16_t PackColourTables(uint8_t r, uint8_t g, uint8_t b) {
    return uint16_t(RedTable[r] | GreenTable[g] | BlueTable[b]);
}
// An RGB555 surface packs pure green as 0x3E0 (RGB565: 0x7E0).
inline bool IsRgb555() {
    return GreenTable[255] == 0x3E0;
}

struct ScanResult {
    int32_t top;
    int32_t count; // bottom - top; 0 or less: nothing to draw
};

// Fills the left and right bounds (8 bytes per scanline) of the polygon in g_RasterState.
ScanResult ScanConvertPolygon();

// Rounds a 16.16 coordinate to the nearest sixteenth of a pixel.
inline int32_t RoundToSixteenth(int32_t v) {
    return int32_t((uint32_t(v) + 0x800u) & ~0xFFFu);
}

// The scanline range [top, top + count) limited to the frame buffer's rows.
inline void ClampScanlines(int32_t& first, int32_t& end) {
    if (first < 0)
        first = 0;
    if (end > g_RasterState.height)
        end = g_RasterState.height;
}
