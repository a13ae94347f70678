/*
 * Pins the rink arithmetic to exact integers, so that a change in rounding, edge ownership or draw
 * order shows up as a failure. The tests build their own zones and generators and leave the global
 * ones alone, so they can run in any order. Expected values are mostly worked by hand from the
 * rules; long vectors are instead compared with a slower byte-by-byte reduction, and summed
 * lengths are allowed a small tolerance.
 */
#include "match/rink.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// Returned by value, so each test starts with presence counters at zero.
RinkZones StandardRink() {
    return RinkZones(kRinkHalfWidth, kRinkHalfLength, kRinkGoalLine, kRinkDotLine, kRinkBlueLine,
                     kRinkCreaseHalfWidth);
}

TEST(RinkZones, DerivedDimensionsAndRectangles) {
    RinkZones z = StandardRink();
    // 4904 * 2 / 3 is 3269.33, cut to 3269; half of that, cut again, gives the 1634 below.
    EXPECT_EQ(z.laneWidth, 3269);
    EXPECT_EQ(z.creaseWidth, 1200);
    // Zone 13 is row 4, lane 1: the middle lane on the +y side of the centre line.
    const RinkZones::Zone& centre = z.GetZone(13);
    EXPECT_EQ(centre.x1, -1634);
    EXPECT_EQ(centre.x2, 1634);
    EXPECT_EQ(centre.y1, 0);
    EXPECT_EQ(centre.y2, 2800);
    const RinkZones::Zone& behindNet = z.GetZone(23);
    EXPECT_EQ(behindNet.x1, 600);
    EXPECT_EQ(behindNet.x2, 4904);
    EXPECT_EQ(behindNet.y1, 8600);
    EXPECT_EQ(behindNet.y2, 10000);
}

TEST(RinkZones, ZoneAtRowsLanesAndEdges) {
    RinkZones z = StandardRink();
    struct Case {
        int32_t x, y;
        int zone;
    };
    // The points sit on an edge or one unit to its side, which fixes the side that owns the edge.
    // (-1635, -1) is row 3, lane 0, hence 9.
    const Case cases[] = {{0, 0, 13},       {-1635, -1, 9},    {599, 8600, 22}, {600, 8600, 23},
                          {-600, 8600, 22}, {-601, 8600, 21},  {1633, 100, 13}, {1634, 100, 14},
                          {-1634, 100, 13}, {0, -8601, 1},     {0, -8600, 4},   {0, -6001, 4},
                          {0, -6000, 7},    {0, 2799, 13},     {0, 2800, 16},   {0, 5999, 16},
                          {0, 6000, 19},    {-4904, -10000, 0}};
    // Side 2 must count nothing, which the zero checks after this loop rely on.
    for (const Case& c : cases)
        EXPECT_EQ(z.ZoneAt(c.x, c.y, 2), c.zone) << c.x << "," << c.y;
    for (int i = 0; i < RinkZones::kZoneCount; ++i) {
        EXPECT_EQ(z.GetZone(i).presence[0], 0);
        EXPECT_EQ(z.GetZone(i).presence[1], 0);
    }
    z.ZoneAt(0, 0, 1);
    z.ZoneAt(0, 0, 1);
    z.ZoneAt(0, 0, 0);
    // Side -1 is ignored, so the four calls leave one count for side 0 and two for side 1.
    z.ZoneAt(0, 0, -1);
    EXPECT_EQ(z.GetZone(13).presence[0], 1);
    EXPECT_EQ(z.GetZone(13).presence[1], 2);
}

TEST(GameRandom, SeededFromTheFifteenBitSource) {
    CRand15 crt(1);
    // 1 * 214013 + 2531011 = 2745024, and its bits 16 to 30 hold 41.
    EXPECT_EQ(crt.Next(), 41);
    EXPECT_EQ(crt.Next(), 18467);

    CRand15 a(1), b(1);
    GameRandom ga, gb;
    ga.Seed([&] { return a.Next(); });
    gb.Seed([&] { return b.Next(); });
    // Golden values pin the fill order (entries 249 down to 0) and the bit fix-up of entries 3 + 7k.
    const uint32_t first[] = {0x5126, 0x6819, 0x6309, 0x800065e8};
    uint32_t last = 0;
    // 300 draws pass the 250-word table, so the wrap of both indices and the reuse of replaced
    // words are covered as well.
    for (int i = 0; i < 300; ++i) {
        uint32_t r = ga.Next();
        EXPECT_EQ(r, gb.Next());
        // The fourth draw reads entry 3, where the fix-up set bit 31; that is why first[3] has its
        // top bit set.
        if (i < 4) {
            EXPECT_EQ(r, first[i]) << i;
        }
        last = r;
    }
    EXPECT_EQ(last, 0x1070cu);
}

TEST(AngleMath, TablesAndWorkedCases) {
    EXPECT_EQ(RinkSineTable()[0], 0);
    EXPECT_EQ(RinkSineTable()[128], 46340); // sin 45 degrees, truncated
    EXPECT_EQ(RinkSineTable()[255], 65534);
    EXPECT_EQ(RinkSineTable()[256], 65534);
    EXPECT_EQ(RinkAtanTable()[0], 0);
    EXPECT_EQ(RinkAtanTable()[512], 128);
    EXPECT_EQ(RinkAtanTable()[1], 0);    // 0.3183 rounds down
    EXPECT_EQ(RinkAtanTable()[256], 76); // atan(0.5) = 75.55 rounds up

    int32_t x, y;
    AngleToVector(&x, &y, 256, ToFixed(100));
    // The table tops out at 65534, so y is 6553400 instead of 6553600; WholeUnits still rounds it
    // to 100.
    EXPECT_EQ(WholeUnits(x), 0);
    EXPECT_EQ(WholeUnits(y), 100);
    AngleToVector(&x, &y, 512, ToFixed(100));
    EXPECT_EQ(WholeUnits(x), -100);
    EXPECT_EQ(WholeUnits(y), 0);

    struct Atan {
        int32_t dx, dy, angle;
    };
    // The cases take in the axes, the diagonals, the zero vector, a long vector and INT32_MIN,
    // whose magnitude does not fit a signed 32-bit value.
    const Atan atans[] = {{-100, 100, 384},   {0, 0, 0},
                          {100, 0, 0},        {0, 100, 256},
                          {-100, 0, 512},     {0, -100, 768},
                          {100, 100, 128},    {100, -100, 896},
                          {-100, -100, 640},  {ToFixed(9000), ToFixed(9000), 128},
                          {INT32_MIN, 0, 512}};
    for (const Atan& a : atans)
        EXPECT_EQ(Atan2Fixed(a.dx, a.dy), a.angle) << a.dx << "," << a.dy;
    // Long vectors lose whole bytes until they fit the table's division: the same angles as dropping them
    // one byte at a time.
    auto byteLoop = [](int32_t dx, int32_t dy) {
        int64_t x = dx, y = dy;
        while (std::max(std::llabs(x), std::llabs(y)) > 0x3FFFFF) {
            // The magnitude is shifted, not the signed value: -1 >> 8 would stay -1, while
            // Atan2Fixed drops it to 0.
            x = x < 0 ? -(-x >> 8) : x >> 8;
            y = y < 0 ? -(-y >> 8) : y >> 8;
        }
        return Atan2Fixed(static_cast<int32_t>(x), static_cast<int32_t>(y));
    };
    // A fixed seed makes a failing pair repeatable.
    std::mt19937 random(7);
    for (int i = 0; i < 20000; ++i) {
        // The random shift of 0 to 30 spreads the vectors over short and long lengths; uniform
        // 32-bit values would nearly all be long.
        const int32_t dx = static_cast<int32_t>(random()) >> (random() % 31);
        const int32_t dy = static_cast<int32_t>(random()) >> (random() % 31);
        ASSERT_EQ(Atan2Fixed(dx, dy), byteLoop(dx, dy)) << dx << "," << dy;
    }
    // The positive edges sit on either side of the steps from no shift to 8 and from 8 to 16.
    // INT32_MIN itself is left out because -edge would overflow.
    for (int32_t edge : {0x3FFFFF, 0x400000, 0x3FFFFFFF, 0x40000000, INT32_MAX, INT32_MIN + 1})
        for (int32_t other : {0, 1, -1, 255, 256, edge / 3, -edge})
            EXPECT_EQ(Atan2Fixed(edge, other), byteLoop(edge, other)) << edge << "," << other;

    EXPECT_EQ(AngleDiff(1000, 10), 34);
    EXPECT_EQ(AngleDiff(10, 1000), -34);
    EXPECT_EQ(AngleDiff(0, 512), 512);
    EXPECT_EQ(AngleDiff(512, 0), 512);
    EXPECT_EQ(AngleDiff(0, 513), -511);

    EXPECT_EQ(SinScaled(256, 3), 3 * 65534);
    EXPECT_EQ(SinScaled(768, 3), -3 * 65534);

    int32_t angle, dist;
    VecToAngleDist(&angle, &dist, ToFixed(10), ToFixed(10), ToFixed(10), ToFixed(-90));
    EXPECT_EQ(angle, 768);
    EXPECT_EQ(dist, ToFixed(100));
}

TEST(AngleMath, HeadingSumTurnsAndAdds) {
    int32_t angle, length;
    // Two equal vectors along +y add up along +y at twice the length.
    HeadingSum(&angle, &length, 256, ToFixed(10), 256, ToFixed(10));
    EXPECT_EQ(angle, 256);
    EXPECT_NEAR(length, ToFixed(20), ToFixed(20) / 100);
    // A small step to the side turns the heading a little.
    HeadingSum(&angle, &length, 0, ToFixed(20), 256, ToFixed(1));
    // The true turn is atan(1/20), about 8.1 units, hence the bound of 10.
    EXPECT_GT(angle, 0);
    EXPECT_LT(angle, 10);
    // Opposite vectors cancel.
    HeadingSum(&angle, &length, 0, ToFixed(5), 512, ToFixed(5));
    // The sine table is symmetric, so the components cancel to exactly zero and no tolerance is
    // needed.
    EXPECT_EQ(length, 0);
}

TEST(RinkHelpers, ClampAndLines) {
    int32_t x = ToFixed(5000), y = ToFixed(-12000);
    ClampToRink(x, y);
    EXPECT_EQ(x, ToFixed(4904));
    EXPECT_EQ(y, ToFixed(-10000));
    EXPECT_TRUE(IsPastLine(2801, 2800, false));
    EXPECT_FALSE(IsPastLine(2800, 2800, false));
    EXPECT_TRUE(IsPastLine(-2801, 2800, true));
    EXPECT_FALSE(IsPastLine(2801, 2800, true));
}

TEST(SegmentIntersect, DisjointSameSideCrossingCollinear) {
    struct Case {
        SegmentRecord r;
        int result;
        int32_t x, y;
    };
    const Case cases[] = {
        {{0, 0, 10, 0, 20, -5, 20, 5, 0, 0}, 0, 0, 0},  // boxes disjoint
        {{0, 0, 10, 10, 5, 0, 10, 4, 0, 0}, 0, 0, 0},   // both ends on the same side
        {{0, 0, 10, 10, 0, 10, 10, 0, 0, 0}, 1, 5, 5},  // a plain cross
        {{0, 0, 3, 0, 1, -1, 2, 1, 0, 0}, 1, 2, 0},     // 1.5 rounds away from zero
        {{0, 0, -3, 0, -1, -1, -2, 1, 0, 0}, 1, -2, 0}, // -1.5 too
        {{0, 0, 10, 0, 5, 0, 15, 0, 0, 0}, 2, 0, 0},    // collinear and overlapping
        {{0, 0, 10, 0, 10, -5, 10, 5, 0, 0}, 1, 10, 0}, // touching at an end
    };
    for (const Case& c : cases) {
        // SegmentIntersect writes into its record, so it gets a copy of the constant case.
        SegmentRecord r = c.r;
        EXPECT_EQ(SegmentIntersect(&r), c.result);
        if (c.result == 1) {
            EXPECT_EQ(r.x, c.x);
            EXPECT_EQ(r.y, c.y);
        }
    }
}

} // namespace
