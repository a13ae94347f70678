// The length and arctangent helpers written out step by step as their rules state them (shift loops and the
// 16.16 division), for the tests and benchmarks that hold the quick forms of base/fixed_math against
// them.
#pragma once

#include <cstdint>

namespace fixed_reference {

// a / b as 16.16: the dividend shifted up two bits at a time while it is below 0x20000000 (at most 16
// bits), the divisor down by what is left of 16; saturating when the divisor vanishes.
int32_t Div(int32_t a, int32_t b);

// sqrt(x^2 + y^2): both halved until |x| + |y| fits 16 bits, the root of the squares shifted back.
int32_t Length(int32_t x, int32_t y);

// floor(sqrt(v)), two bits per step over all 16 steps.
uint32_t Sqrt(uint32_t v);

// FixedAtan(Div(|y|, |x|)) placed in the vector's quadrant; INT_MIN components halve both first.
int32_t Atan2(int32_t x, int32_t y);

} // namespace fixed_reference
