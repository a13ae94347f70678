// Flat, Gouraud, screen-door, translucent and wireframe handlers.
#include "render/soft/raster_modes.h"

#include <algorithm>
#include <cstdlib>

#include "render/soft/raster_tables.h"

namespace {

// Pitch counts bytes, so the offset is added to the byte pointer before the cast to 16-bit pixels.
// Nothing is checked here: callers limit y to the frame buffer's rows first.
inline uint16_t* RowAt(int32_t y) {
    return reinterpret_cast<uint16_t*>(g_RasterState.frameBuffer + intptr_t(y) * g_RasterState.pitch);
}

// Vertex 0 colours the whole polygon, whatever the other vertices hold.
inline uint16_t PolygonColour() {
    const RasterVertex& v = *g_RasterState.vertices[0];
    return PackColourTables(VertexRed(v), VertexGreen(v), VertexBlue(v));
}

// The span [left, right) limited to the frame buffer's columns.
inline void ClipSpan(int32_t& left, int32_t& right) {
    // A span wholly outside comes out reversed or empty: [-9, -2) becomes [0, -2). Callers must
    // test right - left afterwards.
    left = std::max(left, 0);
    right = std::min(right, g_RasterState.width);
}

// Walks the bounds of ScanConvertPolygon and hands each scanline's non-empty, clipped span to draw(row, y,
// left, right), after the pieces polygons drawn before left pending.
template <typename Draw> void ForEachBoundSpan(Draw draw) {
    DrawPendingPieces();
    const ScanResult scan = ScanConvertPolygon();
    if (scan.count <= 0)
        return;
    int32_t y = scan.top;
    int32_t end = scan.top + scan.count;
    // The table is indexed by absolute scanline, two words each (left, right), so y has to be
    // limited before the first read.
    ClampScanlines(y, end);
    const int32_t* bounds = g_RasterState.scanlineTable;
    for (; y < end; ++y) {
        int32_t left = bounds[y * 2];
        int32_t right = bounds[y * 2 + 1];
        ClipSpan(left, right);
        // Testing after the clip also drops spans that lie off screen, so draw can rely on left <
        // right.
        if (right - left <= 0)
            continue;
        draw(RowAt(y), y, left, right);
    }
}

// Halves both sides separately and adds them on the packed pixel. The lowest bit of each channel
// is lost: in 5-6-5, white over white gives 0x7BEF + 0x7BEF = 0xF7DE, not 0xFFFF.
void FillTranslucentWithMask(uint16_t mask) {
    const uint16_t colour = PolygonColour();
    // The colour halved once; each pixel is then its own half plus this half, with the bit that slides in
    // from the channel above removed, so no channel overflows into the next.
    const uint32_t half =
        ((uint32_t(colour) | uint32_t(colour) << 16) >> 1) & (uint32_t(mask) | uint32_t(mask) << 16);
    // Bit 0 of the upper copy slides into bit 15 of the lower one, but both masks in use have bit
    // 15 clear, so this equals (colour >> 1) & mask.
    const uint16_t half16 = uint16_t(half);
    ForEachBoundSpan([&](uint16_t* row, int32_t, int32_t left, int32_t right) {
        for (uint16_t* p = row + left; p != row + right; ++p)
            *p = uint16_t(((*p >> 1) & mask) + half16);
    });
}

// Two scanlines held at opposite ends differ by 2^25, which still fits 32 bits.
constexpr double kFarScanline = 1 << 24;

// One Gouraud scanline record: left x, b, g, r, then right x, b, g, r.
constexpr int kGouraudStride = 8;

} // namespace

void FillFlat() {
    const uint16_t colour = PolygonColour();
    ForEachBoundSpan([&](uint16_t* row, int32_t, int32_t left, int32_t right) {
        std::fill(row + left, row + right, colour);
    });
}

// The phase flips on each scanline: from column 0, row 0 starts at 1 and row 1 at 0.
// FillScreenDoorTextured takes the other half of the checkerboard.
void FillScreenDoor() {
    const uint16_t colour = PolygonColour();
    ForEachBoundSpan([&](uint16_t* row, int32_t y, int32_t left, int32_t right) {
        // The pixels with x + y odd.
        for (int32_t x = ((left ^ y) & 1) != 0 ? left : left + 1; x < right; x += 2)
            row[x] = colour;
    });
}

// The masks differ because the channel boundaries do: 0x7BEF clears bits 15, 10 and 4, while
// 0x3DEF clears bits 15, 14, 9 and 4.
void FillTranslucent() {
    if (IsRgb555()) {
        FillTranslucent555();
        return;
    }
    FillTranslucentWithMask(0x7BEF);
}

void FillTranslucent555() {
    FillTranslucentWithMask(0x3DEF);
}

// Works in two passes: the edges write x and colour for each scanline into the table, then each
// record is interpolated across its row. A record takes 32 of the table's 128 bytes per row.
void FillGouraud() {
    DrawPendingPieces();
    RasterState& rs = g_RasterState;
    struct GouraudVertex {
        int32_t x, y, b, g, r;
    };
    // The extra entry repeats vertex 0, so the last edge closes the polygon without wrapping the
    // index.
    GouraudVertex gv[kRasterMaxVertices + 1];
    const int32_t n = rs.vertexCount;
    for (int32_t i = 0; i < n; ++i) {
        const RasterVertex& v = *rs.vertices[i];
        gv[i] = {ToFixed(v.x), ToFixed(v.y), int32_t(VertexBlue(v)) << 16, int32_t(VertexGreen(v)) << 16,
                 int32_t(VertexRed(v)) << 16};
    }
    gv[n] = gv[0];

    // If no edge changes these, bottom <= top holds and the function returns before the drawing
    // pass.
    int32_t top = 16383;
    int32_t bottom = -1;
    int32_t* table = rs.scanlineTable;
    for (int32_t i = 0; i < n; ++i) {
        const GouraudVertex* a = &gv[i];
        const GouraudVertex* b = &gv[i + 1];
        if (a->y == b->y)
            continue;
        // Direction picks the side: an edge going down in vertex order fills the left half of the
        // records, one going up the right half. With the opposite winding the halves trade places
        // and the drawing pass finds no positive width.
        int side = 0;
        if (a->y > b->y) {
            std::swap(a, b);
            side = 4;
        }
        // An edge that starts partway down a scanline and ends in the same one crosses no row, so
        // it must not widen top and bottom.
        if ((a->y & 0xFFFF) != 0 && (a->y >> 16) == (b->y >> 16))
            continue;
        top = std::min(top, a->y >> 16);
        bottom = std::max(bottom, b->y >> 16);
        const int32_t row0 = a->y >> 16;
        const int32_t rows = (b->y >> 16) - row0;
        if (rows <= 0)
            continue;
        // In 16.16, 2^32 / dy is the reciprocal of dy. For an edge 4 rows high, dy is 0x40000 and
        // the inverse 0x4000, a quarter; x going from 4 to 0 then steps by -0x10000, one pixel per
        // row.
        const uint32_t dy = uint32_t(WrapSub(b->y, a->y));
        // Edges flatter than about a hundredth of a pixel get no steps.
        const uint32_t inverse = dy >= 655 ? uint32_t(0x100000000ull / dy) : 0;
        const int32_t start[4] = {a->x, a->b, a->g, a->r};
        const int32_t finish[4] = {b->x, b->b, b->g, b->r};
        int32_t value[4];
        int32_t step[4];
        int32_t row = row0;
        int32_t end = row0 + rows;
        // Clamping may move row past row0. The values are then advanced by row - row0 steps, so a
        // partly hidden edge keeps its slope and shading.
        ClampScanlines(row, end);
        for (int c = 0; c < 4; ++c) {
            step[c] = MulShift16(WrapSub(finish[c], start[c]), inverse);
            value[c] = WrapAdd(start[c], WrapMul(row - row0, step[c]));
        }
        for (; row < end; ++row) {
            int32_t* record = table + row * kGouraudStride + side;
            for (int c = 0; c < 4; ++c) {
                record[c] = value[c];
                value[c] = WrapAdd(value[c], step[c]);
            }
        }
    }
    if (bottom <= top)
        return;
    // The edges recorded their extent before clamping, so it must be limited again before the
    // table is read.
    int32_t y = top;
    int32_t yEnd = bottom;
    ClampScanlines(y, yEnd);
    for (; y < yEnd; ++y) {
        const int32_t* record = table + y * kGouraudStride;
        const int32_t xl = record[0];
        const int32_t xr = record[4];
        if (WrapSub(xr, xl) <= 0)
            continue;
        // The whole-pixel width sets the colour steps, while the columns drawn run from xl rounded
        // up to just before xr rounded up. From 10.0 to 12.5, width is 2 and columns 10, 11 and 12
        // are drawn.
        const int32_t width = WrapSub(xr, xl) >> 16;
        int32_t first = WrapAdd(xl, 0xFFFF) >> 16;
        int32_t end = WrapAdd(xr, 0xFFFF) >> 16;
        if (first > end)
            continue;
        // Channels in 8.8: the byte of a channel is bits 8..15 of its running sum, which wraps unclamped.
        uint32_t sum[3];
        uint32_t step8[3];
        for (int c = 0; c < 3; ++c) {
            const int32_t left = record[1 + c];
            const int32_t right = record[5 + c];
            // Widths up to 2 keep the left colour, which also keeps a zero width out of the
            // division.
            int32_t step = 0;
            if (width > 2)
                step = MulShift16(WrapSub(right, left), 65536 / width);
            // The first 0x80 rounds 16.16 to 8.8; the second makes taking the high byte round.
            // Channel 0xFF starts at 0xFF80; fading to 0 over 40 pixels it steps by -1632 and
            // reaches 1760 at column 39, byte 6.
            sum[c] = uint32_t(WrapAdd(left, 0x80) >> 8) + 0x80u;
            step8[c] = uint32_t(WrapAdd(step, 0x80) >> 8);
        }
        // Hidden columns are skipped in one go, leaving the sums as if they had been walked.
        if (first < 0) {
            for (int c = 0; c < 3; ++c)
                sum[c] += uint32_t(-first) * step8[c];
            first = 0;
        }
        end = std::min(end, rs.width);
        uint16_t* row = RowAt(y);
        for (int32_t x = first; x < end; ++x) {
            row[x] = uint16_t(RedTable[(sum[2] >> 8) & 0xFF] | GreenTable[(sum[1] >> 8) & 0xFF] |
                              BlueTable[(sum[0] >> 8) & 0xFF]);
            for (int c = 0; c < 3; ++c)
                sum[c] += step8[c];
        }
    }
}

// Follows two chains of edges down from the top vertex and fills between them, without the
// scanline table. Texel 0 is left undrawn for both texel sizes, whatever the material flags say.
void FillScreenDoorTextured() {
    DrawPendingPieces();
    RasterState& rs = g_RasterState;
    if (!rs.hasTexture || rs.texture.texels == nullptr)
        return;
    const RasterTexture& tex = rs.texture;
    // 8-bit texels go through the palette row; 16-bit texels are pixels already. 8-bit texels without a
    // palette have no colours: nothing is drawn.
    const bool palettised = tex.bytesPerTexel == 1;
    if (palettised && tex.paletteRow == nullptr)
        return;
    const int32_t lw = tex.log2Width;
    const int32_t lh = tex.log2Height;
    // The texel masks live in 32-bit 16.16 words: they hold the same sides as the span loops.
    if (!SpanLoopsCover(lw, lh))
        return;
    // u is kept times the width and v times both sides, so row bits sit directly above column
    // bits. For a 4x4 texture uMask is 0x3FFFF and rowMask 0xC0000: row 3, column 2 gives (0xC0000
    // | 0x20000) >> 16 = 14.
    const uint32_t uMask = ~((uint32_t(0xFFFF) << lw) << 16);
    const uint32_t vMask = ~(((uint32_t(0xFFFF) << lh) << lw) << 16);
    const uint32_t rowMask = (uint32_t(0xFFFF0000) << lw) & vMask;

    const int32_t n = rs.vertexCount;
    int32_t vy[kRasterMaxVertices];
    int32_t vx[kRasterMaxVertices];
    int32_t vu[kRasterMaxVertices];
    int32_t vv[kRasterMaxVertices];
    int32_t topIndex = 0;
    int32_t bottomY = INT32_MIN;
    for (int32_t i = 0; i < n; ++i) {
        const RasterVertex& v = *rs.vertices[i];
        // Scanlines far beyond any screen are held there, so that the walk's differences stay in range.
        vy[i] = std::clamp(TruncWrap(std::clamp(double(v.y), -kFarScanline, kFarScanline)),
                           int32_t(-kFarScanline), int32_t(kFarScanline));
        vx[i] = TruncWrap(double(v.x) * 65536.0);
        vu[i] = WrapShl(TruncWrap(double(v.u) * 65536.0), lw);
        vv[i] = WrapShl(WrapShl(TruncWrap(double(v.v) * 65536.0), lh), lw);
        if (vy[i] < vy[topIndex])
            topIndex = i;
        bottomY = std::max(bottomY, vy[i]);
    }

    struct Chain {
        int32_t index, direction, endY;
        int32_t x, u, v, dx, du, dv;
    };
    // Moves a chain to its next edge. Vertices level with y are passed over, so start ends on the
    // last of them; guard bounds the walk to n vertices. If the next vertex lies higher, the steps
    // stay 0 and endY < y ends the main loop.
    auto advance = [&](Chain& c, int32_t y) {
        int32_t start = c.index;
        int32_t guard = n;
        do {
            start = c.index;
            c.index = (c.index + c.direction + n) % n;
        } while (vy[c.index] == y && --guard > 0);
        const RasterVertex& s = *rs.vertices[start];
        const RasterVertex& e = *rs.vertices[c.index];
        c.endY = vy[c.index];
        c.x = vx[start];
        c.u = vu[start];
        c.v = vv[start];
        c.dx = c.du = c.dv = 0;
        const int32_t dy = c.endY - vy[start];
        if (dy > 0) {
            c.dx = TruncWrap(double(e.x - s.x) / dy * 65536.0);
            c.du = WrapShl(TruncWrap(double(e.u - s.u) / dy * 65536.0), lw);
            c.dv = WrapShl(WrapShl(TruncWrap(double(e.v - s.v) / dy * 65536.0), lh), lw);
        }
    };
    auto stepChain = [](Chain& c, int32_t k) {
        c.x = WrapAdd(c.x, WrapMul(c.dx, k));
        c.u = WrapAdd(c.u, WrapMul(c.du, k));
        c.v = WrapAdd(c.v, WrapMul(c.dv, k));
    };

    // Chain a runs backwards through the vertices as the right side, b forwards as the left; with
    // the other winding count is not positive. Setting endY to the top scanline makes the first
    // pass load both edges.
    Chain a{topIndex, -1, vy[topIndex], 0, 0, 0, 0, 0, 0};
    Chain b{topIndex, 1, vy[topIndex], 0, 0, 0, 0, 0, 0};
    int32_t y = vy[topIndex];
    while (y < bottomY) {
        if (a.endY == y)
            advance(a, y);
        if (b.endY == y)
            advance(b, y);
        const int32_t stop = std::min(a.endY, b.endY);
        if (stop <= y)
            break;
        if (y < 0) {
            // Scanlines above the frame buffer: move the chains on without drawing.
            const int32_t skip = std::min(stop, 0) - y;
            stepChain(a, skip);
            stepChain(b, skip);
            y += skip;
            continue;
        }
        for (; y < stop; ++y) {
            if (y >= rs.height)
                return;
            const int32_t ca = a.x >> 16;
            const int32_t cb = b.x >> 16;
            int32_t count = ca - cb;
            // The positive count also guards the divisions. Both coordinates start from chain b,
            // whose values belong to column cb.
            if (count > 0) {
                const int32_t du = WrapSub(a.u, b.u) / count;
                const int32_t dv = WrapSub(a.v, b.v) / count;
                uint32_t u = uint32_t(b.u);
                uint32_t v = uint32_t(b.v);
                int32_t x = cb;
                // The pixels with x + y even.
                if (((cb ^ y) & 1) != 0) {
                    u += uint32_t(du);
                    v += uint32_t(dv);
                    ++x;
                }
                v &= vMask;
                // Skipping whole pairs keeps the checkerboard's phase: x = -3 takes 2 pairs and
                // lands on 1, x = -4 takes 2 and lands on 0.
                if (x < 0) {
                    const int32_t pairs = (1 - x) / 2;
                    u += uint32_t(pairs) * 2u * uint32_t(du);
                    v += uint32_t(pairs) * 2u * uint32_t(dv);
                    x += pairs * 2;
                }
                const int32_t end = std::min(ca, rs.width);
                uint16_t* row = RowAt(y);
                for (; x < end; x += 2) {
                    const uint32_t index = ((v & rowMask) | (u & uMask)) >> 16;
                    if (palettised) {
                        const uint8_t texel = tex.texels[index];
                        if (texel != 0)
                            row[x] = tex.paletteRow[texel];
                    } else {
                        uint16_t texel;
                        // Copying the two bytes reads the texel without assuming that the byte
                        // pointer is aligned.
                        std::memcpy(&texel, tex.texels + 2 * index, 2);
                        if (texel != 0)
                            row[x] = texel;
                    }
                    u += 2u * uint32_t(du);
                    v += 2u * uint32_t(dv);
                }
            }
            // Rows with nothing to draw step the chains too, or they would lag behind y.
            stepChain(a, 1);
            stepChain(b, 1);
        }
    }
}

void DrawLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint16_t pixel) {
    DrawPendingPieces();
    RasterState& rs = g_RasterState;
    // Lines are not clipped: points outside the frame buffer are not plotted, and a line reaching beyond
    // any sensible screen is not walked at all.
    constexpr int32_t kFar = 1 << 16;
    // The 64-bit abs matters for INT32_MIN, which has no positive 32-bit counterpart. Within the
    // limit dx and dy reach at most 131072, so the doubled error terms fit.
    if (std::abs(int64_t(x0)) > kFar || std::abs(int64_t(y0)) > kFar || std::abs(int64_t(x1)) > kFar ||
        std::abs(int64_t(y1)) > kFar)
        return;
    auto plot = [&](int32_t x, int32_t y) {
        if (x >= 0 && y >= 0 && x < rs.width && y < rs.height)
            RowAt(y)[x] = pixel;
    };
    const int32_t dx = x1 - x0;
    const int32_t dy = y1 - y0;
    const int32_t sx = dx < 0 ? -1 : 1;
    const int32_t sy = dy < 0 ? -1 : 1;
    const int32_t ax = std::abs(dx);
    const int32_t ay = std::abs(dy);
    int32_t x = x0;
    int32_t y = y0;
    // The longer axis advances on each step and e decides when the other follows. From (0, 0) to
    // (3, 1), e runs -1, 1, -3, plotting (0, 0), (1, 0) and (2, 1).
    if (ay < ax) {
        int32_t e = 2 * ay - ax;
        for (int32_t i = 0; i < ax; ++i) {
            plot(x, y);
            if (e <= 0) {
                e += 2 * ay;
            } else {
                e += 2 * (ay - ax);
                y += sy;
            }
            x += sx;
        }
    } else {
        int32_t e = 2 * ax - ay;
        for (int32_t i = 0; i < ay; ++i) {
            plot(x, y);
            if (e <= 0) {
                e += 2 * ax;
            } else {
                e += 2 * (ax - ay);
                x += sx;
            }
            y += sy;
        }
    }
    // Both loops stop short of the end point; for a line of zero length this is the only pixel.
    plot(x1, y1);
}

void DrawWireframe() {
    const RasterState& rs = g_RasterState;
    const uint16_t colour = PolygonColour();
    for (int32_t i = 0; i < rs.vertexCount; ++i) {
        const RasterVertex& a = *rs.vertices[i];
        const RasterVertex& b = *rs.vertices[i + 1];
        DrawLine(TruncWrap(double(a.x) - 0.1), TruncWrap(double(a.y) - 0.1), TruncWrap(double(b.x) - 0.1),
                 TruncWrap(double(b.y) - 0.1), colour);
    }
}
