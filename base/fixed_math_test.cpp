#include "base/fixed_math.h"

#include <climits>
#include <cmath>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "base/testing/fixed_math_reference.h"

namespace {

struct DivCase {
    int32_t a, b, expected;
};

TEST(FixedDiv, WorkedCasesAndSaturation) {
    const DivCase cases[] = {
        {1, 0, 0x7FFFFFFF},
        {-1, 0, static_cast<int32_t>(0x80000001u)},
        {0, 0, 0},
        {0x10000, 0x20000, 0x8000},
        {1, 3, 21845},
        {-0x30000, 0x10000, -0x30000},
        {0x30000, -0x20000, -0x18000},
        {-0x30000, -0x20000, 0x18000},
        // A divisor that vanishes under the pre-shift saturates like a division by zero.
        {0x20000000, 0xFFFF, 0x7FFFFFFF},
        {-0x20000000, 0xFFFF, static_cast<int32_t>(0x80000001u)},
        {1, 0xFFFF, 1},
        // |INT_MIN| is taken as 0x80000000, not left negative.
        {INT_MIN, 0x10000 << 4, static_cast<int32_t>(0xF8000000u)},
        {0x40000000, INT_MIN, -0x8000},
    };
    for (const DivCase& c : cases)
        EXPECT_EQ(FixedDiv(c.a, c.b), c.expected) << c.a << " / " << c.b;
}

TEST(FixedLengths, MagnitudeLengthSqrtAndDistance) {
    EXPECT_EQ(FixedMagnitude(3, 4), 5);
    EXPECT_EQ(FixedMagnitude(-3, 4), 5);
    EXPECT_EQ(FixedMagnitude(0, 0), 0);
    // About 8 bits of precision on large vectors.
    EXPECT_NEAR(FixedMagnitude(3000000, 4000000), 5000000, 5000000 / 128.0);
    EXPECT_NEAR(FixedMagnitude(0xFFFF, 0), 0xFFFF, 0xFFFF / 128.0);
    // Extremes stay defined and saturate rather than wrap.
    EXPECT_EQ(FixedMagnitude(INT_MIN, INT_MIN), INT_MAX);
    EXPECT_GT(FixedMagnitude(INT_MIN, 0), 0x70000000);

    EXPECT_EQ(IntSqrt(0xFFFFFFFFu), 65535u);
    EXPECT_EQ(IntSqrt(0), 0u);
    EXPECT_EQ(IntSqrt(24), 4u);
    EXPECT_EQ(IntSqrt(25), 5u);
    EXPECT_EQ(IntSqrt(65536u * 65535u), 65535u);

    EXPECT_EQ(FixedLength(70000, 0), 70000);
    EXPECT_EQ(FixedLength(3, -4), 5);
    EXPECT_EQ(FixedLength(300000, 400000), 500000);
    EXPECT_EQ(FixedLength(INT_MIN, INT_MIN), INT_MAX);

    EXPECT_EQ(ApproxDistance(100, -40), 110);
    EXPECT_EQ(ApproxDistance(-40, 100), 110);
    EXPECT_EQ(ApproxDistance(INT_MIN, 0), INT_MAX);
}

TEST(FixedTables, EachFollowsItsRule) {
    const FixedMathTables& t = GetFixedMathTables();
    EXPECT_EQ(t.root[0], 0);
    EXPECT_EQ(t.root[25], 4096 * 5);
    EXPECT_EQ(t.root[255], 65407);
    EXPECT_EQ(t.sineB[1], 1608);
    EXPECT_EQ(t.sineB[64], 65536);
    EXPECT_EQ(t.sineB[128], 0);
    EXPECT_EQ(t.sineB[192], -65536);
    EXPECT_EQ(t.sineB[256], 0);
    // Sine A is rounded to six decimals, not truncated: sin(2 pi 2 / 16384) = 0.00076699...
    EXPECT_EQ(t.sineA[2], static_cast<float>(0.000767));
    // Arctangent bases truncate; slopes are multiplied by their factor before truncating.
    EXPECT_EQ(t.atanBaseA[8], 8192);
    EXPECT_EQ(t.atanBaseA[1], 1297);
    EXPECT_EQ(t.atanSlopeA[0], 41506);
    for (int k = 0; k < 63; ++k)
        EXPECT_LE(t.atanBaseA[k], t.atanBaseA[k + 1]);
}

TEST(FixedSine, QuartersAndInterpolation) {
    EXPECT_EQ(FixedSin(0x4000), 1.0f);
    EXPECT_EQ(FixedSin(0xC000), -1.0f);
    EXPECT_EQ(FixedSin(0x8000), 0.0f);
    EXPECT_EQ(FixedSin(0), 0.0f);
    // Only the low 16 bits count: cos as sin(a + 0x4000) needs no mask.
    EXPECT_EQ(FixedSin(0x4000 + 0x10000), 1.0f);
    for (int a = 0; a < 0x10000; a += 97) {
        double expected = std::sin(2.0 * 3.14159265358979323846 * (a & 0xFFFC) / 65536.0);
        EXPECT_NEAR(FixedSin(a), expected, 1.5e-6) << a;
        EXPECT_NEAR(TableInterpolate(a) / 65536.0, std::sin(2.0 * 3.14159265358979323846 * a / 65536.0), 2e-4)
            << a;
    }
    EXPECT_EQ(TableInterpolate(0x4000), 65536);
    EXPECT_EQ(TableInterpolate(0xC000), -65536);
    // Half-way between entries 0 and 1 of the 256-step table.
    EXPECT_EQ(TableInterpolate(0x80), 1608 / 2);
}

TEST(FixedArctangent, WorkedCasesAndAccuracy) {
    EXPECT_EQ(FixedAtan2(1, 1), 0x2000);
    EXPECT_EQ(FixedAtan2(-1, 0), 0x8000);
    EXPECT_EQ(FixedAtan2(0, -1), -0x4000);
    EXPECT_EQ(FixedAtan2(0, 1), 0x4000);
    EXPECT_EQ(FixedAtan2(-1, -1), -0x6000);
    EXPECT_EQ(FixedAtan2(INT_MIN, 0), 0x8000);
    EXPECT_EQ(FixedAtan2(0, INT_MIN), -0x4000);
    EXPECT_EQ(FixedAtan(0), 0);
    EXPECT_EQ(FixedAtan(INT_MIN), -0x4000);
    EXPECT_EQ(FixedAtan(0x7FFFFFFF), 0x4000);
    // Every segment of the piecewise-linear tables stays within the chord error (under 16 units) of the true
    // angle, and the function never steps backwards across a segment boundary.
    int32_t previous = -1;
    for (int64_t t = 0; t < 0x4000000; t += (t < 0x100000 ? 257 : 40961)) {
        int32_t a = FixedAtan(static_cast<int32_t>(t));
        double expected = std::atan(t / 65536.0) / (2.0 * 3.14159265358979323846) * 65536.0;
        EXPECT_NEAR(a, expected, 16.0) << t;
        EXPECT_GE(a, previous) << t;
        EXPECT_EQ(FixedAtan(static_cast<int32_t>(-t)), -a);
        previous = a;
    }
}

TEST(RandomMod, SequenceFromZeroState) {
    uint32_t saved = RandomModState();
    SetRandomModState(0);
    // The first call of a run returns 0; the states follow the shift rule.
    EXPECT_EQ(RandomMod(10), 0u);
    EXPECT_EQ(RandomModState(), 0xd8ec395au);
    EXPECT_EQ(RandomMod(7), 5u);
    EXPECT_EQ(RandomMod(1000), 24u);
    EXPECT_EQ(RandomMod(3), 0u);
    EXPECT_EQ(RandomMod(65536), 53830u);
    EXPECT_EQ(RandomModState(), 0x7eb5dfc8u);
    // RandomMod(0) answers 0 and advances the state like any other draw.
    EXPECT_EQ(RandomMod(0), 0u);
    EXPECT_EQ(RandomModState(), 0x6b1997a4u);
    SetRandomModState(saved);
}

TEST(FloatVectors, LengthCrossNormalize) {
    EXPECT_FLOAT_EQ(Vec3Length(2, 3, 6), 7.0f);
    float v[3] = {1, 2, 3}, out[3];
    Vec3Scale(out, v, 2.0f);
    EXPECT_FLOAT_EQ(out[2], 6.0f);
    const float x[3] = {1, 0, 0}, y[3] = {0, 1, 0};
    Vec3Cross(out, x, y);
    EXPECT_FLOAT_EQ(out[0], 0.0f);
    EXPECT_FLOAT_EQ(out[1], 0.0f);
    EXPECT_FLOAT_EQ(out[2], 1.0f);
    // out may alias an input.
    float a[3] = {0, 1, 0};
    Vec3Cross(a, a, x);
    EXPECT_FLOAT_EQ(a[2], -1.0f);
    const float zero[3] = {0, 0, 0};
    Vec3Normalize(out, zero);
    EXPECT_EQ(out[0], 1.0f);
    EXPECT_EQ(out[1], 0.0f);
    const float w[3] = {0, 3, 4};
    Vec3Normalize(out, w);
    EXPECT_FLOAT_EQ(out[1], 0.6f);
    EXPECT_FLOAT_EQ(out[2], 0.8f);
}

// The quick forms (bit counts instead of shift loops) answer exactly what the rules' step-by-step forms do,
// over edge values (zero, powers of two and their neighbours, the extremes) in every pairing and signs, and
// over random vectors of every size.
TEST(FixedQuickForms, AgreeWithTheStepByStepRules) {
    std::vector<int32_t> values = {0,       1,          -1,          2,           3,
                                   INT_MAX, INT_MIN,    INT_MIN + 1, 0xFFFF,      0x10000,
                                   0x1FFFF, 0x20000000, 0x1FFFFFFF,  0xFFFF >> 1, 0x7FFF};
    for (int bit = 0; bit < 31; ++bit)
        for (int32_t v : {1 << bit, (1 << bit) - 1, (1 << bit) + 1})
            for (int32_t s : {v, -v})
                values.push_back(s);
    std::vector<std::pair<int32_t, int32_t>> pairs;
    for (int32_t a : values)
        for (int32_t b : values)
            pairs.emplace_back(a, b);
    std::mt19937 random(20261215);
    for (int i = 0; i < 200000; ++i) {
        // A random size for each component, so that small, large and mixed vectors all come up.
        const auto draw = [&] {
            const int32_t v = static_cast<int32_t>(random());
            return v >> (random() % 32);
        };
        pairs.emplace_back(draw(), draw());
    }
    for (const auto& [a, b] : pairs) {
        ASSERT_EQ(FixedDiv(a, b), fixed_reference::Div(a, b)) << a << " / " << b;
        ASSERT_EQ(FixedLength(a, b), fixed_reference::Length(a, b)) << a << ", " << b;
        ASSERT_EQ(FixedAtan2(a, b), fixed_reference::Atan2(a, b)) << a << ", " << b;
        const uint32_t u = static_cast<uint32_t>(a) ^ (static_cast<uint32_t>(b) << 7);
        ASSERT_EQ(IntSqrt(u), fixed_reference::Sqrt(u)) << u;
    }
}

} // namespace
