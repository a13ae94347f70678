// The frame's material: colour, texture, flags and uv transform, and the two modes the pipeline derives
// from the flags (the shading routine and the vertex class the clipper interpolates). softraster's
// material adds the raster mode on top; every material a driver hands the frame derives from this class.
#pragma once

#include <cstdint>

#include "render/gfxi.h"

class tFrameMaterial : public gfxiMat {
public:
    tFrameMaterial();

    int32_t Set(const gfxiMatDesc* desc) override;                       // 4
    gfxiMatDesc** GetDesc(gfxiMatDesc** desc) override;                  // 5
    void SetTexture(gfxiTexture* texture) override;                      // 6
    void SetColour(uint8_t r, uint8_t g, uint8_t b, uint8_t a) override; // 7
    void SetUVTransform(int32_t kind, float a, float b) override;        // 8
    void SetFlags(uint32_t bits, int32_t on) override;                   // 9
    virtual void ComputeModes();                                         // 10

    int32_t ShadingIndex() const { return shadingIndex; }
    int32_t VertexClass() const { return vertexClass; }
    int32_t RasterMode() const { return rasterMode; }
    uint32_t Flags() const { return flags; }
    uint32_t Colour() const { return colour; }
    gfxiTexture* Texture() const { return texture; }
    const float* ColourFloats() const { return colourFloat; }
    const gfxiMatDesc& Desc() const { return desc; }

    // Used by the depth-sort sink to replay a kept primitive with a temporary material.
    void SetReplayState(int32_t mode, uint32_t flagWord, gfxiTexture* tex) {
        rasterMode = mode;
        flags = flagWord;
        texture = tex;
    }

protected:
    // Bit 0x40 is set whenever any uv effect bit is, and the desc's flags follow the material's.
    void SyncFlags();
    void StoreColour(uint8_t r, uint8_t g, uint8_t b, uint8_t a);

    uint16_t shadingIndex = 0; // 0 to 23
    int32_t rasterMode = 0;    // softraster's
    int32_t vertexClass = 0;   // 0 to 5
    uint32_t flags = 0;
    uint32_t colour = 0xFFFFFFFFu;
    float colourFloat[3] = {1.0f, 1.0f, 1.0f};
    gfxiTexture* texture = nullptr;
    gfxiMatDesc desc{};
};
