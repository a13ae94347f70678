/*
 * Computes 16.16 quotients, integer square roots, vector lengths and angles with plain shift loops
 * and no shared state. Length scales its vector down until Sqrt can take the sum of squares; Atan2
 * turns the vector into a ratio through Div, hands that to FixedAtan and mirrors the result by the
 * signs.
 */
#include "base/testing/fixed_math_reference.h"

#include <limits>

#include "base/fixed_math.h"

namespace fixed_reference {

namespace {

uint32_t Magnitude(int32_t v) {
    // Negating as unsigned gives INT_MIN the magnitude 0x80000000, where a signed negation would
    // overflow.
    return v < 0 ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v);
}

} // namespace

int32_t Div(int32_t a, int32_t b) {
    const bool negative = (a < 0) != (b < 0);
    uint32_t ua = Magnitude(a);
    const uint32_t ub = Magnitude(b);
    int k = 16;
    while (ua < 0x20000000u && k > 0) {
        ua <<= 2;
        k -= 2;
    }
    // For 0x10000 / 0x20000, seven shifts make ua 0x40000000 and leave k at 2, so d is 0x8000 and
    // the quotient 0x8000, one half.
    const uint32_t d = ub >> k;
    if (d == 0) {
        if (ua == 0)
            return 0;
        return negative ? static_cast<int32_t>(0x80000001u) : 0x7FFFFFFF;
    }
    const uint32_t q = ua / d;
    return static_cast<int32_t>(negative ? 0u - q : q);
}

uint32_t Sqrt(uint32_t v) {
    uint32_t root = 0;
    uint32_t bit = 1u << 30;
    for (int step = 0; step < 16; ++step) {
        if (v >= root + bit) {
            v -= root + bit;
            root = (root >> 1) + bit;
        } else {
            root >>= 1;
        }
        bit >>= 2;
    }
    return root;
}

int32_t Length(int32_t x, int32_t y) {
    uint32_t ux = Magnitude(x);
    uint32_t uy = Magnitude(y);
    int n = 0;
    while (static_cast<uint64_t>(ux) + uy > 0xFFFF) {
        ux >>= 1;
        uy >>= 1;
        ++n;
    }
    // With ux + uy at most 0xFFFF, the sum of the squares cannot exceed 0xFFFF squared and fits 32
    // bits.
    const uint64_t r = static_cast<uint64_t>(Sqrt(ux * ux + uy * uy)) << n;
    return r > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())
               ? std::numeric_limits<int32_t>::max()
               : static_cast<int32_t>(r);
}

int32_t Atan2(int32_t x, int32_t y) {
    const uint32_t ux = Magnitude(x);
    const uint32_t uy = Magnitude(y);
    int32_t r;
    if (ux > 0x7FFFFFFFu || uy > 0x7FFFFFFFu)
        r = Div(static_cast<int32_t>(uy >> 1), static_cast<int32_t>(ux >> 1));
    else
        r = Div(static_cast<int32_t>(uy), static_cast<int32_t>(ux));
    const int32_t a = FixedAtan(r);
    if (x >= 0)
        return y >= 0 ? a : -a;
    return y >= 0 ? 0x8000 - a : a - 0x8000;
}

} // namespace fixed_reference
