// The textured handlers: affine and perspective-correct, each with the span loops or the MMX span routines.
// Both forms share the edge walks and the per-span set-up; only the span call differs. The perspective
// handlers draw a span in pieces of eight pixels: they are made once per texel kind, each with its span
// loop built in, so a piece costs no call, and they set up the pieces of many scanlines before drawing them.
// Those that set up spans in lanes leave a polygon's pieces to be drawn with the next polygons'.
// Where the processor draws pieces in eight lanes, the affine handlers draw 16-bit texels in pieces too, and
// the perspective handlers set up the edges of a triangle or a quad side by side in lanes, the spans of eight
// scanlines side by side too, and a triangle's or quad's spans straight from its edges in lanes, without
// writing or reading a record: in eight-lane registers, or in sixteen-lane ones and masks where it has them.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <type_traits>
#include <utility>

// x86-64 processors without the eight-lane instructions draw the pieces with the two-lane ones alone.
#if defined(__x86_64__) && defined(__GNUC__)
#define SOFTRASTER_WIDE_PIECES 1
#include <immintrin.h>
#endif

#include "render/soft/mmx_span_loop.h"
#include "render/soft/mmx_spans.h"
#include "render/soft/raster_modes.h"
#include "render/soft/raster_tables.h"
#include "shim/cpu_wide.h"

namespace {

constexpr int kRecordStride = 8; // 32 bytes per scanline

// Largest vertex w (rhw with 24 fraction bits) whose edge form (x 64) still fits 31 bits: reciprocal
// depths of 2 and more (nearer than half a unit) are held there instead of wrapping negative.
constexpr int32_t kMaxVertexW = 0x01FFFFFF;

struct TexturedSetup {
    int32_t log2Width;
    int32_t log2Height;
    int32_t group; // (key ? 1 : 0) + (8-bit texels ? 2 : 0)
    int32_t sizeIndex;
    SpanDispatcher dispatcher;
    MmxSpanRoutine mmx;
    const void* texels;
    const uint16_t* paletteRow; // 8-bit texels only
};

// Fixes the texture, the masks and the span routine for one polygon. False when the polygon cannot be
// drawn: no texture, no pixels, a side the span loops do not cover, or 8-bit texels without a palette.
// Without SpanRoutines no span routine is chosen or given the texture: the perspective handlers draw every
// span in pieces, with masks of their own, and a small triangle's whole set-up is short enough for that work
// to count.
template <bool Mmx, bool SpanRoutines = true> bool SetupTexturedPolygon(TexturedSetup& ts) {
    const RasterState& rs = g_RasterState;
    if (!rs.hasTexture || rs.texture.texels == nullptr)
        return false;
    const RasterTexture& tex = rs.texture;
    if (!SpanLoopsCover(tex.log2Width, tex.log2Height))
        return false;
    const bool palettised = tex.bytesPerTexel == 1;
    if (palettised && tex.paletteRow == nullptr)
        return false;
    ts.log2Width = tex.log2Width;
    ts.log2Height = tex.log2Height;
    ts.group = ((rs.materialFlags & kMaterialKey) != 0 ? 1 : 0) + (palettised ? 2 : 0);
    ts.texels = tex.texels;
    ts.paletteRow = palettised ? tex.paletteRow : nullptr;
    if constexpr (!SpanRoutines)
        return true;
    ts.sizeIndex = SpanSizeIndex(tex.log2Width, tex.log2Height);
    if constexpr (Mmx) {
        SetMmxSpanTexture(tex.texels, palettised ? tex.paletteRow : nullptr, tex.log2Width, tex.log2Height);
        ts.mmx = MmxSpanTable[ts.group];
        ts.dispatcher = nullptr;
    } else {
        SpanState& s = g_SpanState;
        s.uWrapMask = SpanUWrapMask(tex.log2Width);
        s.vRowMask = SpanVRowMask(tex.log2Width, tex.log2Height);
        s.texelBase = tex.texels;
        s.paletteRow = palettised ? tex.paletteRow : nullptr;
        ts.dispatcher = g_DispatcherTable[ts.group];
        ts.mmx = nullptr;
    }
    return true;
}

// Draws count pixels of a scanline from column x, with u, v, du, dv in 16.16 texels. The part of the span
// outside the frame buffer is cut off; the pixels inside are those the whole span would draw, since every
// pixel's coordinates are the start plus a whole number of steps.
template <bool Mmx>
inline void DrawSpan(const TexturedSetup& ts, uint16_t* row, int32_t x, int32_t count, uint32_t u, uint32_t v,
                     uint32_t du, uint32_t dv) {
    if (x < 0) {
        const int64_t skip = -int64_t(x);
        if (skip >= count)
            return;
        u += uint32_t(skip) * du;
        v += uint32_t(skip) * dv;
        count -= int32_t(skip);
        x = 0;
    }
    const int32_t width = g_RasterState.width;
    if (int64_t(x) + count > width)
        count = width - x;
    if (count <= 0)
        return;
    if constexpr (Mmx) {
        ts.mmx(u, v, du, dv, row + x, count);
    } else {
        g_SpanState.vStep = int32_t(dv << ts.log2Width);
        ts.dispatcher(ts.sizeIndex, row + x, count, u, v << ts.log2Width, du);
    }
}

inline uint16_t* RowAt(int32_t y) {
    return reinterpret_cast<uint16_t*>(g_RasterState.frameBuffer + intptr_t(y) * g_RasterState.pitch);
}

// first where pick, else second, in arithmetic the compiler keeps as it is: a branch on which end of an edge
// is the upper or the nearer one, a toss-up each time, costs more than working out both.
template <typename T> inline T Pick(bool pick, T first, T second) {
    const T mask = T(0) - T(pick);
    return (first & mask) | (second & ~mask);
}

struct TexturedVertex {
    int32_t x, y, u, v, w;
};

__attribute__((always_inline)) inline void ConvertVertices(const TexturedSetup& ts, TexturedVertex* out,
                                                           bool withW) {
    const RasterState& rs = g_RasterState;
    const int32_t n = rs.vertexCount;
    for (int32_t i = 0; i < n; ++i) {
        const RasterVertex& v = *rs.vertices[i];
        out[i].x = ToFixed(v.x);
        out[i].y = ToFixed(v.y);
        out[i].u = WrapShl(ToFixed(v.u), ts.log2Width);
        out[i].v = WrapShl(ToFixed(v.v), ts.log2Height);
        out[i].w = 0;
        if (withW) {
            // Rounded to nearest: anything from kMaxVertexW - 0.5 up rounds to the limit itself, NaN fails
            // both tests.
            const double w = double(v.rhw) * 16777216.0;
            out[i].w = w >= double(kMaxVertexW) ? kMaxVertexW : w > 0.0 ? RoundWrap(w) : 0;
        }
    }
    out[n] = out[0];
}

// The rounding and skip rules of ScanConvertPolygon, shared by both textured walks. Calls edge(a, b, ya, yb,
// xa, xb, side) for every edge that covers a scanline, with a the upper end; updates top and bottom.
template <typename Edge>
__attribute__((always_inline)) inline void WalkEdges(const TexturedVertex* verts, int32_t n, int32_t& top,
                                                     int32_t& bottom, Edge edge) {
    top = 16383;
    bottom = -1;
    for (int32_t i = 0; i < n; ++i) {
        const int32_t y0 = RoundToSixteenth(verts[i].y);
        const int32_t y1 = RoundToSixteenth(verts[i + 1].y);
        if (y0 == y1)
            continue;
        // Chosen without a branch: half the edges of a polygon run up the screen.
        const int side = y0 > y1 ? 1 : 0;
        const TexturedVertex* const a = &verts[i + side];
        const TexturedVertex* const b = &verts[i + 1 - side];
        const int32_t ya = int32_t(Pick(side != 0, uint32_t(y1), uint32_t(y0)));
        const int32_t yb = int32_t(Pick(side != 0, uint32_t(y0), uint32_t(y1)));
        if ((ya & 0xFFFF) != 0 && (ya >> 16) == (yb >> 16))
            continue;
        top = std::min(top, ya >> 16);
        bottom = std::max(bottom, yb >> 16);
        if ((yb >> 16) - (ya >> 16) <= 0)
            continue;
        edge(*a, *b, ya, yb, RoundToSixteenth(a->x), RoundToSixteenth(b->x), side);
    }
}

// The affine edge walk and spans: calls span(y, first, count, u, v, du, dv) for every scanline that has
// pixels, with u and v in 16.16 texels (v not scaled by the width) and their steps per pixel.
template <typename Span> void WalkAffine(const TexturedSetup& ts, Span span) {
    RasterState& rs = g_RasterState;
    TexturedVertex verts[kRasterMaxVertices + 1];
    ConvertVertices(ts, verts, false);
    int32_t* table = rs.scanlineTable;
    int32_t top;
    int32_t bottom;
    WalkEdges(
        verts, rs.vertexCount, top, bottom,
        [&](const TexturedVertex& a, const TexturedVertex& b, int32_t ya, int32_t yb, int32_t xa, int32_t xb,
            int side) {
            const uint32_t recip = Reciprocal(uint32_t(WrapSub(yb, ya)) >> 12);
            const int32_t d = (0x10000 - (ya & 0xFFFF)) & 0xFFFF;
            const int32_t step[3] = {MulShift16(WrapSub(xb, xa), recip), MulShift16(WrapSub(b.u, a.u), recip),
                                     MulShift16(WrapSub(b.v, a.v), recip)};
            const int32_t start[3] = {xa, a.u, a.v};
            const int32_t row0 = ya >> 16;
            int32_t row = row0;
            int32_t end = yb >> 16;
            ClampScanlines(row, end);
            int32_t value[3];
            for (int c = 0; c < 3; ++c)
                value[c] = WrapAdd(WrapAdd(start[c], MulShift16(step[c], d)), WrapMul(row - row0, step[c]));
            for (; row < end; ++row) {
                int32_t* record = table + row * kRecordStride + side * 3;
                for (int c = 0; c < 3; ++c) {
                    record[c] = value[c];
                    value[c] = WrapAdd(value[c], step[c]);
                }
            }
        });
    int32_t y = top;
    int32_t end = bottom;
    ClampScanlines(y, end);
    for (; y < end; ++y) {
        const int32_t* r = table + y * kRecordStride;
        const int32_t xl = r[0], ul = r[1], vl = r[2], xr = r[3], ur = r[4], vr = r[5];
        const int32_t width = WrapSub(xr, xl);
        if (width <= 0)
            continue;
        const int32_t first = WrapAdd(xl, 0xFFFF) >> 16;
        const int32_t last = WrapAdd(xr, 0xFFFF) >> 16;
        if (first >= last)
            continue;
        // Steps over the span's length rounded down to a sixteenth; the first pixel takes the left edge's
        // coordinates as they are.
        const uint32_t recip = Reciprocal(uint32_t(width) >> 12);
        const int32_t du = MulShift16(WrapSub(ur, ul), recip);
        const int32_t dv = MulShift16(WrapSub(vr, vl), recip);
        span(y, first, last - first, uint32_t(ul), uint32_t(vl), uint32_t(du), uint32_t(dv));
    }
}

// The depth row of a far-to-near ratio of reciprocal depths: 128ths, with 128 (equal depths) as row 0. The
// ratios of the handlers' 31-bit depths lie far inside the range a 64-bit conversion takes.
inline int32_t DepthRow(double ratio) {
    const uint32_t r = uint32_t(RoundWrapNear(ratio * 128.0));
    return r >= uint32_t(kPerspectiveRows) ? 0 : int32_t(r);
}

// A row of the perspective table: the fraction of the way from the far end to the near end, measured in the
// texture, at the table column of t (16.16, 0 at the far end); 1 beyond the table. The fraction lies in
// [0, 1], so a coordinate interpolated with it stays far inside the range RoundWrapNear takes.
class PerspectiveRow {
public:
    explicit PerspectiveRow(int32_t row) : entries(PerspectiveTable[row]) {}
    double At(uint32_t t) const {
        const uint32_t column = t >> 7;
        return double(*(column < uint32_t(kPerspectiveColumns) ? entries + column : &kOne));
    }

private:
    static constexpr float kOne = 1.0f;
    const float* entries;
};

// A pair of texture coordinates, u and v, as 32-bit numbers whose arithmetic wraps; held where the processor
// works on both at once.
#if defined(__SSE2__)
struct UV {
    __m128i lanes; // u and v in the low two lanes
};
inline UV LoadUV(const int32_t* uv) {
    return {_mm_loadl_epi64(reinterpret_cast<const __m128i*>(uv))};
}
inline void StoreUV(UV uv, int32_t* out) {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), uv.lanes);
}
// (end - start) >> 3: the steps per pixel of a piece of eight.
inline UV EighthOf(UV end, UV start) {
    return {_mm_srai_epi32(_mm_sub_epi32(end.lanes, start.lanes), 3)};
}
// ((end - start) x q) >> 16 with a 64-bit signed product, the low 32 bits kept, for q of at most 65536. The
// unsigned product of a negative difference is q x 2^32 too large, which is q << 16 after the shift.
inline UV StepsOver(UV end, UV start, uint32_t q) {
    const __m128i d = _mm_shuffle_epi32(_mm_sub_epi32(end.lanes, start.lanes), _MM_SHUFFLE(1, 1, 0, 0));
    const __m128i product = _mm_srli_epi64(_mm_mul_epu32(d, _mm_set1_epi32(int(q))), 16);
    const __m128i excess = _mm_and_si128(_mm_srai_epi32(d, 31), _mm_set1_epi32(int(q << 16)));
    return {_mm_shuffle_epi32(_mm_sub_epi32(product, excess), _MM_SHUFFLE(3, 3, 2, 0))};
}
inline uint32_t UOf(UV uv) {
    return uint32_t(_mm_cvtsi128_si32(uv.lanes));
}
inline uint32_t VOf(UV uv) {
    return uint32_t(_mm_cvtsi128_si32(_mm_shuffle_epi32(uv.lanes, _MM_SHUFFLE(1, 1, 1, 1))));
}
#else
struct UV {
    int32_t u, v;
};
inline UV LoadUV(const int32_t* uv) {
    return {uv[0], uv[1]};
}
inline void StoreUV(UV uv, int32_t* out) {
    out[0] = uv.u;
    out[1] = uv.v;
}
inline UV EighthOf(UV end, UV start) {
    return {WrapSub(end.u, start.u) >> 3, WrapSub(end.v, start.v) >> 3};
}
inline UV StepsOver(UV end, UV start, uint32_t q) {
    return {MulShift16(WrapSub(end.u, start.u), q), MulShift16(WrapSub(end.v, start.v), q)};
}
inline uint32_t UOf(UV uv) {
    return uint32_t(uv.u);
}
inline uint32_t VOf(UV uv) {
    return uint32_t(uv.v);
}
#endif

// Pick for both coordinates at once.
inline UV Choose(bool pick, UV first, UV second) {
#if defined(__SSE2__)
    const __m128i mask = _mm_set1_epi32(-int32_t(pick));
    return {_mm_or_si128(_mm_and_si128(mask, first.lanes), _mm_andnot_si128(mask, second.lanes))};
#else
    return {int32_t(Pick(pick, uint32_t(first.u), uint32_t(second.u))),
            int32_t(Pick(pick, uint32_t(first.v), uint32_t(second.v)))};
#endif
}

// The pixels of one piece of a span, cut to the frame buffer, by the polygon's piece drawer.
template <typename Drawer>
inline void DrawPiece(const Drawer& draw, uint16_t* row, int32_t x, int32_t count, UV start, UV step) {
    uint32_t u = UOf(start), v = VOf(start);
    const uint32_t du = UOf(step), dv = VOf(step);
    if (x < 0) {
        if (-x >= count)
            return;
        u += uint32_t(-x) * du;
        v += uint32_t(-x) * dv;
        count += x;
        x = 0;
    }
    const int32_t width = g_RasterState.width;
    if (x + count > width)
        count = width - x;
    if (count <= 0)
        return;
    draw.Any(row + x, count, u, v, du, dv);
}

// u and v a fraction s of the way from a far point to a near one: far + s x (near - far), rounded to nearest,
// both at once. The difference wraps as the edge walks let it.
class TextureLerp {
public:
#if defined(__SSE2__)
    TextureLerp(const int32_t* farUV, const int32_t* nearUV) : TextureLerp(LoadUV(farUV), LoadUV(nearUV)) {}
    TextureLerp(UV far, UV near) {
        base = _mm_cvtepi32_pd(far.lanes);
        delta = _mm_cvtepi32_pd(_mm_sub_epi32(near.lanes, far.lanes));
    }
    UV At(double s) const {
        const __m128i r = RoundWrapNearPair(_mm_add_pd(base, _mm_mul_pd(_mm_set1_pd(s), delta)));
        return {_mm_shuffle_epi32(r, _MM_SHUFFLE(3, 3, 2, 0))};
    }

private:
    __m128d base, delta;
#else
    TextureLerp(const int32_t* farUV, const int32_t* nearUV) : TextureLerp(LoadUV(farUV), LoadUV(nearUV)) {}
    TextureLerp(UV far, UV near)
        : baseU(far.u), baseV(far.v), deltaU(WrapSub(near.u, far.u)), deltaV(WrapSub(near.v, far.v)) {}
    UV At(double s) const {
        return {RoundWrapNear(baseU + s * deltaU), RoundWrapNear(baseV + s * deltaV)};
    }

private:
    double baseU, baseV, deltaU, deltaV;
#endif
};

// An edge as its records are written: the scanlines [scan, end) on its side, and x, w and t at the first
// with their steps per scanline.
struct EdgeRows {
    int32_t scan, end, side;
    uint32_t x, xStep, w, wStep, t, tStep;
};

// The records of one edge: x, u, v and w, with u and v through the perspective table at the edge's depth row.
__attribute__((always_inline)) inline void WriteEdgeRecords(EdgeRows e, const PerspectiveRow& fraction,
                                                            const TextureLerp& lerp) {
    int32_t* record = g_RasterState.scanlineTable + e.scan * kRecordStride + e.side * 4;
    for (; e.scan < e.end; ++e.scan, record += kRecordStride) {
        record[0] = int32_t(e.x);
        StoreUV(lerp.At(fraction.At(e.t)), record + 1);
        record[3] = int32_t(e.w);
        e.x += e.xStep;
        e.w += e.wStep;
        e.t += e.tStep;
    }
}

// The records of the edge from a to b, a the upper end, as the walk hands it over.
__attribute__((always_inline)) inline void RecordPerspectiveEdge(const TexturedVertex& a,
                                                                 const TexturedVertex& b, int32_t ya,
                                                                 int32_t yb, int32_t xa, int32_t xb,
                                                                 int side) {
    // The far end has the smaller w. Equal ends give the ratio 1, whose row is 0 (also when both are 0).
    const bool aNear = a.w > b.w;
    const int32_t wFar = int32_t(Pick(aNear, uint32_t(b.w), uint32_t(a.w)));
    const int32_t wNear = int32_t(Pick(aNear, uint32_t(a.w), uint32_t(b.w)));
    const PerspectiveRow fraction(DepthRow(double(wFar) / double(std::max(wNear, 1))));
    const uint32_t recip = Reciprocal(uint32_t(WrapSub(yb, ya)) >> 12);
    const int32_t d = (0x10000 - (ya & 0xFFFF)) & 0xFFFF;
    const int32_t xStep = MulShift16(WrapSub(xb, xa), recip);
    const int32_t wStep = int32_t(uint32_t(uint64_t((int64_t(WrapSub(b.w, a.w)) * int64_t(recip)) >> 10)));
    uint32_t x = uint32_t(WrapAdd(xa, MulShift16(xStep, d)));
    uint32_t w = uint32_t(WrapAdd(WrapMul(a.w, 64), MulShift16(wStep, d)));
    // t runs from the far end: 0 there, 1.0 at the near end.
    const uint32_t tFromA = uint32_t((uint64_t(recip) * uint64_t(d)) >> 16);
    uint32_t t = Pick(aNear, 0x10000u - tFromA, tFromA);
    const uint32_t tStep = Pick(aNear, 0u - recip, recip);
    const UV aUV = LoadUV(&a.u), bUV = LoadUV(&b.u);
    const TextureLerp lerp(Choose(aNear, bUV, aUV), Choose(aNear, aUV, bUV));
    const int32_t row0 = ya >> 16;
    int32_t scan = row0;
    int32_t end = yb >> 16;
    ClampScanlines(scan, end);
    const uint32_t skip = uint32_t(scan - row0);
    x += skip * uint32_t(xStep);
    w += skip * uint32_t(wStep);
    t += skip * tStep;
    WriteEdgeRecords(EdgeRows{scan, end, side, x, uint32_t(xStep), w, uint32_t(wStep), t, tStep}, fraction,
                     lerp);
}

#if defined(SOFTRASTER_WIDE_PIECES)
// The edges of a triangle or a quad set up side by side in four lanes, edge i (from vertex i to the next) in
// lane i, with the arithmetic of ConvertVertices, WalkEdges and RecordPerspectiveEdge lane by lane; the
// records are then written edge by edge, in the walk's order, or the edges go to the spans as they are. Most
// of a small polygon's cost is its set-up, and most of that is the same few steps for every edge.
class EdgeLanes {
public:
    // False, with nothing written, where a lane would not give what the walk gives: a coordinate that does
    // not fit 32 bits once scaled, or NaN (the walk's wrap and its 0), or an edge of 1,024 scanlines or more
    // (a division instead of the table).
    __attribute__((target("avx2,bmi,bmi2"))) static bool Record(const TexturedSetup& ts, int32_t& top,
                                                                int32_t& bottom) {
        return Edges(
            ts, top, bottom, [](const Vectors& e) __attribute__((target("avx2,bmi,bmi2"))) {
                Write(e);
                return true;
            });
    }

    // An edge a lane, as Record writes them: the scanlines [scan, end) on its side (0 or 1), x, w and t at
    // scan with their steps per scanline, the depth row, and u and v of the far and the near end; the lanes
    // of recorded edges in a mask.
    struct Vectors {
        __m128i scan, end, side, x, xStep, w, wStep, t, tStep, row, farU, farV, nearU, nearV;
        int recorded;
    };

    // The records of the edges, edge by edge in the walk's order.
    __attribute__((target("avx2,bmi,bmi2"), always_inline)) static inline void Write(const Vectors& e) {
        alignas(16) int32_t lanes[kFields][4];
        Keep(lanes[kScan], e.scan);
        Keep(lanes[kEnd], e.end);
        Keep(lanes[kSide], e.side);
        Keep(lanes[kX], e.x);
        Keep(lanes[kXStep], e.xStep);
        Keep(lanes[kW], e.w);
        Keep(lanes[kWStep], e.wStep);
        Keep(lanes[kT], e.t);
        Keep(lanes[kTStep], e.tStep);
        Keep(lanes[kRow], e.row);
        // u and v of the far and the near end, an edge's pair side by side.
        alignas(16) int32_t farUV[8], nearUV[8];
        Keep(farUV, _mm_unpacklo_epi32(e.farU, e.farV));
        Keep(farUV + 4, _mm_unpackhi_epi32(e.farU, e.farV));
        Keep(nearUV, _mm_unpacklo_epi32(e.nearU, e.nearV));
        Keep(nearUV + 4, _mm_unpackhi_epi32(e.nearU, e.nearV));
        for (unsigned left = unsigned(e.recorded); left != 0; left &= left - 1) {
            const int i = __builtin_ctz(left);
            const auto at = [&](int field) { return uint32_t(lanes[field][i]); };
            WriteEdgeRecords(EdgeRows{int32_t(at(kScan)), int32_t(at(kEnd)), int32_t(at(kSide)), at(kX),
                                      at(kXStep), at(kW), at(kWStep), at(kT), at(kTStep)},
                             PerspectiveRow(int32_t(at(kRow))), TextureLerp(farUV + 2 * i, nearUV + 2 * i));
        }
    }

    // Sets up the edges and hands them to use, whose answer is the answer; true without a call where no edge
    // covers a scanline, and false where Record gives false. Sixteen: the caller has the sixteen-lane
    // instructions, which choose between two registers in one instruction whatever registers they are.
    template <bool Sixteen = false, typename Use>
    __attribute__((target("avx2,bmi,bmi2"), always_inline)) static inline bool
    Edges(const TexturedSetup& ts, int32_t& top, int32_t& bottom, Use use) {
        const RasterState& rs = g_RasterState;
        const int32_t n = rs.vertexCount;
        // A triangle's fourth lane holds its first vertex again, followed by itself: an edge of no height.
        const __m128i next = n == 4 ? _mm_setr_epi32(1, 2, 3, 0) : _mm_setr_epi32(1, 2, 0, 3);
        const RasterVertex* const v[4] = {rs.vertices[0], rs.vertices[1], rs.vertices[2],
                                          rs.vertices[n == 4 ? 3 : 0]};
        // Each field read on its own, a lane each: where the caller has just written the vertices, a read no
        // wider than the caller's stores takes its value straight from them, while a wider one waits for
        // them to reach the cache, and so for all the work before them.
        const auto lanes = [&](float RasterVertex::*field) {
            return _mm_setr_ps(v[0]->*field, v[1]->*field, v[2]->*field, v[3]->*field);
        };
        __m256d fixedX = Scaled(lanes(&RasterVertex::x), 65536.0),
                fixedY = Scaled(lanes(&RasterVertex::y), 65536.0);
        __m256d fixedU = Scaled(lanes(&RasterVertex::u), 65536.0);
        __m256d fixedV = Scaled(lanes(&RasterVertex::v), 65536.0);
        const __m256d bound = _mm256_set1_pd(2147483647.0);
        const __m256d fits = _mm256_and_pd(_mm256_and_pd(Inside(fixedX, bound), Inside(fixedY, bound)),
                                           _mm256_and_pd(Inside(fixedU, bound), Inside(fixedV, bound)));
        if (_mm256_movemask_pd(fits) != 0xF)
            return false;
        // Reciprocal depths as ConvertVertices holds them: NaN and nothing above 0 give 0.
        const __m256d rhw = Scaled(lanes(&RasterVertex::rhw), 16777216.0);
        const __m128i W =
            _mm256_cvtpd_epi32(_mm256_and_pd(_mm256_cmp_pd(rhw, _mm256_setzero_pd(), _CMP_GT_OQ),
                                             _mm256_min_pd(rhw, _mm256_set1_pd(kMaxVertexW))));
        const __m128i X = _mm256_cvtpd_epi32(fixedX), Y = _mm256_cvtpd_epi32(fixedY);
        const __m128i U = _mm_sll_epi32(_mm256_cvtpd_epi32(fixedU), _mm_cvtsi32_si128(ts.log2Width));
        const __m128i V = _mm_sll_epi32(_mm256_cvtpd_epi32(fixedV), _mm_cvtsi32_si128(ts.log2Height));

        // The walk's rounding and skip rules.
        const __m128i y0 = Sixteenths(Y), y1 = Next(y0, next);
        const __m128i side = _mm_cmpgt_epi32(y0, y1);
        const __m128i ya = _mm_min_epi32(y0, y1), yb = _mm_max_epi32(y0, y1);
        const __m128i rowA = _mm_srai_epi32(ya, 16), rowB = _mm_srai_epi32(yb, 16);
        const __m128i ones = _mm_set1_epi32(-1), zero = _mm_setzero_si128();
        const __m128i within = _mm_andnot_si128(
            _mm_cmpeq_epi32(_mm_and_si128(ya, _mm_set1_epi32(0xFFFF)), zero), _mm_cmpeq_epi32(rowA, rowB));
        const __m128i counted = _mm_andnot_si128(_mm_or_si128(_mm_cmpeq_epi32(y0, y1), within), ones);
        top = HorizontalMin(Select<Sixteen>(counted, rowA, _mm_set1_epi32(16383)));
        bottom = HorizontalMax(Select<Sixteen>(counted, rowB, _mm_set1_epi32(-1)));
        const __m128i recorded = _mm_and_si128(counted, _mm_cmpgt_epi32(rowB, rowA));
        const int recordedLanes = _mm_movemask_ps(_mm_castsi128_ps(recorded));
        if (recordedLanes == 0)
            return true;
        const __m128i length = _mm_and_si128(_mm_srli_epi32(_mm_sub_epi32(yb, ya), 12), recorded);
        if (!_mm_testz_si128(length, _mm_set1_epi32(~(kReciprocalEntries - 1))))
            return false;
        const __m128i recip =
            _mm_i32gather_epi32(reinterpret_cast<const int*>(ReciprocalTable.entries), length, 4);

        // Each edge from its upper end a to its lower end b.
        const __m128i aW = Upper<Sixteen>(W, next, side), bW = Lower<Sixteen>(W, next, side);
        const __m128i aU = Upper<Sixteen>(U, next, side), bU = Lower<Sixteen>(U, next, side),
                      aV = Upper<Sixteen>(V, next, side), bV = Lower<Sixteen>(V, next, side);
        const __m128i xa = Sixteenths(Upper<Sixteen>(X, next, side)),
                      xb = Sixteenths(Lower<Sixteen>(X, next, side));
        // The far end has the smaller w; its row as DepthRow gives it.
        const __m128i aNear = _mm_cmpgt_epi32(aW, bW);
        const __m256d ratio =
            _mm256_div_pd(_mm256_cvtepi32_pd(_mm_min_epi32(aW, bW)),
                          _mm256_cvtepi32_pd(_mm_max_epi32(_mm_max_epi32(aW, bW), _mm_set1_epi32(1))));
        const __m128i depthRow = _mm256_cvtpd_epi32(_mm256_mul_pd(ratio, _mm256_set1_pd(128.0)));
        const __m128i d = _mm_and_si128(_mm_sub_epi32(zero, ya), _mm_set1_epi32(0xFFFF));
        const __m128i xStep = MulShift(_mm_sub_epi32(xb, xa), recip, 16);
        const __m128i wStep = MulShift(_mm_sub_epi32(bW, aW), recip, 10);
        const __m128i tFromA = MulShift(recip, d, 16);
        const __m128i scan = _mm_max_epi32(rowA, zero);
        const __m128i end = _mm_min_epi32(rowB, _mm_set1_epi32(rs.height));
        const __m128i skip = _mm_sub_epi32(scan, rowA);
        const __m128i tStep = Select<Sixteen>(aNear, _mm_sub_epi32(zero, recip), recip);
        Vectors e;
        e.scan = scan;
        e.end = end;
        e.side = _mm_and_si128(side, _mm_set1_epi32(1));
        e.x = _mm_add_epi32(_mm_add_epi32(xa, MulShift(xStep, d, 16)), _mm_mullo_epi32(skip, xStep));
        e.xStep = xStep;
        e.w = _mm_add_epi32(_mm_add_epi32(_mm_slli_epi32(aW, 6), MulShift(wStep, d, 16)),
                            _mm_mullo_epi32(skip, wStep));
        e.wStep = wStep;
        e.t = _mm_add_epi32(Select<Sixteen>(aNear, _mm_sub_epi32(_mm_set1_epi32(0x10000), tFromA), tFromA),
                            _mm_mullo_epi32(skip, tStep));
        e.tStep = tStep;
        e.row = _mm_andnot_si128(_mm_cmpgt_epi32(depthRow, _mm_set1_epi32(kPerspectiveRows - 1)), depthRow);
        e.farU = Select<Sixteen>(aNear, bU, aU);
        e.farV = Select<Sixteen>(aNear, bV, aV);
        e.nearU = Select<Sixteen>(aNear, aU, bU);
        e.nearV = Select<Sixteen>(aNear, aV, bV);
        e.recorded = recordedLanes;
        return use(e);
    }

private:
    enum Field { kScan, kEnd, kSide, kX, kXStep, kW, kWStep, kT, kTStep, kRow, kFields };

    // Four floats times a power of two, exact in doubles.
    __attribute__((target("avx2"))) static __m256d Scaled(__m128 v, double scale) {
        return _mm256_mul_pd(_mm256_cvtps_pd(v), _mm256_set1_pd(scale));
    }
    // |v| below the bound: the conversion to 32 bits rounds as the walk's 64-bit one and keeps its low half.
    __attribute__((target("avx2"))) static __m256d Inside(__m256d v, __m256d bound) {
        return _mm256_cmp_pd(_mm256_andnot_pd(_mm256_set1_pd(-0.0), v), bound, _CMP_LT_OQ);
    }
    __attribute__((target("avx2"))) static void Keep(int32_t* field, __m128i v) {
        _mm_store_si128(reinterpret_cast<__m128i*>(field), v);
    }
    template <bool Sixteen>
    __attribute__((target("avx2"))) static __m128i Upper(__m128i v, __m128i next, __m128i side) {
        return Select<Sixteen>(side, Next(v, next), v);
    }
    template <bool Sixteen>
    __attribute__((target("avx2"))) static __m128i Lower(__m128i v, __m128i next, __m128i side) {
        return Select<Sixteen>(side, v, Next(v, next));
    }
    // ifSet where mask is set, else ifClear: a blend of bytes wants its mask in one of the first sixteen
    // registers, while with sixteen lanes the choice is one instruction on any register.
    template <bool Sixteen>
    __attribute__((target("avx2"))) static __m128i Select(__m128i mask, __m128i ifSet, __m128i ifClear) {
        if constexpr (Sixteen)
            return _mm_or_si128(_mm_and_si128(mask, ifSet), _mm_andnot_si128(mask, ifClear));
        else
            return _mm_blendv_epi8(ifClear, ifSet, mask);
    }
    __attribute__((target("avx2"))) static __m128i Sixteenths(__m128i v) {
        return _mm_and_si128(_mm_add_epi32(v, _mm_set1_epi32(0x800)), _mm_set1_epi32(~0xFFF));
    }
    __attribute__((target("avx2"))) static __m128i Next(__m128i v, __m128i next) {
        return _mm_castps_si128(_mm_permutevar_ps(_mm_castsi128_ps(v), next));
    }
    // The low 32 bits of (a x b) >> shift, with a 64-bit signed product.
    __attribute__((target("avx2"))) static __m128i MulShift(__m128i a, __m128i b, int shift) {
        const __m256i product = _mm256_mul_epi32(_mm256_cvtepi32_epi64(a), _mm256_cvtepi32_epi64(b));
        const __m256i low = _mm256_permutevar8x32_epi32(_mm256_srli_epi64(product, shift),
                                                        _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6));
        return _mm256_castsi256_si128(low);
    }
    __attribute__((target("avx2"))) static int32_t HorizontalMin(__m128i v) {
        v = _mm_min_epi32(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(1, 0, 3, 2)));
        return _mm_cvtsi128_si32(_mm_min_epi32(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(2, 3, 0, 1))));
    }
    __attribute__((target("avx2"))) static int32_t HorizontalMax(__m128i v) {
        v = _mm_max_epi32(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(1, 0, 3, 2)));
        return _mm_cvtsi128_si32(_mm_max_epi32(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(2, 3, 0, 1))));
    }
};
#endif

// A piece of a span as the perspective handlers hold it: up to eight pixels from dest, with u and v in 16.16
// texels (v not scaled by the width) and their steps per pixel.
struct Piece {
    uint32_t u, v, du, dv;
    uint16_t* dest;
    int32_t count;
};

// Pieces set up before they are drawn.
constexpr int kPieceBatch = 128;

// The pieces set up so far, a field an array: eight scanlines set up in lanes go in field by field, each
// field's lanes packed together, where records of a piece each would first have to be turned across.
struct PieceBatch {
    alignas(64) uint32_t u[kPieceBatch];
    alignas(64) uint32_t v[kPieceBatch];
    alignas(64) uint32_t du[kPieceBatch];
    alignas(64) uint32_t dv[kPieceBatch];
    alignas(64) uint16_t* dest[kPieceBatch];
    alignas(64) int32_t count[kPieceBatch];
    int32_t size = 0;

    bool Full() const { return size == kPieceBatch; }
    Piece At(int32_t i) const { return {u[i], v[i], du[i], dv[i], dest[i], count[i]}; }
    void Add(uint16_t* to, int32_t n, uint32_t startU, uint32_t startV, uint32_t stepU, uint32_t stepV) {
        u[size] = startU;
        v[size] = startV;
        du[size] = stepU;
        dv[size] = stepV;
        dest[size] = to;
        count[size] = n;
        ++size;
    }
    void Add(uint16_t* to, int32_t n, UV start, UV step) {
        Add(to, n, UOf(start), VOf(start), UOf(step), VOf(step));
    }
};

#if defined(SOFTRASTER_WIDE_PIECES)
// What the pieces of one polygon share, in eight lanes.
struct WidePieceState {
    __m256i uMask, vMask;
    __m128i rowShift;
    const void* texels;
    const uint16_t* palette;
};

__attribute__((target("avx2"))) inline WidePieceState MakeWidePieceState(uint32_t uMask, uint32_t vMask,
                                                                         uint32_t log2Width,
                                                                         const void* texels,
                                                                         const uint16_t* palette) {
    return {_mm256_set1_epi32(int(uMask)), _mm256_set1_epi32(int(vMask)), _mm_cvtsi32_si128(int(log2Width)),
            texels, palette};
}

// The texel indexes of a piece's eight pixels: the coordinates and indexes are worked out in lanes at once,
// and handed over two to a 64-bit word for the texels to be read one by one. Where a gather costs a load and
// more per lane, eight loads that go straight into their lanes cost less.
class PieceIndexes {
public:
    __attribute__((target("avx2"))) PieceIndexes(const Piece& p, const WidePieceState& c) {
        const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
        const __m256i u = _mm256_add_epi32(_mm256_set1_epi32(int(p.u)),
                                           _mm256_mullo_epi32(_mm256_set1_epi32(int(p.du)), lane));
        // (v + i dv) << n equals (v << n) + i (dv << n) in 32-bit arithmetic.
        const __m256i v =
            _mm256_sll_epi32(_mm256_add_epi32(_mm256_set1_epi32(int(p.v)),
                                              _mm256_mullo_epi32(_mm256_set1_epi32(int(p.dv)), lane)),
                             c.rowShift);
        const __m256i index = _mm256_srli_epi32(
            _mm256_or_si256(_mm256_and_si256(u, c.uMask), _mm256_and_si256(v, c.vMask)), 16);
        const __m128i low = _mm256_castsi256_si128(index), high = _mm256_extracti128_si256(index, 1);
        pairs[0] = uint64_t(_mm_cvtsi128_si64(low));
        pairs[1] = uint64_t(_mm_extract_epi64(low, 1));
        pairs[2] = uint64_t(_mm_cvtsi128_si64(high));
        pairs[3] = uint64_t(_mm_extract_epi64(high, 1));
    }
    uint32_t operator[](int lane) const { return uint32_t(pairs[lane >> 1] >> (32 * (lane & 1))); }

private:
    uint64_t pairs[4]; // the lower lane in the low half
};

// The texel indexes of a block of pieces (8, or a multiple of 16) worked out side by side, a piece a lane and
// a pixel a register: their coordinates step along together, an add a pixel, and the indexes go through
// memory to the texel reads, two pieces' to a read. A piece alone multiplies its steps out and hands its
// indexes over lane by lane, in more instructions than its eight texel reads take; sixteen lanes halve the
// index work of eight, and the longer a block, the less its loop and set-up weigh on each piece. GCC's own
// sixteen-lane intrinsics start from a register it calls uninitialised, and it says so.
#if !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif
template <int Pieces> class BlockIndexes {
public:
    __attribute__((target("avx2,avx512f,avx512bw,avx512vl")))
    BlockIndexes(const PieceBatch& b, int32_t i, const WidePieceState& c) {
        static_assert(Pieces == 8 || Pieces % 16 == 0);
        // A piece's store mask, as StorePiece makes it from its count n by bzhi: the low min(n mod 256, 8)
        // bits, for every n.
        for (int lanes = 0; lanes < Pieces; lanes += 8) {
            const __m256i n = _mm256_min_epu32(
                _mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(b.count + i + lanes)),
                                 _mm256_set1_epi32(0xFF)),
                _mm256_set1_epi32(8));
            const __m256i one = _mm256_set1_epi32(1);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(&masks[lanes]),
                             _mm256_cvtepi32_epi8(_mm256_sub_epi32(_mm256_sllv_epi32(one, n), one)));
        }
        // (v + i dv) << n equals (v << n) + i (dv << n) in 32-bit arithmetic.
        if constexpr (Pieces >= 16) {
            const __m512i uMask = _mm512_broadcastd_epi32(_mm256_castsi256_si128(c.uMask));
            const __m512i vMask = _mm512_broadcastd_epi32(_mm256_castsi256_si128(c.vMask));
            for (int lanes = 0; lanes < Pieces; lanes += 16) {
                __m512i u = _mm512_loadu_si512(b.u + i + lanes);
                const __m512i du = _mm512_loadu_si512(b.du + i + lanes);
                __m512i v = _mm512_sll_epi32(_mm512_loadu_si512(b.v + i + lanes), c.rowShift);
                const __m512i dv = _mm512_sll_epi32(_mm512_loadu_si512(b.dv + i + lanes), c.rowShift);
                for (int pixel = 0; pixel < 8; ++pixel) {
                    _mm512_store_si512(
                        &at[pixel][lanes],
                        _mm512_srli_epi32(
                            _mm512_or_si512(_mm512_and_si512(u, uMask), _mm512_and_si512(v, vMask)), 16));
                    u = _mm512_add_epi32(u, du);
                    v = _mm512_add_epi32(v, dv);
                }
            }
        } else {
            EightLanes(b, i, c);
        }
    }
    // The indexes alone, in eight lanes: for processors that store pieces without masks, whose drawing
    // reads the counts itself.
    struct IndexesOnly {};
    __attribute__((target("avx2")))
    BlockIndexes(const PieceBatch& b, int32_t i, const WidePieceState& c, IndexesOnly) {
        static_assert(Pieces == 8);
        EightLanes(b, i, c);
    }
    // The indexes of pieces k and k + 1 (k even), read for both at once: index[i] for pixel i of the one
    // that Shift (0 or 32) picks.
    class OfPair {
    public:
        OfPair(const BlockIndexes& block, int k) {
            for (int pixel = 0; pixel < 8; ++pixel)
                std::memcpy(&pairs[pixel], &block.at[pixel][k], sizeof(uint64_t));
        }
        template <int Shift> struct Half {
            const uint64_t* pairs;
            uint32_t operator[](int pixel) const { return uint32_t(pairs[pixel] >> Shift); }
        };
        Half<0> First() const { return {pairs}; }
        Half<32> Second() const { return {pairs}; }

    private:
        uint64_t pairs[8];
    };

    // The store masks of pieces k and k + 1, the first in the low byte.
    __attribute__((target("avx512f"))) __mmask16 MasksOf(int k) const {
        uint16_t both;
        std::memcpy(&both, &masks[k], sizeof both);
        return __mmask16(both);
    }

private:
    __attribute__((target("avx2"), always_inline)) inline void EightLanes(const PieceBatch& b, int32_t i,
                                                                          const WidePieceState& c) {
        __m256i u = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b.u + i));
        const __m256i du = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b.du + i));
        __m256i v =
            _mm256_sll_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(b.v + i)), c.rowShift);
        const __m256i dv =
            _mm256_sll_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(b.dv + i)), c.rowShift);
        for (int pixel = 0; pixel < 8; ++pixel) {
            _mm256_store_si256(
                reinterpret_cast<__m256i*>(at[pixel]),
                _mm256_srli_epi32(_mm256_or_si256(_mm256_and_si256(u, c.uMask), _mm256_and_si256(v, c.vMask)),
                                  16));
            u = _mm256_add_epi32(u, du);
            v = _mm256_add_epi32(v, dv);
        }
    }

    alignas(64) uint32_t at[8][Pieces];
    alignas(16) uint8_t masks[Pieces];
};
#if !defined(__clang__)
#pragma GCC diagnostic pop
#endif

// Eight 16-bit lanes, lane i from at(i).
template <typename At> __attribute__((target("avx2"))) inline __m128i LanesOf(At at) {
    __m128i lanes = _mm_cvtsi32_si128(int(at(0)));
    lanes = _mm_insert_epi16(lanes, int(at(1)), 1);
    lanes = _mm_insert_epi16(lanes, int(at(2)), 2);
    lanes = _mm_insert_epi16(lanes, int(at(3)), 3);
    lanes = _mm_insert_epi16(lanes, int(at(4)), 4);
    lanes = _mm_insert_epi16(lanes, int(at(5)), 5);
    lanes = _mm_insert_epi16(lanes, int(at(6)), 6);
    return _mm_insert_epi16(lanes, int(at(7)), 7);
}

// Eight bytes, byte i from at(i), widened to 16-bit lanes: a byte read from memory goes into its lane in one
// instruction.
template <typename At> __attribute__((target("avx2"))) inline __m128i ByteLanesOf(At at) {
    __m128i lanes = _mm_cvtsi32_si128(int(at(0)));
    lanes = _mm_insert_epi8(lanes, int(at(1)), 1);
    lanes = _mm_insert_epi8(lanes, int(at(2)), 2);
    lanes = _mm_insert_epi8(lanes, int(at(3)), 3);
    lanes = _mm_insert_epi8(lanes, int(at(4)), 4);
    lanes = _mm_insert_epi8(lanes, int(at(5)), 5);
    lanes = _mm_insert_epi8(lanes, int(at(6)), 6);
    return _mm_cvtepu8_epi16(_mm_insert_epi8(lanes, int(at(7)), 7));
}

// The eight texels of a piece, in 16-bit lanes, from its texel indexes (index[i] for pixel i).
template <int Group, typename Indexes>
__attribute__((target("avx2"))) inline __m128i SampleTexels(const Indexes& index, const WidePieceState& c) {
    if constexpr (Group == kGroup8 || Group == kGroup8Keyed)
        return ByteLanesOf([&](int i) { return static_cast<const uint8_t*>(c.texels)[index[i]]; });
    else
        return LanesOf([&](int i) { return static_cast<const uint16_t*>(c.texels)[index[i]]; });
}

// The texel values of a piece and the pixels they draw, in 16-bit lanes.
template <int Group, typename Indexes>
__attribute__((target("avx2"))) inline void SamplePiece(const Indexes& index, const WidePieceState& c,
                                                        __m128i& texels, __m128i& pixels) {
    if constexpr (Group == kGroup8 || Group == kGroup8Keyed) {
        uint32_t texel[8];
        for (int i = 0; i < 8; ++i)
            texel[i] = static_cast<const uint8_t*>(c.texels)[index[i]];
        texels = LanesOf([&](int i) { return texel[i]; });
        pixels = LanesOf([&](int i) { return c.palette[texel[i]]; });
    } else {
        texels = SampleTexels<Group>(index, c);
        pixels = texels;
    }
}

// A piece's eight pixels in one store over the row, as StoreEight makes it: the lanes past its count, and
// where keyed those of texel 0, keep the row's pixels. Pixels and texels in 16-bit lanes.
template <int Group>
__attribute__((target("avx2"))) inline void BlendPiece(const Piece& p, __m128i pixels, __m128i texels) {
    __m128i draw = _mm_cmpgt_epi16(_mm_set1_epi16(short(p.count)), _mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7));
    if constexpr (Group == kGroup16Keyed || Group == kGroup8Keyed)
        draw = _mm_andnot_si128(_mm_cmpeq_epi16(texels, _mm_setzero_si128()), draw);
    __m128i* const out = reinterpret_cast<__m128i*>(p.dest);
    _mm_storeu_si128(out, _mm_blendv_epi8(_mm_loadu_si128(out), pixels, draw));
}

// A piece's pixels where the processor stores 16-bit lanes under a mask: only the piece's own pixels, and
// where keyed only those of texels other than 0, are written, and the row is not read first.
template <int Group>
__attribute__((target("avx2,bmi2,avx512f,avx512bw,avx512vl"))) inline void
StorePiece(uint16_t* dest, __mmask8 draw, __m128i pixels, __m128i texels) {
    if constexpr (Group == kGroup16Keyed || Group == kGroup8Keyed)
        draw = _mm_mask_test_epi16_mask(draw, texels, texels);
    _mm_mask_storeu_epi16(dest, draw, pixels);
}
template <int Group>
__attribute__((target("avx2,bmi2,avx512f,avx512bw,avx512vl"))) inline void
StorePiece(const Piece& p, __m128i pixels, __m128i texels) {
    StorePiece<Group>(p.dest, __mmask8(_bzhi_u32(0xFF, uint32_t(p.count))), pixels, texels);
}

// Pieces with eight-lane integer instructions.
template <int Group>
__attribute__((target("avx2"))) void DrawPiecesWide(const PieceBatch& b, int32_t i, uint32_t uMask,
                                                    uint32_t vMask, uint32_t log2Width, const void* texels,
                                                    const uint16_t* palette) {
    const WidePieceState c = MakeWidePieceState(uMask, vMask, log2Width, texels, palette);
    // Blocks of eight share their index work; the rest go one by one.
    for (; b.size - i >= 8; i += 8) {
        const BlockIndexes<8> block(b, i, c, BlockIndexes<8>::IndexesOnly{});
        for (int k = 0; k < 8; k += 2) {
            const BlockIndexes<8>::OfPair pair(block, k);
            __m128i texel[2], pixel[2];
            SamplePiece<Group>(pair.First(), c, texel[0], pixel[0]);
            SamplePiece<Group>(pair.Second(), c, texel[1], pixel[1]);
            BlendPiece<Group>(b.At(i + k), pixel[0], texel[0]);
            BlendPiece<Group>(b.At(i + k + 1), pixel[1], texel[1]);
        }
    }
    for (; i < b.size; ++i) {
        const Piece p = b.At(i);
        __m128i texel, pixel;
        SamplePiece<Group>(PieceIndexes(p, c), c, texel, pixel);
        BlendPiece<Group>(p, pixel, texel);
    }
}

// The pieces of one block from i on, stored under masks.
template <int Group, int Pieces>
__attribute__((target("avx2,bmi2,avx512f,avx512bw,avx512vl"))) inline void
DrawBlock(const PieceBatch& b, int32_t i, const WidePieceState& c) {
    const BlockIndexes<Pieces> block(b, i, c);
    for (int k = 0; k < Pieces; k += 2) {
        const typename BlockIndexes<Pieces>::OfPair pair(block, k);
        __m128i texel[2], pixel[2];
        SamplePiece<Group>(pair.First(), c, texel[0], pixel[0]);
        SamplePiece<Group>(pair.Second(), c, texel[1], pixel[1]);
        const __mmask16 draw = block.MasksOf(k);
        StorePiece<Group>(b.dest[i + k], __mmask8(draw), pixel[0], texel[0]);
        StorePiece<Group>(b.dest[i + k + 1], __mmask8(_kshiftri_mask16(draw, 8)), pixel[1], texel[1]);
    }
}

// Pieces stored under masks.
template <int Group>
__attribute__((target("avx2,bmi2,avx512f,avx512bw,avx512vl"))) void
DrawPiecesMasked(const PieceBatch& b, int32_t i, uint32_t uMask, uint32_t vMask, uint32_t log2Width,
                 const void* texels, const uint16_t* palette) {
    const WidePieceState c = MakeWidePieceState(uMask, vMask, log2Width, texels, palette);
    // Blocks of 32, 16 and 8 pieces share their index work; the rest go one by one.
    for (; b.size - i >= 32; i += 32)
        DrawBlock<Group, 32>(b, i, c);
    for (; b.size - i >= 16; i += 16)
        DrawBlock<Group, 16>(b, i, c);
    for (; b.size - i >= 8; i += 8)
        DrawBlock<Group, 8>(b, i, c);
    for (; i < b.size; ++i) {
        const Piece p = b.At(i);
        __m128i texel, pixel;
        SamplePiece<Group>(PieceIndexes(p, c), c, texel, pixel);
        StorePiece<Group>(p, pixel, texel);
    }
}

// The pixels of pieces i to i + 3 from their 8-bit texels t[0..3], in 16-bit lanes: the palette row's 256
// entries sit in eight registers, where a permute takes an entry of two registers by the index's low six bits
// and bits 6 and 7 choose the pair.
template <int Group>
__attribute__((target("avx2,bmi2,avx512f,avx512bw,avx512vl"))) inline void
LookUpFour(const PieceBatch& b, int32_t i, const __m512i (&row)[8], const __m128i (&t)[4]) {
    const __m512i index = _mm512_inserti32x4(
        _mm512_inserti32x4(_mm512_inserti32x4(_mm512_zextsi128_si512(t[0]), t[1], 1), t[2], 2), t[3], 3);
    const __mmask32 second = _mm512_test_epi16_mask(index, _mm512_set1_epi16(64));
    const __m512i low = _mm512_mask_blend_epi16(second, _mm512_permutex2var_epi16(row[0], index, row[1]),
                                                _mm512_permutex2var_epi16(row[2], index, row[3]));
    const __m512i high = _mm512_mask_blend_epi16(second, _mm512_permutex2var_epi16(row[4], index, row[5]),
                                                 _mm512_permutex2var_epi16(row[6], index, row[7]));
    const __m512i pixels =
        _mm512_mask_blend_epi16(_mm512_test_epi16_mask(index, _mm512_set1_epi16(128)), low, high);
    StorePiece<Group>(b.At(i), _mm512_maskz_extracti32x4_epi32(__mmask8(0xF), pixels, 0), t[0]);
    StorePiece<Group>(b.At(i + 1), _mm512_maskz_extracti32x4_epi32(__mmask8(0xF), pixels, 1), t[1]);
    StorePiece<Group>(b.At(i + 2), _mm512_maskz_extracti32x4_epi32(__mmask8(0xF), pixels, 2), t[2]);
    StorePiece<Group>(b.At(i + 3), _mm512_maskz_extracti32x4_epi32(__mmask8(0xF), pixels, 3), t[3]);
}

// The 8-bit pieces of one block from i on, four at a time.
template <int Group, int Pieces>
__attribute__((target("avx2,bmi2,avx512f,avx512bw,avx512vl"))) inline void
DrawPalettisedBlock(const PieceBatch& b, int32_t i, const WidePieceState& c, const __m512i (&row)[8]) {
    const BlockIndexes<Pieces> block(b, i, c);
    for (int k = 0; k < Pieces; k += 4) {
        const typename BlockIndexes<Pieces>::OfPair first(block, k), second(block, k + 2);
        const __m128i t[4] = {SampleTexels<Group>(first.First(), c), SampleTexels<Group>(first.Second(), c),
                              SampleTexels<Group>(second.First(), c),
                              SampleTexels<Group>(second.Second(), c)};
        LookUpFour<Group>(b, i + k, row, t);
    }
}

// 8-bit pieces four at a time where the processor permutes 16-bit lanes across two registers: the whole
// palette row (256 entries) sits in eight registers, and the pixels of four pieces are looked up there at
// once instead of read from memory one by one. Blocks share their index work as in DrawPiecesMasked.
template <int Group>
__attribute__((target("avx2,bmi2,avx512f,avx512bw,avx512vl"))) void
DrawPalettisedPieces(const PieceBatch& b, int32_t i, uint32_t uMask, uint32_t vMask, uint32_t log2Width,
                     const void* texels, const uint16_t* palette) {
    static_assert(Group == kGroup8 || Group == kGroup8Keyed);
    const WidePieceState c = MakeWidePieceState(uMask, vMask, log2Width, texels, palette);
    __m512i row[8];
    for (int i = 0; i < 8; ++i)
        row[i] = _mm512_loadu_si512(palette + 32 * i);
    for (; b.size - i >= 32; i += 32)
        DrawPalettisedBlock<Group, 32>(b, i, c, row);
    for (; b.size - i >= 8; i += 8)
        DrawPalettisedBlock<Group, 8>(b, i, c, row);
    for (; b.size - i >= 4; i += 4) {
        const __m128i t[4] = {SampleTexels<Group>(PieceIndexes(b.At(i), c), c),
                              SampleTexels<Group>(PieceIndexes(b.At(i + 1), c), c),
                              SampleTexels<Group>(PieceIndexes(b.At(i + 2), c), c),
                              SampleTexels<Group>(PieceIndexes(b.At(i + 3), c), c)};
        LookUpFour<Group>(b, i, row, t);
    }
    DrawPiecesMasked<Group>(b, i, uMask, vMask, log2Width, texels, palette);
}

// The instruction sets the pieces can use, asked of the processor once as the driver loads.
struct WideInstructions {
    bool wide = false;   // AVX2, BMI1 and BMI2
    bool masked = false; // AVX-512 F, DQ, BW and VL
};

const WideInstructions s_wideInstructions = [] {
    const shim::cpu::WideInstructions found = shim::cpu::query_wide_instructions();
    return WideInstructions{found.avx2, found.avx512};
}();
bool s_widePieces = s_wideInstructions.wide;
bool s_maskedPieces = s_wideInstructions.wide && s_wideInstructions.masked;
bool s_spanLanes = s_wideInstructions.wide;
#endif

using PiecesFunction = void (*)(const PieceBatch& b, int32_t i, uint32_t uMask, uint32_t vMask,
                                uint32_t log2Width, const void* texels, const uint16_t* palette);

// What a polygon's pieces are drawn with: pieces set up for two polygons that give the same may be drawn
// together.
struct PieceDrawing {
    uint32_t uMask, vMask;
    const void* texels;
    const uint16_t* palette;
    uint32_t log2Width;
    PiecesFunction pieces;

    bool operator==(const PieceDrawing&) const = default;
    // Draws the batch's pieces and empties it.
    void Draw(PieceBatch& b) const {
        pieces(b, 0, uMask, vMask, log2Width, texels, palette);
        b.size = 0;
    }
};

// How the perspective handlers draw their pieces of at most eight pixels, with u and v in 16.16 texels (v not
// scaled by the width) and their steps per pixel: Pieces for pieces whose eight pixels from the destination
// lie inside the row, each in one branchless store (SpanEight), Any for the others. Both renderers draw them
// so: the MMX routines draw the same pixels from the same coordinates, but a piece of eight is cheaper in one
// store than in pairs.
template <int Group> class PieceDrawer {
public:
    // with: how the pieces are drawn, where the caller already knows.
    explicit PieceDrawer(const TexturedSetup& ts, PiecesFunction with = PiecesOf())
        : uMask(SpanUWrapMask(ts.log2Width)), vMask(SpanVRowMask(ts.log2Width, ts.log2Height)),
          texels(ts.texels), palette(ts.paletteRow), log2Width(uint32_t(ts.log2Width)), pieces(with) {}
    void Any(uint16_t* dest, int32_t count, uint32_t u, uint32_t v, uint32_t du, uint32_t dv) const {
        SpanPixels<Group>(dest, count, u, v << log2Width, du, dv << log2Width, uMask, vMask, texels, palette);
    }
    // Eight lanes at a time where the processor has the instructions.
    // Draws the batch's pieces and empties it.
    void Pieces(PieceBatch& b) const { Drawing().Draw(b); }
    PieceDrawing Drawing() const { return {uMask, vMask, texels, palette, log2Width, pieces}; }

#if defined(SOFTRASTER_WIDE_PIECES)
    // The pieces stored under masks, as the spans set up in lanes always have them.
    static PiecesFunction Masked() {
        if constexpr (Group == kGroup8 || Group == kGroup8Keyed)
            return DrawPalettisedPieces<Group>;
        else
            return DrawPiecesMasked<Group>;
    }
#endif

private:
    static void DrawPiecesPlain(const PieceBatch& b, int32_t i, uint32_t uMask, uint32_t vMask,
                                uint32_t log2Width, const void* texels, const uint16_t* palette) {
        for (; i < b.size; ++i) {
            const Piece p = b.At(i);
            SpanEight<Group>(p.dest, p.count, p.u, p.v << log2Width, p.du, p.dv << log2Width, uMask, vMask,
                             texels, palette);
        }
    }

    // Chosen once per polygon, so the span loop holds one call.
    static PiecesFunction PiecesOf() {
#if defined(SOFTRASTER_WIDE_PIECES)
        if (s_widePieces) {
            if (s_maskedPieces)
                return Masked();
            return DrawPiecesWide<Group>;
        }
#endif
        return DrawPiecesPlain;
    }

    uint32_t uMask, vMask;
    const void* texels;
    const uint16_t* palette;
    uint32_t log2Width;
    PiecesFunction pieces;
};

// The pieces that the handlers setting up spans in lanes have set up and not yet drawn, with what draws them.
// A polygon leaves its pieces to be drawn with the next polygons': a small one has only a few, which drawn
// alone go one at a time, while eight together share their index work. Anything else that draws, or that
// lets go of the frame, the texels or the palette rows they refer to, draws them first (DrawPendingPieces).
struct PendingPieces {
    PieceBatch batch;
    PieceDrawing drawing{};
};
PendingPieces s_pending;

void DrawPending() {
    if (s_pending.batch.size != 0)
        s_pending.drawing.Draw(s_pending.batch);
}

// 65536 / n for a last piece of n = 1..8 pixels: the reciprocal table's entry for n whole pixels, without
// reaching into a table of 64 KB.
constexpr std::array<uint32_t, 9> kPieceReciprocal = [] {
    std::array<uint32_t, 9> q{};
    for (uint32_t n = 1; n < 9; ++n)
        q[n] = 65536u / n;
    return q;
}();

// The piece ends of one span: the perspective set-up of its t and table row, and u and v at the end of each
// full piece of eight pixels, k = 1..full. A span's record holds left x, u, v, w, then right x, u, v, w.
class SpanPieceEnds {
public:
    explicit SpanPieceEnds(const int32_t* r) : SpanPieceEnds(r, r[3] > r[7]) {}
    UV At(int32_t k) const {
        const int64_t t = t0 + int64_t(k - 1) * tDelta;
        return lerp.At(fraction.At(uint32_t(t > 0 ? t : 0)));
    }

private:
    // The far end is the right one when the left is nearer, else the left one.
    SpanPieceEnds(const int32_t* r, bool leftNear)
        : fraction(SpanDepthRow(r[3], r[7], leftNear)),
          lerp(leftNear ? r + 5 : r + 1, leftNear ? r + 1 : r + 5) {
        const int32_t xl = r[0], xr = r[4];
        // The fraction of the span per pixel; the right end's distance to the next whole pixel sets the first
        // t.
        const uint32_t tStep = uint32_t((uint64_t(1) << 32) / uint32_t(std::max(WrapSub(xr, xl), 0x1000)));
        const int32_t d = (0x10000 - (xr & 0xFFFF)) & 0xFFFF;
        const uint32_t tFirst = uint32_t((uint64_t(tStep) * uint64_t(d)) >> 16);
        // End k lies 8 k pixels from the first, t running from the far end and held at 0 once it falls below.
        t0 = int64_t(tFirst) + 8 * int64_t(tStep);
        tDelta = 8 * int64_t(tStep);
        if (leftNear) {
            t0 = std::max<int64_t>(0x10000 - t0, 0);
            tDelta = -tDelta;
        }
    }
    static int32_t SpanDepthRow(int32_t wl, int32_t wr, bool leftNear) {
        const int32_t wFar = leftNear ? wr : wl;
        const int32_t wNear = leftNear ? wl : wr;
        return wl != wr && wNear > 0 ? DepthRow(double(wFar) / double(wNear)) : 0;
    }

    PerspectiveRow fraction;
    TextureLerp lerp;
    int64_t t0, tDelta;
};

// A scanline that reaches past the frame buffer's left or right side: only the pieces inside are computed
// and drawn, each cut to the frame buffer.
template <typename Drawer>
void DrawClippedPerspectiveSpan(const Drawer& draw, uint16_t* row, int32_t first, int32_t count,
                                const int32_t* r) {
    const int32_t frameWidth = g_RasterState.width;
    if (first >= frameWidth || first + count <= 0)
        return;
    const UV right = LoadUV(r + 5);
    UV uv = LoadUV(r + 1);
    if (count <= 8) {
        DrawPiece(draw, row, first, count, uv, StepsOver(right, uv, kPieceReciprocal[count]));
        return;
    }
    const SpanPieceEnds ends(r);
    const int32_t full = (count - 1) >> 3;
    const int32_t last = ((count - 1) & 7) + 1;
    const int32_t kBegin = first < 0 ? std::min(1 + (-first) / 8, full + 1) : 1;
    const int32_t kEnd = std::min(full, (frameWidth - first + 7) / 8);
    if (kBegin > 1)
        uv = ends.At(kBegin - 1);
    for (int32_t k = kBegin; k <= kEnd; ++k) {
        const UV end = ends.At(k);
        DrawPiece(draw, row, first + 8 * (k - 1), 8, uv, EighthOf(end, uv));
        uv = end;
    }
    // The last piece runs from the end of the full ones to the right end, its steps over its own length.
    const int32_t lastX = first + 8 * full;
    if (lastX >= frameWidth || lastX + last <= 0)
        return;
    if (kEnd != full || kBegin > full)
        uv = ends.At(full);
    DrawPiece(draw, row, lastX, last, uv, StepsOver(right, uv, kPieceReciprocal[last]));
}

#if defined(SOFTRASTER_WIDE_PIECES)
// The instructions the spans of eight scanlines at once take: sixteen-lane registers and masks.
#define SOFTRASTER_SPAN_LANES "avx2,bmi,bmi2,avx512f,avx512dq,avx512bw,avx512vl"
// GCC's own sixteen-lane intrinsics start from a register it calls uninitialised, and it says so.
#if !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif

// Eight records, one a register, turned into their fields, a scanline a lane.
__attribute__((target("avx2"), always_inline)) inline void TurnRecordLanes(const __m256i (&row)[8],
                                                                           __m256i* field) {
    __m256i pair[8], quad[8];
    for (int i = 0; i < 8; i += 2) {
        pair[i] = _mm256_unpacklo_epi32(row[i], row[i + 1]);
        pair[i + 1] = _mm256_unpackhi_epi32(row[i], row[i + 1]);
    }
    for (int i = 0; i < 8; i += 4) {
        quad[i] = _mm256_unpacklo_epi64(pair[i], pair[i + 2]);
        quad[i + 1] = _mm256_unpackhi_epi64(pair[i], pair[i + 2]);
        quad[i + 2] = _mm256_unpacklo_epi64(pair[i + 1], pair[i + 3]);
        quad[i + 3] = _mm256_unpackhi_epi64(pair[i + 1], pair[i + 3]);
    }
    for (int f = 0; f < 4; ++f) {
        field[f] = _mm256_permute2x128_si256(quad[f], quad[f + 4], 0x20);
        field[f + 4] = _mm256_permute2x128_si256(quad[f], quad[f + 4], 0x31);
    }
}

// The records of the scanlines [0, rows) from r on, a field a register and a scanline a lane: left x, u, v,
// w, then right x, u, v, w. The lanes past rows hold 0 and read nothing.
__attribute__((target(SOFTRASTER_SPAN_LANES))) inline void LoadRecordLanes(const int32_t* r, int32_t rows,
                                                                           __m256i* field) {
    __m256i row[8];
    for (int i = 0; i < 8; ++i)
        row[i] = _mm256_maskz_loadu_epi32(__mmask8(i < rows ? 0xFF : 0), r + i * kRecordStride);
    TurnRecordLanes(row, field);
}

// TextureLerp's base + s x delta, rounded to nearest and wrapped to 32 bits, in eight lanes: the same two
// roundings and the same conversion, none fused.
__attribute__((target(SOFTRASTER_SPAN_LANES))) inline __m256i LerpLanes(__m512d s, __m512d base,
                                                                        __m512d delta) {
    constexpr int kNearest = _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC;
    const __m512d sum = _mm512_add_round_pd(base, _mm512_mul_round_pd(s, delta, kNearest), kNearest);
    return _mm512_cvtepi64_epi32(
        _mm512_castpd_si512(_mm512_add_round_pd(sum, _mm512_set1_pd(6755399441055744.0), kNearest)));
}

// Entries of the perspective table in eight lanes, a depth row a lane: worked out as PerspectiveEntry works
// them out rather than read, as eight reads one at a time cost more than a division. Each of its steps but
// the division is exact in floats (t and q are whole numbers over 512 and 128, and (1 - t) q + t one over
// 65536 below 2^17), so an entry is the rounded quotient of 128 column by (512 - column) row + 128 column,
// that is 512 row + (128 - row) column. Row 0 is t, column / 512, the same quotient as 128 column by 65536:
// the divisor with row taken as 128. Column 512 gives 65536 / 65536 whatever the row, so columns past the
// table held at 512 give the 1 beyond it. The divisor's sums wrap alike in either form.
class PerspectiveRowLanes {
public:
    __attribute__((target(SOFTRASTER_SPAN_LANES))) explicit PerspectiveRowLanes(__m256i row) {
        const __m256i q =
            _mm256_mask_mov_epi32(_mm256_set1_epi32(128), _mm256_test_epi32_mask(row, row), row);
        far = _mm256_slli_epi32(q, 9);
        slope = _mm256_sub_epi32(_mm256_set1_epi32(128), q);
    }
    // The same with eight-lane instructions alone.
    struct EightLanes {};
    __attribute__((target("avx2"), always_inline)) PerspectiveRowLanes(__m256i row, EightLanes) {
        const __m256i q =
            _mm256_blendv_epi8(row, _mm256_set1_epi32(128), _mm256_cmpeq_epi32(row, _mm256_setzero_si256()));
        far = _mm256_slli_epi32(q, 9);
        slope = _mm256_sub_epi32(_mm256_set1_epi32(128), q);
    }
    // Each lane's row taken from a table of rows worked out before, by index.
    __attribute__((target("avx2"), always_inline))
    PerspectiveRowLanes(const PerspectiveRowLanes& rows, __m256i index)
        : far(_mm256_permutevar8x32_epi32(rows.far, index)),
          slope(_mm256_permutevar8x32_epi32(rows.slope, index)) {}
    // The entries at the columns, unsigned.
    __attribute__((target("avx2"), always_inline)) __m256 At(__m256i column) const {
        const __m256i c = _mm256_min_epu32(column, _mm256_set1_epi32(kPerspectiveColumns));
        const __m256 num = _mm256_cvtepi32_ps(_mm256_slli_epi32(c, 7));
        const __m256 den = _mm256_cvtepi32_ps(_mm256_add_epi32(far, _mm256_mullo_epi32(c, slope)));
        return _mm256_div_ps(num, den);
    }

private:
    __m256i far, slope;
};

// StepsOver in eight lanes: ((end - start) x q) >> 16 with a 64-bit signed product, the low 32 bits kept.
__attribute__((target(SOFTRASTER_SPAN_LANES))) inline __m256i StepsOverLanes(__m256i end, __m256i start,
                                                                             __m256i q) {
    const __m512i product =
        _mm512_mul_epi32(_mm512_cvtepi32_epi64(_mm256_sub_epi32(end, start)), _mm512_cvtepu32_epi64(q));
    return _mm512_cvtepi64_epi32(_mm512_srai_epi64(product, 16));
}

// The pieces of the lanes in mask, one after another at the batch's end: a piece of each scanline a lane.
// Eight pieces' room there is written.
__attribute__((target(SOFTRASTER_SPAN_LANES))) inline void AppendPieces(__mmask8 mask, __m256i u, __m256i v,
                                                                        __m256i du, __m256i dv, __m512i dest,
                                                                        __m256i count, PieceBatch& b) {
    const int32_t at = b.size;
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(b.u + at), _mm256_maskz_compress_epi32(mask, u));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(b.v + at), _mm256_maskz_compress_epi32(mask, v));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(b.du + at), _mm256_maskz_compress_epi32(mask, du));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(b.dv + at), _mm256_maskz_compress_epi32(mask, dv));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(b.count + at), _mm256_maskz_compress_epi32(mask, count));
    _mm512_storeu_si512(b.dest + at, _mm512_maskz_compress_epi64(mask, dest));
    b.size = at + __builtin_popcount(mask);
}

// Fewer scanlines than this are set up one at a time: a group of eight costs about as much as six scanlines
// set up alone. Polygons of more than four corners and fewer than kLaneTallMin scanlines, whose spans are
// short, are set up one at a time throughout.
constexpr int32_t kLaneRowsMin = 6;
constexpr int32_t kLaneTallMin = 12;

// The pieces of the scanlines [0, rows) from r on set up together, one scanline a lane, with the sums,
// divisions and roundings of SpanPieceEnds and the scanline-at-a-time loop: no branch depends on a single
// span, so the scanlines' divisions and table reads overlap. False, with nothing added, when a span reaches
// past the frame's sides: those scanlines go one at a time.
template <typename Drawer>
__attribute__((target(SOFTRASTER_SPAN_LANES), always_inline)) inline bool
AddSpanLanes(const Drawer& draw, const __m256i* field, int32_t rows, uint8_t* rowBytes, intptr_t pitch,
             int32_t frameWidth, PieceBatch& batch) {
    const __m256i xl = field[0], ul = field[1], vl = field[2], wl = field[3];
    const __m256i xr = field[4], ur = field[5], vr = field[6], wr = field[7];
    const __m256i zero = _mm256_setzero_si256(), one = _mm256_set1_epi32(1);
    const __m256i pixelEnd = _mm256_set1_epi32(0xFFFF);
    const __m256i first = _mm256_srai_epi32(_mm256_add_epi32(xl, pixelEnd), 16);
    const __m256i count = _mm256_sub_epi32(_mm256_srai_epi32(_mm256_add_epi32(xr, pixelEnd), 16), first);
    const __mmask8 drawn =
        _mm256_mask_cmpgt_epi32_mask(__mmask8(_bzhi_u32(0xFF, uint32_t(rows))), count, zero);
    if (drawn == 0)
        return true;
    const __m256i full = _mm256_srai_epi32(_mm256_sub_epi32(count, one), 3);
    const __m256i last =
        _mm256_add_epi32(_mm256_and_si256(_mm256_sub_epi32(count, one), _mm256_set1_epi32(7)), one);
    const __m256i width = _mm256_set1_epi32(frameWidth);
    const __mmask8 outside = _mm256_mask_cmplt_epi32_mask(drawn, first, zero) |
                             _mm256_mask_cmpgt_epi32_mask(drawn, first, _mm256_sub_epi32(width, count));
    if (outside != 0)
        return false;
    // Last pieces whose eight pixels from their start reach past the row's end, counted in columns (on the
    // frame's last row they may lie past the buffer): drawn on their own, as one scanline at a time draws
    // them, while the rest of their group stays in lanes.
    const __mmask8 pastEnd =
        _mm256_mask_cmpgt_epi32_mask(drawn, _mm256_sub_epi32(_mm256_add_epi32(first, count), last),
                                     _mm256_sub_epi32(width, _mm256_set1_epi32(8)));
    // Each round of pieces, one a lane, goes after the last: not in the order one scanline at a time gives,
    // which does not matter, as a polygon's pieces share no pixel and are stored under masks.
    const auto room = [&] {
        if (batch.size > kPieceBatch - 8)
            draw.Pieces(batch);
    };
    const __m512i rowStart = _mm512_add_epi64(
        _mm512_setr_epi64(0, pitch, 2 * pitch, 3 * pitch, 4 * pitch, 5 * pitch, 6 * pitch, 7 * pitch),
        _mm512_set1_epi64(reinterpret_cast<intptr_t>(rowBytes)));
    const __m512i firstDest = _mm512_add_epi64(rowStart, _mm512_slli_epi64(_mm512_cvtepi32_epi64(first), 1));
    __m256i u = ul, v = vl;
    // Spans of eight pixels or fewer are one piece from the left end: no depth at all.
    if (_mm256_mask_cmpgt_epi32_mask(drawn, count, _mm256_set1_epi32(8)) != 0) {
        const int32_t most =
            _mm512_reduce_max_epi32(_mm512_zextsi256_si512(_mm256_maskz_mov_epi32(drawn, full)));
        // The depth row: the far end is the right one when the left is nearer.
        constexpr int kNearest = _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC;
        const __mmask8 leftNear = _mm256_cmpgt_epi32_mask(wl, wr);
        const __m256i wFar = _mm256_mask_blend_epi32(leftNear, wl, wr);
        const __m256i wNear = _mm256_mask_blend_epi32(leftNear, wr, wl);
        const __m512d ratio =
            _mm512_div_round_pd(_mm512_cvtepi32_pd(wFar), _mm512_cvtepi32_pd(wNear), kNearest);
        // DepthRow's 128 ratio rounded: 1.5 x 2^45 added rounds the ratio to 128ths into the mantissa's low
        // bits, as 1.5 x 2^52 does 128 ratio, with no multiplication to wait for.
        const __m256i ratioRow = _mm512_cvtepi64_epi32(
            _mm512_castpd_si512(_mm512_add_round_pd(ratio, _mm512_set1_pd(52776558133248.0), kNearest)));
        const __mmask8 ratioUsed = _mm256_cmpneq_epi32_mask(wl, wr) & _mm256_cmpgt_epi32_mask(wNear, zero) &
                                   _mm256_cmplt_epu32_mask(ratioRow, _mm256_set1_epi32(kPerspectiveRows));
        const PerspectiveRowLanes perspective(_mm256_maskz_mov_epi32(ratioUsed, ratioRow));
        static_assert(kPerspectiveColumns == 1 << 9);

        // The fraction of the span per pixel, 2^32 / width: the double division is exact once truncated, as
        // the quotient lies below 2^20 and a whole number is at least 1 / width away from any other.
        const __m256i spanWidth = _mm256_max_epi32(_mm256_sub_epi32(xr, xl), _mm256_set1_epi32(0x1000));
        const __m512d quotient =
            _mm512_div_round_pd(_mm512_set1_pd(4294967296.0), _mm512_cvtepi32_pd(spanWidth), kNearest);
        const __m256i tStep = _mm512_cvttpd_epi32(quotient);
        // The first end, tStep (8 + toPixel / 65536) truncated, worked out in doubles: tStep is at most 2^20
        // and the factor has 19 significant bits, so the product is exact and its whole part is
        // tFirst + 8 tStep, with two steps fewer after the division than in integers.
        const __m256i toPixel =
            _mm256_and_si256(_mm256_sub_epi32(_mm256_set1_epi32(0x10000), xr), _mm256_set1_epi32(0xFFFF));
        const __m512d firstFactor = _mm512_add_round_pd(
            _mm512_mul_round_pd(_mm512_cvtepi32_pd(toPixel), _mm512_set1_pd(1.0 / 65536.0), kNearest),
            _mm512_set1_pd(8.0), kNearest);
        __m256i t = _mm512_cvttpd_epi32(_mm512_mul_round_pd(
            _mm512_roundscale_pd(quotient, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC), firstFactor, kNearest));
        __m256i tDelta = _mm256_slli_epi32(tStep, 3);
        t = _mm256_mask_max_epi32(t, leftNear, _mm256_sub_epi32(_mm256_set1_epi32(0x10000), t), zero);
        tDelta = _mm256_mask_sub_epi32(tDelta, leftNear, zero, tDelta);

        const __m256i farU = _mm256_mask_blend_epi32(leftNear, ul, ur),
                      nearU = _mm256_mask_blend_epi32(leftNear, ur, ul);
        const __m256i farV = _mm256_mask_blend_epi32(leftNear, vl, vr),
                      nearV = _mm256_mask_blend_epi32(leftNear, vr, vl);
        const __m512d baseU = _mm512_cvtepi32_pd(farU),
                      deltaU = _mm512_cvtepi32_pd(_mm256_sub_epi32(nearU, farU));
        const __m512d baseV = _mm512_cvtepi32_pd(farV),
                      deltaV = _mm512_cvtepi32_pd(_mm256_sub_epi32(nearV, farV));

        __m512i dest = firstDest;
        for (int32_t k = 1; k <= most; ++k) {
            const __mmask8 active = _mm256_mask_cmpge_epi32_mask(drawn, full, _mm256_set1_epi32(k));
            const __m512d s =
                _mm512_cvtps_pd(perspective.At(_mm256_srli_epi32(_mm256_max_epi32(t, zero), 7)));
            const __m256i endU = LerpLanes(s, baseU, deltaU), endV = LerpLanes(s, baseV, deltaV);
            room();
            AppendPieces(active, u, v, _mm256_srai_epi32(_mm256_sub_epi32(endU, u), 3),
                         _mm256_srai_epi32(_mm256_sub_epi32(endV, v), 3), dest, _mm256_set1_epi32(8), batch);
            u = _mm256_mask_mov_epi32(u, active, endU);
            v = _mm256_mask_mov_epi32(v, active, endV);
            dest = _mm512_add_epi64(dest, _mm512_set1_epi64(16));
            t = _mm256_add_epi32(t, tDelta);
        }
    }
    // The last piece runs from the end of the full ones to the right end, its steps over its own length.
    const __m256i q =
        _mm256_permutevar8x32_epi32(_mm256_setr_epi32(65536 / 1, 65536 / 2, 65536 / 3, 65536 / 4, 65536 / 5,
                                                      65536 / 6, 65536 / 7, 65536 / 8),
                                    _mm256_sub_epi32(last, one));
    const __m256i du = StepsOverLanes(ur, u, q), dv = StepsOverLanes(vr, v, q);
    const __m512i lastDest = _mm512_add_epi64(firstDest, _mm512_slli_epi64(_mm512_cvtepi32_epi64(full), 4));
    room();
    AppendPieces(__mmask8(drawn & ~pastEnd), u, v, du, dv, lastDest, last, batch);
    if (pastEnd != 0) [[unlikely]] {
        // Drawn at once, so after every piece before them.
        draw.Pieces(batch);
        alignas(32) uint32_t lane[5][8];
        alignas(64) uint16_t* to[8];
        const __m256i fields[5] = {u, v, du, dv, last};
        for (int f = 0; f < 5; ++f)
            _mm256_store_si256(reinterpret_cast<__m256i*>(lane[f]), fields[f]);
        _mm512_store_si512(to, lastDest);
        for (unsigned left = pastEnd; left != 0; left &= left - 1) {
            const int i = __builtin_ctz(left);
            draw.Any(to[i], int32_t(lane[4][i]), lane[0][i], lane[1][i], lane[2][i], lane[3][i]);
        }
    }
    return true;
}

// AddSpanLanes over the records of the scanlines [0, rows) from r on.
template <typename Drawer>
__attribute__((target(SOFTRASTER_SPAN_LANES))) bool
AddSpansInLanes(const Drawer& draw, const int32_t* r, int32_t rows, uint8_t* rowBytes, intptr_t pitch,
                int32_t frameWidth, PieceBatch& batch) {
    __m256i field[8];
    LoadRecordLanes(r, rows, field);
    return AddSpanLanes(draw, field, rows, rowBytes, pitch, frameWidth, batch);
}

// The records of the scanlines [y, y + rows) worked out from the edges in registers, a field a register and a
// scanline a lane as LoadRecordLanes lays them out, with the arithmetic of WriteEdgeRecords. Every scanline
// from the polygon's top to its bottom crosses an edge of each side, as the polygon is closed; where edges of
// one side cross the same scanline, the last in the walk's order wrote its record. The lanes past rows hold
// 0. Both sides go side by side in sixteen lanes, the left side's eight scanlines first, so that a step of
// both costs one instruction; what depends on the edges alone is worked out once for the polygon.
class EdgeRecordLanes {
public:
    __attribute__((target(SOFTRASTER_SPAN_LANES),
                   always_inline)) explicit EdgeRecordLanes(const EdgeLanes::Vectors& e) {
        // x, w and t of an edge as at scanline 0: at scanline y, its value at scan plus (y - scan) steps is
        // that plus y steps in the same 32-bit arithmetic.
        x = AtZero(e.x, e.xStep, e.scan);
        w = AtZero(e.w, e.wStep, e.scan);
        t = AtZero(e.t, e.tStep, e.scan);
        xStep = Table(e.xStep);
        wStep = Table(e.wStep);
        tStep = Table(e.tStep);
        depthRow = Table(e.row);
        // An edge crosses the scanlines [scan, end) of its own side and none of the other's: an edge not
        // recorded starts past every scanline.
        const __mmask8 recorded = __mmask8(e.recorded);
        const __mmask8 right = _mm_mask_cmpgt_epi32_mask(recorded, e.side, _mm_setzero_si128());
        const __m128i never = _mm_set1_epi32(INT32_MAX);
        const __m512i scans = _mm512_castsi256_si512(_mm256_inserti128_si256(
            _mm256_castsi128_si256(_mm_mask_mov_epi32(never, __mmask8(recorded & ~right), e.scan)),
            _mm_mask_mov_epi32(never, right, e.scan), 1));
        const __m512i ends = _mm512_castsi128_si512(e.end);
        for (int i = 0; i < 4; ++i) {
            const __m512i ofEdge = _mm512_setr_epi32(i, i, i, i, i, i, i, i, i + 4, i + 4, i + 4, i + 4,
                                                     i + 4, i + 4, i + 4, i + 4);
            scan[i] = _mm512_permutexvar_epi32(ofEdge, scans);
            end[i] = _mm512_permutexvar_epi32(_mm512_set1_epi32(i), ends);
        }
        baseU = _mm256_cvtepi32_pd(e.farU);
        deltaU = _mm256_cvtepi32_pd(_mm_sub_epi32(e.nearU, e.farU));
        baseV = _mm256_cvtepi32_pd(e.farV);
        deltaV = _mm256_cvtepi32_pd(_mm_sub_epi32(e.nearV, e.farV));
    }

    __attribute__((target(SOFTRASTER_SPAN_LANES), always_inline)) void At(int32_t y, int32_t rows,
                                                                          __m256i* field) const {
        const __mmask16 live = __mmask16(_bzhi_u32(0xFF, uint32_t(rows)) * 0x101u);
        const __m512i row = _mm512_add_epi32(
            _mm512_set1_epi32(y), _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 0, 1, 2, 3, 4, 5, 6, 7));
        __m512i index = _mm512_setzero_si512();
        for (int i = 0; i < 4; ++i) {
            const __mmask16 crossed =
                _mm512_mask_cmplt_epi32_mask(_mm512_cmpge_epi32_mask(row, scan[i]), row, end[i]);
            index = _mm512_mask_mov_epi32(index, crossed, _mm512_set1_epi32(i));
        }
        const auto of = [&](__m512i table, __m512i step) __attribute__((target(SOFTRASTER_SPAN_LANES))) {
            return _mm512_add_epi32(_mm512_permutexvar_epi32(index, table),
                                    _mm512_mullo_epi32(row, _mm512_permutexvar_epi32(index, step)));
        };
        const __m512i xs = _mm512_maskz_mov_epi32(live, of(x, xStep));
        const __m512i ws = _mm512_maskz_mov_epi32(live, of(w, wStep));
        // Columns past the table, and the lanes past rows, which are cleared below, need no mask: At holds
        // them at the table's end.
        const __m512i column = _mm512_srli_epi32(of(t, tStep), 7);
        const __m512i rowOf = _mm512_permutexvar_epi32(index, depthRow);
        for (int s = 0; s < 2; ++s) {
            const __m256i half = Half(index, s);
            const __m512d fraction = _mm512_cvtps_pd(PerspectiveRowLanes(Half(rowOf, s)).At(Half(column, s)));
            const __m512i index64 = _mm512_cvtepi32_epi64(half);
            const __mmask8 liveHalf = __mmask8(live);
            field[4 * s] = Half(xs, s);
            field[4 * s + 1] = _mm256_maskz_mov_epi32(
                liveHalf, LerpLanes(fraction, OfEdge(index64, baseU), OfEdge(index64, deltaU)));
            field[4 * s + 2] = _mm256_maskz_mov_epi32(
                liveHalf, LerpLanes(fraction, OfEdge(index64, baseV), OfEdge(index64, deltaV)));
            field[4 * s + 3] = Half(ws, s);
        }
    }

private:
    __attribute__((target(SOFTRASTER_SPAN_LANES))) static __m512i Table(__m128i v) {
        return _mm512_castsi128_si512(v);
    }
    __attribute__((target(SOFTRASTER_SPAN_LANES))) static __m512i AtZero(__m128i v, __m128i step,
                                                                         __m128i scan) {
        return Table(_mm_sub_epi32(v, _mm_mullo_epi32(scan, step)));
    }
    __attribute__((target(SOFTRASTER_SPAN_LANES))) static __m256i Half(__m512i v, int s) {
        return s == 0 ? _mm512_castsi512_si256(v) : _mm512_extracti64x4_epi64(v, 1);
    }
    // Lane i of v, an edge a lane, for each lane's edge index i.
    __attribute__((target(SOFTRASTER_SPAN_LANES))) static __m512d OfEdge(__m512i index, __m256d v) {
        return _mm512_permutexvar_pd(index, _mm512_castpd256_pd512(v));
    }

    __m512i x, w, t, xStep, wStep, tStep, depthRow;
    __m512i scan[4], end[4];
    __m256d baseU, deltaU, baseV, deltaV;
};

// The records of the scanlines [0, rows) from r on, from their fields: where a group of scanlines goes one
// at a time.
__attribute__((target("avx2"))) inline void StoreRecordLanes(const __m256i* field, int32_t rows, int32_t* r) {
    alignas(32) int32_t lanes[8][8];
    for (int f = 0; f < 8; ++f)
        _mm256_store_si256(reinterpret_cast<__m256i*>(lanes[f]), field[f]);
    for (int32_t i = 0; i < rows; ++i)
        for (int f = 0; f < 8; ++f)
            r[i * kRecordStride + f] = lanes[f][i];
}

// The pieces of the scanlines [y, yEnd) straight from the edges, eight scanlines at a time; a group that
// AddSpanLanes leaves goes one scanline at a time through its records, r on.
template <typename Drawer, typename OneRow>
__attribute__((target(SOFTRASTER_SPAN_LANES))) void
AddSpansFromEdges(const Drawer& draw, const EdgeLanes::Vectors& e, int32_t y, int32_t yEnd, int32_t* r,
                  uint8_t* rowBytes, intptr_t pitch, int32_t frameWidth, PieceBatch& batch, OneRow oneRow) {
    const EdgeRecordLanes records(e);
    for (; y < yEnd; y += 8, r += 8 * kRecordStride, rowBytes += 8 * pitch) {
        const int32_t rows = std::min(yEnd - y, 8);
        __m256i field[8];
        records.At(y, rows, field);
        if (!AddSpanLanes(draw, field, rows, rowBytes, pitch, frameWidth, batch)) {
            StoreRecordLanes(field, rows, r);
            for (int32_t i = 0; i < rows; ++i)
                oneRow(r + i * kRecordStride, rowBytes + i * pitch);
        }
    }
}

// The spans of eight scanlines set up side by side where the processor has eight-lane registers alone: the
// same work as above, eight doubles in two registers and masks in lanes of all ones.
#define SOFTRASTER_EIGHT_LANES "avx2,bmi,bmi2"

// Eight doubles, lanes 0 to 3 in lo.
struct EightDoubles {
    __m256d lo, hi;
};

__attribute__((target(SOFTRASTER_EIGHT_LANES), always_inline)) inline EightDoubles DoublesOf(__m256i v) {
    return {_mm256_cvtepi32_pd(_mm256_castsi256_si128(v)),
            _mm256_cvtepi32_pd(_mm256_extracti128_si256(v, 1))};
}
__attribute__((target(SOFTRASTER_EIGHT_LANES), always_inline)) inline EightDoubles DoublesOf(__m256 v) {
    return {_mm256_cvtps_pd(_mm256_castps256_ps128(v)), _mm256_cvtps_pd(_mm256_extractf128_ps(v, 1))};
}
__attribute__((target(SOFTRASTER_EIGHT_LANES), always_inline)) inline EightDoubles Plus(EightDoubles a,
                                                                                        EightDoubles b) {
    return {_mm256_add_pd(a.lo, b.lo), _mm256_add_pd(a.hi, b.hi)};
}
__attribute__((target(SOFTRASTER_EIGHT_LANES), always_inline)) inline EightDoubles Times(EightDoubles a,
                                                                                         EightDoubles b) {
    return {_mm256_mul_pd(a.lo, b.lo), _mm256_mul_pd(a.hi, b.hi)};
}
__attribute__((target(SOFTRASTER_EIGHT_LANES), always_inline)) inline EightDoubles Over(EightDoubles a,
                                                                                        EightDoubles b) {
    return {_mm256_div_pd(a.lo, b.lo), _mm256_div_pd(a.hi, b.hi)};
}
__attribute__((target(SOFTRASTER_EIGHT_LANES), always_inline)) inline EightDoubles EveryLane(double d) {
    return {_mm256_set1_pd(d), _mm256_set1_pd(d)};
}
// The low 32 bits of each lane taken as a 64-bit integer.
__attribute__((target(SOFTRASTER_EIGHT_LANES), always_inline)) inline __m256i LowHalves(EightDoubles d) {
    const __m256 both =
        _mm256_shuffle_ps(_mm256_castpd_ps(d.lo), _mm256_castpd_ps(d.hi), _MM_SHUFFLE(2, 0, 2, 0));
    return _mm256_permute4x64_epi64(_mm256_castps_si256(both), _MM_SHUFFLE(3, 1, 2, 0));
}
__attribute__((target(SOFTRASTER_EIGHT_LANES), always_inline)) inline __m256i Truncated(EightDoubles d) {
    return _mm256_set_m128i(_mm256_cvttpd_epi32(d.hi), _mm256_cvttpd_epi32(d.lo));
}
// A bit a lane, set where the lane is all ones.
__attribute__((target(SOFTRASTER_EIGHT_LANES), always_inline)) inline unsigned BitsOf(__m256i mask) {
    return unsigned(_mm256_movemask_ps(_mm256_castsi256_ps(mask)));
}

// LerpLanes in eight-lane registers.
__attribute__((target(SOFTRASTER_EIGHT_LANES), always_inline)) inline __m256i
LerpEightLanes(EightDoubles s, EightDoubles base, EightDoubles delta) {
    return LowHalves(Plus(Plus(base, Times(s, delta)), EveryLane(6755399441055744.0)));
}

// StepsOverLanes in eight-lane registers: the products of the even lanes and of the odd ones, each lane's
// bits 16 to 47 kept. q is at most 65536, so a signed product is the unsigned one.
__attribute__((target(SOFTRASTER_EIGHT_LANES), always_inline)) inline __m256i
StepsOverEightLanes(__m256i end, __m256i start, __m256i q) {
    const __m256i d = _mm256_sub_epi32(end, start);
    const __m256i even = _mm256_srli_epi64(_mm256_mul_epi32(d, q), 16);
    const __m256i odd =
        _mm256_slli_epi64(_mm256_mul_epi32(_mm256_srli_epi64(d, 32), _mm256_srli_epi64(q, 32)), 16);
    return _mm256_blend_epi32(even, odd, 0xAA);
}

// AppendPieces in eight-lane registers: the lanes in mask moved together by a permutation made from it, and
// each destination held as its byte offset from base.
__attribute__((target(SOFTRASTER_EIGHT_LANES), always_inline)) inline void
AppendEightPieces(unsigned mask, __m256i u, __m256i v, __m256i du, __m256i dv, uint8_t* base, __m256i offset,
                  __m256i count, PieceBatch& b) {
    const uint64_t lanes = _pdep_u64(mask, 0x0101010101010101u) * 0xFF;
    const __m256i order =
        _mm256_cvtepu8_epi32(_mm_cvtsi64_si128(int64_t(_pext_u64(0x0706050403020100u, lanes))));
    const int32_t at = b.size;
    // Every field's place from one register: left to itself the compiler holds a pointer a field, and with
    // the set-up's registers in use those go to the stack and back at each call. The fields' entries are 4
    // bytes but the destinations', 8.
    static_assert(sizeof b.u[0] == 4 && sizeof b.v[0] == 4 && sizeof b.du[0] == 4 && sizeof b.dv[0] == 4 &&
                  sizeof b.count[0] == 4 && sizeof b.dest[0] == 8);
    uint8_t* fields = reinterpret_cast<uint8_t*>(&b) + 4 * intptr_t(at);
    asm("" : "+r"(fields));
    const auto put = [&](size_t field, __m256i lanes) __attribute__((target(SOFTRASTER_EIGHT_LANES))) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(fields + field), lanes);
    };
    put(offsetof(PieceBatch, u), _mm256_permutevar8x32_epi32(u, order));
    put(offsetof(PieceBatch, v), _mm256_permutevar8x32_epi32(v, order));
    put(offsetof(PieceBatch, du), _mm256_permutevar8x32_epi32(du, order));
    put(offsetof(PieceBatch, dv), _mm256_permutevar8x32_epi32(dv, order));
    put(offsetof(PieceBatch, count), _mm256_permutevar8x32_epi32(count, order));
    const __m256i packed = _mm256_permutevar8x32_epi32(offset, order);
    const __m256i from = _mm256_set1_epi64x(reinterpret_cast<intptr_t>(base));
    fields += 4 * intptr_t(at);
    put(offsetof(PieceBatch, dest),
        _mm256_add_epi64(from, _mm256_cvtepi32_epi64(_mm256_castsi256_si128(packed))));
    put(offsetof(PieceBatch, dest) + 32,
        _mm256_add_epi64(from, _mm256_cvtepi32_epi64(_mm256_extracti128_si256(packed, 1))));
    b.size = at + __builtin_popcount(mask);
}

__attribute__((target(SOFTRASTER_EIGHT_LANES), always_inline)) inline int32_t HighestLane(__m256i v) {
    __m128i m = _mm_max_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
    m = _mm_max_epi32(m, _mm_shuffle_epi32(m, _MM_SHUFFLE(1, 0, 3, 2)));
    return _mm_cvtsi128_si32(_mm_max_epi32(m, _mm_shuffle_epi32(m, _MM_SHUFFLE(2, 3, 0, 1))));
}

// AddSpanLanes in eight-lane registers, step for step. Its pieces go into the batch in the same order, which
// matters no more here: each is read, blended and stored before the next is read.
template <typename Drawer>
__attribute__((target(SOFTRASTER_EIGHT_LANES), always_inline)) inline bool
AddSpanEightLanes(const Drawer& draw, const __m256i* field, int32_t rows, uint8_t* rowBytes, intptr_t pitch,
                  int32_t frameWidth, PieceBatch& batch) {
    const __m256i xl = field[0], ul = field[1], vl = field[2], wl = field[3];
    const __m256i xr = field[4], ur = field[5], vr = field[6], wr = field[7];
    const __m256i zero = _mm256_setzero_si256(), one = _mm256_set1_epi32(1);
    const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i pixelEnd = _mm256_set1_epi32(0xFFFF);
    const __m256i first = _mm256_srai_epi32(_mm256_add_epi32(xl, pixelEnd), 16);
    const __m256i count = _mm256_sub_epi32(_mm256_srai_epi32(_mm256_add_epi32(xr, pixelEnd), 16), first);
    const __m256i drawn =
        _mm256_and_si256(_mm256_cmpgt_epi32(_mm256_set1_epi32(rows), lane), _mm256_cmpgt_epi32(count, zero));
    if (_mm256_testz_si256(drawn, drawn))
        return true;
    const __m256i full = _mm256_srai_epi32(_mm256_sub_epi32(count, one), 3);
    const __m256i last =
        _mm256_add_epi32(_mm256_and_si256(_mm256_sub_epi32(count, one), _mm256_set1_epi32(7)), one);
    const __m256i width = _mm256_set1_epi32(frameWidth);
    const __m256i outside =
        _mm256_and_si256(drawn, _mm256_or_si256(_mm256_cmpgt_epi32(zero, first),
                                                _mm256_cmpgt_epi32(first, _mm256_sub_epi32(width, count))));
    if (!_mm256_testz_si256(outside, outside))
        return false;
    const unsigned pastEnd = BitsOf(
        _mm256_and_si256(drawn, _mm256_cmpgt_epi32(_mm256_sub_epi32(_mm256_add_epi32(first, count), last),
                                                   _mm256_sub_epi32(width, _mm256_set1_epi32(8)))));
    const auto room = [&] {
        if (batch.size > kPieceBatch - 8)
            draw.Pieces(batch);
    };
    const __m256i firstOffset = _mm256_add_epi32(_mm256_mullo_epi32(lane, _mm256_set1_epi32(int32_t(pitch))),
                                                 _mm256_slli_epi32(first, 1));
    __m256i u = ul, v = vl;
    if (!_mm256_testz_si256(drawn, _mm256_cmpgt_epi32(count, _mm256_set1_epi32(8)))) {
        const int32_t most = HighestLane(_mm256_and_si256(drawn, full));
        const __m256i leftNear = _mm256_cmpgt_epi32(wl, wr);
        const __m256i wFar = _mm256_blendv_epi8(wl, wr, leftNear);
        const __m256i wNear = _mm256_blendv_epi8(wr, wl, leftNear);
        const __m256i ratioRow =
            LowHalves(Plus(Over(DoublesOf(wFar), DoublesOf(wNear)), EveryLane(52776558133248.0)));
        const __m256i ratioUsed = _mm256_andnot_si256(
            _mm256_cmpeq_epi32(wl, wr),
            _mm256_and_si256(
                _mm256_cmpgt_epi32(wNear, zero),
                _mm256_cmpeq_epi32(_mm256_min_epu32(ratioRow, _mm256_set1_epi32(kPerspectiveRows - 1)),
                                   ratioRow)));
        const PerspectiveRowLanes perspective(_mm256_and_si256(ratioUsed, ratioRow),
                                              PerspectiveRowLanes::EightLanes{});

        const __m256i spanWidth = _mm256_max_epi32(_mm256_sub_epi32(xr, xl), _mm256_set1_epi32(0x1000));
        const EightDoubles quotient = Over(EveryLane(4294967296.0), DoublesOf(spanWidth));
        const __m256i tStep = Truncated(quotient);
        const __m256i toPixel =
            _mm256_and_si256(_mm256_sub_epi32(_mm256_set1_epi32(0x10000), xr), _mm256_set1_epi32(0xFFFF));
        const EightDoubles firstFactor =
            Plus(Times(DoublesOf(toPixel), EveryLane(1.0 / 65536.0)), EveryLane(8.0));
        const EightDoubles whole = {_mm256_round_pd(quotient.lo, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC),
                                    _mm256_round_pd(quotient.hi, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC)};
        __m256i t = Truncated(Times(whole, firstFactor));
        __m256i tDelta = _mm256_slli_epi32(tStep, 3);
        t = _mm256_blendv_epi8(t, _mm256_max_epi32(_mm256_sub_epi32(_mm256_set1_epi32(0x10000), t), zero),
                               leftNear);
        tDelta = _mm256_blendv_epi8(tDelta, _mm256_sub_epi32(zero, tDelta), leftNear);

        const __m256i farU = _mm256_blendv_epi8(ul, ur, leftNear),
                      nearU = _mm256_blendv_epi8(ur, ul, leftNear);
        const __m256i farV = _mm256_blendv_epi8(vl, vr, leftNear),
                      nearV = _mm256_blendv_epi8(vr, vl, leftNear);
        const EightDoubles baseU = DoublesOf(farU), deltaU = DoublesOf(_mm256_sub_epi32(nearU, farU));
        const EightDoubles baseV = DoublesOf(farV), deltaV = DoublesOf(_mm256_sub_epi32(nearV, farV));

        __m256i offset = firstOffset;
        for (int32_t k = 1; k <= most; ++k) {
            const __m256i active =
                _mm256_and_si256(drawn, _mm256_cmpgt_epi32(full, _mm256_set1_epi32(k - 1)));
            const EightDoubles s = DoublesOf(perspective.At(_mm256_srli_epi32(_mm256_max_epi32(t, zero), 7)));
            const __m256i endU = LerpEightLanes(s, baseU, deltaU), endV = LerpEightLanes(s, baseV, deltaV);
            room();
            AppendEightPieces(BitsOf(active), u, v, _mm256_srai_epi32(_mm256_sub_epi32(endU, u), 3),
                              _mm256_srai_epi32(_mm256_sub_epi32(endV, v), 3), rowBytes, offset,
                              _mm256_set1_epi32(8), batch);
            u = _mm256_blendv_epi8(u, endU, active);
            v = _mm256_blendv_epi8(v, endV, active);
            offset = _mm256_add_epi32(offset, _mm256_set1_epi32(16));
            t = _mm256_add_epi32(t, tDelta);
        }
    }
    const __m256i q =
        _mm256_permutevar8x32_epi32(_mm256_setr_epi32(65536 / 1, 65536 / 2, 65536 / 3, 65536 / 4, 65536 / 5,
                                                      65536 / 6, 65536 / 7, 65536 / 8),
                                    _mm256_sub_epi32(last, one));
    const __m256i du = StepsOverEightLanes(ur, u, q), dv = StepsOverEightLanes(vr, v, q);
    const __m256i lastOffset = _mm256_add_epi32(firstOffset, _mm256_slli_epi32(full, 4));
    room();
    AppendEightPieces(BitsOf(drawn) & ~pastEnd, u, v, du, dv, rowBytes, lastOffset, last, batch);
    if (pastEnd != 0) [[unlikely]] {
        draw.Pieces(batch);
        alignas(32) uint32_t lane[6][8];
        const __m256i fields[6] = {u, v, du, dv, last, lastOffset};
        for (int f = 0; f < 6; ++f)
            _mm256_store_si256(reinterpret_cast<__m256i*>(lane[f]), fields[f]);
        for (unsigned left = pastEnd; left != 0; left &= left - 1) {
            const int i = __builtin_ctz(left);
            draw.Any(reinterpret_cast<uint16_t*>(rowBytes + int32_t(lane[5][i])), int32_t(lane[4][i]),
                     lane[0][i], lane[1][i], lane[2][i], lane[3][i]);
        }
    }
    return true;
}

// AddSpanEightLanes over the records of the scanlines [0, rows) from r on.
template <typename Drawer>
__attribute__((target(SOFTRASTER_EIGHT_LANES))) bool
AddSpansInEightLanes(const Drawer& draw, const int32_t* r, int32_t rows, uint8_t* rowBytes, intptr_t pitch,
                     int32_t frameWidth, PieceBatch& batch) {
    __m256i row[8];
    for (int i = 0; i < 8; ++i)
        row[i] = _mm256_maskload_epi32(r + i * kRecordStride, _mm256_set1_epi32(-int32_t(i < rows)));
    __m256i field[8];
    TurnRecordLanes(row, field);
    return AddSpanEightLanes(draw, field, rows, rowBytes, pitch, frameWidth, batch);
}

// EdgeRecordLanes in eight-lane registers: one side at a time, an edge's fields read from a register of the
// four edges by a permutation.
class EdgeRecordEightLanes {
public:
    __attribute__((target(SOFTRASTER_EIGHT_LANES),
                   always_inline)) explicit EdgeRecordEightLanes(const EdgeLanes::Vectors& e)
        : depthRow(Table(e.row), PerspectiveRowLanes::EightLanes{}) {
        x = Table(AtZero(e.x, e.xStep, e.scan));
        w = Table(AtZero(e.w, e.wStep, e.scan));
        t = Table(AtZero(e.t, e.tStep, e.scan));
        xStep = Table(e.xStep);
        wStep = Table(e.wStep);
        tStep = Table(e.tStep);
        farU = _mm256_cvtepi32_pd(e.farU);
        deltaU = _mm256_cvtepi32_pd(_mm_sub_epi32(e.nearU, e.farU));
        farV = _mm256_cvtepi32_pd(e.farV);
        deltaV = _mm256_cvtepi32_pd(_mm_sub_epi32(e.nearV, e.farV));
        const __m128i bit = _mm_setr_epi32(1, 2, 4, 8);
        const __m128i recorded = _mm_cmpeq_epi32(_mm_and_si128(_mm_set1_epi32(e.recorded), bit), bit);
        const __m128i right = _mm_and_si128(recorded, _mm_cmpgt_epi32(e.side, _mm_setzero_si128()));
        const __m128i sides[2] = {_mm_andnot_si128(right, recorded), right};
        // A scanline row is crossed where row - scan < end - scan unsigned, that is where row + (-2^31 -
        // scan) is less than (end - scan) - 2^31 signed; an edge not on the side crosses none.
        const __m128i bias = _mm_set1_epi32(INT32_MIN);
        const __m128i shift = _mm_sub_epi32(bias, e.scan);
        const __m128i length = _mm_max_epi32(_mm_sub_epi32(e.end, e.scan), _mm_setzero_si128());
        for (int i = 1; i < 4; ++i) {
            const __m256i ofEdge = _mm256_set1_epi32(i);
            toEdge[i - 1] = _mm256_permutevar8x32_epi32(Table(shift), ofEdge);
            for (int s = 0; s < 2; ++s)
                crossing[s][i - 1] = _mm256_permutevar8x32_epi32(
                    Table(_mm_add_epi32(_mm_and_si128(sides[s], length), bias)), ofEdge);
        }
    }

    // The lanes past rows hold what the edges give there: AddSpanEightLanes draws none of them.
    __attribute__((target(SOFTRASTER_EIGHT_LANES), always_inline)) void At(int32_t y, __m256i* field) const {
        const __m256i row = _mm256_add_epi32(_mm256_set1_epi32(y), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
        for (int s = 0; s < 2; ++s) {
            // The last edge in the walk's order that crosses a scanline wrote its record.
            __m256i index = _mm256_setzero_si256();
            for (int i = 1; i < 4; ++i) {
                const __m256i crossed =
                    _mm256_cmpgt_epi32(crossing[s][i - 1], _mm256_add_epi32(row, toEdge[i - 1]));
                index = _mm256_blendv_epi8(index, _mm256_set1_epi32(i), crossed);
            }
            const auto of = [&](__m256i table) __attribute__((target(SOFTRASTER_EIGHT_LANES))) {
                return _mm256_permutevar8x32_epi32(table, index);
            };
            const auto along = [&](__m256i table, __m256i step)
                __attribute__((target(SOFTRASTER_EIGHT_LANES))) {
                return _mm256_add_epi32(of(table), _mm256_mullo_epi32(row, of(step)));
            };
            // A double of each lane's edge: its two halves by index pairs.
            const __m256i twice = _mm256_add_epi32(index, index);
            const __m256i half = _mm256_setr_epi32(0, 1, 0, 1, 0, 1, 0, 1);
            const __m256i low = _mm256_add_epi32(
                _mm256_permutevar8x32_epi32(twice, _mm256_setr_epi32(0, 0, 1, 1, 2, 2, 3, 3)), half);
            const __m256i high = _mm256_add_epi32(
                _mm256_permutevar8x32_epi32(twice, _mm256_setr_epi32(4, 4, 5, 5, 6, 6, 7, 7)), half);
            const auto ofDoubles = [&](__m256d table) __attribute__((target(SOFTRASTER_EIGHT_LANES))) {
                const __m256 t = _mm256_castpd_ps(table);
                return EightDoubles{_mm256_castps_pd(_mm256_permutevar8x32_ps(t, low)),
                                    _mm256_castps_pd(_mm256_permutevar8x32_ps(t, high))};
            };
            const __m256i column = _mm256_srli_epi32(along(t, tStep), 7);
            const EightDoubles fraction = DoublesOf(PerspectiveRowLanes(depthRow, index).At(column));
            field[4 * s] = along(x, xStep);
            field[4 * s + 1] = LerpEightLanes(fraction, ofDoubles(farU), ofDoubles(deltaU));
            field[4 * s + 2] = LerpEightLanes(fraction, ofDoubles(farV), ofDoubles(deltaV));
            field[4 * s + 3] = along(w, wStep);
        }
    }

private:
    __attribute__((target(SOFTRASTER_EIGHT_LANES), always_inline)) static __m256i Table(__m128i v) {
        return _mm256_castsi128_si256(v);
    }
    __attribute__((target(SOFTRASTER_EIGHT_LANES), always_inline)) static __m128i
    AtZero(__m128i v, __m128i step, __m128i scan) {
        return _mm_sub_epi32(v, _mm_mullo_epi32(scan, step));
    }

    __m256i x, w, t, xStep, wStep, tStep;
    __m256d farU, deltaU, farV, deltaV;
    // For the edges 1 to 3, the second per side.
    __m256i toEdge[3], crossing[2][3];
    PerspectiveRowLanes depthRow;
};

// AddSpansFromEdges in eight-lane registers.
template <typename Drawer, typename OneRow>
__attribute__((target(SOFTRASTER_EIGHT_LANES))) void
AddSpansFromEdgesInEightLanes(const Drawer& draw, const EdgeLanes::Vectors& e, int32_t y, int32_t yEnd,
                              int32_t* r, uint8_t* rowBytes, intptr_t pitch, int32_t frameWidth,
                              PieceBatch& batch, OneRow oneRow) {
    const EdgeRecordEightLanes records(e);
    for (; y < yEnd; y += 8, r += 8 * kRecordStride, rowBytes += 8 * pitch) {
        const int32_t rows = std::min(yEnd - y, 8);
        __m256i field[8];
        records.At(y, field);
        if (!AddSpanEightLanes(draw, field, rows, rowBytes, pitch, frameWidth, batch)) {
            StoreRecordLanes(field, rows, r);
            for (int32_t i = 0; i < rows; ++i)
                oneRow(r + i * kRecordStride, rowBytes + i * pitch);
        }
    }
}
#if !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#endif

// The records of every edge of the polygon, one edge after another.
__attribute__((always_inline)) inline void WalkPerspectiveEdges(const TexturedSetup& ts, int32_t& top,
                                                                int32_t& bottom) {
    TexturedVertex verts[kRasterMaxVertices + 1];
    verts[0] = {}; // copied as the closing vertex even of a polygon without vertices
    ConvertVertices(ts, verts, true);
    WalkEdges(verts, g_RasterState.vertexCount, top, bottom,
              [](const TexturedVertex& a, const TexturedVertex& b, int32_t ya, int32_t yb, int32_t xa,
                 int32_t xb, int side) { RecordPerspectiveEdge(a, b, ya, yb, xa, xb, side); });
}

// The records of every edge, set up in lanes where they can be.
template <bool EdgesInLanes>
__attribute__((always_inline)) inline void RecordPerspectiveEdges(const TexturedSetup& ts, int32_t& top,
                                                                  int32_t& bottom) {
#if defined(SOFTRASTER_WIDE_PIECES)
    if constexpr (EdgesInLanes) {
        const int32_t n = g_RasterState.vertexCount;
        if ((n == 3 || n == 4) && EdgeLanes::Record(ts, top, bottom))
            return;
    }
#endif
    WalkPerspectiveEdges(ts, top, bottom);
}

// How the spans of eight scanlines are set up side by side: not at all, in eight-lane registers, or in
// sixteen-lane ones with masks; and what draws the pieces so set up.
struct NoSpanLanes {
    static constexpr bool kOn = false;
    template <int Group> static PieceDrawer<Group> Drawer(const TexturedSetup& ts) {
        return PieceDrawer<Group>(ts);
    }
};
#if defined(SOFTRASTER_WIDE_PIECES)
struct SpansInEightLanes {
    static constexpr bool kOn = true;
    template <int Group> static PieceDrawer<Group> Drawer(const TexturedSetup& ts) {
        return PieceDrawer<Group>(ts, DrawPiecesWide<Group>);
    }
    template <typename Drawer>
    __attribute__((target(SOFTRASTER_EIGHT_LANES))) static bool
    FromRecords(const Drawer& draw, const int32_t* r, int32_t rows, uint8_t* rowBytes, intptr_t pitch,
                int32_t frameWidth, PieceBatch& batch) {
        return AddSpansInEightLanes(draw, r, rows, rowBytes, pitch, frameWidth, batch);
    }
    template <typename Drawer, typename OneRow>
    __attribute__((target(SOFTRASTER_EIGHT_LANES))) static void
    FromEdges(const Drawer& draw, const EdgeLanes::Vectors& e, int32_t y, int32_t yEnd, int32_t* r,
              uint8_t* rowBytes, intptr_t pitch, int32_t frameWidth, PieceBatch& batch, OneRow oneRow) {
        AddSpansFromEdgesInEightLanes(draw, e, y, yEnd, r, rowBytes, pitch, frameWidth, batch, oneRow);
    }
};
struct SpansInSixteenLanes {
    static constexpr bool kOn = true;
    template <int Group> static PieceDrawer<Group> Drawer(const TexturedSetup& ts) {
        return PieceDrawer<Group>(ts, PieceDrawer<Group>::Masked());
    }
    template <typename Drawer>
    __attribute__((target(SOFTRASTER_SPAN_LANES))) static bool
    FromRecords(const Drawer& draw, const int32_t* r, int32_t rows, uint8_t* rowBytes, intptr_t pitch,
                int32_t frameWidth, PieceBatch& batch) {
        return AddSpansInLanes(draw, r, rows, rowBytes, pitch, frameWidth, batch);
    }
    template <typename Drawer, typename OneRow>
    __attribute__((target(SOFTRASTER_SPAN_LANES))) static void
    FromEdges(const Drawer& draw, const EdgeLanes::Vectors& e, int32_t y, int32_t yEnd, int32_t* r,
              uint8_t* rowBytes, intptr_t pitch, int32_t frameWidth, PieceBatch& batch, OneRow oneRow) {
        AddSpansFromEdges(draw, e, y, yEnd, r, rowBytes, pitch, frameWidth, batch, oneRow);
    }
};
#endif

// The spans of the scanlines [top, bottom): from the records, or where edges is given, from the edges held in
// lanes, no record written.
template <int Group, typename Lanes, typename EdgeSource>
__attribute__((always_inline)) inline void PerspectiveSpans(const TexturedSetup& ts, int32_t top,
                                                            int32_t bottom, const EdgeSource* edges) {
    constexpr bool SpansInLanes = Lanes::kOn;
    RasterState& rs = g_RasterState;
    int32_t y = top;
    int32_t yEnd = bottom;
    ClampScanlines(y, yEnd);
    if (y >= yEnd)
        return;
    const int32_t frameWidth = rs.width;
    const intptr_t pitch = rs.pitch;
    const PieceDrawer<Group> draw = Lanes::template Drawer<Group>(ts);
    uint8_t* rowBytes = rs.frameBuffer + intptr_t(y) * pitch;
    // The pieces of many scanlines are set up first and drawn after: the set-ups of different scanlines
    // overlap in the processor instead of each waiting for its divisions and table reads, and the drawing
    // runs without a branch that depends on the spans. Each piece's eight pixels from its destination lie
    // inside its row.
    PieceBatch ownPieces;
    PieceBatch& pieces = SpansInLanes ? s_pending.batch : ownPieces;
    if constexpr (SpansInLanes) {
        if (!(draw.Drawing() == s_pending.drawing)) {
            DrawPending();
            s_pending.drawing = draw.Drawing();
        }
    }
    const auto add = [&](uint16_t* dest, int32_t n, UV start, UV step) {
        if (pieces.Full()) [[unlikely]]
            draw.Pieces(pieces);
        pieces.Add(dest, n, start, step);
    };
    const auto oneRow = [&](const int32_t* r, uint8_t* rowBytes) {
        const int32_t first = WrapAdd(r[0], 0xFFFF) >> 16;
        const int32_t count = (WrapAdd(r[4], 0xFFFF) >> 16) - first;
        if (count <= 0)
            return;
        uint16_t* const row = reinterpret_cast<uint16_t*>(rowBytes);
        if (first < 0 || first > frameWidth - count) {
            // Drawn at once, so after every piece before them.
            if constexpr (SpansInLanes)
                draw.Pieces(pieces);
            return DrawClippedPerspectiveSpan(draw, row, first, count, r);
        }
        uint16_t* dest = row + first;
        UV uv = LoadUV(r + 1);
        int32_t last = count;
        // A span of eight pixels or fewer is one piece from the left end, its steps over its own length: no
        // depth at all.
        if (count > 8) {
            const SpanPieceEnds ends(r);
            const int32_t full = (count - 1) >> 3;
            last = ((count - 1) & 7) + 1;
            for (int32_t k = 1; k <= full; ++k, dest += 8) {
                const UV end = ends.At(k);
                add(dest, 8, uv, EighthOf(end, uv));
                uv = end;
            }
        }
        // The last piece runs from the end of the full ones to the right end, its steps over its own length.
        const UV step = StepsOver(LoadUV(r + 5), uv, kPieceReciprocal[last]);
        // Counted in columns: on the frame's last row, eight pixels from dest may lie past the buffer.
        if (first + (count - last) <= frameWidth - 8) {
            add(dest, last, uv, step);
        } else {
            if constexpr (SpansInLanes)
                draw.Pieces(pieces);
            draw.Any(dest, last, UOf(uv), VOf(uv), UOf(step), VOf(step));
        }
    };
    int32_t* r = rs.scanlineTable + y * kRecordStride;
#if defined(SOFTRASTER_WIDE_PIECES)
    if constexpr (SpansInLanes && !std::is_same_v<EdgeSource, int>) {
        Lanes::FromEdges(draw, *edges, y, yEnd, r, rowBytes, pitch, frameWidth, pieces, oneRow);
        y = yEnd;
    } else if constexpr (SpansInLanes) {
        for (; yEnd - y >= kLaneRowsMin && bottom - top >= kLaneTallMin;
             y += 8, r += 8 * kRecordStride, rowBytes += 8 * pitch) {
            const int32_t rows = std::min(yEnd - y, 8);
            if (!Lanes::FromRecords(draw, r, rows, rowBytes, pitch, frameWidth, pieces))
                for (int32_t i = 0; i < rows; ++i)
                    oneRow(r + i * kRecordStride, rowBytes + i * pitch);
        }
    }
#endif
    for (; y < yEnd; ++y, r += kRecordStride, rowBytes += pitch)
        oneRow(r, rowBytes);
    if constexpr (!SpansInLanes)
        draw.Pieces(pieces);
}

#if defined(SOFTRASTER_WIDE_PIECES)
// A triangle's or a quad's spans straight from its edges in lanes, whatever its height: a small one's group
// of scanlines, worked out at once without a branch on its edges' lengths, costs less than writing and
// reading its records edge by edge. False, with nothing drawn, where EdgeLanes::Record would give false.
template <int Group>
__attribute__((target(SOFTRASTER_SPAN_LANES))) bool SpansFromEdgeLanes(const TexturedSetup& ts) {
    int32_t top;
    int32_t bottom;
    return EdgeLanes::Edges<true>(
        ts, top, bottom, [&](const EdgeLanes::Vectors& e) __attribute__((target(SOFTRASTER_SPAN_LANES))) {
            PerspectiveSpans<Group, SpansInSixteenLanes>(ts, top, bottom, &e);
            return true;
        });
}
template <int Group>
__attribute__((target(SOFTRASTER_EIGHT_LANES))) bool SpansFromEdgeEightLanes(const TexturedSetup& ts) {
    int32_t top;
    int32_t bottom;
    return EdgeLanes::Edges(
        ts, top, bottom, [&](const EdgeLanes::Vectors& e) __attribute__((target(SOFTRASTER_EIGHT_LANES))) {
            PerspectiveSpans<Group, SpansInEightLanes>(ts, top, bottom, &e);
            return true;
        });
}
#endif

// The perspective handler's body, compiled once for every processor and once more for those with the
// eight-lane instructions, where it runs in fewer instructions.
template <int Group, bool EdgesInLanes, typename Lanes>
__attribute__((always_inline)) inline void PerspectivePolygon(const TexturedSetup& ts) {
    int32_t top;
    int32_t bottom;
#if defined(SOFTRASTER_WIDE_PIECES)
    // Where the spans are set up in lanes too, a triangle's or a quad's records go straight from its edges to
    // its spans, never through the table.
    if constexpr (Lanes::kOn) {
        const int32_t n = g_RasterState.vertexCount;
        if constexpr (std::is_same_v<Lanes, SpansInSixteenLanes>) {
            if ((n == 3 || n == 4) && SpansFromEdgeLanes<Group>(ts))
                return;
        } else {
            if ((n == 3 || n == 4) && SpansFromEdgeEightLanes<Group>(ts))
                return;
        }
        WalkPerspectiveEdges(ts, top, bottom);
        return PerspectiveSpans<Group, Lanes, int>(ts, top, bottom, nullptr);
    }
#endif
    RecordPerspectiveEdges<EdgesInLanes>(ts, top, bottom);
    PerspectiveSpans<Group, Lanes, int>(ts, top, bottom, nullptr);
}

template <int Group> void FillPerspectivePlain(const TexturedSetup& ts) {
    PerspectivePolygon<Group, false, NoSpanLanes>(ts);
}

#if defined(SOFTRASTER_WIDE_PIECES)
template <int Group>
__attribute__((target("avx2,bmi,bmi2"))) void FillPerspectiveWide(const TexturedSetup& ts) {
    PerspectivePolygon<Group, true, NoSpanLanes>(ts);
}

// The spans of eight scanlines set up at once where the processor has the eight-lane instructions.
template <int Group>
__attribute__((target(SOFTRASTER_EIGHT_LANES))) void FillPerspectiveEightLanes(const TexturedSetup& ts) {
    PerspectivePolygon<Group, true, SpansInEightLanes>(ts);
}

// The same in sixteen-lane registers and masks where the processor has them.
template <int Group>
__attribute__((target(SOFTRASTER_SPAN_LANES))) void FillPerspectiveLanes(const TexturedSetup& ts) {
    PerspectivePolygon<Group, true, SpansInSixteenLanes>(ts);
}
#endif

template <int Group> void FillPerspective(const TexturedSetup& ts) {
#if defined(SOFTRASTER_WIDE_PIECES)
    if (s_widePieces && s_spanLanes) {
        if (s_maskedPieces)
            return FillPerspectiveLanes<Group>(ts);
        return FillPerspectiveEightLanes<Group>(ts);
    }
    DrawPending();
    if (s_widePieces)
        return FillPerspectiveWide<Group>(ts);
#endif
    FillPerspectivePlain<Group>(ts);
}

// Affine spans in pieces of eight, drawn as the perspective handlers draw theirs: pixel i of a span is its
// start plus i steps, whether the steps are added one by one or eight lanes start eight steps apart. Spans
// that reach past the frame buffer's sides go to the span routine, which cuts them.
template <bool Mmx, int Group> void FillAffineInPieces(const TexturedSetup& ts) {
    const PieceDrawer<Group> draw(ts);
    const int32_t frameWidth = g_RasterState.width;
    PieceBatch pieces;
    WalkAffine(
        ts, [&](int32_t y, int32_t first, int32_t count, uint32_t u, uint32_t v, uint32_t du, uint32_t dv) {
            if (first < 0 || first > frameWidth - count)
                return DrawSpan<Mmx>(ts, RowAt(y), first, count, u, v, du, dv);
            uint16_t* const row = RowAt(y);
            // Only a piece of fewer than eight pixels can end within eight pixels of the row's end. Compared
            // in columns: a row narrower than eight pixels has no pointer eight before its end.
            for (int32_t x = first; count > 0; count -= 8, x += 8, u += 8 * du, v += 8 * dv) {
                if (x > frameWidth - 8)
                    return draw.Any(row + x, count, u, v, du, dv);
                if (pieces.Full()) [[unlikely]]
                    draw.Pieces(pieces);
                pieces.Add(row + x, std::min(count, 8), u, v, du, dv);
            }
        });
    draw.Pieces(pieces);
}

template <bool Mmx> void FillAffine() {
    DrawPending();
    TexturedSetup ts;
    if (!SetupTexturedPolygon<Mmx>(ts))
        return;
#if defined(SOFTRASTER_WIDE_PIECES)
    // Pieces pay where eight lanes draw 16-bit texels, and keyed 8-bit ones, whose span routines branch on
    // every texel; the span routines draw the other 8-bit ones, and any texels elsewhere, as fast in one call
    // per span.
    if (s_widePieces) {
        if (ts.group == kGroup16)
            return FillAffineInPieces<Mmx, kGroup16>(ts);
        if (ts.group == kGroup16Keyed)
            return FillAffineInPieces<Mmx, kGroup16Keyed>(ts);
        if (ts.group == kGroup8Keyed)
            return FillAffineInPieces<Mmx, kGroup8Keyed>(ts);
    }
#endif
    WalkAffine(ts, [&](int32_t y, int32_t first, int32_t count, uint32_t u, uint32_t v, uint32_t du,
                       uint32_t dv) { DrawSpan<Mmx>(ts, RowAt(y), first, count, u, v, du, dv); });
}

template <bool Mmx> void FillPerspectiveOfGroup() {
    TexturedSetup ts;
    if (!SetupTexturedPolygon<Mmx, false>(ts))
        return;
    switch (ts.group) {
    case kGroup16:
        return FillPerspective<kGroup16>(ts);
    case kGroup16Keyed:
        return FillPerspective<kGroup16Keyed>(ts);
    case kGroup8:
        return FillPerspective<kGroup8>(ts);
    default:
        return FillPerspective<kGroup8Keyed>(ts);
    }
}

} // namespace

void FillAffineTextured() {
    FillAffine<false>();
}
void FillPerspectiveTextured() {
    FillPerspectiveOfGroup<false>();
}
void FillAffineTexturedMmx() {
    FillAffine<true>();
}
void FillPerspectiveTexturedMmx() {
    FillPerspectiveOfGroup<true>();
}

void DrawPendingPieces() {
    DrawPending();
}

bool UseWidePieces(bool on) {
#if defined(SOFTRASTER_WIDE_PIECES)
    s_widePieces = on && s_wideInstructions.wide;
    return s_widePieces;
#else
    static_cast<void>(on);
    return false;
#endif
}

bool UseMaskedPieces(bool on) {
#if defined(SOFTRASTER_WIDE_PIECES)
    s_maskedPieces = on && s_wideInstructions.wide && s_wideInstructions.masked;
    return s_maskedPieces;
#else
    static_cast<void>(on);
    return false;
#endif
}

bool UseSpanLanes(bool on) {
#if defined(SOFTRASTER_WIDE_PIECES)
    s_spanLanes = on && s_wideInstructions.wide;
    return s_spanLanes;
#else
    static_cast<void>(on);
    return false;
#endif
}
