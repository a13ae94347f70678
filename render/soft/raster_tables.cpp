#include "render/soft/raster_tables.h"

#include <algorithm>
#include <utility>

#include "render/soft/mmx_spans.h"

RasterState g_RasterState;

uint16_t RedTable[256];
uint16_t GreenTable[256];
uint16_t BlueTable[256];
SpanDispatcher DispatcherTable[4];

// The constant tables are spelt out entry by entry by these macros, each REPn(M, n) expanding to
// M(n), M(n + 1), ..., M(n + count - 1): a plain array initialised with constant expressions, which the
// compiler evaluates and places in the library's data.
#define REP8(M, n) M(n), M(n + 1), M(n + 2), M(n + 3), M(n + 4), M(n + 5), M(n + 6), M(n + 7)
#define REP64(M, n)                                                                                          \
    REP8(M, n), REP8(M, n + 8), REP8(M, n + 16), REP8(M, n + 24), REP8(M, n + 32), REP8(M, n + 40),           \
        REP8(M, n + 48), REP8(M, n + 56)
#define REP512(M, n)                                                                                         \
    REP64(M, n), REP64(M, n + 64), REP64(M, n + 128), REP64(M, n + 192), REP64(M, n + 256),                   \
        REP64(M, n + 320), REP64(M, n + 384), REP64(M, n + 448)
#define REP4096(M, n)                                                                                        \
    REP512(M, n), REP512(M, n + 512), REP512(M, n + 1024), REP512(M, n + 1536), REP512(M, n + 2048),          \
        REP512(M, n + 2560), REP512(M, n + 3072), REP512(M, n + 3584)
#define REP16384(M, n) REP4096(M, n), REP4096(M, n + 4096), REP4096(M, n + 8192), REP4096(M, n + 12288)
#define REP65536(M, n) REP16384(M, n), REP16384(M, n + 16384), REP16384(M, n + 32768), REP16384(M, n + 49152)

#define RECIPROCAL_AT(n) ReciprocalEntry(n)
#define PERSPECTIVE_AT(n) PerspectiveEntry((n) / kPerspectiveColumns, (n) % kPerspectiveColumns)

static_assert(kReciprocalEntries == 16384 && kPerspectiveRows * kPerspectiveColumns == 65536);
constinit uint32_t ReciprocalTable[kReciprocalEntries] = {REP16384(RECIPROCAL_AT, 0)};
constinit float PerspectiveTable[kPerspectiveRows][kPerspectiveColumns] = {REP65536(PERSPECTIVE_AT, 0)};

#undef PERSPECTIVE_AT
#undef RECIPROCAL_AT
#undef REP65536
#undef REP16384
#undef REP4096
#undef REP512
#undef REP64
#undef REP8

void BuildRasterTables(PixelPacker pack, void* context) {
    for (int i = 0; i < 256; ++i) {
        RedTable[i] = pack(context, uint8_t(i), 0, 0);
        GreenTable[i] = pack(context, 0, uint8_t(i), 0);
        BlueTable[i] = pack(context, 0, 0, uint8_t(i));
    }
    DispatcherTable[0] = DispatchSpan16;
    DispatcherTable[1] = DispatchSpan16Keyed;
    DispatcherTable[2] = DispatchSpan8;
    DispatcherTable[3] = DispatchSpan8Keyed;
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
        if ((ya & 0xFFFF) != 0 && (ya >> 16) == (yb >> 16))
            continue;
        top = std::min(top, ya >> 16);
        bottom = std::max(bottom, yb >> 16);
        const int32_t row0 = ya >> 16;
        const int32_t rows = (yb >> 16) - row0;
        if (rows <= 0)
            continue;
        const int32_t slope = MulShift16(WrapSub(xb, xa), Reciprocal(uint32_t(WrapSub(yb, ya)) >> 12));
        const int32_t d = (0x10000 - (ya & 0xFFFF)) & 0xFFFF;
        int32_t x = WrapAdd(xa, MulShift16(slope, d));
        int32_t row = row0;
        int32_t end = row0 + rows;
        ClampScanlines(row, end);
        x = WrapAdd(x, WrapMul(row - row0, slope));
        for (; row < end; ++row) {
            rs.scanlineTable[row * 2 + side] = WrapAdd(x, 0xFFFF) >> 16;
            x = WrapAdd(x, slope);
        }
    }
    return {top, bottom - top};
}
