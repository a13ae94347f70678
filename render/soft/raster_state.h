// The process-wide state of softraster's rasterizer: the polygon being drawn, the locked frame buffer and
// the scanline table, plus the fixed-point helpers every raster handler shares.
//
// The rasterizer core knows nothing of the driver objects: the render context resolves the material and
// its texture into the plain fields below before it runs a handler.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "render/gfxi.h"

using RasterVertex = gfxiVertex;

inline uint8_t VertexRed(const RasterVertex& v) {
    return uint8_t(v.colour >> 16);
}
inline uint8_t VertexGreen(const RasterVertex& v) {
    return uint8_t(v.colour >> 8);
}
inline uint8_t VertexBlue(const RasterVertex& v) {
    return uint8_t(v.colour);
}

// What the textured handlers read of the material's texture, fixed per polygon.
struct RasterTexture {
    const uint8_t* texels = nullptr; // texel 0; rows of width texels, no gap between rows
    int32_t log2Width = 0;           // 1..8: the span loops exist for sides 2..256 only
    int32_t log2Height = 0;
    int32_t bytesPerTexel = 2;            // 2: pixels in the frame buffer's format; 1: palette indexes
    const uint16_t* paletteRow = nullptr; // full-intensity row (256 readable entries), or null
};

constexpr int kRasterMaxVertices = 19;
constexpr int kScanlineTableBytesPerRow = 128;

// Material flag bits that the handlers read.
constexpr uint32_t kMaterialTextured = 0x1;
constexpr uint32_t kMaterialKey = 0x4;

struct RasterState {
    void* display = nullptr;  // the host's display object (tDDraw)
    void* material = nullptr; // the material of the polygon being drawn (tSoftMaterial)
    const RasterVertex* vertices[kRasterMaxVertices + 1] = {};
    int32_t vertexCount = 0;
    uint8_t* frameBuffer = nullptr; // first pixel of the locked back surface; null outside a view
    int32_t pitch = 320;
    int32_t* scanlineTable = nullptr; // height x 128 bytes
    int32_t coverageOn = 0;

    // The frame buffer's size in pixels. Screen polygons reach the handlers unclipped, so every handler
    // keeps its writes (and its scanline-table rows) inside these bounds.
    int32_t width = 0;
    int32_t height = 0;

    // The polygon's material, resolved by the render context.
    uint32_t materialFlags = 0;
    bool hasTexture = false;
    RasterTexture texture;
};

extern RasterState g_RasterState;

// Fixed-point helpers. Products that can exceed 32 bits go through 64 bits; sums that the rasterizer lets
// wrap are done in unsigned arithmetic.
inline int32_t WrapAdd(int32_t a, int32_t b) {
    return int32_t(uint32_t(a) + uint32_t(b));
}
inline int32_t WrapSub(int32_t a, int32_t b) {
    return int32_t(uint32_t(a) - uint32_t(b));
}
inline int32_t WrapMul(int32_t a, int32_t b) {
    return int32_t(uint32_t(a) * uint32_t(b));
}
inline int32_t WrapShl(int32_t a, int32_t n) {
    return int32_t(uint32_t(a) << n);
}
// (a x b) >> 16 with a 64-bit product, arithmetic shift, low 32 bits kept.
inline int32_t MulShift16(int64_t a, int64_t b) {
    return int32_t(uint32_t(uint64_t((a * b) >> 16)));
}

// Rounds to nearest (ties to even, as the floating-point unit does) and keeps the low 32 bits, so values
// beyond 32 bits wrap the way the integer arithmetic after them does. Values are first held inside +-4e18,
// where a 64-bit integer takes them; NaN gives 0.
inline int32_t RoundWrap(double v);
// Truncates toward zero, with the same wrap, range and NaN rule.
inline int32_t TruncWrap(double v);

#if defined(__SSE2__)
// The conversions of the processor, without a call or a branch: maxsd and minsd hand a NaN on (as their
// second operand), and the conversion turns it into 0x8000000000000000, whose low 32 bits are 0.
inline __m128d HoldInRange(double v) {
    return _mm_max_sd(_mm_set_sd(-4.0e18), _mm_min_sd(_mm_set_sd(4.0e18), _mm_set_sd(v)));
}
inline int32_t RoundWrap(double v) {
    return int32_t(uint32_t(uint64_t(_mm_cvtsd_si64(HoldInRange(v)))));
}
inline int32_t TruncWrap(double v) {
    return int32_t(uint32_t(uint64_t(_mm_cvttsd_si64(HoldInRange(v)))));
}
// RoundWrap of a value the caller knows to be a number inside +-4e18: no range to hold.
inline int32_t RoundWrapNear(double v) {
    return int32_t(uint32_t(uint64_t(_mm_cvtsd_si64(_mm_set_sd(v)))));
}
// RoundWrapNear of both lanes, each kept in the low 32 bits of its 64-bit half. Adding 1.5 x 2^52 to a value
// inside +-2^51 rounds it to nearest (ties to even) into the mantissa's low bits, as the conversion would.
inline __m128i RoundWrapNearPair(__m128d v) {
    return _mm_castpd_si128(_mm_add_pd(v, _mm_set1_pd(6755399441055744.0)));
}
#else
inline double HoldInRange(double v) {
    if (!(v == v))
        return 0.0;
    return v > 4.0e18 ? 4.0e18 : v < -4.0e18 ? -4.0e18 : v;
}
inline int32_t RoundWrap(double v) {
    return int32_t(uint32_t(uint64_t(std::llrint(HoldInRange(v)))));
}
inline int32_t TruncWrap(double v) {
    return int32_t(uint32_t(uint64_t(int64_t(HoldInRange(v)))));
}
inline int32_t RoundWrapNear(double v) {
    return int32_t(uint32_t(uint64_t(std::llrint(v))));
}
#endif

// round(value x 65536): a 16.16 number.
inline int32_t ToFixed(float v) {
    return RoundWrap(double(v) * 65536.0);
}
