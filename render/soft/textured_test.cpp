#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <numeric>
#include <random>
#include <system_error>

#include <sys/mman.h>
#include <unistd.h>

#include "render/soft/raster_tables.h"
#include "render/soft/testing/raster_scenes.h"
#include "render/soft/testing/raster_test_util.h"

namespace {
// A quad over [x0, x1) x [y0, y1) with the whole texture on it, in the winding that draws.
std::vector<TestVertex> Quad(float x0, float y0, float x1, float y1, float rhw = 1.0f) {
    return {{x0, y0, 0xFFFFFFFF, 0, 0, rhw},
            {x0, y1, 0xFFFFFFFF, 0, 1, rhw},
            {x1, y1, 0xFFFFFFFF, 1, 1, rhw},
            {x1, y0, 0xFFFFFFFF, 1, 0, rhw}};
}
// What the perspective handler and its MMX form draw of the polygon, each over the same background, one frame
// after the other.
std::vector<uint16_t> PerspectiveFrames(MemoryFrame& frame, const TestTexture& tex,
                                        const std::vector<TestVertex>& polygon) {
    std::vector<uint16_t> drawn;
    for (RasterHandler handler : {FillPerspectiveTextured, FillPerspectiveTexturedMmx}) {
        frame.Bind();
        frame.Fill(0x4208);
        tex.Bind(kMaterialTextured);
        DrawPolygon(handler, polygon);
        const std::vector<uint16_t> pixels = frame.Pixels();
        drawn.insert(drawn.end(), pixels.begin(), pixels.end());
    }
    return drawn;
}
const RasterHandler kTextured[] = {FillAffineTextured, FillPerspectiveTextured, FillAffineTexturedMmx,
                                   FillPerspectiveTexturedMmx};

// A copy of some bytes that ends `slack` bytes short of a page the process may not read.
class PageEndCopy {
public:
    PageEndCopy(const void* bytes, size_t size, size_t slack) {
        const size_t page = size_t(sysconf(_SC_PAGESIZE));
        length_ = (size + slack + page - 1) / page * page + page;
        void* const mapped =
            mmap(nullptr, length_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped == MAP_FAILED)
            throw std::system_error(errno, std::generic_category(), "mmap");
        base_ = static_cast<uint8_t*>(mapped);
        uint8_t* const guard = base_ + length_ - page;
        if (mprotect(guard, page, PROT_NONE) != 0) {
            const int error = errno;
            munmap(base_, length_);
            throw std::system_error(error, std::generic_category(), "mprotect");
        }
        data_ = guard - slack - size;
        if (size != 0)
            std::memcpy(data_, bytes, size);
    }
    ~PageEndCopy() { munmap(base_, length_); }
    PageEndCopy(const PageEndCopy&) = delete;
    PageEndCopy& operator=(const PageEndCopy&) = delete;
    uint8_t* data() const { return data_; }

private:
    uint8_t* base_;
    uint8_t* data_;
    size_t length_;
};
} // namespace

TEST(TexturedRenderers, QuadMapsKnownTexelsToKnownPixels) {
    // A 4x4 texture over 64x64 pixels: each texel covers a 16x16 block, in both pixel formats, 16 and 8 bit.
    for (PixelFormat format : {PixelFormat::Rgb565, PixelFormat::Rgb555})
        for (int bytes : {2, 1}) {
            MemoryFrame frame(80, 72, format);
            TestTexture tex = RandomTexture(2, 2, bytes, 21);
            for (RasterHandler handler : kTextured) {
                tex.Bind(kMaterialTextured);
                frame.Fill(0x5555);
                DrawPolygon(handler, Quad(0, 0, 64, 64));
                for (int y = 0; y < 64; ++y)
                    for (int x = 0; x < 64; ++x)
                        ASSERT_EQ(frame.At(x, y), tex.Texel16(x / 16, y / 16)) << x << "," << y;
                EXPECT_EQ(frame.At(64, 10), 0x5555);
                EXPECT_EQ(frame.At(10, 64), 0x5555);
            }
        }
}

TEST(TexturedRenderers, KeyedTexelsLeaveTheFrameUntouched) {
    MemoryFrame frame(40, 40);
    for (int bytes : {2, 1}) {
        TestTexture tex = RandomTexture(3, 3, bytes, 33);
        for (RasterHandler handler : kTextured) {
            for (uint32_t flags : {kMaterialTextured | kMaterialKey, kMaterialTextured}) {
                tex.Bind(flags);
                frame.Fill(0x5555);
                DrawPolygon(handler, Quad(0, 0, 32, 32));
                for (int y = 0; y < 32; ++y)
                    for (int x = 0; x < 32; ++x) {
                        const size_t index = size_t((y / 4) * 8 + x / 4);
                        const bool zero = bytes == 1
                                              ? tex.texels[index] == 0
                                              : (tex.texels[2 * index] | tex.texels[2 * index + 1]) == 0;
                        const uint16_t expected =
                            zero && (flags & kMaterialKey) ? 0x5555 : tex.Texel16(x / 4, y / 4);
                        ASSERT_EQ(frame.At(x, y), expected) << x << "," << y;
                    }
            }
        }
    }
}

TEST(TexturedRenderers, CoordinatesWrapAcrossTheTexture) {
    // u from 0 to 2 over 64 pixels on a 4-wide texture repeats it twice across.
    MemoryFrame frame(64, 8);
    TestTexture tex = RandomTexture(2, 2, 2, 44);
    tex.Bind(kMaterialTextured);
    for (RasterHandler handler : kTextured) {
        DrawPolygon(handler, {{0, 0, 0, 0, 0}, {0, 8, 0, 0, 0.5f}, {64, 8, 0, 2, 0.5f}, {64, 0, 0, 2, 0}});
        for (int x = 0; x < 64; ++x)
            ASSERT_EQ(frame.At(x, 0), tex.Texel16((x / 8) % 4, 0)) << x;
    }
}

TEST(TexturedRenderers, PerspectiveFollowsDepth) {
    // A floor receding to the top: the far half of the texture squeezes into fewer rows than the near half.
    MemoryFrame frame(64, 64);
    TestTexture tex = RandomTexture(1, 1, 2, 55);
    tex.texels.assign({0x11, 0x11, 0x11, 0x11, 0x22, 0x22, 0x22, 0x22}); // row 0: 0x1111, row 1: 0x2222
    tex.Bind(kMaterialTextured);
    std::vector<TestVertex> floor = {{0, 0, 0xFFFFFFFF, 0, 0, 0.25f},
                                     {0, 64, 0xFFFFFFFF, 0, 1, 1.0f},
                                     {64, 64, 0xFFFFFFFF, 1, 1, 1.0f},
                                     {64, 0, 0xFFFFFFFF, 1, 0, 0.25f}};
    for (RasterHandler handler : {FillPerspectiveTextured, FillPerspectiveTexturedMmx}) {
        DrawPolygon(handler, floor);
        int farRows = 0;
        for (int y = 0; y < 64; ++y)
            farRows += frame.At(32, y) == 0x1111;
        // Halfway in texture space: t / ((1 - t) / 4 + t) = 1/2 at t = 0.2 of the way down, 13 rows.
        EXPECT_NEAR(farRows, 13, 1);
    }
    // The same across a scanline: a wall receding to the left.
    std::vector<TestVertex> wall = {{0, 0, 0xFFFFFFFF, 0, 0, 0.25f},
                                    {0, 8, 0xFFFFFFFF, 0, 0, 0.25f},
                                    {64, 8, 0xFFFFFFFF, 1, 0, 1.0f},
                                    {64, 0, 0xFFFFFFFF, 1, 0, 1.0f}};
    tex.texels.assign({0x11, 0x11, 0x22, 0x22, 0x11, 0x11, 0x22, 0x22}); // column 0: 0x1111, column 1: 0x2222
    for (RasterHandler handler : {FillPerspectiveTextured, FillPerspectiveTexturedMmx}) {
        DrawPolygon(handler, wall);
        int farColumns = 0;
        for (int x = 0; x < 64; ++x)
            farColumns += frame.At(x, 4) == 0x1111;
        EXPECT_NEAR(farColumns, 13, 1);
    }
    tex.texels.assign({0x11, 0x11, 0x11, 0x11, 0x22, 0x22, 0x22, 0x22});
    DrawPolygon(FillAffineTextured, floor);
    int affineRows = 0;
    for (int y = 0; y < 64; ++y)
        affineRows += frame.At(32, y) == 0x1111;
    EXPECT_NEAR(affineRows, 32, 1);
}

TEST(TexturedRenderers, MmxFramesEqualPlainFramesOverRandomPolygons) {
    std::mt19937 rng(2026);
    std::uniform_real_distribution<float> pos(-40.0f, 200.0f);
    std::uniform_real_distribution<float> uv(-3.0f, 3.0f);
    std::uniform_real_distribution<float> depth(0.02f, 1.9f);
    for (PixelFormat format : {PixelFormat::Rgb565, PixelFormat::Rgb555}) {
        MemoryFrame plain(160, 120, format);
        MemoryFrame mmx(160, 120, format);
        for (int trial = 0; trial < 400; ++trial) {
            const int lw = 1 + int(rng() % 8), lh = 1 + int(rng() % 8);
            const TestTexture tex = RandomTexture(lw, lh, 1 + int(rng() % 2), rng());
            tex.Bind(kMaterialTextured | (rng() % 2 ? kMaterialKey : 0));
            // A convex polygon of 3 to 8 vertices on an ellipse, in the winding that draws.
            const int n = 3 + int(rng() % 6);
            const float cx = pos(rng), cy = pos(rng), rx = 2 + float(rng() % 120), ry = 2 + float(rng() % 90);
            std::vector<TestVertex> poly;
            for (int i = 0; i < n; ++i) {
                const float a = -6.2831853f * float(i) / float(n);
                poly.push_back(
                    {cx + rx * std::cos(a), cy + ry * std::sin(a), 0xFFFFFFFF, uv(rng), uv(rng), depth(rng)});
            }
            const bool perspective = rng() % 2 != 0;
            plain.Bind();
            DrawPolygon(perspective ? FillPerspectiveTextured : FillAffineTextured, poly);
            mmx.Bind();
            DrawPolygon(perspective ? FillPerspectiveTexturedMmx : FillAffineTexturedMmx, poly);
            ASSERT_EQ(plain.Pixels(), mmx.Pixels()) << "trial " << trial;
        }
        EXPECT_EQ(plain.PaddingChanges(0), 0);
    }
}

TEST(TexturedRenderers, EveryWayOfDrawingPiecesDrawsAlikeOnEveryTextureSide) {
    // The wide ways work out each texel's place in lanes, with the polygon's masks: on every side from 2 to
    // 256 texels, both texel sizes, keyed or not, affine and perspective, they draw what the plain way draws.
    const Polygons polygons = ScatteredTriangles(24, 96, 64, 30.0f, true);
    MemoryFrame frame(96, 64);
    uint32_t seed = 0;
    for (int lw = 1; lw <= 8; ++lw)
        for (int lh = 1; lh <= 8; ++lh)
            for (int bytes : {2, 1})
                for (uint32_t flags : {kMaterialTextured, kMaterialTextured | kMaterialKey}) {
                    const TestTexture tex = RandomTexture(lw, lh, bytes, ++seed);
                    std::vector<uint16_t> plain;
                    ForEachPieceWay([&](const char* way) {
                        std::vector<uint16_t> drawn;
                        for (RasterHandler handler : {FillAffineTextured, FillPerspectiveTextured}) {
                            frame.Bind();
                            frame.Fill(0x4208);
                            tex.Bind(flags);
                            DrawPolygons(handler, polygons);
                            const std::vector<uint16_t> pixels = frame.Pixels();
                            drawn.insert(drawn.end(), pixels.begin(), pixels.end());
                        }
                        if (plain.empty())
                            plain = drawn;
                        else
                            ASSERT_EQ(drawn, plain) << way << ": " << (1 << lw) << "x" << (1 << lh) << ", "
                                                    << bytes << " bytes, key " << (flags & kMaterialKey);
                    });
                }
}

TEST(TexturedRenderers, TexturesDrawTheSameWhereverTheyStartAndAreNotReadPastTheirEnds) {
    // Texels and palette entries are read for eight lanes at a time: where the texture and the palette row
    // start must not matter, and no read may pass their ends.
    // Each copy ends `slack` bytes short of a page the process may not read, so such a read faults in every
    // build and on every way of drawing; the texture's last row holds the palette's last entry, and the
    // frames show it, so both ends are read.
    const Polygons polygons = ScatteredTriangles(150, 160, 120, 25.0f, true);
    MemoryFrame reference(160, 120), moved(160, 120);
    struct Case {
        int bytes;
        uint32_t flags;
        std::vector<size_t> slacks; // also the texels' start, in bytes past a word
    };
    const Case cases[] = {{2, kMaterialTextured, {0, 2}},
                          {2, kMaterialTextured | kMaterialKey, {0, 2}},
                          {1, kMaterialTextured, {0, 1, 2, 3}},
                          {1, kMaterialTextured | kMaterialKey, {0, 1, 2, 3}}};
    ForEachPieceWay([&](const char* way) {
        for (const Case& c : cases) {
            TestTexture tex = RandomTexture(2, 3, c.bytes, 7);
            std::fill(tex.texels.end() - 4 * c.bytes, tex.texels.end(), 0xFF);
            for (RasterHandler handler : kTextured) {
                reference.Bind();
                reference.Fill(0x4208);
                tex.Bind(c.flags);
                for (const auto& polygon : polygons)
                    DrawPolygon(handler, polygon);
                const std::vector<uint16_t> expected = reference.Pixels();
                ASSERT_NE(std::find(expected.begin(), expected.end(), tex.Texel16(3, 7)), expected.end());
                for (const size_t slack : c.slacks) {
                    const PageEndCopy texels(tex.texels.data(), tex.texels.size(), slack);
                    const PageEndCopy palette(tex.palette.data(), 2 * tex.palette.size(), slack & 2);
                    moved.Bind();
                    moved.Fill(0x4208);
                    tex.Bind(c.flags);
                    g_RasterState.texture.texels = texels.data();
                    if (c.bytes == 1)
                        g_RasterState.texture.paletteRow = reinterpret_cast<const uint16_t*>(palette.data());
                    for (const auto& polygon : polygons)
                        DrawPolygon(handler, polygon);
                    EXPECT_EQ(moved.Pixels(), expected) << way << ", " << c.bytes << " bytes, key "
                                                        << (c.flags & kMaterialKey) << ", slack " << slack;
                }
            }
        }
    });
}

TEST(TexturedRenderers, SpansOfThousandsOfPixels) {
    // Wider and taller than the reciprocal table reaches; every pixel still gets its texel.
    MemoryFrame frame(3000, 1200, PixelFormat::Rgb565, 2);
    TestTexture tex = RandomTexture(2, 2, 2, 66);
    for (RasterHandler handler : kTextured) {
        tex.Bind(kMaterialTextured);
        frame.Fill(0x5555);
        DrawPolygon(handler, Quad(0, 0, 2048, 1024));
        for (int y = 0; y < 1024; y += 61)
            for (int x = 0; x < 2048; x += 37)
                ASSERT_EQ(frame.At(x, y), tex.Texel16(x / 512, y / 256)) << x << "," << y;
        EXPECT_EQ(frame.At(2048, 5), 0x5555);
        EXPECT_EQ(frame.PaddingChanges(0x5555), 0);
    }
}

TEST(TexturedRenderers, RowsNarrowerThanAPieceDrawAsWideOnes) {
    // Spans that fill rows of fewer than eight pixels, and a little more, in a frame that ends where the
    // process may not read: the pixels are those a wide frame gets, and nothing past the last row is touched.
    MemoryFrame wide(64, 4);
    for (int32_t width : {1, 5, 7, 8, 9})
        for (int bytes : {2, 1}) {
            MemoryFrame narrow(width, 4);
            const std::vector<uint16_t> fill(size_t(width) * 4, 0x5555);
            const TestTexture tex = RandomTexture(2, 2, bytes, 88);
            for (RasterHandler handler : kTextured) {
                const std::vector<TestVertex> quad = Quad(0, 0, float(width), 4, 0.5f);
                wide.Bind();
                wide.Fill(0x5555);
                tex.Bind(kMaterialTextured | kMaterialKey);
                DrawPolygon(handler, quad);
                const PageEndCopy pixels(fill.data(), 2 * fill.size(), 0);
                narrow.Bind();
                g_RasterState.frameBuffer = pixels.data();
                g_RasterState.pitch = 2 * width;
                DrawPolygon(handler, quad);
                for (int32_t y = 0; y < 4; ++y)
                    for (int32_t x = 0; x < width; ++x) {
                        uint16_t pixel;
                        std::memcpy(&pixel, pixels.data() + 2 * (y * width + x), 2);
                        ASSERT_EQ(pixel, wide.At(x, y)) << width << " " << bytes << ": " << x << "," << y;
                    }
            }
        }
}

TEST(TexturedRenderers, NothingDrawnWithoutUsableTexture) {
    MemoryFrame frame(16, 16);
    TestTexture tex = RandomTexture(2, 2, 1, 77);
    tex.palette.clear(); // 8-bit texels without a palette
    for (RasterHandler handler : kTextured) {
        tex.Bind(kMaterialTextured);
        frame.Fill(0x5555);
        DrawPolygon(handler, Quad(0, 0, 16, 16));
        g_RasterState.hasTexture = false;
        DrawPolygon(handler, Quad(0, 0, 16, 16));
        for (uint16_t p : frame.Pixels())
            ASSERT_EQ(p, 0x5555);
    }
}

TEST(TexturedRenderers, SidesWithoutSpanLoopsDrawNothing) {
    MemoryFrame frame(16, 16);
    for (auto [log2w, log2h] : {std::pair{0, 2}, std::pair{9, 1}, std::pair{2, 9}}) {
        TestTexture tex = RandomTexture(log2w, log2h, 2, 5);
        for (RasterHandler handler : {FillAffineTextured, FillPerspectiveTextured, FillAffineTexturedMmx,
                                      FillPerspectiveTexturedMmx, FillScreenDoorTextured}) {
            tex.Bind(kMaterialTextured);
            frame.Fill(0x5555);
            DrawPolygon(handler, Quad(0, 0, 16, 16));
            for (uint16_t p : frame.Pixels())
                ASSERT_EQ(p, 0x5555) << log2w << "x" << log2h;
        }
    }
}

TEST(TexturedRenderers, PerspectiveSpansStepEvenlyInPiecesOfEight) {
    // A wall receding to the left, 64 pixels of one scanline over a 256-texel row whose texels name their
    // column: inside each piece of eight pixels (counted from the span's first pixel) the column steps
    // evenly, and the steps shrink from the far end to the near one.
    MemoryFrame frame(80, 4);
    TestTexture tex = RandomTexture(8, 1, 2, 99);
    for (int column = 0; column < 256; ++column)
        for (int row = 0; row < 2; ++row) {
            const uint16_t texel = uint16_t(0x100 | column);
            std::memcpy(tex.texels.data() + 2 * (row * 256 + column), &texel, 2);
        }
    tex.Bind(kMaterialTextured);
    for (RasterHandler handler : {FillPerspectiveTextured, FillPerspectiveTexturedMmx})
        for (int left : {0, 3}) {
            frame.Fill(0);
            DrawPolygon(handler, {{float(left), 1, 0xFFFFFFFF, 0, 0, 0.0625f},
                                  {float(left), 2, 0xFFFFFFFF, 0, 0, 0.0625f},
                                  {float(left + 64), 2, 0xFFFFFFFF, 4, 0, 1.0f},
                                  {float(left + 64), 1, 0xFFFFFFFF, 4, 0, 1.0f}});
            std::vector<int> steps; // texels from one pixel to the next, the texture's wrap undone
            for (int x = left; x < left + 63; ++x)
                steps.push_back((frame.At(x + 1, 1) - frame.At(x, 1)) & 0xFF);
            double previous = 1e9;
            for (int piece = 0; piece < 8; ++piece) {
                const auto begin = steps.begin() + 8 * piece, end = begin + 7; // the steps inside the piece
                EXPECT_LE(*std::max_element(begin, end) - *std::min_element(begin, end), 1)
                    << left << " " << piece;
                const double mean = double(std::accumulate(begin, end, 0)) / 7.0;
                EXPECT_LT(mean, previous) << left << " " << piece;
                previous = mean;
            }
        }
}

TEST(TexturedRenderers, TrianglesAndQuadsSetUpAtOnceDrawAsEdgeByEdge) {
    // The wide ways set up a triangle's or a quad's edges side by side; the plain way walks them one by one.
    // Over coordinates past what 32 bits hold once scaled, NaN, edges taller than the reciprocal table,
    // depths out of range, edges inside one scanline and sides whose edges overlap, both draw the same
    // pixels.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        const char* name;
        std::vector<TestVertex> polygon;
    } cases[] = {
        {"triangle",
         {{3.3f, 2.1f, 0, 0.1f, 0.2f, 0.9f},
          {9.6f, 40.7f, 0, 1.3f, 0.4f, 0.3f},
          {60.2f, 20.5f, 0, 0.7f, 1.9f, 0.5f}}},
        {"other winding",
         {{3.3f, 2.1f, 0, 0.1f, 0.2f, 0.9f},
          {60.2f, 20.5f, 0, 0.7f, 1.9f, 0.5f},
          {9.6f, 40.7f, 0, 1.3f, 0.4f, 0.3f}}},
        {"quad",
         {{-7.5f, 4, 0, 0, 0, 0.25f},
          {5, 44.03f, 0, 0, 1, 1.5f},
          {70.5f, 30, 0, 1, 1, 0.6f},
          {50, -3.97f, 0, 1, 0, 0.05f}}},
        {"crossed quad",
         {{30, 2, 0, 0, 0, 0.4f}, {20, 40, 0, 1, 1, 0.9f}, {10, 2, 0, 1, 0, 0.2f}, {50, 40, 0, 0, 1, 0.7f}}},
        {"rows of one scanline",
         {{4, 10.2f, 0, 0, 0, 1}, {30, 12.3f, 0, 1, 1, 0.3f}, {20, 10.7f, 0, 1, 0, 0.5f}}},
        {"horizontal edges",
         {{4, 10, 0, 0, 0, 1}, {4, 30, 0, 0, 1, 0.5f}, {40, 30, 0, 1, 1, 0.7f}, {40, 10, 0, 1, 0, 0.2f}}},
        {"far outside", {{-3000, -500, 0, 0, 0, 0.5f}, {30, 47, 0, 0, 1, 0.5f}, {3000, 500, 0, 1, 1, 0.8f}}},
        {"x past 32 bits", {{-40000, 5, 0, 0, 0, 0.5f}, {50, 2, 0, 1, 1, 0.8f}, {30, 47, 0, 0, 1, 0.5f}}},
        {"y past 32 bits", {{4, 5, 0, 0, 0, 0.5f}, {50, 2, 0, 1, 1, 0.8f}, {30, 40000, 0, 0, 1, 0.5f}}},
        {"texture past 32 bits",
         {{4, 5, 0, 40000, 0, 0.5f}, {30, 47, 0, 0, 1, 0.5f}, {50, 2, 0, 1, 1, 0.8f}}},
        {"taller than the table",
         {{10, -600, 0, 0, 0, 0.5f}, {12, 900, 0, 0, 9, 0.9f}, {50, 20, 0, 1, 1, 0.2f}}},
        {"NaN corner", {{4, 5, 0, 0, 0, 0.5f}, {nan, 40, 0, 0, 1, 0.5f}, {50, 2, 0, 1, 1, 0.8f}}},
        {"depths out of range",
         {{4, 5, 0, 0, 0, nan}, {10, 40, 0, 0, 1, -2}, {50, 2, 0, 1, 1, inf}, {55, 30, 0, 1, 0, 3}}},
        {"depths at zero and the top",
         {{4, 5, 0, 0, 0, 0}, {10, 40, 0, 0, 1, 1.99999f}, {50, 2, 0, 1, 1, 2}}},
        {"one point", {{20, 20, 0, 1, 1, 1}, {20, 20, 0, 1, 1, 1}, {20, 20, 0, 1, 1, 1}}},
    };
    MemoryFrame frame(64, 48);
    const TestTexture tex = RandomTexture(5, 4, 2, 404);
    for (const auto& c : cases) {
        std::vector<uint16_t> plain;
        ForEachPieceWay([&](const char* way) {
            const std::vector<uint16_t> drawn = PerspectiveFrames(frame, tex, c.polygon);
            if (plain.empty())
                plain = drawn;
            else
                EXPECT_EQ(drawn, plain) << c.name << ", " << way;
        });
    }
}

TEST(TexturedRenderers, SpansSetUpEightScanlinesAtOnceDrawAsOneByOne) {
    // Where the processor has the eight-lane instructions, the spans of eight scanlines are set up side by
    // side, in eight-lane registers or, where it has them, in sixteen-lane ones with masks. Over spans of
    // every length around a piece, near ends on either side or level, depths of 0, scanlines without pixels
    // among drawn ones, spans cut by the frame's sides or reaching its right side on its last rows, small
    // triangles, and more pieces than one batch holds, they draw what the spans set up one at a time draw.
    const struct {
        const char* name;
        std::vector<TestVertex> polygon;
    } cases[] = {
        {"triangle, near corner left",
         {{3.3f, 2.1f, 0, 0.1f, 0.2f, 0.9f},
          {9.6f, 70.7f, 0, 1.3f, 0.4f, 0.05f},
          {90.2f, 30.5f, 0, 0.7f, 1.9f, 0.2f}}},
        {"triangle, near corner right",
         {{3.3f, 2.1f, 0, 0.1f, 0.2f, 0.05f},
          {9.6f, 70.7f, 0, 1.3f, 0.4f, 0.3f},
          {90.2f, 30.5f, 0, 0.7f, 1.9f, 1.5f}}},
        {"every length from 0 to 19 pixels",
         {{40, 1, 0, 0, 0, 0.3f}, {40.5f, 1, 0, 1, 0, 0.9f}, {60, 41, 0, 1, 1, 0.2f}}},
        {"level depths", {{10, 3, 0, 0, 0, 0.5f}, {10, 60, 0, 0, 1, 0.5f}, {100, 40, 0, 1, 1, 0.5f}}},
        {"depths of 0", {{10, 3, 0, 0, 0, 0}, {12, 60, 0, 0, 1, 0.4f}, {100, 40, 0, 1, 1, 0}}},
        {"slivers", {{20, 2, 0, 0, 0, 0.3f}, {20.4f, 70, 0, 0, 2, 0.8f}, {20.9f, 5, 0, 1, 1, 0.5f}}},
        {"crossed quad",
         {{30, 2, 0, 0, 0, 0.4f}, {80, 60, 0, 1, 1, 0.9f}, {10, 2, 0, 1, 0, 0.2f}, {50, 60, 0, 0, 1, 0.7f}}},
        {"cut on the left", {{-30, 5, 0, 0, 0, 0.2f}, {20, 50, 0, 0, 1, 0.9f}, {40, 10, 0, 1, 1, 0.5f}}},
        {"cut on the right", {{90, 5, 0, 0, 0, 0.2f}, {100, 50, 0, 0, 1, 0.9f}, {150, 10, 0, 1, 1, 0.5f}}},
        {"reaching the right side on the last rows",
         {{5, 56, 0, 0, 0, 0.2f},
          {5, 72, 0, 0, 1, 0.9f},
          {120, 72, 0, 3, 1, 0.5f},
          {120, 56, 0, 3, 0, 0.7f}}},
        {"the whole frame",
         {{-5, -5, 0, 0, 0, 0.1f},
          {-5, 80, 0, 0, 4, 1.2f},
          {125, 80, 0, 4, 4, 0.6f},
          {125, -5, 0, 4, 0, 0.03f}}},
        {"a triangle of three scanlines",
         {{7.3f, 20.6f, 0, 0, 0, 0.8f}, {2.1f, 23.4f, 0, 0, 1, 0.3f}, {12.8f, 22.9f, 0, 1, 1, 0.5f}}},
        {"a small triangle cut on the right on the last rows",
         {{113.5f, 64.2f, 0, 0, 0, 0.6f}, {118.2f, 73, 0, 1, 0, 0.2f}, {125, 68.5f, 0, 1, 1, 0.9f}}},
        {"spans past 32 steps of the table",
         {{0, 10, 0, 0, 0, 0.01f},
          {0, 30, 0, 0, 1, 0.01f},
          {120, 30, 0, 9, 1, 1.9f},
          {120, 10, 0, 9, 0, 1.9f}}},
    };
    MemoryFrame frame(120, 72);
    const TestTexture tex = RandomTexture(5, 4, 2, 505);
    if (!UseSpanLanes(true))
        GTEST_SKIP() << "no eight-lane instructions";
    ForEachPieceWay([&](const char* way) {
        for (const auto& c : cases) {
            UseSpanLanes(false);
            const std::vector<uint16_t> oneByOne = PerspectiveFrames(frame, tex, c.polygon);
            UseSpanLanes(true);
            EXPECT_EQ(PerspectiveFrames(frame, tex, c.polygon), oneByOne) << c.name << ", " << way;
        }
    });
    UseSpanLanes(true);
}

TEST(TexturedRenderers, PendingPiecesAreDrawnBeforeWhatIsDrawnNext) {
    // The perspective handler may leave a polygon's pieces pending. Whatever is drawn next over them, by
    // another handler, with another texture, or at the frame's side at once, must land on top of them, in
    // every way of drawing the pieces.
    MemoryFrame frame(64, 32);
    const TestTexture tex = RandomTexture(4, 4, 2, 5);
    const TestTexture other = RandomTexture(4, 4, 2, 6);
    const std::vector<TestVertex> first = Quad(48, 4, 63, 24, 0.5f);
    // Its edges cross the first quad.
    const std::vector<TestVertex> over = {{30, 10, 0xFF20C040, 0.3f, 0.1f, 0.9f},
                                          {30, 30, 0xFF20C040, 0.2f, 0.9f, 0.3f},
                                          {50, 30, 0xFFC04020, 0.8f, 0.7f, 0.6f},
                                          {50, 10, 0xFF4020C0, 0.9f, 0.2f, 0.4f}};
    // Over the first quad and past the frame's right side, or with a last piece within eight pixels of it:
    // such spans, or their last pieces, are drawn at once. Five corners on few scanlines go one scanline at
    // a time.
    std::vector<TestVertex> pastSide = over, nearSide = over;
    pastSide[2].x = pastSide[3].x = 70;
    nearSide[2].x = nearSide[3].x = 62.9f;
    const std::vector<TestVertex> fiveNearSide = {{30, 10, 0xFFFFFFFF, 0.3f, 0.1f, 0.9f},
                                                  {30, 20, 0xFFFFFFFF, 0.2f, 0.9f, 0.3f},
                                                  {62.9f, 20, 0xFFFFFFFF, 0.8f, 0.7f, 0.6f},
                                                  {62.9f, 14, 0xFFFFFFFF, 0.6f, 0.5f, 0.5f},
                                                  {50, 10, 0xFFFFFFFF, 0.9f, 0.2f, 0.4f}};
    const struct {
        const char* name;
        RasterHandler handler;
        const TestTexture& texture;
        const std::vector<TestVertex>& polygon;
        bool spanLanes;
    } cases[] = {
        {"flat", FillFlat, tex, over, true},
        {"gouraud", FillGouraud, tex, over, true},
        {"translucent", FillTranslucent, tex, over, true},
        {"screen door textured", FillScreenDoorTextured, tex, over, true},
        {"wireframe", DrawWireframe, tex, over, true},
        {"affine", FillAffineTextured, tex, over, true},
        {"another texture", FillPerspectiveTextured, other, over, true},
        {"one scanline at a time", FillPerspectiveTextured, tex, over, false},
        {"past the right side", FillPerspectiveTextured, tex, pastSide, true},
        {"near the right side", FillPerspectiveTextured, tex, nearSide, true},
        {"five corners near the right side", FillPerspectiveTextured, tex, fiveNearSide, true},
    };
    ForEachPieceWay([&](const char* way) {
        for (const auto& c : cases) {
            const auto draw = [&](bool drawFirstAtOnce) {
                frame.Bind();
                frame.Fill(0x4208);
                tex.Bind(kMaterialTextured);
                PlacePolygon(first);
                FillPerspectiveTextured();
                if (drawFirstAtOnce)
                    DrawPendingPieces();
                c.texture.Bind(kMaterialTextured);
                UseSpanLanes(c.spanLanes);
                PlacePolygon(c.polygon);
                c.handler();
                UseSpanLanes(true);
                DrawPendingPieces();
                return frame.Pixels();
            };
            const std::vector<uint16_t> expected = draw(true);
            EXPECT_EQ(draw(false), expected) << c.name << ", " << way;
        }
    });
}
