// The MMX span routine's body: two 32-bit lanes of coordinates, lane 0 for the next pixel to draw and lane 1
// for the one after it, drawing two pixels per step. The routines of the table and the perspective handlers,
// which draw a span in pieces, share it; both read the texture of g_MmxSpanState.
#pragma once

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "render/soft/mmx_spans.h"
#include "render/soft/span_loops.h"

namespace mmx {

// Two 32-bit lanes: lane 0 for the next pixel to draw, lane 1 for the one after it.
#if defined(__SSE2__)
struct Lanes {
    __m128i x;
};
inline Lanes MakeLanes(uint32_t lane0, uint32_t lane1) {
    return {_mm_set_epi32(0, 0, int(lane1), int(lane0))};
}
inline Lanes operator+(Lanes a, Lanes b) {
    return {_mm_add_epi32(a.x, b.x)};
}
inline Lanes operator&(Lanes a, Lanes b) {
    return {_mm_and_si128(a.x, b.x)};
}
inline Lanes ShiftLeft(Lanes a, uint64_t n) {
    return {_mm_sll_epi32(a.x, _mm_cvtsi64_si128(int64_t(n)))};
}
// The four bytes of each lane of U and V interleaved (U byte 0 lowest), shifted right by the index shift.
inline void LaneIndices(Lanes u, Lanes v, uint64_t indexShift, uint32_t& i0, uint32_t& i1) {
    const __m128i mixed = _mm_srl_epi64(_mm_unpacklo_epi8(u.x, v.x), _mm_cvtsi64_si128(int64_t(indexShift)));
    i0 = uint32_t(_mm_cvtsi128_si32(mixed));
    i1 = uint32_t(_mm_cvtsi128_si32(_mm_unpackhi_epi64(mixed, mixed)));
}
#else
struct Lanes {
    uint32_t l0, l1;
};
inline Lanes MakeLanes(uint32_t lane0, uint32_t lane1) {
    return {lane0, lane1};
}
inline Lanes operator+(Lanes a, Lanes b) {
    return {a.l0 + b.l0, a.l1 + b.l1};
}
inline Lanes operator&(Lanes a, Lanes b) {
    return {a.l0 & b.l0, a.l1 & b.l1};
}
inline Lanes ShiftLeft(Lanes a, uint64_t n) {
    return {a.l0 << n, a.l1 << n};
}
inline uint32_t InterleaveIndex(uint32_t u, uint32_t v, uint64_t indexShift) {
    uint64_t mixed = 0;
    for (int i = 0; i < 4; ++i)
        mixed |=
            (uint64_t((u >> (8 * i)) & 0xFF) << (16 * i)) | (uint64_t((v >> (8 * i)) & 0xFF) << (16 * i + 8));
    return uint32_t(mixed >> indexShift);
}
inline void LaneIndices(Lanes u, Lanes v, uint64_t indexShift, uint32_t& i0, uint32_t& i1) {
    i0 = InterleaveIndex(u.l0, v.l0, indexShift);
    i1 = InterleaveIndex(u.l1, v.l1, indexShift);
}
#endif

struct LaneWalk {
    Lanes U, V, DU, DV, mask;
    uint64_t indexShift;
    uint32_t i0, i1;

    LaneWalk(uint32_t u, uint32_t v, uint32_t du, uint32_t dv) {
        const MmxSpanState& s = g_MmxSpanState;
        mask = MakeLanes(s.rowMask[0], s.rowMask[1]);
        indexShift = s.indexShift;
        U = ShiftLeft(MakeLanes(u, u + du), s.uShift);
        V = ShiftLeft(MakeLanes(v, v + dv), 8) & mask;
        DU = ShiftLeft(MakeLanes(du, du), s.uShift);
        DV = ShiftLeft(MakeLanes(dv, dv), 8);
        LaneIndices(U, V, indexShift, i0, i1);
    }
    void Step() {
        U = U + DU;
        V = (V + DV) & mask;
        LaneIndices(U, V, indexShift, i0, i1);
    }
    void DoubleSteps() {
        DU = DU + DU;
        DV = DV + DV;
    }
};

template <bool Palettised> inline uint32_t TexelOf(uint32_t index) {
    const MmxSpanState& s = g_MmxSpanState;
    if constexpr (Palettised)
        return static_cast<const uint8_t*>(s.texelBase)[index];
    else
        return static_cast<const uint16_t*>(s.texelBase)[index];
}

template <bool Palettised> inline uint16_t TexelAt(uint32_t index, bool& opaque) {
    const uint32_t texel = TexelOf<Palettised>(index);
    opaque = texel != 0;
    return Palettised ? g_MmxSpanState.paletteRow[texel] : uint16_t(texel);
}

template <bool Palettised, bool Keyed>
inline uint16_t* MmxSpan(uint32_t u, uint32_t v, uint32_t du, uint32_t dv, uint16_t* dest, int32_t count) {
    uint16_t* const end = dest + count;
    LaneWalk walk(u, v, du, dv);
    // Pairs are stored wherever they fall: a misaligned 32-bit store costs this processor nothing, while a
    // test for an unaligned start is a branch that short spans mispredict.
    walk.DoubleSteps();
#if defined(__SSE2__)
    // Four pairs at a time go out in one 16-byte store, keyed pixels written back as they were.
    for (; count >= 8; count -= 8, dest += 8) {
        uint32_t texel[8];
        for (int i = 0; i < 8; i += 2, walk.Step()) {
            texel[i] = TexelOf<Palettised>(walk.i0);
            texel[i + 1] = TexelOf<Palettised>(walk.i1);
        }
        StoreEight<(Keyed ? kGroup16Keyed : kGroup16) + (Palettised ? kGroup8 : 0)>(
            dest, 8, texel, g_MmxSpanState.paletteRow);
    }
#endif
    bool opaque = true;
    for (int32_t pairs = count / 2; pairs > 0; --pairs) {
        bool opaque1 = true;
        const uint16_t p0 = TexelAt<Palettised>(walk.i0, opaque);
        const uint16_t p1 = TexelAt<Palettised>(walk.i1, opaque1);
        walk.Step();
        if constexpr (Keyed) {
            if (opaque)
                dest[0] = p0;
            if (opaque1)
                dest[1] = p1;
        } else {
            const uint32_t both = uint32_t(p0) | (uint32_t(p1) << 16);
            std::memcpy(dest, &both, 4);
        }
        dest += 2;
    }
    if ((count & 1) != 0) {
        const uint16_t pixel = TexelAt<Palettised>(walk.i0, opaque);
        if (!Keyed || opaque)
            *dest = pixel;
    }
    return end;
}

} // namespace mmx
