// The engine's material: an inventory entity around one driver material.
#pragma once

#include <cstdint>

#include "engine/entity.h"
#include "render/gfxi.h"

class tTexture;

class tMaterial : public tEntity {
public:
    static constexpr uint32_t kTextured = 0x2; // a texture is bound
    static constexpr uint32_t kAlphaSet = 0x4; // SetAlpha was called
    // Alpha values at or below this (out of 255) leave the colour alone.
    static constexpr uint8_t kAlphaThreshold = 20;

    // Makes the driver material through the device; FatalCheck "Create gfxiMat failed" when it cannot.
    tMaterial();
    ~tMaterial() override;
    tMaterial(const tMaterial&) = delete;
    tMaterial& operator=(const tMaterial&) = delete;

    // The texture stays its section's: the material only points at it.
    void SetTexture(tTexture* texture);
    void SetColour(uint32_t colour); // 0xAARRGGBB
    void SetAlpha(float x);          // 0.0-1.0
    void SetState(uint32_t bits, int on);
    void SetUVTransform(int32_t kind, float a, float b);

    gfxiMat* GetDriverMaterial() const { return driverMaterial; }
    tTexture* GetTexture() const { return texture; }
    uint32_t GetFlags() const { return flags; }

private:
    uint32_t flags = 0;
    tTexture* texture = nullptr;
    gfxiMat* driverMaterial = nullptr;
    gfxiMatDesc* description = nullptr;
};
