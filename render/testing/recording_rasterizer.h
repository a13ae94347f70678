// Test double: a render context whose rasterizer records what the frame hands it, so that transformed,
// clipped, lit and sorted polygons can be checked without a real driver.
#pragma once

#include <vector>

#include "render/material.h"
#include "render/render_context.h"

struct tRecordedPrimitive {
    gfxiMat* material;
    int32_t rasterMode;
    uint32_t flags;
    gfxiTexture* texture;
    std::vector<gfxiVertex> vertices;  // copies, in the order handed over
    std::vector<gfxiVertex*> pointers; // the pointers as handed over
};

class tRecordingRasterizer : public tRenderContext {
public:
    tRecordingRasterizer(int32_t width = 640, int32_t height = 480) : width(width), height(height) {}

    intptr_t DriverOption(int32_t id, intptr_t value) override { return FrameOption(id, value); }
    int32_t DrawPrimitive(gfxiMat* material, gfxiVertex** vertices, int32_t n) override {
        auto* m = static_cast<tFrameMaterial*>(material);
        tRecordedPrimitive p{material, m->RasterMode(), m->Flags(), m->Texture(), {}, {}};
        for (int32_t i = 0; i < n; ++i) {
            p.vertices.push_back(*vertices[i]);
            p.pointers.push_back(vertices[i]);
        }
        drawn.push_back(std::move(p));
        return 1;
    }
    gfxiDevice* GetDevice() override { return nullptr; }

    // Stands in for d3draster's build, which keeps the given vertex order.
    void UseGivenOrder() { SetGivenOrder(true); }

    int32_t width, height;
    std::vector<tRecordedPrimitive> drawn;

protected:
    int32_t DisplayWidth() override { return width; }
    int32_t DisplayHeight() override { return height; }
    tDDSurface* FetchBackSurface() override { return nullptr; }
};
