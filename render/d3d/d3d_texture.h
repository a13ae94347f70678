// d3draster's texture, palette and material, and the texture formats of a device.
//
// A texture is a system-memory surface that the host fills between Lock and Unlock, loaded into a
// video-memory texture surface whose Direct3D handle the batches name. Across a display-mode switch it may
// keep a copy of its pixels, from which it builds itself anew on the rebuilt device.
#pragma once

#include <cstdint>

#include "render/d3d/d3d_library.h"
#include "render/gfxi.h"
#include "render/material.h"

// The device of a build with the texture formats it offers and the ones chosen for each kind of texture.
struct tD3DDeviceHolder {
    IDirect3DDevice* device = nullptr;
    int32_t format4 = -1;
    int32_t format8 = -1;
    int32_t format16 = -1;
    int32_t formatMip = -1;
    int32_t formatDefault = -1;
    int32_t formatCount = 0;
    DDSURFACEDESC formats[kMaxTextureFormats]{};
};

// Chooses the formats of each kind among the holder's; 0 (after the fatal report) when none will do.
int32_t ChooseTextureFormats(tD3DDeviceHolder& holder);

constexpr uint32_t kD3DTexKeepSystem = 0x40; // keep the system-memory surface after Load

class tD3DPalette : public gfxiPalette {
public:
    ~tD3DPalette() override { FreeEntries(); }

    int32_t SetSize(int32_t count) override;                                   // 4
    void SetEntry(int32_t index, uint8_t r, uint8_t g, uint8_t b) override;    // 5
    void GetEntry(int32_t index, uint8_t* r, uint8_t* g, uint8_t* b) override; // 6
    int32_t GetSize() override { return count; }                               // 7
    void SetShadeLevels(int32_t) override {}                                   // 8
    void SetFog(int32_t, uint8_t, uint8_t, uint8_t) override {}                // 9
    void Build() override {}                                                   // 10
    void FreeEntries() override;                                               // 11

private:
    uint32_t* entries = nullptr; // bytes b, g, r, 255
    int32_t count = 0;
};

class tD3DTexture : public gfxiTexture {
public:
    ~tD3DTexture() override;

    int32_t Create(int32_t width, int32_t height, int32_t bitsPerPixel) override; // 4
    int32_t SetPalette(gfxiPalette* palette) override;                            // 5
    int32_t SetPaletteEntries(const void* entries, int32_t count) override;       // 6
    gfxiPalette* GetPalette() override { return palette; }                        // 7
    void SetFlags(uint32_t flags) override { desc.flags = flags; }                // 8
    uint32_t PackColour(uint8_t r, uint8_t g, uint8_t b, uint8_t a) override;     // 9
    uint32_t PackColourBytes(const uint8_t* bgra) override;                       // 10
    gfxiTextureDesc** GetDesc(gfxiTextureDesc** out) override;                    // 11
    int32_t GetPitch() override { return int32_t(desc.pitch); }                   // 12
    void* Lock() override;                                                        // 13
    void Unlock() override;                                                       // 14
    void Load() override;                                                         // 15
    void Unload() override;                                                       // 16
    void SetColourKey(uint32_t key) override;                                     // 17
    void Restore() override;                                                      // 18
    virtual void KeepSystemCopy();                                                // 19
    virtual void FreeSystemCopy();                                                // 20

    D3DTEXTUREHANDLE Handle() const { return handle; }
    int32_t MipLevels() const { return mipLevels; }
    bool HasSystemCopy() const { return copyKept != 0; }
    IDirectDrawSurface2* SystemSurface() const { return systemSurface; }

private:
    // The system-memory surface of the format, with its texture interface; 0 when it could not be made.
    int32_t MakeSystemSurface(const DDSURFACEDESC& format);
    void ReleaseSurfaces();
    // False when there is no device to rebuild on, or its surface could not be made: the copy then stays.
    bool RebuildFromCopy();
    void BuildMipLevels();
    int32_t FormatIndex(const tD3DDeviceHolder& holder) const;
    uint32_t RowBytes() const { return desc.width * desc.bitsPerPixel / 8; }

    gfxiTextureDesc desc{};
    uint8_t lostBits[4] = {}; // red, green, blue: bits an 8-bit value loses
    uint8_t shifts[4] = {};   // red, green, blue: the channel's place in the pixel
    uint32_t masks[3] = {};   // red, green, blue
    IDirectDrawSurface2* systemSurface = nullptr;
    IDirect3DTexture* systemTexture = nullptr;
    IDirectDrawSurface2* videoSurface = nullptr;
    IDirect3DTexture* videoTexture = nullptr;
    IDirectDrawPalette* d3dPalette = nullptr;
    D3DTEXTUREHANDLE handle = 0;
    uint8_t* copy = nullptr;
    uint32_t copySize = 0;
    int32_t restoring = 0;
    int32_t palettised = 0;
    int32_t keyed = 0;
    int32_t copyKept = 0;
    gfxiPalette* palette = nullptr; // remembered, not referenced
    int32_t mipLevels = 0;
    int32_t formatBits = 16;
};

// The frame's material with d3draster's translucency flag: set by a colour whose alpha is below 255, and
// by the colour-key flag.
class tD3DMaterial : public tFrameMaterial {
public:
    void SetColour(uint8_t r, uint8_t g, uint8_t b, uint8_t a) override;
    void SetFlags(uint32_t bits, int32_t on) override;
};
