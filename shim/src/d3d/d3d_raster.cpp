// The reference rasterizer and the execute-buffer interpreter of the Direct3D stand-in.
#include "d3d_raster.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "shim/cpu_wide.h"
#include "shim/machine/d3d.h"

namespace shim::d3d {
namespace {

uint32_t Channel8(uint32_t value, uint32_t mask) {
    if (mask == 0)
        return 0;
    const int shift = __builtin_ctz(mask);
    const uint32_t field = (value & mask) >> shift;
    const uint32_t top = mask >> shift;
    return top == 0 ? 0 : (field * 255 + top / 2) / top;
}

uint32_t ChannelFrom8(uint32_t v8, uint32_t mask) {
    if (mask == 0)
        return 0;
    const int shift = __builtin_ctz(mask);
    const uint32_t top = mask >> shift;
    // Truncating keeps 0xF8 at 31 in 5 bits, as DirectDraw's own packing does.
    const int bits = __builtin_popcount(top);
    const uint32_t field = bits >= 8 ? v8 * (top / 255) : (v8 >> (8 - bits));
    return (field << shift) & mask;
}

// Pixels x0 to x1 (exclusive) of a row set to one raw value.
void FillRow(uint8_t* row, int x0, int x1, int bits, uint32_t value) {
    switch (bits) {
    case 8:
        for (int x = x0; x < x1; ++x)
            WriteRaw(row, x, 8, value);
        break;
    case 16:
        for (int x = x0; x < x1; ++x)
            WriteRaw(row, x, 16, value);
        break;
    default:
        for (int x = x0; x < x1; ++x)
            WriteRaw(row, x, 32, value);
        break;
    }
}

bool DepthPasses(DWORD func, uint32_t incoming, uint32_t stored) {
    switch (func) {
    case D3DCMP_NEVER:
        return false;
    case D3DCMP_LESS:
        return incoming < stored;
    case D3DCMP_EQUAL:
        return incoming == stored;
    case D3DCMP_LESSEQUAL:
        return incoming <= stored;
    case D3DCMP_GREATER:
        return incoming > stored;
    case D3DCMP_NOTEQUAL:
        return incoming != stored;
    case D3DCMP_GREATEREQUAL:
        return incoming >= stored;
    default:
        return true;
    }
}

// A blend factor per channel in 0..255 (source colour s, destination colour d, alphas sa).
uint32_t BlendFactor(DWORD factor, uint32_t s, uint32_t d, uint32_t sa) {
    switch (factor) {
    case D3DBLEND_ZERO:
        return 0;
    case D3DBLEND_SRCCOLOR:
        return s;
    case D3DBLEND_INVSRCCOLOR:
        return 255 - s;
    case D3DBLEND_SRCALPHA:
    case D3DBLEND_BOTHSRCALPHA:
        return sa;
    case D3DBLEND_INVSRCALPHA:
    case D3DBLEND_BOTHINVSRCALPHA:
        return 255 - sa;
    case D3DBLEND_DESTCOLOR:
        return d;
    case D3DBLEND_INVDESTCOLOR:
        return 255 - d;
    case D3DBLEND_INVDESTALPHA:
        return 0; // targets here have no alpha: their alpha reads as 255
    default:      // D3DBLEND_ONE, D3DBLEND_DESTALPHA, D3DBLEND_SRCALPHASAT
        return 255;
    }
}

bool Finite(const D3DTLVERTEX& v) {
    return std::isfinite(v.sx) && std::isfinite(v.sy) && std::isfinite(v.sz) && std::isfinite(v.rhw) &&
           std::isfinite(v.tu) && std::isfinite(v.tv);
}

// Beyond this a vertex is no screen position at all; such triangles are not drawn.
constexpr float kFarOff = 1.0e7f;

int Wrap(double t, int size) {
    // A coordinate run off to infinity along a long edge, or too large to have a fraction, leaves none:
    // take the texture's first texel.
    if (!(std::fabs(t) < 4503599627370496.0))
        return 0;
    const double whole = static_cast<double>(static_cast<int64_t>(t));
    const double f = t - (t < whole ? whole - 1.0 : whole);
    const int i = static_cast<int>(f * size);
    return std::clamp(i, 0, size - 1);
}

// Wrap for a size that is a power of two, with the same result: there t - floor(t) and its product with the
// size are exact, so the texel is floor(t * size) modulo the size. A product beyond 2^63 (a texture 4096
// wide and t past 2^51) is first brought within 64 bits by 2^63, a multiple of the size, which the
// subtraction takes away exactly.
int WrapPow2(double t, int size) {
    if (!(std::fabs(t) < 4503599627370496.0))
        return 0;
    double scaled = t * size;
    if (scaled >= 9223372036854775808.0)
        scaled -= 9223372036854775808.0;
    else if (scaled < -9223372036854775808.0)
        scaled += 9223372036854775808.0;
    auto whole = static_cast<int64_t>(scaled);
    whole -= static_cast<double>(whole) > scaled;
    return static_cast<int>(whole & (size - 1));
}

// An opaque run of a 16-bit target, as DrawSpan16 draws it pixel by pixel: its values at the first pixel and
// their steps (colours and depth in integers, texture coordinates in double), and what each pixel reads.
struct OpaqueRun16 {
    uint8_t* out = nullptr;   // the run's first pixel
    uint8_t* depth = nullptr; // its depth, or null without a depth test
    bool writeDepth = false;
    DWORD depthFunc = 0;
    int count = 0;
    int64_t z = 0, dz = 0;
    int64_t c[3] = {}, dc[3] = {};   // red, green, blue with 16 bits of fraction
    const uint8_t* texels = nullptr; // null: untextured
    int64_t texelPitch = 0;
    int width = 1, height = 1;
    bool texels8 = false, keyed = false, modulate = false, perspective = false;
    uint32_t keyLow = 0, keyHigh = 0;
    const uint32_t* colours = nullptr;
    double u = 0, v = 0, q = 0, du = 0, dv = 0, dq = 0;
    int lost[3] = {}, shift[3] = {};
};

#if defined(__x86_64__)
// The widest way the processor offers (AVX-512 F, DQ, BW and VL, else AVX2), with the system saving its
// registers, asked once at the first run.
RunWidth WidestRuns() {
    static const RunWidth widest = [] {
        const shim::cpu::WideInstructions has = shim::cpu::query_wide_instructions();
        return has.avx512 ? RunWidth::Eight : has.avx2 ? RunWidth::Four : RunWidth::One;
    }();
    return widest;
}

RunWidth& RunsDrawn() {
    static RunWidth width = WidestRuns();
    return width;
}

#include "d3d_raster_lanes.inc"
#else
RunWidth WidestRuns() {
    return RunWidth::One;
}
RunWidth& RunsDrawn() {
    static RunWidth width = RunWidth::One;
    return width;
}
namespace eight_lanes {
void DrawOpaqueRun16(const OpaqueRun16&) {}
} // namespace eight_lanes
namespace four_lanes {
void DrawOpaqueRun16(const OpaqueRun16&) {}
} // namespace four_lanes
#endif

// The colours of all 65536 values of a 16-bit layout, made once per layout.
const uint32_t* Colours16(const PixelLayout& layout) {
    struct Table {
        uint32_t red, green, blue, alpha;
        std::unique_ptr<uint32_t[]> colours;
    };
    static std::mutex lock;
    static std::vector<Table> tables;
    std::lock_guard<std::mutex> hold(lock);
    for (const Table& t : tables)
        if (t.red == layout.red && t.green == layout.green && t.blue == layout.blue &&
            t.alpha == layout.alpha)
            return t.colours.get();
    Table t{layout.red, layout.green, layout.blue, layout.alpha, std::make_unique<uint32_t[]>(65536)};
    for (uint32_t v = 0; v < 65536; ++v)
        t.colours[v] = UnpackPixel(layout, v);
    tables.push_back(std::move(t));
    return tables.back().colours.get();
}

} // namespace

RunWidth UseRunWidth(RunWidth width) {
    RunsDrawn() = std::min(width, WidestRuns());
    return RunsDrawn();
}

bool Reasonable(const D3DTLVERTEX& v) {
    return Finite(v) && std::fabs(v.sx) < kFarOff && std::fabs(v.sy) < kFarOff;
}

bool Culled(DWORD cullMode, const D3DTLVERTEX& a, const D3DTLVERTEX& b, const D3DTLVERTEX& c) {
    const double area =
        (double(b.sx) - a.sx) * (double(c.sy) - a.sy) - (double(c.sx) - a.sx) * (double(b.sy) - a.sy);
    // On a screen with y down, a positive area runs clockwise.
    return (cullMode == D3DCULL_CW && area > 0) || (cullMode == D3DCULL_CCW && area < 0);
}

// ---------------------------------------------------------------------------------------------------------

uint32_t PackPixel(const PixelLayout& layout, uint32_t r, uint32_t g, uint32_t b) {
    if (layout.bits == 8) {
        // The closest palette entry; only textures are palettised, so this is rare.
        if (!layout.palette)
            return (r * 30 + g * 59 + b * 11) / 100;
        uint32_t best = 0, bestDistance = UINT32_MAX;
        for (uint32_t i = 0; i < 256; ++i) {
            const PALETTEENTRY& e = layout.palette[i];
            const int dr = int(e.peRed) - int(r), dg = int(e.peGreen) - int(g), db = int(e.peBlue) - int(b);
            const auto d = static_cast<uint32_t>(dr * dr + dg * dg + db * db);
            if (d < bestDistance) {
                bestDistance = d;
                best = i;
            }
        }
        return best;
    }
    return ChannelFrom8(r, layout.red) | ChannelFrom8(g, layout.green) | ChannelFrom8(b, layout.blue);
}

uint32_t UnpackPixel(const PixelLayout& layout, uint32_t value) {
    if (layout.bits == 8) {
        if (!layout.palette)
            return 0xFF000000u | (value & 0xFF) * 0x010101u;
        const PALETTEENTRY& e = layout.palette[value & 0xFF];
        return 0xFF000000u | (uint32_t(e.peRed) << 16) | (uint32_t(e.peGreen) << 8) | e.peBlue;
    }
    const uint32_t a = layout.alpha ? Channel8(value, layout.alpha) : 255;
    return (a << 24) | (Channel8(value, layout.red) << 16) | (Channel8(value, layout.green) << 8) |
           Channel8(value, layout.blue);
}

ExecuteState::ExecuteState() {
    std::fill(std::begin(render), std::end(render), 0);
    // The device's states before anything is sent.
    render[D3DRENDERSTATE_TEXTUREADDRESS] = D3DTADDRESS_WRAP;
    render[D3DRENDERSTATE_TEXTUREPERSPECTIVE] = 0;
    render[D3DRENDERSTATE_ZENABLE] = 0;
    render[D3DRENDERSTATE_FILLMODE] = D3DFILL_SOLID;
    render[D3DRENDERSTATE_SHADEMODE] = D3DSHADE_GOURAUD;
    render[D3DRENDERSTATE_ZWRITEENABLE] = 1;
    render[D3DRENDERSTATE_TEXTUREMAG] = D3DFILTER_NEAREST;
    render[D3DRENDERSTATE_TEXTUREMIN] = D3DFILTER_NEAREST;
    render[D3DRENDERSTATE_SRCBLEND] = D3DBLEND_ONE;
    render[D3DRENDERSTATE_DESTBLEND] = D3DBLEND_ZERO;
    render[D3DRENDERSTATE_TEXTUREMAPBLEND] = D3DTBLEND_MODULATE;
    render[D3DRENDERSTATE_CULLMODE] = D3DCULL_CCW;
    render[D3DRENDERSTATE_ZFUNC] = D3DCMP_LESSEQUAL;
    render[D3DRENDERSTATE_ALPHAFUNC] = D3DCMP_ALWAYS;
    render[D3DRENDERSTATE_DITHERENABLE] = 0;
    render[D3DRENDERSTATE_BLENDENABLE] = 0;
}

// ---------------------------------------------------------------------------------------------------------

// The interpolated values at one pixel.
struct Rasterizer::Sample {
    double z;
    double u, v;
    uint32_t colour; // 0xAARRGGBB
};

Rasterizer::Rasterizer(const TargetView& target_, const ClipRect& clip_, const DWORD* render_,
                       TextureLookup lookup, void* lookupContext)
    : target(target_), clip(clip_), render(render_) {
    clip.x0 = std::max(clip.x0, 0);
    clip.y0 = std::max(clip.y0, 0);
    clip.x1 = std::min(clip.x1, target.width);
    clip.y1 = std::min(clip.y1, target.height);
    const DWORD handle = render[D3DRENDERSTATE_TEXTUREHANDLE];
    if (handle != 0 && lookup)
        texture = lookup(handle, lookupContext);
    if (texture && (texture->width <= 0 || texture->height <= 0 || !texture->pixels))
        texture = nullptr;
    if (texture) {
        if (texture->layout.bits == 16) {
            texelColours = Colours16(texture->layout);
        } else if (texture->layout.bits == 8) {
            for (uint32_t v = 0; v < 256; ++v)
                paletteColours[v] = UnpackPixel(texture->layout, v);
            texelColours = paletteColours;
        }
        const DWORD mode = render[D3DRENDERSTATE_TEXTUREMAPBLEND];
        modulate =
            mode == D3DTBLEND_MODULATE || mode == D3DTBLEND_MODULATEALPHA || mode == D3DTBLEND_MODULATEMASK;
        textureAlpha = texture->layout.alpha != 0;
    }
    const PixelLayout& out = target.layout;
    if (out.bits == 16)
        targetColours = Colours16(out);
    if (out.bits != 8) {
        packShifts = true;
        const uint32_t masks[3] = {out.red, out.green, out.blue};
        for (int i = 0; i < 3; ++i) {
            const int shift = masks[i] ? __builtin_ctz(masks[i]) : 0;
            const int bits = masks[i] ? __builtin_popcount(masks[i] >> shift) : 0;
            packShifts = packShifts && bits <= 8;
            packShift[i] = shift;
            packLost[i] = 8 - bits;
        }
        for (int i = 0; i < 3 && packShifts && out.bits == 16; ++i)
            for (uint32_t v = 0; v < 256; ++v)
                pack16[i][v] = static_cast<uint16_t>((v >> packLost[i]) << packShift[i]);
    }
    depthOn = target.depth && render[D3DRENDERSTATE_ZENABLE];
    auto pow2 = [](int n) { return n > 0 && n <= 4096 && (n & (n - 1)) == 0; };
    fast16 = out.bits == 16 && packShifts && (!target.depth || target.depthBits == 16) &&
             (!texture || (pow2(texture->width) && pow2(texture->height)));
    blend = render[D3DRENDERSTATE_BLENDENABLE] != 0;
    opaque16 = fast16 && !blend && (!texture || texelColours);
    depthWrite = render[D3DRENDERSTATE_ZWRITEENABLE] != 0;
    depthFunc = render[D3DRENDERSTATE_ZFUNC];
    depthTop = target.depthBits >= 32 ? 4294967295.0 : 65535.0;
    sourceBlend = render[D3DRENDERSTATE_SRCBLEND];
    destinationBlend = render[D3DRENDERSTATE_DESTBLEND];
    // The "both" factors set the destination's factor too.
    if (sourceBlend == D3DBLEND_BOTHSRCALPHA)
        destinationBlend = D3DBLEND_INVSRCALPHA;
    else if (sourceBlend == D3DBLEND_BOTHINVSRCALPHA)
        destinationBlend = D3DBLEND_SRCALPHA;
}

// PackPixel of the target's layout: by shifts for channels of at most 8 bits (the same truncation).
uint32_t Rasterizer::Pack(uint32_t r, uint32_t g, uint32_t b) const {
    if (!packShifts)
        return PackPixel(target.layout, r, g, b);
    return ((r >> packLost[0]) << packShift[0]) | ((g >> packLost[1]) << packShift[1]) |
           ((b >> packLost[2]) << packShift[2]);
}

void Rasterizer::Plot(int x, int y, const Sample& s) {
    if (x < clip.x0 || x >= clip.x1 || y < clip.y0 || y >= clip.y1)
        return;
    Shade<false>(x, y, s);
}

template <bool kFast16>
inline __attribute__((always_inline)) void Rasterizer::Shade(int x, int y, const Sample& s) {
    // kFast16: a 16-bit target packed by shifts, a 16-bit depth buffer if any, a texture (if any) whose sides
    // are powers of two.
    const int targetBits = kFast16 ? 16 : target.layout.bits;
    const int depthBits = kFast16 ? 16 : target.depthBits;
    // The depth test comes first: a pixel it rejects needs no texel.
    uint8_t* depthRow = nullptr;
    uint32_t depth = 0;
    if (depthOn) {
        depthRow = target.depth + static_cast<size_t>(y) * target.depthPitch;
        // A depth that is not a number (a line between infinite depths) lies nearest, as one below 0 does.
        const double z = s.z > 0.0 ? (s.z < 1.0 ? s.z : 1.0) : 0.0;
        depth = static_cast<uint32_t>(z * depthTop);
        if (!DepthPasses(depthFunc, depth, ReadRaw(depthRow, x, depthBits)))
            return;
    }

    uint32_t colour = s.colour;
    if (texture) {
        const int tx = kFast16 ? WrapPow2(s.u, texture->width) : Wrap(s.u, texture->width);
        const int ty = kFast16 ? WrapPow2(s.v, texture->height) : Wrap(s.v, texture->height);
        const uint8_t* row = texture->pixels + static_cast<size_t>(ty) * texture->pitch;
        const uint32_t raw = ReadRaw(row, tx, texture->layout.bits);
        if (texture->keyed && raw >= texture->keyLow && raw <= texture->keyHigh)
            return;
        const uint32_t texel = texelColours ? texelColours[raw] : UnpackPixel(texture->layout, raw);
        if (modulate) {
            auto product = [&](int shift) {
                const uint32_t t = (texel >> shift) & 0xFF, d = (colour >> shift) & 0xFF;
                return ((t * d + 127) / 255) << shift;
            };
            const uint32_t out = product(0) | product(8) | product(16);
            const uint32_t da = colour >> 24;
            const uint32_t a = textureAlpha ? ((texel >> 24) * da + 127) / 255 : da;
            colour = (a << 24) | out;
        } else {
            colour = textureAlpha ? texel : (texel & 0x00FFFFFFu) | (colour & 0xFF000000u);
        }
    }

    uint8_t* row = target.pixels + static_cast<size_t>(y) * target.pitch;
    uint32_t r = (colour >> 16) & 0xFF, g = (colour >> 8) & 0xFF, b = colour & 0xFF;
    if (blend) {
        const uint32_t sa = colour >> 24;
        const uint32_t raw = ReadRaw(row, x, targetBits);
        const uint32_t dst = targetColours ? targetColours[raw] : UnpackPixel(target.layout, raw);
        uint32_t* channels[3] = {&r, &g, &b};
        for (int i = 0; i < 3; ++i) {
            const int shift = 16 - 8 * i;
            const uint32_t sc = *channels[i], dc = (dst >> shift) & 0xFF;
            const uint32_t mixed = (sc * BlendFactor(sourceBlend, sc, dc, sa) +
                                    dc * BlendFactor(destinationBlend, sc, dc, sa) + 127) /
                                   255;
            *channels[i] = std::min<uint32_t>(mixed, 255);
        }
    }
    WriteRaw(row, x, targetBits, Pack(r, g, b));
    if (depthOn && depthWrite)
        WriteRaw(depthRow, x, depthBits, depth);
}

void Rasterizer::Fill(const D3DTLVERTEX& a, const D3DTLVERTEX& b, const D3DTLVERTEX& c) {
    const double x0 = SnapPosition(a.sx), y0 = SnapPosition(a.sy), x1 = SnapPosition(b.sx),
                 y1 = SnapPosition(b.sy), x2 = SnapPosition(c.sx), y2 = SnapPosition(c.sy);
    const double area = (x1 - x0) * (y2 - y0) - (x2 - x0) * (y1 - y0);
    if (area == 0.0)
        return;
    const double sign = area > 0 ? 1.0 : -1.0;
    // Edge i lies opposite vertex i; its function is positive inside. A pixel on an edge belongs to the
    // triangle when the edge is a top edge (horizontal, inside below it) or a left edge.
    struct Edge {
        double ax, ay, bx, by;
        bool topLeft;
        double At(double x, double y) const { return (bx - ax) * (y - ay) - (by - ay) * (x - ax); }
    };
    auto makeEdge = [&](double ax, double ay, double bx, double by) {
        Edge e{ax, ay, bx, by, false};
        const double dx = (bx - ax) * sign, dy = (by - ay) * sign;
        // The function grows towards the inside: a left edge has the inside to its right (it grows with
        // x), a top edge is horizontal with the inside below it (it grows with y).
        e.topLeft = dy < 0.0 || (dy == 0.0 && dx > 0.0);
        return e;
    };
    const Edge e0 = makeEdge(x1, y1, x2, y2), e1 = makeEdge(x2, y2, x0, y0), e2 = makeEdge(x0, y0, x1, y1);

    const int minX = std::max(clip.x0, static_cast<int>(std::ceil(std::min({x0, x1, x2}))));
    const int maxX = std::min(clip.x1 - 1, static_cast<int>(std::floor(std::max({x0, x1, x2}))));
    const int minY = std::max(clip.y0, static_cast<int>(std::ceil(std::min({y0, y1, y2}))));
    const int maxY = std::min(clip.y1 - 1, static_cast<int>(std::floor(std::max({y0, y1, y2}))));
    if (minX > maxX || minY > maxY)
        return;

    const bool gouraud = render[D3DRENDERSTATE_SHADEMODE] != D3DSHADE_FLAT;
    const bool perspective = texture && render[D3DRENDERSTATE_TEXTUREPERSPECTIVE] != 0;
    const double inv = 1.0 / area;
    // What is interpolated, per vertex: depth, the texture coordinates (over w with perspective), 1/w, and
    // the colour's four channels. Each is a plane over the screen; a row steps it by its slope in x.
    double va[Span::kValues], vb[Span::kValues], vc[Span::kValues];
    va[0] = a.sz, vb[0] = b.sz, vc[0] = c.sz;
    va[1] = perspective ? double(a.tu) * a.rhw : a.tu, vb[1] = perspective ? double(b.tu) * b.rhw : b.tu,
    vc[1] = perspective ? double(c.tu) * c.rhw : c.tu;
    va[2] = perspective ? double(a.tv) * a.rhw : a.tv, vb[2] = perspective ? double(b.tv) * b.rhw : b.tv,
    vc[2] = perspective ? double(c.tv) * c.rhw : c.tv;
    va[3] = a.rhw, vb[3] = b.rhw, vc[3] = c.rhw;
    for (int i = 0; i < 4; ++i) {
        va[4 + i] = (a.color >> (8 * i)) & 0xFF;
        vb[4 + i] = (b.color >> (8 * i)) & 0xFF;
        vc[4 + i] = (c.color >> (8 * i)) & 0xFF;
    }
    Span span;
    span.flat = a.color; // flat shading takes the first vertex's colour
    // The weights' slopes in x: each edge function falls by its edge's rise.
    const double s0 = -(e0.by - e0.ay) * inv, s1 = -(e1.by - e1.ay) * inv, s2 = -(e2.by - e2.ay) * inv;
    for (int i = 0; i < Span::kValues; ++i)
        span.step[i] = s0 * va[i] + s1 * vb[i] + s2 * vc[i];

    auto inside = [&](int px, int py) {
        const double f0 = e0.At(px, py) * sign, f1 = e1.At(px, py) * sign, f2 = e2.At(px, py) * sign;
        return f0 >= 0 && f1 >= 0 && f2 >= 0 && (f0 != 0 || e0.topLeft) && (f1 != 0 || e1.topLeft) &&
               (f2 != 0 || e2.topLeft);
    };
    const Edge* edges[3] = {&e0, &e1, &e2};
    for (int py = minY; py <= maxY; ++py) {
        // Where the row crosses each edge bounds its run of pixels. The crossings are only estimates; the
        // pixels at both ends are tested exactly, as each pixel of the row would be (the edge functions'
        // signs are exact, so a row's pixels inside the triangle are one run).
        double lo = minX, hi = maxX;
        for (const Edge* e : edges) {
            const double rise = (e->by - e->ay) * sign; // the function falls by this per pixel in x
            const double at = (e->bx - e->ax) * (py - e->ay) * sign; // its value at x = ax
            if (rise < 0)
                lo = std::max(lo, e->ax + at / rise);
            else if (rise > 0)
                hi = std::min(hi, e->ax + at / rise);
            else if (at < 0)
                lo = maxX + 1.0;
        }
        if (!(lo <= hi + 2.0))
            continue;
        int xl = static_cast<int>(std::max(double(minX), std::ceil(lo) - 1.0));
        int xr = static_cast<int>(std::min(double(maxX), std::floor(hi) + 1.0));
        while (xl <= xr && !inside(xl, py))
            ++xl;
        while (xr >= xl && !inside(xr, py))
            --xr;
        if (xl > xr)
            continue;
        while (xl > minX && inside(xl - 1, py))
            --xl;
        while (xr < maxX && inside(xr + 1, py))
            ++xr;
        const double w0 = e0.At(xl, py) * inv, w1 = e1.At(xl, py) * inv, w2 = e2.At(xl, py) * inv;
        for (int i = 0; i < Span::kValues; ++i)
            span.start[i] = w0 * va[i] + w1 * vb[i] + w2 * vc[i];
        if (opaque16) {
            if (!texture)
                DrawSpan16<false, false>(py, xl, xr, span, gouraud);
            else if (perspective)
                DrawSpan16<true, true>(py, xl, xr, span, gouraud);
            else
                DrawSpan16<true, false>(py, xl, xr, span, gouraud);
        } else if (!texture) {
            DrawSpan<false, false>(py, xl, xr, span, gouraud);
        } else if (perspective) {
            DrawSpan<true, true>(py, xl, xr, span, gouraud);
        } else {
            DrawSpan<true, false>(py, xl, xr, span, gouraud);
        }
    }
}

template <bool kTextured, bool kPerspective>
void Rasterizer::DrawSpan16(int y, int x0, int x1, const Span& span, bool gouraud) {
    // Colours step in integers with 16 bits of fraction, depth (scaled to the buffer's range) with 32:
    // over a run no wider than a target they stay within a hundredth of a step of the double's. A sliver's
    // slopes can be out of all proportion; such a run steps in double.
    const double n = x1 - x0 + 1; // the steps taken, and one: a one-pixel run's step is made too
    auto fits = [n](double start, double step, double limit) {
        return std::fabs(start) + std::fabs(step) * n < limit;
    };
    bool fixed = fits(span.start[0], span.step[0], 1024.0);
    for (int i = 4; i < 7 && fixed; ++i)
        fixed = fits(span.start[i], span.step[i], 1048576.0);
    if (!fixed) {
        DrawSpan<kTextured, kPerspective>(y, x0, x1, span, gouraud);
        return;
    }

    // Everything a pixel reads is held in locals: the target is written through bytes, which could be
    // anything, so a member read in the loop would be read again at every pixel. Nothing is blended here,
    // so no alpha is worked out.
    uint8_t* const out = target.pixels + static_cast<size_t>(y) * target.pitch;
    uint8_t* const depthRow = depthOn ? target.depth + static_cast<size_t>(y) * target.depthPitch : nullptr;
    const bool testDepth = depthOn, writeDepth = depthOn && depthWrite;
    const DWORD func = depthFunc;
    const uint8_t* const texels = kTextured ? texture->pixels : nullptr;
    const size_t texelPitch = kTextured ? static_cast<size_t>(texture->pitch) : 0;
    const int width = kTextured ? texture->width : 1, height = kTextured ? texture->height : 1;
    const bool texels8 = kTextured && texture->layout.bits == 8;
    const bool keyed = kTextured && texture->keyed;
    const uint32_t keyLow = kTextured ? texture->keyLow : 0, keyHigh = kTextured ? texture->keyHigh : 0;
    const uint32_t* const colours = texelColours;
    const bool mod = modulate;
    const uint16_t* const packR = pack16[0];
    const uint16_t* const packG = pack16[1];
    const uint16_t* const packB = pack16[2];

    constexpr double kDepthOne = 65535.0 * 4294967296.0, kColourOne = 65536.0;
    int64_t z = static_cast<int64_t>(span.start[0] * kDepthOne);
    const auto dz = static_cast<int64_t>(span.step[0] * kDepthOne);
    // The colour's red, green and blue; clamped only where the run leaves 0..255 (its ends say, as the
    // values are linear across it).
    int64_t c[3], dc[3];
    bool inRange = true;
    for (int i = 0; i < 3; ++i) {
        const double start = gouraud ? span.start[6 - i] : (span.flat >> (16 - 8 * i)) & 0xFF;
        const double step = gouraud ? span.step[6 - i] : 0.0;
        c[i] = static_cast<int64_t>((start + 0.5) * kColourOne);
        dc[i] = static_cast<int64_t>(step * kColourOne);
        const int64_t end = c[i] + dc[i] * (x1 - x0);
        inRange = inRange && c[i] >= 0 && end >= 0 && (c[i] >> 16) <= 255 && (end >> 16) <= 255;
    }
    double u = span.start[1], v = span.start[2], q = span.start[3];
    const double du = span.step[1], dv = span.step[2], dq = span.step[3];
    // The wide loops read four bytes around each texel, all within the texture's rows; the four-pixel one
    // reaches them by 32-bit offsets.
    const RunWidth runs = RunsDrawn();
    const bool texelWords =
        !kTextured ||
        (texture->pitch > 0 && int64_t(height - 1) * texture->pitch + width * (texels8 ? 1 : 2) >= 4 &&
         (runs == RunWidth::Eight || int64_t(height) * texture->pitch <= INT32_MAX));
    if (runs != RunWidth::One && texelWords) {
        OpaqueRun16 run;
        run.out = out + static_cast<size_t>(x0) * 2;
        run.depth = testDepth ? depthRow + static_cast<size_t>(x0) * 2 : nullptr;
        run.writeDepth = writeDepth;
        run.depthFunc = func;
        run.count = x1 - x0 + 1;
        run.z = z, run.dz = dz;
        for (int i = 0; i < 3; ++i)
            run.c[i] = c[i], run.dc[i] = dc[i], run.lost[i] = packLost[i], run.shift[i] = packShift[i];
        if constexpr (kTextured) {
            run.texels = texels;
            run.texelPitch = static_cast<int64_t>(texelPitch);
            run.width = width, run.height = height;
            run.texels8 = texels8, run.keyed = keyed, run.modulate = mod, run.perspective = kPerspective;
            run.keyLow = keyLow, run.keyHigh = keyHigh;
            run.colours = colours;
            run.u = u, run.v = v, run.q = q, run.du = du, run.dv = dv, run.dq = dq;
        }
        if (runs == RunWidth::Eight)
            eight_lanes::DrawOpaqueRun16(run);
        else
            four_lanes::DrawOpaqueRun16(run);
        return;
    }
    auto channel = [inRange](int64_t value) -> uint32_t {
        return inRange ? static_cast<uint32_t>(value >> 16)
                       : static_cast<uint32_t>(std::clamp<int64_t>(value >> 16, 0, 255));
    };
    auto pixel = [&](int x) __attribute__((always_inline)) {
        uint32_t depth = 0;
        if (testDepth) {
            depth = static_cast<uint32_t>(std::clamp<int64_t>(z >> 32, 0, 65535));
            if (!DepthPasses(func, depth, ReadRaw(depthRow, x, 16)))
                return;
        }
        uint32_t r = channel(c[0]), g = channel(c[1]), b = channel(c[2]);
        if constexpr (kTextured) {
            double su = u, sv = v;
            if constexpr (kPerspective) {
                if (q != 0.0 && std::isfinite(q)) {
                    const double w = 1.0 / q;
                    su *= w;
                    sv *= w;
                } else {
                    su = sv = 0.0;
                }
            }
            if (!std::isfinite(su) || !std::isfinite(sv))
                su = sv = 0.0;
            const int tx = WrapPow2(su, width), ty = WrapPow2(sv, height);
            const uint8_t* row = texels + static_cast<size_t>(ty) * texelPitch;
            const uint32_t raw = texels8 ? row[tx] : ReadRaw(row, tx, 16);
            if (keyed && raw >= keyLow && raw <= keyHigh)
                return;
            const uint32_t texel = colours[raw];
            const uint32_t tr = (texel >> 16) & 0xFF, tg = (texel >> 8) & 0xFF, tb = texel & 0xFF;
            if (mod) {
                r = (tr * r + 127) / 255;
                g = (tg * g + 127) / 255;
                b = (tb * b + 127) / 255;
            } else {
                r = tr, g = tg, b = tb;
            }
        }
        WriteRaw(out, x, 16, uint32_t(packR[r]) | packG[g] | packB[b]);
        if (writeDepth)
            WriteRaw(depthRow, x, 16, depth);
    };
    for (int x = x0; x <= x1; ++x) {
        pixel(x);
        z += dz;
        if constexpr (kTextured) {
            u += du;
            v += dv;
            if constexpr (kPerspective)
                q += dq;
        }
        for (int i = 0; i < 3; ++i)
            c[i] += dc[i];
    }
}

template <bool kTextured, bool kPerspective>
void Rasterizer::DrawSpan(int y, int x0, int x1, const Span& span, bool gouraud) {
    // Each value in a local of its own: the loop keeps them in registers.
    double z = span.start[0], u = span.start[1], v = span.start[2], q = span.start[3];
    double c0 = span.start[4], c1 = span.start[5], c2 = span.start[6], c3 = span.start[7];
    const double dz = span.step[0], du = span.step[1], dv = span.step[2], dq = span.step[3];
    const double d0 = span.step[4], d1 = span.step[5], d2 = span.step[6], d3 = span.step[7];
    auto channel = [](double c, int shift) {
        return static_cast<uint32_t>(std::min(std::max(c + 0.5, 0.0), 255.0)) << shift;
    };
    for (int x = x0; x <= x1; ++x) {
        Sample s;
        s.z = z;
        s.u = s.v = 0.0;
        if constexpr (kTextured) {
            s.u = u;
            s.v = v;
            if constexpr (kPerspective) {
                if (q != 0.0 && std::isfinite(q)) {
                    s.u /= q;
                    s.v /= q;
                } else {
                    s.u = s.v = 0.0;
                }
            }
            if (!std::isfinite(s.u) || !std::isfinite(s.v))
                s.u = s.v = 0.0;
        }
        s.colour = gouraud ? channel(c0, 0) | channel(c1, 8) | channel(c2, 16) | channel(c3, 24) : span.flat;
        if (fast16)
            Shade<true>(x, y, s);
        else
            Shade<false>(x, y, s);
        z += dz;
        if constexpr (kTextured) {
            u += du;
            v += dv;
            if constexpr (kPerspective)
                q += dq;
        }
        c0 += d0, c1 += d1, c2 += d2, c3 += d3;
    }
}

void Rasterizer::Line(const D3DTLVERTEX& a, const D3DTLVERTEX& b) {
    const double dx = double(b.sx) - a.sx, dy = double(b.sy) - a.sy;
    const int steps = static_cast<int>(std::ceil(std::max(std::fabs(dx), std::fabs(dy))));
    // Only the stretch of the line that can round onto the clip rectangle is walked, a pixel's margin around
    // it: an end far off the target costs nothing, and the part on the target is drawn wherever it lies.
    double t0 = 0.0, t1 = 1.0;
    auto keep = [&t0, &t1](double from, double delta, double low, double high) {
        if (delta == 0.0)
            return from >= low && from <= high;
        double enter = (low - from) / delta, leave = (high - from) / delta;
        if (enter > leave)
            std::swap(enter, leave);
        t0 = std::max(t0, enter);
        t1 = std::min(t1, leave);
        return t0 <= t1;
    };
    if (!keep(a.sx, dx, clip.x0 - 1.0, clip.x1 + 1.0) || !keep(a.sy, dy, clip.y0 - 1.0, clip.y1 + 1.0))
        return;
    const int first = std::max(0, static_cast<int>(std::floor(t0 * steps)) - 1);
    const int last = std::min(steps, static_cast<int>(std::ceil(t1 * steps)) + 1);
    for (int i = first; i <= last; ++i) {
        const double t = steps == 0 ? 0.0 : double(i) / steps;
        Sample s;
        s.z = a.sz + (b.sz - a.sz) * t;
        s.u = a.tu + (b.tu - a.tu) * t;
        s.v = a.tv + (b.tv - a.tv) * t;
        s.colour = a.color;
        Plot(static_cast<int>(std::lround(a.sx + dx * t)), static_cast<int>(std::lround(a.sy + dy * t)), s);
    }
}

void Rasterizer::Point(const D3DTLVERTEX& a) {
    Sample s{a.sz, a.tu, a.tv, a.color};
    Plot(static_cast<int>(std::lround(a.sx)), static_cast<int>(std::lround(a.sy)), s);
}

// ---------------------------------------------------------------------------------------------------------

namespace {

// Each instruction's record must hold at least the record the stand-in reads.
size_t RecordSize(BYTE opcode) {
    switch (opcode) {
    case D3DOP_POINT:
        return sizeof(D3DPOINT);
    case D3DOP_LINE:
        return sizeof(D3DLINE);
    case D3DOP_TRIANGLE:
        return sizeof(D3DTRIANGLE);
    case D3DOP_STATERENDER:
    case D3DOP_STATETRANSFORM:
    case D3DOP_STATELIGHT:
        return sizeof(D3DSTATE);
    case D3DOP_PROCESSVERTICES:
        return sizeof(D3DPROCESSVERTICES);
    default:
        return 0;
    }
}

template <class T> T ReadRecord(const BYTE* p) {
    T value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

PrimitiveSink::Kind TriangleKind(const DWORD* render) {
    switch (render[D3DRENDERSTATE_FILLMODE]) {
    case D3DFILL_POINT:
        return PrimitiveSink::Kind::Points;
    case D3DFILL_WIREFRAME:
        return PrimitiveSink::Kind::Lines;
    default:
        return PrimitiveSink::Kind::Filled;
    }
}

// A triangle as the fill mode draws it, after the cull mode's test; wire frame draws only the edges that
// `flags` enables.
void DrawTriangle(PrimitiveSink& sink, PrimitiveSink::Kind kind, DWORD cullMode, const D3DTLVERTEX& a,
                  const D3DTLVERTEX& b, const D3DTLVERTEX& c, WORD flags) {
    if (!Reasonable(a) || !Reasonable(b) || !Reasonable(c) || Culled(cullMode, a, b, c))
        return;
    switch (kind) {
    case PrimitiveSink::Kind::Points:
        sink.Point(a);
        sink.Point(b);
        sink.Point(c);
        break;
    case PrimitiveSink::Kind::Lines:
        if (flags & D3DTRIFLAG_EDGEENABLE1)
            sink.Line(a, b);
        if (flags & D3DTRIFLAG_EDGEENABLE2)
            sink.Line(b, c);
        if (flags & D3DTRIFLAG_EDGEENABLE3)
            sink.Line(c, a);
        break;
    case PrimitiveSink::Kind::Filled:
        sink.Fill(a, b, c);
        break;
    }
}

} // namespace

HRESULT RunExecuteBuffer(const BYTE* data, size_t size, const D3DEXECUTEDATA& execute, ExecuteState& state,
                         PrimitiveSink& sink) {
    const uint64_t vertexEnd = uint64_t(execute.dwVertexOffset) + uint64_t(execute.dwVertexCount) * 32;
    const uint64_t instructionEnd = uint64_t(execute.dwInstructionOffset) + execute.dwInstructionLength;
    if (!data || vertexEnd > size || instructionEnd > size)
        return D3DERR_EXECUTE_FAILED;
    if (state.vertices.size() < execute.dwVertexCount)
        state.vertices.resize(execute.dwVertexCount);
    const BYTE* vertexArea = data + execute.dwVertexOffset;

    size_t at = execute.dwInstructionOffset;
    const auto end = static_cast<size_t>(instructionEnd);
    while (at + sizeof(D3DINSTRUCTION) <= end) {
        const auto header = ReadRecord<D3DINSTRUCTION>(data + at);
        at += sizeof(D3DINSTRUCTION);
        const size_t bytes = size_t(header.bSize) * header.wCount;
        if (bytes > end - at)
            return D3DERR_EXECUTE_FAILED;
        const BYTE* record = data + at;
        at += bytes;
        const size_t need = RecordSize(header.bOpcode);
        if (header.wCount > 0 && header.bSize < need)
            return D3DERR_EXECUTE_FAILED;

        // Render states are read again for every instruction: a state instruction between triangles
        // changes how the following ones are drawn.
        auto vertexAt = [&](WORD i) -> const D3DTLVERTEX* {
            return i < state.vertices.size() ? &state.vertices[i] : nullptr;
        };
        switch (header.bOpcode) {
        case D3DOP_EXIT:
            return D3D_OK;
        case D3DOP_STATERENDER:
            for (WORD i = 0; i < header.wCount; ++i) {
                const auto st = ReadRecord<D3DSTATE>(record + size_t(i) * header.bSize);
                if (st.dwState < D3DRENDERSTATE_COUNT)
                    state.render[st.dwState] = st.dwArg;
            }
            break;
        case D3DOP_PROCESSVERTICES:
            for (WORD i = 0; i < header.wCount; ++i) {
                const auto pv = ReadRecord<D3DPROCESSVERTICES>(record + size_t(i) * header.bSize);
                // Vertices reach the device transformed and lit; the stand-in has no transform stage.
                if ((pv.dwFlags & D3DPROCESSVERTICES_OPMASK) != D3DPROCESSVERTICES_COPY)
                    return D3DERR_EXECUTE_FAILED;
                if (uint64_t(pv.wStart) + pv.dwCount > execute.dwVertexCount ||
                    uint64_t(pv.wDest) + pv.dwCount > state.vertices.size())
                    return D3DERR_EXECUTE_FAILED;
                if (pv.dwCount > 0)
                    std::memcpy(state.vertices.data() + pv.wDest, vertexArea + size_t(pv.wStart) * 32,
                                size_t(pv.dwCount) * 32);
            }
            break;
        case D3DOP_TRIANGLE: {
            const PrimitiveSink::Kind kind = TriangleKind(state.render);
            sink.Begin(state.render, kind);
            const DWORD cullMode = state.render[D3DRENDERSTATE_CULLMODE];
            for (WORD i = 0; i < header.wCount; ++i) {
                const auto t = ReadRecord<D3DTRIANGLE>(record + size_t(i) * header.bSize);
                const D3DTLVERTEX *a = vertexAt(t.v1), *b = vertexAt(t.v2), *c = vertexAt(t.v3);
                if (a && b && c)
                    DrawTriangle(sink, kind, cullMode, *a, *b, *c, t.wFlags);
            }
            break;
        }
        case D3DOP_LINE: {
            sink.Begin(state.render, PrimitiveSink::Kind::Lines);
            for (WORD i = 0; i < header.wCount; ++i) {
                const auto l = ReadRecord<D3DLINE>(record + size_t(i) * header.bSize);
                const D3DTLVERTEX *a = vertexAt(l.v1), *b = vertexAt(l.v2);
                if (a && b && Reasonable(*a) && Reasonable(*b))
                    sink.Line(*a, *b);
            }
            break;
        }
        case D3DOP_POINT: {
            sink.Begin(state.render, PrimitiveSink::Kind::Points);
            for (WORD i = 0; i < header.wCount; ++i) {
                const auto p = ReadRecord<D3DPOINT>(record + size_t(i) * header.bSize);
                for (uint32_t k = 0; k < p.wCount; ++k)
                    if (const D3DTLVERTEX* v = vertexAt(static_cast<WORD>(p.wFirst + k));
                        v && p.wFirst + k <= 0xFFFF && Reasonable(*v))
                        sink.Point(*v);
            }
            break;
        }
        // Transformation, lighting, status and branches have no part in drawing transformed vertices.
        case D3DOP_MATRIXLOAD:
        case D3DOP_MATRIXMULTIPLY:
        case D3DOP_STATETRANSFORM:
        case D3DOP_STATELIGHT:
        case D3DOP_TEXTURELOAD:
        case D3DOP_BRANCHFORWARD:
        case D3DOP_SPAN:
        case D3DOP_SETSTATUS:
            break;
        default:
            return D3DERR_EXECUTE_FAILED;
        }
    }
    // A stream that runs out without D3DOP_EXIT has still drawn what it held.
    return D3D_OK;
}

namespace {

// The reference rasterizer behind the interpreter: a rasterizer made afresh for every run of primitives, as
// the texture its handle names may have changed.
class ReferenceSink final : public PrimitiveSink {
public:
    ReferenceSink(const TargetView& target_, const ClipRect& clip_, TextureLookup lookup_, void* context_)
        : target(target_), clip(clip_), lookup(lookup_), context(context_) {}
    void Begin(const DWORD* render, Kind) override { raster.emplace(target, clip, render, lookup, context); }
    void Fill(const D3DTLVERTEX& a, const D3DTLVERTEX& b, const D3DTLVERTEX& c) override {
        raster->Fill(a, b, c);
    }
    void Line(const D3DTLVERTEX& a, const D3DTLVERTEX& b) override { raster->Line(a, b); }
    void Point(const D3DTLVERTEX& a) override { raster->Point(a); }

private:
    const TargetView& target;
    ClipRect clip;
    TextureLookup lookup;
    void* context;
    std::optional<Rasterizer> raster;
};

} // namespace

HRESULT RunExecuteBuffer(const BYTE* data, size_t size, const D3DEXECUTEDATA& execute, ExecuteState& state,
                         const TargetView& target, const ClipRect& clip, TextureLookup lookup,
                         void* lookupContext) {
    ReferenceSink sink(target, clip, lookup, lookupContext);
    return RunExecuteBuffer(data, size, execute, state, sink);
}

void ClearTarget(const TargetView& target, const ClipRect* rects, int count, bool colour, uint32_t rgb,
                 bool depth) {
    const uint32_t pixel = PackPixel(target.layout, (rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
    const uint32_t far = target.depthBits >= 32 ? 0xFFFFFFFFu : 0xFFFFu;
    for (int i = 0; i < count; ++i) {
        const int x0 = std::max(rects[i].x0, 0), y0 = std::max(rects[i].y0, 0);
        const int x1 = std::min(rects[i].x1, target.width), y1 = std::min(rects[i].y1, target.height);
        for (int y = y0; y < y1; ++y) {
            if (colour && target.pixels)
                FillRow(target.pixels + static_cast<size_t>(y) * target.pitch, x0, x1, target.layout.bits,
                        pixel);
            if (depth && target.depth)
                FillRow(target.depth + static_cast<size_t>(y) * target.depthPitch, x0, x1, target.depthBits,
                        far);
        }
    }
}

namespace {

// The scratch target of run_scratch_execute: small, with a depth buffer, and two textures to name.
struct Scratch {
    std::vector<uint8_t> pixels = std::vector<uint8_t>(64 * 48 * 2);
    std::vector<uint8_t> depth = std::vector<uint8_t>(64 * 48 * 2);
    std::vector<uint8_t> texels16 = std::vector<uint8_t>(8 * 8 * 2, 0x5A);
    std::vector<uint8_t> texels8 = std::vector<uint8_t>(4 * 4, 3);
    PALETTEENTRY palette[256]{};
    TextureView rgb, indexed;
    TargetView target;

    Scratch() {
        target.pixels = pixels.data();
        target.pitch = 64 * 2;
        target.width = 64;
        target.height = 48;
        target.layout = PixelLayout{16, 0xF800, 0x07E0, 0x001F, 0, nullptr};
        target.depth = depth.data();
        target.depthPitch = 64 * 2;
        target.depthBits = 16;
        rgb.pixels = texels16.data();
        rgb.pitch = 16;
        rgb.width = rgb.height = 8;
        rgb.layout = PixelLayout{16, 0x0F00, 0x00F0, 0x000F, 0xF000, nullptr};
        rgb.keyed = true;
        rgb.keyLow = rgb.keyHigh = 0x5A5A;
        indexed.pixels = texels8.data();
        indexed.pitch = 4;
        indexed.width = indexed.height = 4;
        indexed.layout = PixelLayout{8, 0, 0, 0, 0, palette};
    }
};

const TextureView* ScratchTexture(DWORD handle, void* context) {
    auto* scratch = static_cast<Scratch*>(context);
    return handle == 1 ? &scratch->rgb : handle == 2 ? &scratch->indexed : nullptr;
}

} // namespace

HRESULT run_scratch_execute(const BYTE* data, DWORD size, const D3DEXECUTEDATA& execute) {
    static Scratch scratch;
    ExecuteState state;
    const ClipRect clip{0, 0, 64, 48};
    return RunExecuteBuffer(data, size, execute, state, scratch.target, clip, ScratchTexture, &scratch);
}

} // namespace shim::d3d
