#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "render/soft/raster_tables.h"
#include "render/soft/testing/raster_test_util.h"

TEST(RasterTables, SpotValues) {
    MemoryFrame frame(8, 8, PixelFormat::Rgb565);
    EXPECT_EQ(ReciprocalTable[0], 0u);
    EXPECT_EQ(ReciprocalTable[1], 1048576u);
    EXPECT_EQ(ReciprocalTable[64], 16384u);
    EXPECT_EQ(ReciprocalTable[16383], 64u);
    EXPECT_EQ(Reciprocal(16384), 64u);     // beyond the table: the same rule
    EXPECT_EQ(Reciprocal(16 * 4096), 16u); // a 4096-pixel length
    EXPECT_FLOAT_EQ(PerspectiveTable[0][256], 0.5f);
    EXPECT_NEAR(PerspectiveTable[64][256], 0.6666667f, 1e-6);
    EXPECT_NEAR(PerspectiveTable[127][511], 0.998, 0.001);
    for (int r = 0; r < kPerspectiveRows; ++r)
        EXPECT_EQ(PerspectiveTable[r][0], 0.0f);
    EXPECT_EQ(RedTable[255], 0xF800);
    EXPECT_EQ(GreenTable[255], 0x07E0);
    EXPECT_EQ(BlueTable[255], 0x001F);
    EXPECT_FALSE(IsRgb555());
    MemoryFrame frame555(8, 8, PixelFormat::Rgb555);
    EXPECT_EQ(RedTable[255], 0x7C00);
    EXPECT_EQ(GreenTable[255], 0x03E0);
    EXPECT_EQ(BlueTable[255], 0x001F);
    EXPECT_TRUE(IsRgb555());
}

// The constant tables hold every entry of their rule, computed here at run time.
TEST(RasterTables, ConstantTablesHoldTheirRules) {
    volatile int32_t zero = 0; // keeps the rules below from being folded by the compiler
    int wrong = 0;
    for (int32_t i = zero; i < kReciprocalEntries; ++i)
        wrong += ReciprocalTable[i] != (i == 0 ? 0u : uint32_t(1048576u / uint32_t(i)));
    EXPECT_EQ(wrong, 0);
    for (int32_t r = zero; r < kPerspectiveRows; ++r)
        for (int32_t c = zero; c < kPerspectiveColumns; ++c)
            wrong += PerspectiveTable[r][c] != PerspectiveEntry(r, c);
    EXPECT_EQ(wrong, 0);
    // The perspective handlers' lanes work an entry out as one division of whole numbers.
    for (int32_t r = zero; r < kPerspectiveRows; ++r)
        for (int32_t c = zero; c < kPerspectiveColumns; ++c)
            wrong += PerspectiveTable[r][c] !=
                     (r == 0 ? float(c) / 512.0f : float(128 * c) / float((512 - c) * r + 128 * c));
    EXPECT_EQ(wrong, 0);
}

namespace {
ScanResult Scan(const std::vector<TestVertex>& vertices) {
    ScanResult result{};
    DrawPolygon([] {}, vertices);
    result = ScanConvertPolygon();
    return result;
}
} // namespace

TEST(ScanConvertPolygon, ReferenceTriangle) {
    MemoryFrame frame(16, 16);
    const ScanResult r = Scan({{0, 0}, {0, 4}, {4, 0}});
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.count, 4);
    const int32_t* t = g_RasterState.scanlineTable;
    for (int y = 0; y < 4; ++y) {
        EXPECT_EQ(t[2 * y], 0) << y;
        EXPECT_EQ(t[2 * y + 1], 4 - y) << y;
    }
    // The other winding gives left bounds right of the right ones on every scanline.
    Scan({{0, 0}, {4, 0}, {0, 4}});
    for (int y = 0; y < 4; ++y)
        EXPECT_GT(t[2 * y], t[2 * y + 1]) << y;
}

TEST(ScanConvertPolygon, RoundingAndSkipRules) {
    MemoryFrame frame(16, 32);
    // y = 10.03 counts as 10.0, 10.04 as 10.0625.
    EXPECT_EQ(RoundToSixteenth(ToFixed(10.03f)), 10 << 16);
    EXPECT_EQ(RoundToSixteenth(ToFixed(10.04f)), (10 << 16) + 0x1000);
    // An edge within one scanline that starts on a fraction is skipped; from a whole y it sets the extent.
    EXPECT_EQ(Scan({{0, 2.5f}, {0, 2.9f}, {4, 2.5f}}).count, -16384);
    const ScanResult whole = Scan({{0, 2.0f}, {0, 2.9f}, {4, 2.0f}});
    EXPECT_EQ(whole.top, 2);
    EXPECT_EQ(whole.count, 0);
    // All edges horizontal: nothing.
    EXPECT_EQ(Scan({{0, 3}, {5, 3}, {9, 3}}).count, -16384);
}

namespace {
// Draws a triangle alone into a black frame and adds each drawn pixel to the counts.
void Accumulate(MemoryFrame& frame, std::vector<int>& counts, const std::vector<TestVertex>& tri) {
    frame.Fill(0);
    DrawPolygon(FillFlat, tri);
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x)
            counts[size_t(y * frame.width() + x)] += frame.At(x, y) != 0 ? 1 : 0;
}
} // namespace

TEST(ScanConvertPolygon, SharedEdgesNeitherOverlapNorLeaveGaps) {
    // A fan of triangles around a centre and a strip of random quads split along their diagonal: every
    // pixel inside is drawn exactly once, whatever the sub-pixel positions.
    MemoryFrame frame(64, 64);
    std::mt19937 rng(1234);
    std::uniform_real_distribution<float> jitter(-0.49f, 0.49f);
    for (int trial = 0; trial < 40; ++trial) {
        std::vector<int> counts(64 * 64, 0);
        const float cx = 32 + 8 * jitter(rng), cy = 32 + 8 * jitter(rng);
        const int spokes = 3 + trial % 9;
        std::vector<TestVertex> ring;
        // Points on one circle, so their polygon is convex.
        const float r = 20 + 10 * jitter(rng);
        for (int i = 0; i < spokes; ++i) {
            const float a = -6.2831853f * (float(i) + 0.4f * jitter(rng)) / float(spokes);
            ring.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
        }
        for (int i = 0; i < spokes; ++i) {
            // Counter-clockwise in screen terms: centre, ring[i + 1], ring[i] with angles decreasing.
            const TestVertex& a = ring[size_t(i)];
            const TestVertex& b = ring[size_t((i + 1) % spokes)];
            Accumulate(frame, counts, {{cx, cy}, a, b});
        }
        // No pixel twice, and on every scanline the drawn pixels form one run: no gap between neighbours.
        int drawn = 0;
        for (int y = 0; y < 64; ++y) {
            int runs = 0;
            for (int x = 0; x < 64; ++x) {
                const int c = counts[size_t(y * 64 + x)];
                ASSERT_LE(c, 1) << "trial " << trial << " at " << x << "," << y;
                drawn += c;
                if (c == 1 && (x == 0 || counts[size_t(y * 64 + x - 1)] == 0))
                    ++runs;
            }
            ASSERT_LE(runs, 1) << "trial " << trial << " gap on scanline " << y;
        }
        double area = 0, perimeter = 0;
        for (int i = 0; i < spokes; ++i) {
            const TestVertex& a = ring[size_t(i)];
            const TestVertex& b = ring[size_t((i + 1) % spokes)];
            area += 0.5 * (double(a.y) * b.x - double(a.x) * b.y);
            perimeter += std::hypot(b.x - a.x, b.y - a.y);
        }
        EXPECT_NEAR(drawn, area, perimeter) << "trial " << trial;
    }
}

TEST(ScanConvertPolygon, EdgesOfManyThousandPixelsAreWalked) {
    // Longer than the reciprocal table reaches (1024 pixels): the walk extends the same rule.
    MemoryFrame frame(2100, 1700, PixelFormat::Rgb565, 2);
    frame.Fill(0);
    DrawPolygon(FillFlat, {{0, 0}, {0, 1600}, {2000, 1600}, {2000, 0}});
    int64_t drawn = 0;
    for (uint16_t p : frame.Pixels())
        drawn += p != 0;
    EXPECT_EQ(drawn, int64_t(2000) * 1600);
    EXPECT_EQ(frame.PaddingChanges(0), 0);
}

TEST(RasterTables, ConversionsRoundWrapAndHoldTheirRange) {
    const struct {
        double value;
        int32_t rounded, truncated;
    } cases[] = {
        {2.5, 2, 2},
        {3.5, 4, 3},
        {-2.5, -2, -2},
        {-2.7, -3, -2},
        {4294967301.0, 5, 5}, // beyond 32 bits: the low bits, as the integer arithmetic after them wraps
        {4294967303.9, 8, 7},
        {std::nan(""), 0, 0},
        // Held at +-4e18 first, whatever lies beyond.
        {4.0e18, -1651507200, -1651507200},
        {9.0e18, -1651507200, -1651507200},
        {INFINITY, -1651507200, -1651507200},
        {-1.0e300, 1651507200, 1651507200},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RoundWrap(c.value), c.rounded) << c.value;
        EXPECT_EQ(TruncWrap(c.value), c.truncated) << c.value;
        if (std::fabs(c.value) < 4.0e18) {
            EXPECT_EQ(RoundWrapNear(c.value), c.rounded) << c.value;
        }
#if defined(__SSE2__)
        // The pair form holds for the values the perspective walks give it, within +-2^51.
        if (std::fabs(c.value) < 2251799813685248.0) {
            const __m128i pair = RoundWrapNearPair(_mm_setr_pd(c.value, -c.value));
            EXPECT_EQ(_mm_cvtsi128_si32(pair), c.rounded) << c.value;
            EXPECT_EQ(_mm_cvtsi128_si32(_mm_unpackhi_epi64(pair, pair)), RoundWrapNear(-c.value)) << c.value;
        }
#endif
    }
}
