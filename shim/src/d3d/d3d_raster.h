// The reference rasterizer behind the Direct3D stand-in, and the interpreter of execute buffers that feeds
// it. Both work on plain memory (a render target, its depth buffer, textures) so that they can be driven
// without any DirectDraw object: the device hands them views of its surfaces at each Execute and Clear.
//
// The rasterizer is meant to be exact first: each pixel whose centre (an integer position) lies inside a
// triangle is drawn, with the top-left rule for pixels on an edge (tested exactly at both ends of each row's
// run); depth, colour and texture coordinates are interpolated from barycentric weights at a run's first
// pixel and stepped across the row, the texture coordinates divided by the interpolated 1/w when
// perspective correction is on.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "shim/d3d.h"

namespace shim::d3d {

// A 16-bit (or 32-bit) RGB format by its channel masks, or an 8-bit palettised one.
struct PixelLayout {
    int bits = 16;
    uint32_t red = 0, green = 0, blue = 0, alpha = 0;
    const PALETTEENTRY* palette = nullptr; // 8 bits: the palette (null reads as a grey ramp)
};

struct TargetView {
    uint8_t* pixels = nullptr;
    int pitch = 0, width = 0, height = 0;
    PixelLayout layout;
    uint8_t* depth = nullptr; // null: no depth buffer
    int depthPitch = 0, depthBits = 16;
};

struct TextureView {
    const uint8_t* pixels = nullptr;
    int pitch = 0, width = 0, height = 0;
    PixelLayout layout;
    bool keyed = false; // texels whose value lies within [keyLow, keyHigh] are transparent
    uint32_t keyLow = 0, keyHigh = 0;
};

// Looks up the texture of a handle; null when the handle names none (the triangle is drawn untextured).
using TextureLookup = const TextureView* (*)(DWORD handle, void* context);

// The state an execute buffer changes: render states, and the device's processed vertices.
struct ExecuteState {
    ExecuteState();
    DWORD render[D3DRENDERSTATE_COUNT];
    std::vector<D3DTLVERTEX> vertices;
};

// The clip rectangle of a draw: the viewport's, inside the target.
struct ClipRect {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0; // x1, y1 exclusive
};

class Rasterizer {
public:
    Rasterizer(const TargetView& target, const ClipRect& clip, const DWORD* render, TextureLookup lookup,
               void* lookupContext);

    // Every vertex is a screen position (Reasonable).
    void Fill(const D3DTLVERTEX& a, const D3DTLVERTEX& b, const D3DTLVERTEX& c);
    void Line(const D3DTLVERTEX& a, const D3DTLVERTEX& b);
    void Point(const D3DTLVERTEX& a);

private:
    struct Sample;
    // The values of a triangle along one row: at its first pixel, and their steps per pixel.
    struct Span {
        static constexpr int kValues = 8; // depth, u, v, 1/w, and the colour's channels from blue up
        double start[kValues], step[kValues];
        uint32_t flat;
    };
    template <bool kTextured, bool kPerspective>
    void DrawSpan(int y, int x0, int x1, const Span& span, bool gouraud);
    template <bool kTextured, bool kPerspective>
    void DrawSpan16(int y, int x0, int x1, const Span& span, bool gouraud);
    // Shades, tests and writes one pixel from its interpolated values.
    void Plot(int x, int y, const Sample& s);
    // Plot of a pixel inside the clip rectangle.
    template <bool kFast16> void Shade(int x, int y, const Sample& s);
    uint32_t Pack(uint32_t r, uint32_t g, uint32_t b) const;

    const TargetView& target;
    ClipRect clip;
    const DWORD* render;
    const TextureView* texture = nullptr;

    // What every pixel of a run of primitives needs, worked out once: the colours (0xAARRGGBB) of every
    // value of an 8- or 16-bit texture and of a 16-bit target, the target's channel packing, the states.
    const uint32_t* texelColours = nullptr;
    const uint32_t* targetColours = nullptr;
    uint32_t paletteColours[256];
    bool packShifts = false; // channels of at most 8 bits: packed by shifts
    bool fast16 = false;     // what Shade<true> asks of the target and texture
    bool opaque16 = false;   // and no blending, and a texture of 8 or 16 bits: what DrawSpan16 asks
    int packShift[3] = {}, packLost[3] = {};
    uint16_t pack16[3][256]; // each channel's bits in a 16-bit target packed by shifts
    bool depthOn = false, depthWrite = false, blend = false, modulate = false, textureAlpha = false;
    DWORD depthFunc = 0, sourceBlend = 0, destinationBlend = 0;
    double depthTop = 65535.0;
};

// What draws the primitives of an execute buffer: the reference rasterizer, or the graphics card. The
// interpreter hands it only what is drawn: no primitive with a vertex that is no screen position, no culled
// triangle, and triangles already turned into what the fill mode makes of them (filled, edges or corners).
class PrimitiveSink {
public:
    enum class Kind { Filled, Lines, Points };
    virtual ~PrimitiveSink() = default;
    // A run of primitives of one kind follows, drawn with these render states (valid until the next Begin).
    virtual void Begin(const DWORD* render, Kind kind) = 0;
    virtual void Fill(const D3DTLVERTEX& a, const D3DTLVERTEX& b, const D3DTLVERTEX& c) = 0;
    virtual void Line(const D3DTLVERTEX& a, const D3DTLVERTEX& b) = 0;
    virtual void Point(const D3DTLVERTEX& a) = 0;
};

// Runs the instructions of an execute buffer of `size` bytes as `execute` describes them. Every offset,
// count and index is checked against the bytes there are: a malformed stream stops with
// D3DERR_EXECUTE_FAILED, a triangle naming a vertex that was never processed is skipped.
HRESULT RunExecuteBuffer(const BYTE* data, size_t size, const D3DEXECUTEDATA& execute, ExecuteState& state,
                         PrimitiveSink& sink);
// The same, drawn by the reference rasterizer into `target`.
HRESULT RunExecuteBuffer(const BYTE* data, size_t size, const D3DEXECUTEDATA& execute, ExecuteState& state,
                         const TargetView& target, const ClipRect& clip, TextureLookup lookup,
                         void* lookupContext);

// A screen position on the grid of 1/256 of a pixel that triangles are filled on, as a card's rasterizer
// takes them: a clipper's edge a hair inside the target's border (fixed-point arithmetic leaves 1/32768 of a
// pixel) still covers the border's pixels, as it does on the card.
inline double SnapPosition(float v) {
    return std::nearbyint(double(v) * 256.0) / 256.0;
}

// Whether a vertex is a screen position at all (finite, not absurdly far off): a primitive with one that is
// not is not drawn.
bool Reasonable(const D3DTLVERTEX& v);
// Whether the cull mode drops a triangle of these screen positions.
bool Culled(DWORD cullMode, const D3DTLVERTEX& a, const D3DTLVERTEX& b, const D3DTLVERTEX& c);

// Fills rectangles of the target with a 0x00RRGGBB colour and/or its depth buffer with the farthest depth.
void ClearTarget(const TargetView& target, const ClipRect* rects, int count, bool colour, uint32_t rgb,
                 bool depth);

// How opaque runs on 16-bit targets are drawn: a pixel at a time, four (AVX2) or eight (AVX-512). The pixels
// are the same every way.
enum class RunWidth { One, Four, Eight };
// Draws them `width` at a time, or the widest the processor offers below it, which is the start's choice;
// returns the width now in use. Tests draw every way.
RunWidth UseRunWidth(RunWidth width);

// The raw value of pixel x of a row of 8, 16 or 32 bits (any other size reads and writes 32), as the
// rasterizer and the card's copies of surfaces store it.
inline uint32_t ReadRaw(const uint8_t* row, int x, int bits) {
    switch (bits) {
    case 8:
        return row[x];
    case 16: {
        uint16_t v;
        std::memcpy(&v, row + static_cast<size_t>(x) * 2, 2);
        return v;
    }
    default: {
        uint32_t v;
        std::memcpy(&v, row + static_cast<size_t>(x) * 4, 4);
        return v;
    }
    }
}

inline void WriteRaw(uint8_t* row, int x, int bits, uint32_t value) {
    switch (bits) {
    case 8:
        row[x] = static_cast<uint8_t>(value);
        break;
    case 16: {
        const auto v = static_cast<uint16_t>(value);
        std::memcpy(row + static_cast<size_t>(x) * 2, &v, 2);
        break;
    }
    default:
        std::memcpy(row + static_cast<size_t>(x) * 4, &value, 4);
        break;
    }
}

// Channel helpers shared with the device.
uint32_t PackPixel(const PixelLayout& layout, uint32_t r, uint32_t g, uint32_t b);
// 0xAARRGGBB of a raw pixel value (alpha 255 for a format without alpha).
uint32_t UnpackPixel(const PixelLayout& layout, uint32_t value);

} // namespace shim::d3d
