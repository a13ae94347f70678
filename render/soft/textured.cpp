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

// The handlers are one translation unit in several files: each handler inlines the edge walk, the span
// set-up and the piece batch, and the compiler inlines only within one unit. Each part uses those before it.
#include "render/soft/textured_edges.inc"

#include "render/soft/textured_pieces.inc"

#include "render/soft/textured_lanes.inc"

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
using SpansInEightLanes = eight_lanes::Spans;
using SpansInSixteenLanes = sixteen_lanes::Spans;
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
