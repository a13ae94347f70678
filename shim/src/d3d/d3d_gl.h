// The hardware device's drawing on the graphics card: execute buffers and clears drawn through OpenGL ES 3
// into a copy of the render target there, as the reference rasterizer defines them (d3d_raster.h). The
// target's pixels have one owner at a time: the card while Direct3D draws, the processor once anything
// else reads or writes the surface (a blit of the head-up display, a lock, a capture, presentation). They
// move only then: read back once after a scene, sent to the card again only when the next scene does not
// begin by clearing the whole target. Textures stay the processor's and are sent to the card when they
// changed since they were last sent.
#pragma once

#include <memory>

#include "d3d_raster.h"
#include "ddraw/ddraw_internal.h"

namespace shim::d3d {

// The surface of a texture handle, or null when the handle names none.
using SurfaceLookup = dd::Surface* (*)(DWORD handle);

class GlTarget;

// A row of the card's pixels (8-bit channels, red in the low byte or, `redHigh`, in the third) as 16-bit
// pixels of `layout`, each channel truncated as PackPixel does. `wide`: with 256-bit vectors where the
// processor has them; both ways give the same pixels.
void narrow_pixels(const uint32_t* in, uint16_t* out, int count, const PixelLayout& layout, bool redHigh,
                   bool wide);

// The texture arrays the card holds the textures in.
int texture_arrays_on_card();

// The draw calls sent to the card so far.
uint64_t draw_calls_on_card();

class GlDrawing final : public PrimitiveSink {
public:
    // Drawing into `target` on the card; null when there is no OpenGL ES 3 context.
    static std::unique_ptr<GlDrawing> make(dd::Surface* target, SurfaceLookup lookup);
    ~GlDrawing() override;

    HRESULT Execute(const BYTE* data, size_t size, const D3DEXECUTEDATA& execute, ExecuteState& state,
                    const ClipRect& clip);
    // Fills rectangles with a 0x00RRGGBB colour and/or the depth buffer with the farthest depth.
    void Clear(const ClipRect* rects, int count, bool colour, uint32_t rgb, bool depth);

    void Begin(const DWORD* render, Kind kind) override;
    void Fill(const D3DTLVERTEX& a, const D3DTLVERTEX& b, const D3DTLVERTEX& c) override;
    void Line(const D3DTLVERTEX& a, const D3DTLVERTEX& b) override;
    void Point(const D3DTLVERTEX& a) override;

    struct State;

private:
    GlDrawing(dd::Surface* target, SurfaceLookup lookup);
    // The target's pixels on the card; `wholeClear`: the caller is about to clear all of them.
    bool Bind(bool wholeClear);
    void Flush();

    dd::Surface* target;
    SurfaceLookup lookup;
    std::unique_ptr<State> state;
};

} // namespace shim::d3d
