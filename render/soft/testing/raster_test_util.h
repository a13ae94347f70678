// A plain memory frame buffer for the rasterizer core's tests and benchmarks: it stands where the locked
// back surface of a view would be.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <vector>

#include "render/soft/raster_modes.h"
#include "render/soft/raster_state.h"

enum class PixelFormat { Rgb565, Rgb555 };

uint16_t PackPixel(PixelFormat format, uint8_t r, uint8_t g, uint8_t b);

// Builds the raster tables for the format (once per format change) and points g_RasterState at its pixels.
class MemoryFrame {
public:
    MemoryFrame(int32_t width, int32_t height, PixelFormat format = PixelFormat::Rgb565,
                int32_t padPixels = 3);

    uint16_t& At(int32_t x, int32_t y) { return pixels_[size_t(y + 1) * stride_ + size_t(pad_ + x)]; }
    uint16_t At(int32_t x, int32_t y) const { return pixels_[size_t(y + 1) * stride_ + size_t(pad_ + x)]; }
    void Fill(uint16_t pixel);
    // The frame without its padding, row by row.
    std::vector<uint16_t> Pixels() const;
    // Pixels of the padding around the rows that are not the fill value (writes outside the frame).
    int32_t PaddingChanges(uint16_t fill) const;
    void Bind();

    int32_t width() const { return width_; }
    int32_t height() const { return height_; }

private:
    int32_t width_, height_, stride_, pad_;
    PixelFormat format_;
    std::vector<uint16_t> pixels_;
    std::vector<int32_t> scanlines_;
};

// Calls draw(way) once for every way of drawing the textured pieces that this processor has ("plain", "wide",
// "masked"), each of which must draw every pixel alike; leaves the best of them on.
void ForEachPieceWay(const std::function<void(const char* way)>& draw);

struct TestVertex {
    float x, y;
    uint32_t colour = 0xFFFFFFFF; // 0xAARRGGBB
    float u = 0, v = 0, rhw = 1;
};

// Puts the polygon into g_RasterState, closing it with a repeat of vertex 0.
void PlacePolygon(const std::vector<TestVertex>& vertices);
// Places the polygon and runs the handler, then draws what it left pending, as the end of a view would: the
// frame then holds the polygon.
void DrawPolygon(RasterHandler handler, const std::vector<TestVertex>& vertices);
// Every polygon in turn, as a view draws them, and what they left pending at the end.
void DrawPolygons(RasterHandler handler, const std::vector<std::vector<TestVertex>>& polygons);

// A texture in memory for the textured handlers.
struct TestTexture {
    int32_t log2Width = 0, log2Height = 0;
    int32_t bytesPerTexel = 2;
    std::vector<uint8_t> texels;
    std::vector<uint16_t> palette; // 256 entries when palettised
    int32_t width() const { return 1 << log2Width; }
    int32_t height() const { return 1 << log2Height; }
    void Bind(uint32_t materialFlags) const;
    uint16_t Texel16(int32_t x, int32_t y) const;
};
// Random texels (with some zeros for the key) of the given sides.
TestTexture RandomTexture(int32_t log2Width, int32_t log2Height, int32_t bytesPerTexel, uint32_t seed);
