// softraster's render context: the frame's context completed with everything that touches pixels. The
// frame transforms, lights, clips and projects; each finished screen polygon ends in DrawPrimitive, which
// records it in g_RasterState and runs the raster handler of the material's raster mode.
#pragma once

#include <cstdint>

#include "render/material.h"
#include "render/render_context.h"
#include "render/soft/raster_modes.h"

constexpr int kRasterModes = 7;

// Driver options of softraster's render context.
constexpr uint32_t kSoftOptionMmx = 0x1;

// The raster mode of a material, from its flags: flat, Gouraud, affine or perspective textured, screen
// door, translucent or screen-door textured.
class tSoftMaterial : public tFrameMaterial {
public:
    void ComputeModes() override;
};

// The raster mode of flags AND 0x3017 (0..6).
int32_t RasterModeOfFlags(uint32_t flags);

// Builds the rasterizer tables from the back surface of the display.
void InitRasterTables(tDDraw* display);

class tSoftRenderContext : public tRenderContext {
public:
    explicit tSoftRenderContext(gfxiDevice* device);
    ~tSoftRenderContext() override;

    void BeginView() override;                                                           // 6
    void EndView() override;                                                             // 7
    void SetState(gfxiStateFlags bits, int32_t on) override;                             // 25
    void DisplayChange(int32_t phase) override;                                          // 28
    intptr_t DriverOption(int32_t id, intptr_t value) override;                          // 46
    int32_t DrawPrimitive(gfxiMat* material, gfxiVertex** vertices, int32_t n) override; // 50
    gfxiDevice* GetDevice() override { return device; }                                  // 51

    void SelectRasterHandlers();
    RasterHandler HandlerOf(int32_t mode) const { return handlers[mode]; }

private:
    RasterHandler handlers[kRasterModes] = {};
    gfxiDevice* device = nullptr;
    uint32_t options = 0;
    bool ownsRaster = false; // this context is the library's one live context
    tDDSurface* lockedSurface = nullptr;
    int32_t scanlineRows = 0; // rows of the scanline table this context allocated
};
