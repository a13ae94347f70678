/*
 * Turns the polygon recorded in g_RasterState into left and right pixel bounds per scanline, and
 * holds the lookup tables the raster handlers share. The reciprocal and perspective tables are
 * worked out at compile time, while BuildRasterTables fills the colour and dispatcher tables at
 * run time and must run again when the pixel format changes. ScanConvertPolygon reads
 * vertices[vertexCount] as the end of the last edge, so the caller must repeat the first vertex
 * there.
 */
#include "render/soft/raster_tables.h"

#include <algorithm>
#include <utility>

#include "render/soft/mmx_spans.h"

RasterState g_RasterState;

uint16_t RedTable[256];
uint16_t GreenTable[256];
uint16_t BlueTable[256];
SpanDispatcher g_DispatcherTable[4];

constexpr ReciprocalEntries ReciprocalTable = [] {
    ReciprocalEntries table{};
    for (int32_t i = 0; i < kReciprocalEntries; ++i)
        table.entries[i] = ReciprocalEntry(i);
    return table;
}();

constexpr PerspectiveRows PerspectiveTable = [] {
    PerspectiveRows table{};
    for (int32_t row = 0; row < kPerspectiveRows; ++row)
        for (int32_t column = 0; column < kPerspectiveColumns; ++column)
            table.entries[row][column] = PerspectiveEntry(row, column);
    return table;
}();

void BuildRasterTables(PixelPacker pack, void* context) {
    for (int i = 0; i < 256; ++i) {
        // Each channel is packed with the other two at 0, so that PackColourTables can OR three
        // entries into one pixel.
        RedTable[i] = pack(context, uint8_t(i), 0, 0);
        GreenTable[i] = pack(context, 0, uint8_t(i), 0);
        BlueTable[i] = pack(context, 0, 0, uint8_t(i));
    }
    g_DispatcherTable[0] = DispatchSpan16;
    g_DispatcherTable[1] = DispatchSpan16Keyed;
    g_DispatcherTable[2] = DispatchSpan8;
    g_DispatcherTable[3] = DispatchSpan8Keyed;
    InitMmxSpanTable();
}

ScanResult ScanConvertPolygon() {
    RasterState& rs = g_RasterState;
    int32_t top = 16383;
    int32_t bottom = -1;
    const int32_t n = rs.vertexCount;
    for (int32_t i = 0; i < n; ++i) {
        const RasterVertex* a = rs.vertices[i];
        const RasterVertex* b = rs.vertices[i + 1];
        int32_t ya = RoundToSixteenth(ToFixed(a->y));
        int32_t yb = RoundToSixteenth(ToFixed(b->y));
        if (ya == yb)
            continue;
        int side = 0; // 0: left bounds (the edge runs down the screen), 1: right bounds
        if (ya > yb) {
            std::swap(a, b);
            std::swap(ya, yb);
            side = 1;
        }
        const int32_t xa = RoundToSixteenth(ToFixed(a->x));
        const int32_t xb = RoundToSixteenth(ToFixed(b->x));
        // Tested before top and bottom are updated, so such an edge does not widen the extent
        // either.
        if ((ya & 0xFFFF) != 0 && (ya >> 16) == (yb >> 16))
            continue;
        top = std::min(top, ya >> 16);
        bottom = std::max(bottom, yb >> 16);
        const int32_t row0 = ya >> 16;
        const int32_t rows = (yb >> 16) - row0;
        if (rows <= 0)
            continue;
        // From (4, 0) to (0, 4) the length is 64 sixteenths, its reciprocal 16384 and the slope
        // -0x10000: one pixel left per scanline.
        const int32_t slope = MulShift16(WrapSub(xb, xa), Reciprocal(uint32_t(WrapSub(yb, ya)) >> 12));
        // Distance from ya to the next whole scanline: a fraction of 0x4000 gives 0xC000. The mask
        // keeps a whole ya at 0 instead of a full pixel.
        const int32_t d = (0x10000 - (ya & 0xFFFF)) & 0xFFFF;
        int32_t x = WrapAdd(xa, MulShift16(slope, d));
        int32_t row = row0;
        int32_t end = row0 + rows;
        ClampScanlines(row, end);
        // Rows cut off above the frame still move x along the edge.
        x = WrapAdd(x, WrapMul(row - row0, slope));
        for (; row < end; ++row) {
            // Rounds up to a whole pixel: 3.25 gives 4, and 4.0 stays 4.
            rs.scanlineTable[row * 2 + side] = WrapAdd(x, 0xFFFF) >> 16;
            x = WrapAdd(x, slope);
        }
    }
    // With no edge taken this is -1 - 16383 = -16384, which counts as nothing to draw. The range
    // is not clamped to the frame.
    return {top, bottom - top};
}
