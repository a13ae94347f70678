#include "render/soft/soft_texture.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "display/ddraw_display.h"
#include "render/soft/raster_modes.h"
#include "render/soft/raster_tables.h"

tDDraw* g_SoftDisplay = nullptr;

namespace {
// Texture sides the span loops exist for.
// An 8-bit texel can name any of 256 entries, whatever the palette's size: a row is always readable that
// far (entries past the palette's end are black).
constexpr int32_t kIndexReach = 256;

tDDSurface* BackSurface() {
    return g_SoftDisplay != nullptr ? g_SoftDisplay->GetBackSurface() : nullptr;
}
} // namespace

int32_t Log2PowerOfTwo(int32_t n) {
    if (n <= 1)
        return 0;
    if ((n & (n - 1)) != 0)
        return -1;
    int32_t k = 0;
    while ((1 << k) != n)
        ++k;
    return k;
}

// ---------------------------------------------------------------------------------------------------------
// Palette

tSoftPalette::~tSoftPalette() {
    DrawPendingPieces(); // pending 8-bit pieces may read these rows
    delete[] entries;
    delete[] table;
}

int32_t tSoftPalette::SetSize(int32_t n) {
    delete[] entries;
    entries = nullptr;
    count = 0;
    if (n <= 0 || n > 65536)
        return 0;
    entries = new (std::nothrow) uint8_t[size_t(n) * 4]();
    if (entries == nullptr)
        return 0;
    count = n;
    return 1;
}

void tSoftPalette::SetEntry(int32_t index, uint8_t r, uint8_t g, uint8_t b) {
    if (entries == nullptr || index < 0 || index >= count)
        return;
    entries[index * 4] = b;
    entries[index * 4 + 1] = g;
    entries[index * 4 + 2] = r;
}

void tSoftPalette::GetEntry(int32_t index, uint8_t* r, uint8_t* g, uint8_t* b) {
    if (entries == nullptr || index < 0 || index >= count)
        return;
    if (r != nullptr)
        *r = entries[index * 4 + 2];
    if (g != nullptr)
        *g = entries[index * 4 + 1];
    if (b != nullptr)
        *b = entries[index * 4];
}

void tSoftPalette::SetFog(int32_t levels, uint8_t r, uint8_t g, uint8_t b) {
    fogLevels = levels;
    fogRed = r;
    fogGreen = g;
    fogBlue = b;
}

void tSoftPalette::FreeEntries() {
    delete[] entries;
    entries = nullptr;
}

void tSoftPalette::Build() {
    DrawPendingPieces();
    delete[] table;
    table = nullptr;
    // Fewer than one level has no rows to build: it counts as one.
    const int32_t shades = std::clamp(shadeLevels, 1, 256);
    const int32_t fogs = std::clamp(fogLevels, 1, 256);
    topShade = shades - 1;
    topFog = fogs - 1;
    tableCount = count;
    const size_t pixelsInTable = size_t(count) * size_t(shades) * size_t(fogs);
    const size_t reach = count < kIndexReach ? size_t(kIndexReach - count) : 0;
    table = new (std::nothrow) uint16_t[pixelsInTable + reach]();
    if (table == nullptr || count == 0)
        return;
    tDDSurface* surface = BackSurface();
    const float shadeStep = shades > 1 ? 1.0f / float(shades - 1) : 0.0f;
    const float fogStep = fogs > 1 ? 1.0f / float(fogs - 1) : 0.0f;
    const uint8_t fog[3] = {fogRed, fogGreen, fogBlue};
    uint16_t* out = table;
    float s = 0.0f;
    for (int32_t shade = 0; shade < shades; ++shade, s += shadeStep) {
        float f = 0.0f;
        for (int32_t level = 0; level < fogs; ++level, f += fogStep) {
            for (int32_t i = 0; i < count; ++i) {
                uint8_t channel[3];
                for (int c = 0; c < 3; ++c) {
                    // Red, green, blue from the entry's bytes b, g, r.
                    float value = entries != nullptr ? float(entries[i * 4 + 2 - c]) : 0.0f;
                    if (shades > 1)
                        value = s * value;
                    if (fogs > 1)
                        value = (1.0f - f) * value + f * float(fog[c]);
                    channel[c] = uint8_t(std::clamp(int32_t(value), 0, 255));
                }
                *out++ = surface != nullptr ? uint16_t(surface->PackRGB(channel[0], channel[1], channel[2]))
                                            : PackColourTables(channel[0], channel[1], channel[2]);
            }
        }
    }
}

const uint16_t* tSoftPalette::GetShadeRow(float intensity) const {
    if (table == nullptr)
        return nullptr;
    const int32_t shade = std::clamp(TruncWrap(double(topShade) * double(intensity)), 0, topShade);
    // A size set since the last Build reaches the rows only through the next one.
    return table + size_t(shade) * size_t(tableCount) * size_t(topFog + 1);
}

// ---------------------------------------------------------------------------------------------------------
// Texture

tSoftTexture::~tSoftTexture() {
    DrawPendingPieces(); // pending pieces may read these texels
    delete[] pixels;
    if (palette != nullptr)
        palette->Release();
}

int32_t tSoftTexture::Create(int32_t width, int32_t height, int32_t bitsPerPixel) {
    desc.flags = 0;
    desc.format = GFXI_TEXFORMAT_NONE;
    desc.loaded = 0;
    if (bitsPerPixel == 4)
        bitsPerPixel = 8;
    if (bitsPerPixel != 16 && bitsPerPixel != 8)
        return 0;
    const int32_t bytes = bitsPerPixel / 8;
    if (bytes == 1)
        desc.format = GFXI_TEXFORMAT_PAL8, desc.flags |= GFXI_TEXDESC_PALETTISED;
    log2Width = Log2PowerOfTwo(width);
    log2Height = Log2PowerOfTwo(height);
    // A side that is not a power of two is refused before any memory is taken for it. Every power of two
    // is a texture; the renderers that have no span loop for a side (1, or above 256) draw nothing with it.
    if (log2Width < 0 || log2Height < 0 || width < 1 || height < 1) {
        m_status = GFXI_STATUS_TEXTURE_SIZE;
        return 0;
    }
    DrawPendingPieces();
    delete[] pixels; // a second Create replaces the buffer
    pixels = new (std::nothrow) uint8_t[size_t(height) * size_t(width) * size_t(bytes)]();
    if (pixels == nullptr)
        return 0;
    shiftWidth = 16 - log2Width;
    shiftHeight = 16 - log2Height;
    desc.width = uint32_t(width);
    desc.height = uint32_t(height);
    desc.bitsPerPixel = uint32_t(bitsPerPixel);
    desc.pitch = uint32_t(width * bytes);
    if (tDDSurface* surface = BackSurface(); surface != nullptr) {
        surface->GetShifts(&rightShift[0], &rightShift[1], &rightShift[2], &leftShift[0], &leftShift[1],
                           &leftShift[2]);
        rightShift[3] = leftShift[3] = 0;
        DDSURFACEDESC sd{};
        surface->GetSurfaceDesc(&sd);
        masks[0] = sd.ddpfPixelFormat.dwRBitMask;
        masks[1] = sd.ddpfPixelFormat.dwBBitMask;
        masks[2] = sd.ddpfPixelFormat.dwGBitMask;
        masks[3] = 0;
    }
    if (bytes == 2) {
        if (masks[0] == 0xF800 && masks[2] == 0x07E0 && masks[1] == 0x001F)
            desc.format = GFXI_TEXFORMAT_RGB565;
        else if (masks[0] == 0x7C00 && masks[2] == 0x03E0 && masks[1] == 0x001F)
            desc.format = GFXI_TEXFORMAT_RGB555;
    }
    return 1;
}

int32_t tSoftTexture::SetPalette(gfxiPalette* p) {
    // The texture keeps its palette alive: the raster handlers read its table for as long as the texture
    // can be drawn.
    if (p != nullptr)
        p->AddRef();
    if (palette != nullptr)
        palette->Release();
    palette = static_cast<tSoftPalette*>(p);
    if (palette != nullptr)
        palette->Build();
    return 1;
}

uint32_t tSoftTexture::PackColour(uint8_t r, uint8_t g, uint8_t b, uint8_t) {
    return (uint32_t(r >> rightShift[0]) << leftShift[0]) + (uint32_t(g >> rightShift[1]) << leftShift[1]) +
           (uint32_t(b >> rightShift[2]) << leftShift[2]);
}

uint32_t tSoftTexture::PackColourBytes(const uint8_t* bgra) {
    return PackColour(bgra[2], bgra[1], bgra[0], bgra[3]);
}

void* tSoftTexture::Lock() {
    // Whoever locks may write the texels that pending pieces are still to read.
    DrawPendingPieces();
    return pixels;
}

gfxiTextureDesc** tSoftTexture::GetDesc(gfxiTextureDesc** out) {
    if (out != nullptr)
        *out = &desc;
    return out;
}

bool tSoftTexture::DescribeForRaster(RasterTexture& out) const {
    if (pixels == nullptr)
        return false;
    out.texels = pixels;
    out.log2Width = log2Width;
    out.log2Height = log2Height;
    out.bytesPerTexel = int32_t(desc.bitsPerPixel / 8);
    out.paletteRow = out.bytesPerTexel == 1 && palette != nullptr ? palette->GetShadeRow(1.0f) : nullptr;
    return true;
}
