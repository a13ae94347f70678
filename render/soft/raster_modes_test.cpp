/*
 * Draws small polygons and lines into a MemoryFrame through the raster handlers and reads the
 * pixels back. The earlier tests compare exact pixels and colours, while the last two ask mainly
 * that nothing is written outside the frame, for oversized and for arbitrary vertices. Each case
 * fills the frame with a background value, binds a texture where the handler needs one, and then
 * draws. The handlers work on the process-wide g_RasterState, so frame and texture must be in
 * place before the draw.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <set>
#include <utility>

#include "render/soft/raster_tables.h"
#include "render/soft/testing/raster_test_util.h"

namespace {
using PixelSet = std::set<std::pair<int, int>>;

// A pixel drawn in the background's own value counts as unchanged, so exact comparisons need a
// background that differs from the drawn colours.
PixelSet Changed(const MemoryFrame& frame, uint16_t background) {
    PixelSet out;
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x)
            if (frame.At(x, y) != background)
                out.insert({x, y});
    return out;
}

// The vertical edge comes first and runs down, which makes it the left side; the slanted edge runs
// back up as the right side. Row y then covers columns 0 to 3 - y.
const std::vector<TestVertex> kTriangle = {{0, 0, 0xFFFFFFFF}, {0, 4, 0xFFFFFFFF}, {4, 0, 0xFFFFFFFF}};
} // namespace

TEST(RasterModes, FlatAndScreenDoorOnTheReferenceTriangle) {
    MemoryFrame frame(8, 8);
    frame.Fill(0);
    DrawPolygon(FillFlat, kTriangle);
    // Rows of 4, 3, 2 and 1 pixels; column 4 and row 4 lie on the excluded edges.
    EXPECT_EQ(Changed(frame, 0).size(), 10u);
    EXPECT_EQ(frame.At(3, 0), 0xFFFF);
    frame.Fill(0);
    DrawPolygon(FillScreenDoor, kTriangle);
    EXPECT_EQ(Changed(frame, 0), (PixelSet{{1, 0}, {3, 0}, {0, 1}, {2, 1}, {1, 2}, {0, 3}}));
    // The reversed winding draws nothing in every filled mode.
    for (RasterHandler h : {FillFlat, FillScreenDoor, FillTranslucent, FillGouraud}) {
        frame.Fill(0);
        // Swapping the last two vertices makes the slanted edge run down and the vertical one up,
        // so each row's left bound lies right of its right bound.
        DrawPolygon(h, {kTriangle[0], kTriangle[2], kTriangle[1]});
        EXPECT_TRUE(Changed(frame, 0).empty());
    }
}

TEST(RasterModes, TranslucentBlendsHalfAndHalf) {
    struct Case {
        PixelFormat format;
        uint32_t colour;
        uint16_t before, after;
    };
    // In each result both halves have lost their lowest channel bits, so even white over white
    // drops to 0xF7DE or, in 5-5-5, to 0x7BDE.
    const Case cases[] = {
        {PixelFormat::Rgb565, 0xFFFFFF, 0x0000, 0x7BEF}, // white over black
        {PixelFormat::Rgb565, 0x000000, 0xFFFF, 0x7BEF}, // black over white
        {PixelFormat::Rgb565, 0xFFFFFF, 0xFFFF, 0xF7DE}, // white over white
        {PixelFormat::Rgb555, 0xFFFFFF, 0x0000, 0x3DEF}, {PixelFormat::Rgb555, 0xFFFFFF, 0x7FFF, 0x7BDE},
    };
    for (const Case& c : cases) {
        MemoryFrame frame(8, 8, c.format);
        frame.Fill(c.before);
        // Odd and even span lengths, odd and even start columns.
        DrawPolygon(FillTranslucent,
                    {{1, 0, c.colour}, {1, 5, c.colour}, {6, 5, c.colour}, {6, 0, c.colour}});
        // The right edge at column 6 and the bottom edge at row 5 are excluded, which leaves 5
        // columns by 5 rows.
        for (int y = 0; y < 5; ++y)
            for (int x = 1; x < 6; ++x)
                EXPECT_EQ(frame.At(x, y), c.after) << x << "," << y;
        // The neighbours on both sides catch a span that starts early or ends late.
        EXPECT_EQ(frame.At(0, 0), c.before);
        EXPECT_EQ(frame.At(6, 0), c.before);
    }
}

TEST(RasterModes, GouraudShades) {
    MemoryFrame frame(64, 64);
    // One colour at every vertex: every pixel in the colour of FillFlat.
    const std::vector<TestVertex> tri = {
        {3.3f, 2.1f, 0xFF80C040}, {7.7f, 50.2f, 0xFF80C040}, {58.1f, 20.9f, 0xFF80C040}};
    frame.Fill(0);
    DrawPolygon(FillFlat, tri);
    const uint16_t flat = frame.At(20, 20);
    EXPECT_EQ(flat, PackPixel(PixelFormat::Rgb565, 0x80, 0xC0, 0x40));
    frame.Fill(0);
    DrawPolygon(FillGouraud, tri);
    const PixelSet drawn = Changed(frame, 0);
    // The triangle's area is about 1277 pixels, so this bound fails if a large part of it is
    // missing.
    EXPECT_GT(drawn.size(), 1000u);
    // With equal vertices the colour steps round to 0. Channel 0x80 stays at 0x8080 in 8.8, whose
    // high byte is the flat colour's.
    for (const auto& [x, y] : drawn)
        EXPECT_EQ(frame.At(x, y), flat) << x << "," << y;

    // Red at the left vertex fading to black: pure red there, red falls along the scanline.
    frame.Fill(0x1234);
    DrawPolygon(FillGouraud, {{0, 0, 0xFFFF0000}, {0, 40, 0xFF000000}, {40, 0, 0xFF000000}});
    EXPECT_EQ(frame.At(0, 0), 0xF800);
    // Above any 5-bit red, so the first column passes the comparison.
    int previous = 256;
    for (int x = 0; x < 40; ++x) {
        const int red = frame.At(x, 0) >> 11;
        EXPECT_LE(red, previous) << x;
        // The background has bits set in this range, so the check also shows that each column was
        // drawn.
        EXPECT_EQ(frame.At(x, 0) & 0x07FF, 0) << x;
        previous = red;
    }
    // Red falls by about 6.4 per pixel and reaches 6 of 255 at column 39, which is 0 in five bits.
    EXPECT_LT(previous, 2);

    // A scanline under 3 pixels wide keeps its left colour throughout.
    frame.Fill(0);
    // The span runs from 10.0 to 12.5: its whole width is 2, so the red of the right side never
    // enters, yet rounding up the right end includes column 12.
    DrawPolygon(
        FillGouraud,
        {{10, 10, 0xFF0000FF}, {10, 12, 0xFF0000FF}, {12.5f, 12, 0xFFFF0000}, {12.5f, 10, 0xFFFF0000}});
    EXPECT_EQ(frame.At(10, 10), 0x001F);
    EXPECT_EQ(frame.At(11, 10), 0x001F);
    EXPECT_EQ(frame.At(12, 10), 0x001F);
}

TEST(RasterModes, ScreenDoorTexturedDrawsEvenPixelsAndSkipsTexelZero) {
    MemoryFrame frame(16, 16);
    TestTexture tex = RandomTexture(2, 2, 1, 7);
    // Columns of the 4x4 texture: 0 (transparent), 1, 2, 3.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            tex.texels[size_t(y * 4 + x)] = uint8_t(x);
    tex.Bind(kMaterialTextured | 0x2000);
    frame.Fill(0x0101);
    DrawPolygon(FillScreenDoorTextured,
                {{0, 0, 0, 0, 0}, {0, 16, 0, 0, 1}, {16, 16, 0, 1, 1}, {16, 0, 0, 1, 0}});
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            // Four texels stretch over 16 pixels, so u advances a quarter texel per pixel and
            // column x / 4 is sampled.
            const int column = x / 4;
            const bool drawn = ((x + y) & 1) == 0 && column != 0;
            EXPECT_EQ(frame.At(x, y), drawn ? tex.palette[size_t(column)] : 0x0101) << x << "," << y;
        }
    // A 16-bit texture on this mode draws its texels as pixels; without a texture nothing is drawn.
    TestTexture tex16 = RandomTexture(2, 2, 2, 9);
    tex16.Bind(kMaterialTextured | 0x2000);
    frame.Fill(0x0101);
    DrawPolygon(FillScreenDoorTextured,
                {{0, 0, 0, 0, 0}, {0, 16, 0, 0, 1}, {16, 16, 0, 1, 1}, {16, 0, 0, 1, 0}});
    // Pixel (1, 1) still samples texel (0, 0), a quarter texel in on both axes. The random texel
    // may be 0, in which case the background has to remain.
    EXPECT_EQ(frame.At(1, 1), tex16.Texel16(0, 0) == 0 ? 0x0101 : tex16.Texel16(0, 0));
    EXPECT_EQ(frame.At(1, 0), 0x0101);
    // The handler tests this flag before it looks at the texture fields. It is cleared after the
    // last Bind, directly in the shared state.
    g_RasterState.hasTexture = false;
    frame.Fill(0x0101);
    DrawPolygon(FillScreenDoorTextured, {{0, 0}, {0, 16}, {16, 16}, {16, 0}});
    EXPECT_TRUE(Changed(frame, 0x0101).empty());
}

TEST(RasterModes, LinesAndWireframe) {
    MemoryFrame frame(640, 8);
    frame.Fill(0);
    DrawLine(0, 0, 3, 1, 0xFFFF);
    // The error term exceeds 0 after the second pixel, so the line changes row between columns 1
    // and 2.
    EXPECT_EQ(Changed(frame, 0), (PixelSet{{0, 0}, {1, 0}, {2, 1}, {3, 1}}));
    frame.Fill(0);
    DrawLine(2, 2, 2, 2, 0xFFFF);
    // Neither loop runs for equal end points; the final plot draws the one pixel.
    EXPECT_EQ(Changed(frame, 0), (PixelSet{{2, 2}}));
    frame.Fill(0);
    DrawLine(5, 7, 0, 2, 0xFFFF); // steep diagonal backwards: max(ax, ay) + 1 pixels
    EXPECT_EQ(Changed(frame, 0).size(), 6u);
    // A vertex at x = 640.0 lands on column 639.
    frame.Fill(0);
    DrawPolygon(DrawWireframe, {{630, 1}, {630, 6}, {640, 6}});
    // Row 6 likewise moves up to row 5, as 5.9 truncates to 5.
    EXPECT_EQ(frame.At(639, 5), 0xFFFF);
    EXPECT_EQ(frame.PaddingChanges(0), 0);
}

TEST(RasterModes, PolygonsBeyondTheFrameBufferWriteOnlyInside) {
    // Screen primitives arrive unclipped: every handler keeps to the frame buffer.
    MemoryFrame frame(32, 24);
    TestTexture tex = RandomTexture(3, 3, 1, 11);
    // All four corners lie outside the frame while the quad covers it, in the winding that gets
    // filled. Texture coordinates beyond 0..1 make the texel lookups depend on wrapping.
    const std::vector<TestVertex> huge = {{-500, -300, 0xFFFFFFFF, -3, -2},
                                          {-400, 900, 0xFFFFFFFF, -3, 5},
                                          {700, 800, 0xFFFFFFFF, 4, 5},
                                          {650, -200, 0xFFFFFFFF, 4, -2}};
    for (RasterHandler h :
         {FillFlat, FillGouraud, FillScreenDoor, FillTranslucent, FillScreenDoorTextured, DrawWireframe,
          FillAffineTextured, FillPerspectiveTextured, FillAffineTexturedMmx, FillPerspectiveTexturedMmx}) {
        tex.Bind(kMaterialTextured);
        frame.Fill(0x0842);
        DrawPolygon(h, huge);
        EXPECT_EQ(frame.PaddingChanges(0x0842), 0);
        // The outline passes entirely outside the frame, so the wireframe has nothing to plot
        // there. The low bound for the others leaves room for the screen doors, which draw at most
        // half the pixels.
        if (h != DrawWireframe) {
            EXPECT_GT(Changed(frame, 0x0842).size(), 100u);
        }
    }
}

TEST(RasterModes, WildVerticesNeverWriteOutsideTheFrame) {
    // Screen primitives come from the host unchecked: huge, infinite and undefined coordinates, depths and
    // texture coordinates, in either winding, through every handler.
    MemoryFrame frame(48, 40);
    TestTexture tex8 = RandomTexture(3, 2, 1, 12);
    TestTexture tex16 = RandomTexture(8, 8, 2, 13);
    // The fixed seed makes every run draw the same sequence, so a failing trial can be repeated.
    std::mt19937 rng(4242);
    const float specials[] = {0.0f,     -0.0f,     1e-30f, -1e9f,    1e9f,      3e38f,  -3e38f,
                              INFINITY, -INFINITY, NAN,    65535.9f, -32768.5f, 47.99f, 40.0f};
    // About one value in four is a special; the rest lie between -0.5 and 1.5 times the scale, so
    // many vertices fall on both sides of the frame's borders.
    auto value = [&](float scale) {
        if (rng() % 4 == 0)
            return specials[rng() % (sizeof specials / sizeof specials[0])];
        return (float(rng() % 20001) / 10000.0f - 0.5f) * scale;
    };
    const RasterHandler handlers[] = {FillFlat,
                                      FillGouraud,
                                      FillScreenDoor,
                                      FillTranslucent,
                                      FillScreenDoorTextured,
                                      DrawWireframe,
                                      FillAffineTextured,
                                      FillPerspectiveTextured,
                                      FillAffineTexturedMmx,
                                      FillPerspectiveTexturedMmx};
    frame.Fill(0x0842);
    for (int trial = 0; trial < 3000; ++trial) {
        // Counts run from 1 to kRasterMaxVertices, so single points and two-vertex polygons are
        // included.
        const int n = 1 + int(rng() % kRasterMaxVertices);
        std::vector<TestVertex> poly;
        for (int i = 0; i < n; ++i)
            poly.push_back({value(200), value(200), uint32_t(rng()), value(50), value(50), value(4)});
        (trial % 2 ? tex8 : tex16).Bind(kMaterialTextured | (rng() % 2 ? kMaterialKey : 0));
        // Handlers take turns, 300 trials each.
        DrawPolygon(handlers[trial % 10], poly);
    }
    // The frame is filled just once, before the loop, so a stray write from an earlier trial can
    // still show up here.
    EXPECT_EQ(frame.PaddingChanges(0x0842), 0);
}
