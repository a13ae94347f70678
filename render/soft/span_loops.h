// The span loops: the innermost loops of the textured renderers. One loop per texel kind, transparency and
// texture size (2..256 texels a side), each with the masks of its size built in.
#pragma once

#include <array>
#include <cstdint>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

struct SpanState {
    int32_t vStep;              // row step per pixel, shifted left by log2 w
    uint32_t uWrapMask;         // (w << 16) - 1
    uint32_t vRowMask;          // ((h - 1) x w) << 16
    const void* texelBase;      // 16-bit or 8-bit texels
    const uint16_t* paletteRow; // 8-bit texels: the pixels of one palette row; else null
    uint16_t* runRowStart;      // SpanKeyedRecordRuns only
    uint32_t* runListCursor;
    uint32_t runCount;
};

extern SpanState g_SpanState;

// A family member: (destination, count >= 1, u, v', du) -> destination + count.
using SpanLoop = uint16_t* (*)(uint16_t* dest, int32_t count, uint32_t u, uint32_t v, uint32_t du);
// A dispatcher: the loop of the size index in its group.
using SpanDispatcher = uint16_t* (*)(int32_t sizeIndex, uint16_t* dest, int32_t count, uint32_t u, uint32_t v,
                                     uint32_t du);

constexpr int kSpanSizes = 64;

// The loop families, by texel kind and transparency: the group of a polygon is (key ? 1 : 0) + (8-bit ? 2 :
// 0).
enum SpanGroup { kGroup16 = 0, kGroup16Keyed = 1, kGroup8 = 2, kGroup8Keyed = 3 };

// The pixels of one span: the body every span loop shares. The loops of the tables pass their size's masks
// as constants; the perspective handlers, which draw a span in pieces, pass the polygon's masks and step.
template <int Group>
inline uint16_t* SpanPixels(uint16_t* dest, int32_t count, uint32_t u, uint32_t v, uint32_t du,
                            uint32_t vStep, uint32_t uMask, uint32_t vMask, const void* texelBase,
                            const uint16_t* palette) {
    constexpr bool kKeyed = Group == kGroup16Keyed || Group == kGroup8Keyed;
    constexpr bool kPalettised = Group == kGroup8 || Group == kGroup8Keyed;
    uint16_t* const end = dest + count;
    for (; dest != end; ++dest) {
        u &= uMask;
        const uint32_t index = ((v & vMask) | u) >> 16;
        u += du;
        v += vStep;
        const uint32_t texel = kPalettised ? static_cast<const uint8_t*>(texelBase)[index]
                                           : static_cast<const uint16_t*>(texelBase)[index];
        if (kKeyed && texel == 0)
            continue;
        *dest = kPalettised ? palette[texel] : uint16_t(texel);
    }
    return end;
}

#if defined(__SSE2__)
// Eight pixels from dest in one 16-byte store: the pixels past count (and, keyed, those of texel 0) are
// written back as they were, so no pixel costs a branch. Texels and pixels in 16-bit lanes; the eight pixels
// from dest on must lie inside the frame buffer's row.
template <int Group>
inline void StoreEightLanes(uint16_t* dest, int32_t count, __m128i texels, __m128i pixels) {
    constexpr bool kKeyed = Group == kGroup16Keyed || Group == kGroup8Keyed;
    __m128i draw = _mm_cmpgt_epi16(_mm_set1_epi16(short(count)), _mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7));
    if (kKeyed)
        draw = _mm_andnot_si128(_mm_cmpeq_epi16(texels, _mm_setzero_si128()), draw);
    __m128i* const out = reinterpret_cast<__m128i*>(dest);
    const __m128i old = _mm_loadu_si128(out);
    _mm_storeu_si128(out, _mm_or_si128(_mm_and_si128(draw, pixels), _mm_andnot_si128(draw, old)));
}

// Eight sampled texels as eight pixels from dest (StoreEightLanes).
template <int Group>
inline void StoreEight(uint16_t* dest, int32_t count, const uint32_t* texel, const uint16_t* palette) {
    constexpr bool kPalettised = Group == kGroup8 || Group == kGroup8Keyed;
    const auto lanes = [&](auto at) {
        return _mm_setr_epi16(short(at(0)), short(at(1)), short(at(2)), short(at(3)), short(at(4)),
                              short(at(5)), short(at(6)), short(at(7)));
    };
    const __m128i texels = lanes([&](int i) { return texel[i]; });
    const __m128i pixels = kPalettised ? lanes([&](int i) { return palette[texel[i]]; }) : texels;
    StoreEightLanes<Group>(dest, count, texels, pixels);
}

// Lane I of texels and pixels from the next texel and the pixel it draws, lanes in order.
template <typename Next, typename Pixel, int... I>
inline void FillLanes(Next next, Pixel pixel, __m128i& texels, __m128i& pixels,
                      std::integer_sequence<int, I...>) {
    texels = pixels = _mm_setzero_si128();
    (
        [&] {
            const int texel = next();
            texels = _mm_insert_epi16(texels, texel, I);
            pixels = _mm_insert_epi16(pixels, pixel(texel), I);
        }(),
        ...);
}
#endif

// A piece of at most eight pixels, for the perspective handlers: all eight texels are sampled and stored at
// once (StoreEightLanes), so a piece of any length costs no branch. The eight pixels from dest on must lie
// inside the frame buffer's row.
template <int Group>
inline void SpanEight(uint16_t* dest, int32_t count, uint32_t u, uint32_t v, uint32_t du, uint32_t vStep,
                      uint32_t uMask, uint32_t vMask, const void* texelBase, const uint16_t* palette) {
#if defined(__SSE2__)
    constexpr bool kPalettised = Group == kGroup8 || Group == kGroup8Keyed;
    // Each texel goes into its lane as it is read, so a piece's coordinates take few registers. Masking u
    // afresh for every pixel equals masking it before each step: the mask keeps low bits only.
    const auto next = [&] {
        const uint32_t index = ((v & vMask) | (u & uMask)) >> 16;
        u += du;
        v += vStep;
        return int(kPalettised ? static_cast<const uint8_t*>(texelBase)[index]
                               : static_cast<const uint16_t*>(texelBase)[index]);
    };
    const auto pixel = [&](int texel) { return kPalettised ? int(palette[texel]) : texel; };
    __m128i texels, pixels;
    FillLanes(next, pixel, texels, pixels, std::make_integer_sequence<int, 8>());
    StoreEightLanes<Group>(dest, count, texels, pixels);
#else
    SpanPixels<Group>(dest, count, u, v, du, vStep, uMask, vMask, texelBase, palette);
#endif
}

extern const std::array<SpanLoop, kSpanSizes> SpanTable16;
extern const std::array<SpanLoop, kSpanSizes> SpanTable16Keyed;
extern const std::array<SpanLoop, kSpanSizes> SpanTable8;
extern const std::array<SpanLoop, kSpanSizes> SpanTable8Keyed;

uint16_t* DispatchSpan16(int32_t sizeIndex, uint16_t* dest, int32_t count, uint32_t u, uint32_t v,
                         uint32_t du);
uint16_t* DispatchSpan16Keyed(int32_t sizeIndex, uint16_t* dest, int32_t count, uint32_t u, uint32_t v,
                              uint32_t du);
uint16_t* DispatchSpan8(int32_t sizeIndex, uint16_t* dest, int32_t count, uint32_t u, uint32_t v,
                        uint32_t du);
uint16_t* DispatchSpan8Keyed(int32_t sizeIndex, uint16_t* dest, int32_t count, uint32_t u, uint32_t v,
                             uint32_t du);

// Draws a keyed span of any size with the masks of g_SpanState and appends (first, last) of each opaque run,
// in pixels from runRowStart, to runList. Returns the number of runs.
uint32_t SpanKeyedRecordRuns(uint16_t* runRowStart, uint32_t* runList, uint16_t* dest, int32_t count,
                             uint32_t u, uint32_t v, uint32_t du);

// The family covers sides 2..256: a texture with another side is a texture, but nothing draws it.
constexpr int32_t kSpanMinLog2Side = 1;
constexpr int32_t kSpanMaxLog2Side = 8;
inline bool SpanLoopsCover(int32_t log2Width, int32_t log2Height) {
    return log2Width >= kSpanMinLog2Side && log2Width <= kSpanMaxLog2Side && log2Height >= kSpanMinLog2Side &&
           log2Height <= kSpanMaxLog2Side;
}

// (log2 h - 1) + 8 x (log2 w - 1), for sides 2..256.
inline int32_t SpanSizeIndex(int32_t log2Width, int32_t log2Height) {
    return (log2Height - 1) + 8 * (log2Width - 1);
}
inline uint32_t SpanUWrapMask(int32_t log2Width) {
    return (uint32_t(1) << (log2Width + 16)) - 1;
}
inline uint32_t SpanVRowMask(int32_t log2Width, int32_t log2Height) {
    return ((uint32_t(1) << (log2Width + 16)) << log2Height) - (uint32_t(1) << (log2Width + 16));
}
