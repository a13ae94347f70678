// softraster's texture and palette objects. A texture is system memory in the back surface's 16-bit format
// or 8-bit palette indexes, read directly by the raster handlers; a palette turns its entries, once, into a
// table of ready 16-bit pixels for every shade and fog level.
#pragma once

#include <cstdint>

#include "render/gfxi.h"
#include "render/soft/raster_state.h"

// k when n is 2^k; 0 for every n up to 1; -1 for any other n.
int32_t Log2PowerOfTwo(int32_t n);

class tSoftPalette : public gfxiPalette {
public:
    ~tSoftPalette() override;

    int32_t SetSize(int32_t count) override;                                   // 4
    void SetEntry(int32_t index, uint8_t r, uint8_t g, uint8_t b) override;    // 5
    void GetEntry(int32_t index, uint8_t* r, uint8_t* g, uint8_t* b) override; // 6
    int32_t GetSize() override { return count; }                               // 7
    void SetShadeLevels(int32_t n) override { shadeLevels = n; }               // 8
    void SetFog(int32_t levels, uint8_t r, uint8_t g, uint8_t b) override;     // 9
    void Build() override;                                                     // 10
    void FreeEntries() override;                                               // 11

    // The row of shade level trunc(top shade x intensity) at fog level 0; null before Build.
    const uint16_t* GetShadeRow(float intensity) const;
    const uint16_t* GetTable() const { return table; }

private:
    uint8_t* entries = nullptr; // count records of blue, green, red and an unused byte
    uint16_t* table = nullptr;  // [shade][fog][entry], with room after the last row for any 8-bit index
    int32_t count = 0;
    int32_t tableCount = 0; // the entries of a row of the table as it was built
    int32_t shadeLevels = 1;
    int32_t fogLevels = 1;
    int32_t topShade = 0;
    int32_t topFog = 0;
    uint8_t fogRed = 0, fogGreen = 0, fogBlue = 0;
};

class tSoftTexture : public gfxiTexture {
public:
    ~tSoftTexture() override;

    int32_t Create(int32_t width, int32_t height, int32_t bitsPerPixel) override; // 4
    int32_t SetPalette(gfxiPalette* palette) override;                            // 5
    int32_t SetPaletteEntries(const void*, int32_t) override { return 0; }        // 6
    gfxiPalette* GetPalette() override { return palette; }                        // 7
    void SetFlags(uint32_t flags) override { desc.flags = flags; }                // 8
    uint32_t PackColour(uint8_t r, uint8_t g, uint8_t b, uint8_t a) override;     // 9
    uint32_t PackColourBytes(const uint8_t* bgra) override;                       // 10
    gfxiTextureDesc** GetDesc(gfxiTextureDesc** out) override;                    // 11
    int32_t GetPitch() override { return int32_t(desc.pitch); }                   // 12
    void* Lock() override;                                                        // 13
    void Unlock() override {}                                                     // 14
    void Load() override { desc.loaded = 1; }                                     // 15
    void Unload() override { desc.loaded = 0; }                                   // 16
    void SetColourKey(uint32_t) override {}                                       // 17
    void Restore() override {}                                                    // 18

    // What the raster handlers read: texels, sides, texel size and the palette's full-intensity row.
    bool DescribeForRaster(RasterTexture& out) const;

    int32_t Log2Width() const { return log2Width; }
    int32_t Log2Height() const { return log2Height; }

private:
    int32_t log2Width = 0;
    int32_t log2Height = 0;
    int32_t shiftWidth = 16;  // 16 - log2 width
    int32_t shiftHeight = 16; // 16 - log2 height
    gfxiTextureDesc desc{};
    uint8_t rightShift[4] = {}; // red, green, blue, 0
    uint8_t leftShift[4] = {};
    uint32_t masks[4] = {}; // red, blue, green, 0
    tSoftPalette* palette = nullptr;
    [[maybe_unused]] uint32_t reserved = 0;
    uint8_t* pixels = nullptr;
};

// The display the main object was initialised with: every context, texture and palette of the library
// reads the back surface's format through it.
class tDDraw;
extern tDDraw* g_SoftDisplay;
