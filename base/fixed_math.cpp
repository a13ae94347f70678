#include "base/fixed_math.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

constexpr double kPi = 3.14159265358979323846;

// Angle of atan(x) in 1/65536 turns, as a real.
double AtanTurns(double x) {
    return std::atan(x) / (2.0 * kPi) * 65536.0;
}

FixedMathTables BuildTables() {
    FixedMathTables t{};
    for (int s = 0; s < 256; ++s)
        t.root[s] = static_cast<uint16_t>(std::floor(4096.0 * std::sqrt(static_cast<double>(s))));
    // "Six decimal places" is read as rounded to the nearest millionth, then stored as a float.
    for (int i = 0; i < 4096; ++i)
        t.sineA[i] = static_cast<float>(std::round(std::sin(2.0 * kPi * i / 16384.0) * 1e6) / 1e6);
    for (int i = 0; i <= 256; ++i)
        t.sineB[i] = static_cast<int32_t>(std::trunc(std::sin(2.0 * kPi * i / 256.0) * 65536.0));
    // The slopes are the difference of the real angles multiplied by the table's factor and then
    // truncated (not truncated first and multiplied after): the reading that keeps the factor's bits.
    auto fill = [](int16_t* base, uint16_t* slope, int first, int last, double step, double factor) {
        for (int k = first; k <= last; ++k) {
            double a0 = AtanTurns(k * step);
            double a1 = AtanTurns((k + 1) * step);
            base[k] = static_cast<int16_t>(std::trunc(a0));
            slope[k] = static_cast<uint16_t>(std::trunc((a1 - a0) * factor));
        }
    };
    fill(t.atanBaseA, t.atanSlopeA, 0, 63, 1.0 / 8.0, 32.0);
    fill(t.atanBaseB, t.atanSlopeB, 8, 31, 1.0, 64.0);
    fill(t.atanBaseC, t.atanSlopeC, 2, 15, 16.0, 128.0);
    return t;
}

// |v| without the overflow of negating INT_MIN.
uint32_t Magnitude(int32_t v) {
    return v < 0 ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v);
}

// How far FixedDiv shifts the divisor down, by the dividend's leading zero bits: 16 less the dividend's shift
// up, which goes in steps of two bits while the dividend stays below 0x20000000, at most 16 bits.
constexpr std::array<uint8_t, 33> kPreShift = [] {
    std::array<uint8_t, 33> t{};
    for (int zeros = 0; zeros <= 32; ++zeros)
        t[zeros] = static_cast<uint8_t>(16 - 2 * std::min(8, std::max(zeros - 1, 0) / 2));
    return t;
}();

int PreShift(uint32_t dividend) {
    // Without the low bit 0 would count 32 zeros; with it 31, which shifts the same.
    return kPreShift[std::countl_zero(dividend | 1u)];
}

int32_t SaturateToInt32(uint64_t v) {
    return v > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())
               ? std::numeric_limits<int32_t>::max()
               : static_cast<int32_t>(v);
}

uint32_t s_randomState = 0;

} // namespace

const FixedMathTables& GetFixedMathTables() {
    static const FixedMathTables tables = BuildTables();
    return tables;
}

int32_t FixedDiv(int32_t a, int32_t b) {
    const bool negative = (a < 0) != (b < 0);
    // Magnitudes as unsigned values: |INT_MIN| is 0x80000000 and divides like any other number.
    const uint32_t ua = Magnitude(a);
    const uint32_t ub = Magnitude(b);
    const int k = PreShift(ua);
    const uint32_t d = ub >> k;
    if (d == 0) {
        if (ua == 0)
            return 0;
        return negative ? static_cast<int32_t>(0x80000001u) : 0x7FFFFFFF;
    }
    const uint32_t q = (ua << (16 - k)) / d;
    // The quotient wraps into 32 bits exactly as the shifted division always did.
    return static_cast<int32_t>(negative ? 0u - q : q);
}

int32_t FixedMagnitude(int32_t x, int32_t y) {
    // The pre-scaling shifts the magnitudes, so (-x, y) measures like (x, y).
    uint32_t ux = Magnitude(x);
    uint32_t uy = Magnitude(y);
    int c = 28;
    while (static_cast<uint64_t>(ux) + uy > 0xFFFF) {
        ux >>= 4;
        uy >>= 4;
        c -= 4;
    }
    uint32_t s = ux * ux + uy * uy;
    while (s > 255) {
        s >>= 2;
        c -= 1;
    }
    uint64_t r = static_cast<uint64_t>(GetFixedMathTables().root[s]) << 16;
    // Only vectors longer than about 2^31 push the shift below zero; they saturate.
    r = c >= 0 ? r >> c : r << -c;
    return SaturateToInt32(r);
}

int32_t FixedLength(int32_t x, int32_t y) {
    const uint32_t ux = Magnitude(x);
    const uint32_t uy = Magnitude(y);
    // The fewest halvings that bring |x| + |y| within 16 bits: the larger value's bit length less 16, or one
    // more when the two halves still carry past 0xFFFF.
    int n = std::max(0, static_cast<int>(std::bit_width(ux | uy)) - 16);
    n += static_cast<int>((ux >> n) + (uy >> n) > 0xFFFFu);
    const uint32_t sx = ux >> n;
    const uint32_t sy = uy >> n;
    const uint64_t r = static_cast<uint64_t>(IntSqrt(sx * sx + sy * sy)) << n;
    return SaturateToInt32(r);
}

uint32_t IntSqrt(uint32_t v) {
    // All 16 steps, each taking its bit by a mask rather than a branch: half of them go either way, and a
    // fixed count leaves the loop nothing to mispredict.
    uint32_t root = 0;
    for (uint32_t bit = 1u << 30; bit != 0; bit >>= 2) {
        const uint32_t trial = root + bit;
        const uint32_t take = 0u - static_cast<uint32_t>(v >= trial);
        v -= trial & take;
        root = (root >> 1) + (bit & take);
    }
    return root;
}

int32_t ApproxDistance(int32_t x, int32_t y) {
    uint32_t ux = Magnitude(x);
    uint32_t uy = Magnitude(y);
    uint64_t r = ux > uy ? static_cast<uint64_t>(ux) + (uy >> 2) : static_cast<uint64_t>(uy) + (ux >> 2);
    return SaturateToInt32(r);
}

int32_t TableInterpolate(int32_t angle) {
    const int32_t* B = GetFixedMathTables().sineB;
    int i = (angle >> 8) & 0xFF;
    int32_t f = angle & 0xFF;
    return B[i] + (((B[i + 1] - B[i]) * f) >> 8);
}

float FixedSin(int32_t angle) {
    const float* A = GetFixedMathTables().sineA;
    int q = (angle & 0xFFFC) >> 2;
    if (q < 4096)
        return A[q];
    if (q == 4096)
        return 1.0f;
    if (q < 8192)
        return A[8192 - q];
    if (q == 8192)
        return 0.0f;
    if (q < 12288)
        return -A[q - 8192];
    if (q == 12288)
        return -1.0f;
    return -A[16384 - q];
}

int32_t FixedAtan(int32_t t) {
    const FixedMathTables& T = GetFixedMathTables();
    uint32_t m = Magnitude(t);
    int32_t a;
    if (m < 0x80000u) {
        uint32_t k = m >> 13;
        a = T.atanBaseA[k] + static_cast<int32_t>((T.atanSlopeA[k] * (m & 0x1FFF)) >> 18);
    } else if (m < 0x200000u) {
        uint32_t k = m >> 16;
        a = T.atanBaseB[k] + static_cast<int32_t>((T.atanSlopeB[k] * (m & 0xFFFF)) >> 22);
    } else if (m < 0x1000000u) {
        uint32_t k = m >> 20;
        a = T.atanBaseC[k] + static_cast<int32_t>((T.atanSlopeC[k] * ((m & 0xFFFF0) >> 4)) >> 23);
    } else if (m < 0x4000000u) {
        a = static_cast<int32_t>(((m >> 18) * 54) >> 8) + 16330;
    } else {
        a = 0x4000;
    }
    return t < 0 ? -a : a;
}

int32_t FixedAtan2(int32_t x, int32_t y) {
    uint32_t ux = Magnitude(x);
    uint32_t uy = Magnitude(y);
    // A component of INT_MIN halves both, which keeps the ratio and brings both within 31 bits.
    const unsigned half = (ux | uy) >> 31;
    ux >>= half;
    uy >>= half;
    // FixedDiv(uy, ux) without its signs; a vanishing divisor is the steepest angle, or 0 for (0, 0).
    const int k = PreShift(uy);
    const uint32_t d = ux >> k;
    const int32_t a = d != 0 ? FixedAtan(static_cast<int32_t>((uy << (16 - k)) / d)) : (uy != 0 ? 0x4000 : 0);
    if (x >= 0)
        return y >= 0 ? a : -a;
    return y >= 0 ? 0x8000 - a : a - 0x8000;
}

uint32_t RandomMod(uint32_t n) {
    // n = 0 asks for a number below 0, which does not exist: it answers 0 and still advances the state, so
    // the sequence of later draws is the same as for any other n.
    uint32_t r = n != 0 ? s_randomState % n : 0;
    uint32_t c = s_randomState ^ 0x1D872B41u;
    s_randomState = (c >> 5) ^ ((c ^ (c >> 5)) << 27);
    return r;
}

uint32_t RandomModState() {
    return s_randomState;
}
void SetRandomModState(uint32_t state) {
    s_randomState = state;
}

float Vec3Length(float x, float y, float z) {
    return std::sqrt(x * x + y * y + z * z);
}

void Vec3Scale(float out[3], const float v[3], float s) {
    out[0] = v[0] * s;
    out[1] = v[1] * s;
    out[2] = v[2] * s;
}

void Vec3Cross(float out[3], const float a[3], const float b[3]) {
    float x = a[1] * b[2] - a[2] * b[1];
    float y = a[2] * b[0] - a[0] * b[2];
    float z = a[0] * b[1] - a[1] * b[0];
    out[0] = x;
    out[1] = y;
    out[2] = z;
}

void Vec3Normalize(float out[3], const float v[3]) {
    float len = Vec3Length(v[0], v[1], v[2]);
    if (len == 0.0f) {
        out[0] = 1.0f;
        out[1] = 0.0f;
        out[2] = 0.0f;
        return;
    }
    Vec3Scale(out, v, 1.0f / len);
}
