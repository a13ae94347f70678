/*
 * Supplies the tests with a frame buffer in memory, polygons and textures, by pointing
 * g_RasterState at storage held here or by the caller. A frame binds itself when constructed; a
 * textured test then binds its texture and hands a handler and vertices to DrawPolygon or
 * DrawPolygons. The state keeps raw pointers, so frame and texture must outlive the drawing,
 * including the pieces a handler leaves pending. After another frame has been made, Bind must be
 * called again before drawing into the first.
 */
#include "render/soft/testing/raster_test_util.h"

#include <cstring>
#include <random>

#include "render/soft/raster_tables.h"

uint16_t PackPixel(PixelFormat format, uint8_t r, uint8_t g, uint8_t b) {
    if (format == PixelFormat::Rgb565)
        return uint16_t(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
    // Red 255, green 128 and blue 8 give 0x7E01 here, with the top bit clear, and 0xFC01 in the
    // 5-6-5 form above.
    return uint16_t(((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
}

namespace {
// Means nothing until s_built is set. It is static so that the context pointer given to
// BuildRasterTables stays valid.
PixelFormat s_builtFormat;
bool s_built = false;
uint16_t PackFor(void* context, uint8_t r, uint8_t g, uint8_t b) {
    return PackPixel(*static_cast<PixelFormat*>(context), r, g, b);
}
} // namespace

// A spare row above and below and padPixels on each side catch stray writes: 640 x 480 with 3
// gives 482 rows of 646 pixels. The pixels start at 0.
MemoryFrame::MemoryFrame(int32_t width, int32_t height, PixelFormat format, int32_t padPixels)
    : width_(width), height_(height), stride_(width + 2 * padPixels), pad_(padPixels), format_(format),
      pixels_(size_t(stride_) * size_t(height + 2)), scanlines_(size_t(height) * 32, 0) {
    Bind();
}

void MemoryFrame::Bind() {
    // The tables are shared by all frames, so they are rebuilt only when the format differs from
    // the last one built.
    if (!s_built || s_builtFormat != format_) {
        s_builtFormat = format_;
        BuildRasterTables(PackFor, &s_builtFormat);
        s_built = true;
    }
    RasterState& rs = g_RasterState;
    // Skips the spare top row and the left padding, so frame pixel (0, 0) is the first one inside.
    // The pitch is in bytes, two per pixel.
    rs.frameBuffer = reinterpret_cast<uint8_t*>(pixels_.data() + stride_ + pad_);
    rs.pitch = stride_ * 2;
    rs.width = width_;
    rs.height = height_;
    rs.scanlineTable = scanlines_.data();
}

void MemoryFrame::Fill(uint16_t pixel) {
    // The padding is filled too, so PaddingChanges with the same value starts from 0.
    std::fill(pixels_.begin(), pixels_.end(), pixel);
}

std::vector<uint16_t> MemoryFrame::Pixels() const {
    std::vector<uint16_t> out;
    out.reserve(size_t(width_) * size_t(height_));
    for (int32_t y = 0; y < height_; ++y)
        for (int32_t x = 0; x < width_; ++x)
            out.push_back(pixels_[size_t(y + 1) * stride_ + size_t(pad_ + x)]);
    return out;
}

int32_t MemoryFrame::PaddingChanges(uint16_t fill) const {
    int32_t changes = 0;
    for (int32_t y = 0; y < height_ + 2; ++y)
        for (int32_t x = 0; x < stride_; ++x) {
            const bool inside = y >= 1 && y <= height_ && x >= pad_ && x < pad_ + width_;
            // A stray write of the fill value itself goes uncounted, so the fill should be a pixel
            // the drawing does not produce.
            if (!inside && pixels_[size_t(y) * stride_ + size_t(x)] != fill)
                ++changes;
        }
    return changes;
}

void ForEachPieceWay(const std::function<void(const char* way)>& draw) {
    struct Way {
        bool wide, masked;
        const char* name;
    };
    // Each switch returns the setting it really took, so a way the processor lacks fails the
    // comparison and is skipped.
    for (const Way way : {Way{false, false, "plain"}, Way{true, false, "wide"}, Way{true, true, "masked"}})
        if (UseWidePieces(way.wide) == way.wide && UseMaskedPieces(way.masked) == way.masked)
            draw(way.name);
    UseWidePieces(true);
    UseMaskedPieces(true);
}

void PlacePolygon(const std::vector<TestVertex>& vertices) {
    // The state holds pointers to these vertices, so they must outlive the call. The next polygon
    // overwrites them, and one polygon may have at most kRasterMaxVertices.
    static gfxiVertex store[kRasterMaxVertices];
    RasterState& rs = g_RasterState;
    const int32_t n = int32_t(vertices.size());
    for (int32_t i = 0; i < n; ++i) {
        const TestVertex& t = vertices[size_t(i)];
        store[i] = gfxiVertex{t.x, t.y, 0.5f, t.rhw, t.colour, 0, t.u, t.v};
        rs.vertices[i] = &store[i];
    }
    rs.vertices[n] = &store[0];
    rs.vertexCount = n;
}

void DrawPolygon(RasterHandler handler, const std::vector<TestVertex>& vertices) {
    PlacePolygon(vertices);
    handler();
    DrawPendingPieces();
}

void DrawPolygons(RasterHandler handler, const std::vector<std::vector<TestVertex>>& polygons) {
    for (const auto& polygon : polygons) {
        PlacePolygon(polygon);
        handler();
    }
    // Drawn once after the last polygon, so pieces of several polygons can gather in one batch,
    // unlike in DrawPolygon.
    DrawPendingPieces();
}

void TestTexture::Bind(uint32_t materialFlags) const {
    RasterState& rs = g_RasterState;
    rs.materialFlags = materialFlags;
    rs.hasTexture = true;
    rs.texture.texels = texels.data();
    rs.texture.log2Width = log2Width;
    rs.texture.log2Height = log2Height;
    rs.texture.bytesPerTexel = bytesPerTexel;
    rs.texture.paletteRow = bytesPerTexel == 1 && !palette.empty() ? palette.data() : nullptr;
}

uint16_t TestTexture::Texel16(int32_t x, int32_t y) const {
    const size_t index = size_t(y) * size_t(width()) + size_t(x);
    if (bytesPerTexel == 1)
        return palette[texels[index]];
    // The texels are stored as bytes, so memcpy reads the pair without assuming alignment. x and y
    // must lie inside the texture; nothing wraps here.
    uint16_t texel;
    std::memcpy(&texel, texels.data() + 2 * index, 2);
    return texel;
}

TestTexture RandomTexture(int32_t log2Width, int32_t log2Height, int32_t bytesPerTexel, uint32_t seed) {
    std::mt19937 rng(seed);
    TestTexture t;
    t.log2Width = log2Width;
    t.log2Height = log2Height;
    t.bytesPerTexel = bytesPerTexel;
    const size_t count = size_t(t.width()) * size_t(t.height());
    t.texels.resize(count * size_t(bytesPerTexel));
    for (size_t i = 0; i < count; ++i) {
        const uint32_t value = (rng() % 8 == 0) ? 0 : rng();
        if (bytesPerTexel == 1) {
            t.texels[i] = uint8_t(value);
        } else {
            // Setting the low bit keeps a nonzero draw from being cut to the transparent texel:
            // 0x00050000 becomes 0x0001, not 0.
            const uint16_t texel = uint16_t(value == 0 ? 0 : (value | 1));
            std::memcpy(t.texels.data() + 2 * i, &texel, 2);
        }
    }
    if (bytesPerTexel == 1) {
        t.palette.resize(256);
        // Odd entries are never 0, so an opaque 8-bit texel always shows on a zeroed frame.
        for (size_t i = 0; i < 256; ++i)
            t.palette[i] = uint16_t(rng() | 1);
    }
    return t;
}
