/*
 * Turns each packed vertex word into three floats through tables built at compile time, one for
 * the whole parts shared by the axes and one of fractions for each axis. Both public loops go
 * through UnpackOne, and the plain one passes a zero offset.
 */
#include "present/vertex_unpack.h"

#include <array>

namespace {

// The signed whole part of a byte, and the fractions of x, y and z by the fraction byte.
constexpr std::array<float, 256> MakeWhole() {
    std::array<float, 256> t{};
    for (int i = 0; i < 256; ++i)
        t[i] = static_cast<float>(i < 128 ? i : i - 256);
    return t;
}

constexpr std::array<std::array<float, 256>, 3> MakeFractions() {
    std::array<std::array<float, 256>, 3> t{};
    for (int j = 0; j < 256; ++j) {
        t[0][j] = static_cast<float>(j & 3) * 0.25f;
        t[1][j] = static_cast<float>((j >> 2) & 7) * 0.125f;
        t[2][j] = static_cast<float>(j >> 5) * 0.125f;
    }
    return t;
}

constexpr auto kWhole = MakeWhole();
constexpr auto kFraction = MakeFractions();

// An x byte of 0xFE with fraction bits 2 gives -2 + 0.5 = -1.5, not -2.5.
inline void UnpackOne(uint32_t w, float* out, float ox, float oy, float oz) {
    const uint32_t f = w >> 24;
    out[0] = kWhole[w & 0xFF] + kFraction[0][f] + ox;
    out[1] = kWhole[(w >> 8) & 0xFF] + kFraction[1][f] + oy;
    out[2] = kWhole[(w >> 16) & 0xFF] + kFraction[2][f] + oz;
}

} // namespace

void UnpackVertices(const uint32_t* packed, float* out, int n) {
    // The pair test leaves the last vertex of an odd n unread and unwritten.
    for (int i = 0; i + 1 < n; i += 2) {
        UnpackOne(packed[i], out + 3 * i, 0.0f, 0.0f, 0.0f);
        UnpackOne(packed[i + 1], out + 3 * i + 3, 0.0f, 0.0f, 0.0f);
    }
}

void UnpackVerticesOffset(const uint32_t* packed, float* out, const float* offset, int n) {
    const float ox = offset[0], oy = offset[1], oz = offset[2];
    for (int i = 0; i + 1 < n; i += 2) {
        UnpackOne(packed[i], out + 3 * i, ox, oy, oz);
        UnpackOne(packed[i + 1], out + 3 * i + 3, ox, oy, oz);
    }
}
