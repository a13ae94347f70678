// The engine's textures and palettes: inventory entities around one driver texture or driver palette.
#pragma once

#include <cstdint>

#include "engine/entity.h"
#include "render/gfxi.h"

class tPalette : public tEntity {
public:
    tPalette() = default;
    ~tPalette() override;
    tPalette(const tPalette&) = delete;
    tPalette& operator=(const tPalette&) = delete;

    // Makes the driver palette with n entries; answers the driver's answer, or 0 without a driver palette.
    int SetSize(int n);
    int SetEntry(int index, uint8_t r, uint8_t g, uint8_t b);

    gfxiPalette* GetDriverPalette() const { return driverPalette; }
    int32_t GetSize() const { return size; }

private:
    gfxiPalette* driverPalette = nullptr;
    int32_t size = 0;
};

class tTexture : public tEntity {
public:
    // Makes the driver texture through the device (none without a device).
    tTexture();
    ~tTexture() override;
    tTexture(const tTexture&) = delete;
    tTexture& operator=(const tTexture&) = delete;

    // Keeps the palette (owned from now on) and hands its driver palette to the driver texture.
    void SetPalette(tPalette* palette);
    // After a display change.
    void Restore();
    void ClearColourKey();

    gfxiTexture* GetDriverTexture() const { return driverTexture; }
    tPalette* GetPalette() const { return palette; }

private:
    gfxiTexture* driverTexture = nullptr;
    tPalette* palette = nullptr;
};
