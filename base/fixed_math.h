// Integer and float helpers shared by the engine's matrices, the simulation, the cameras and the front
// end's frame timer: 16.16 division, vector lengths, a quick distance estimate, sine, arctangent, a small
// random generator and three float vector operations.
//
// Angles here are 16-bit fractions of a turn: 0x10000 is a full turn, 0x4000 a quarter, 0x8000 a half.
// Angle arguments are taken as int32_t and only their low 16 bits count, so sin(a + 0x4000) needs no mask.
#pragma once

#include <cstdint>

// a / b as 16.16, without 64-bit division: the dividend is pre-shifted up and the divisor down. A divisor
// that vanishes under the shift saturates like a division by zero (0x7FFFFFFF or 0x80000001; 0 for 0/0).
int32_t FixedDiv(int32_t a, int32_t b);

// About sqrt(x^2 + y^2) from the 256-entry root table: keeps only about 8 bits of precision.
int32_t FixedMagnitude(int32_t x, int32_t y);

// sqrt(x^2 + y^2) by integer square root, exact to the bits shifted out when the inputs are pre-scaled.
int32_t FixedLength(int32_t x, int32_t y);

// floor(sqrt(v)).
uint32_t IntSqrt(uint32_t v);

// The larger absolute value plus a quarter of the smaller one.
int32_t ApproxDistance(int32_t x, int32_t y);

// Sine of a 16-bit angle as 16.16, interpolated linearly in the 256-step table.
int32_t TableInterpolate(int32_t angle);

// Sine of a 16-bit angle as a float, from the quarter-turn table (the angle's two lowest bits are ignored).
float FixedSin(int32_t angle);

// Arctangent of a 16.16 tangent, in 1/65536 turns: -0x4000..0x4000.
int32_t FixedAtan(int32_t t);

// Angle of the vector (x, y) in 1/65536 turns: -0x8000..0x8000.
int32_t FixedAtan2(int32_t x, int32_t y);

// A number below n from the small shift generator. The state is 0 at program start and never seeded, so
// every run draws the same sequence; the first call of a run returns 0.
uint32_t RandomMod(uint32_t n);

// The generator's state, for tests and for replays that must start from a known point.
uint32_t RandomModState();
void SetRandomModState(uint32_t state);

float Vec3Length(float x, float y, float z);
void Vec3Scale(float out[3], const float v[3], float s);
void Vec3Cross(float out[3], const float a[3], const float b[3]);
// A zero vector normalises to (1, 0, 0).
void Vec3Normalize(float out[3], const float v[3]);

// The tables, each built by its rule when first used; exposed so that the rules can be checked.
struct FixedMathTables {
    uint16_t root[256];      // floor(4096 * sqrt(s))
    float sineA[4096];       // sin(2 pi i / 16384) rounded to six decimals: the first quarter turn
    int32_t sineB[257];      // sin(2 pi i / 256) * 65536 truncated toward zero; a full turn plus a wrap entry
    int16_t atanBaseA[64];   // x_k = k / 8, k 0-63
    uint16_t atanSlopeA[64]; //   slope x 32
    int16_t atanBaseB[32];   // x_k = k, k 8-31 (entries 0-7 unused)
    uint16_t atanSlopeB[32]; //   slope x 64
    int16_t atanBaseC[16];   // x_k = 16 k, k 2-15 (entries 0-1 unused)
    uint16_t atanSlopeC[16]; //   slope x 128
};
const FixedMathTables& GetFixedMathTables();
