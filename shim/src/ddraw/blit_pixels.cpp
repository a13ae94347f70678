// The blits' pixel loops, one per pixel size. A keyed copy compares and merges sixteen bytes at a time; where
// the processor stores bytes under a mask (AVX-512 BW and VL), a row goes in pieces of 32 bytes that neither
// read nor write a byte outside it, so the narrow pieces of a head-up display cost no pixel-by-pixel tail.
#include "ddraw/blit_pixels.h"

#include <algorithm>
#include <cstring>
#include <vector>

#if defined(__x86_64__) && defined(__GNUC__)
#define SHIM_BLIT_VECTORS 1
#include <immintrin.h>
#endif

#include "shim/cpu_wide.h"

namespace shim::dd {

namespace {

// A source key as the loops test it: a pixel v is keyed (left undrawn) when (v - low), wrapped to the pixel's
// size, is at most span. That is low <= v <= high for the key's range cut to the pixel's values.
struct KeyRange {
    uint32_t low, span;
};

// False when the key leaves no value of the pixel size undrawn.
bool key_range(const DDCOLORKEY& key, int bytes, KeyRange* out) {
    const uint32_t top = bytes >= 4 ? 0xFFFFFFFFu : (1u << (8 * bytes)) - 1;
    const uint32_t low = key.dwColorSpaceLowValue;
    const uint32_t high = std::min(key.dwColorSpaceHighValue, top);
    if (low > high)
        return false;
    *out = KeyRange{low, high - low};
    return true;
}

struct BlitRows {
    uint8_t* dst;
    ptrdiff_t dstPitch;
    const uint8_t* src;
    ptrdiff_t srcPitch;
    int width, height; // in pixels
};

template <typename Pixel> Pixel* row_of(uint8_t* first, ptrdiff_t pitch, int y) {
    return reinterpret_cast<Pixel*>(first + static_cast<ptrdiff_t>(y) * pitch);
}
template <typename Pixel> const Pixel* row_of(const uint8_t* first, ptrdiff_t pitch, int y) {
    return reinterpret_cast<const Pixel*>(first + static_cast<ptrdiff_t>(y) * pitch);
}

template <typename Pixel> inline void keyed_pixels(Pixel* d, const Pixel* s, int count, KeyRange key) {
    const auto low = static_cast<Pixel>(key.low), span = static_cast<Pixel>(key.span);
    for (int x = 0; x < count; ++x) {
        const Pixel v = s[x];
        if (static_cast<Pixel>(v - low) > span)
            d[x] = v;
    }
}

template <typename Pixel> void keyed_rows_plain(const BlitRows& r, KeyRange key) {
    for (int y = 0; y < r.height; ++y)
        keyed_pixels(row_of<Pixel>(r.dst, r.dstPitch, y), row_of<Pixel>(r.src, r.srcPitch, y), r.width, key);
}

#if defined(SHIM_BLIT_VECTORS)
// Sixteen bytes of source pixels over sixteen bytes of the row: the source where drawn, the row where keyed.
inline __m128i keyed_merge(uint8_t, __m128i v, __m128i old, __m128i low, __m128i span) {
    const __m128i keep = _mm_cmpeq_epi8(_mm_subs_epu8(_mm_sub_epi8(v, low), span), _mm_setzero_si128());
    return _mm_or_si128(_mm_and_si128(keep, old), _mm_andnot_si128(keep, v));
}
inline __m128i keyed_merge(uint16_t, __m128i v, __m128i old, __m128i low, __m128i span) {
    const __m128i keep = _mm_cmpeq_epi16(_mm_subs_epu16(_mm_sub_epi16(v, low), span), _mm_setzero_si128());
    return _mm_or_si128(_mm_and_si128(keep, old), _mm_andnot_si128(keep, v));
}
// Unsigned 32-bit lanes compare as signed ones with their top bits flipped.
inline __m128i keyed_merge(uint32_t, __m128i v, __m128i old, __m128i low, __m128i span) {
    const __m128i top = _mm_set1_epi32(static_cast<int>(0x80000000u));
    const __m128i draw = _mm_cmpgt_epi32(_mm_xor_si128(_mm_sub_epi32(v, low), top), _mm_xor_si128(span, top));
    return _mm_or_si128(_mm_and_si128(draw, v), _mm_andnot_si128(draw, old));
}

template <typename Pixel> __m128i lanes_of(uint32_t value) {
    if constexpr (sizeof(Pixel) == 1)
        return _mm_set1_epi8(static_cast<char>(value));
    else if constexpr (sizeof(Pixel) == 2)
        return _mm_set1_epi16(static_cast<short>(value));
    else
        return _mm_set1_epi32(static_cast<int>(value));
}

// Rows of at least sixteen bytes end with a piece that overlaps the one before it: merging a pixel again
// draws the same value, as source and destination do not overlap.
template <typename Pixel> void keyed_rows_sse2(const BlitRows& r, KeyRange key) {
    constexpr int kLanes = 16 / sizeof(Pixel);
    if (r.width < kLanes)
        return keyed_rows_plain<Pixel>(r, key);
    const __m128i low = lanes_of<Pixel>(key.low), span = lanes_of<Pixel>(key.span);
    for (int y = 0; y < r.height; ++y) {
        Pixel* const d = row_of<Pixel>(r.dst, r.dstPitch, y);
        const Pixel* const s = row_of<Pixel>(r.src, r.srcPitch, y);
        const auto merge = [&](int x) {
            auto* out = reinterpret_cast<__m128i*>(d + x);
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + x));
            _mm_storeu_si128(out, keyed_merge(Pixel{}, v, _mm_loadu_si128(out), low, span));
        };
        int x = 0;
        for (; x + kLanes <= r.width; x += kLanes)
            merge(x);
        if (x < r.width)
            merge(r.width - kLanes);
    }
}

#define SHIM_BLIT_MASKED __attribute__((target("avx2,bmi2,avx512f,avx512bw,avx512vl")))

// 32 bytes at a time, the row's last piece loaded and stored under the mask of its pixels.
template <typename Pixel> SHIM_BLIT_MASKED void keyed_rows_masked(const BlitRows& r, KeyRange key) {
    constexpr int kLanes = 32 / sizeof(Pixel);
    __m256i low, span;
    if constexpr (sizeof(Pixel) == 1) {
        low = _mm256_set1_epi8(static_cast<char>(key.low));
        span = _mm256_set1_epi8(static_cast<char>(key.span));
    } else if constexpr (sizeof(Pixel) == 2) {
        low = _mm256_set1_epi16(static_cast<short>(key.low));
        span = _mm256_set1_epi16(static_cast<short>(key.span));
    } else {
        low = _mm256_set1_epi32(static_cast<int>(key.low));
        span = _mm256_set1_epi32(static_cast<int>(key.span));
    }
    for (int y = 0; y < r.height; ++y) {
        Pixel* const d = row_of<Pixel>(r.dst, r.dstPitch, y);
        const Pixel* const s = row_of<Pixel>(r.src, r.srcPitch, y);
        for (int x = 0; x < r.width; x += kLanes) {
            const uint32_t in = _bzhi_u32(0xFFFFFFFFu, static_cast<uint32_t>(r.width - x));
            if constexpr (sizeof(Pixel) == 1) {
                const __m256i v = _mm256_maskz_loadu_epi8(in, s + x);
                _mm256_mask_storeu_epi8(d + x, _mm256_mask_cmpgt_epu8_mask(in, _mm256_sub_epi8(v, low), span),
                                        v);
            } else if constexpr (sizeof(Pixel) == 2) {
                const auto lanes = static_cast<__mmask16>(in);
                const __m256i v = _mm256_maskz_loadu_epi16(lanes, s + x);
                _mm256_mask_storeu_epi16(
                    d + x, _mm256_mask_cmpgt_epu16_mask(lanes, _mm256_sub_epi16(v, low), span), v);
            } else {
                const auto lanes = static_cast<__mmask8>(in);
                const __m256i v = _mm256_maskz_loadu_epi32(lanes, s + x);
                _mm256_mask_storeu_epi32(
                    d + x, _mm256_mask_cmpgt_epu32_mask(lanes, _mm256_sub_epi32(v, low), span), v);
            }
        }
    }
}

// Whether the processor stores under byte masks and the system saves the registers that takes, asked once,
// at the first keyed blit.
bool has_masked_stores() {
    static const bool masked = [] {
        const shim::cpu::WideInstructions found = shim::cpu::query_wide_instructions();
        return found.avx2 && found.avx512;
    }();
    return masked;
}
#endif

bool s_blitMaskedWanted = true;

template <typename Pixel> void keyed_rows(const BlitRows& r, KeyRange key) {
#if defined(SHIM_BLIT_VECTORS)
    if (s_blitMaskedWanted && has_masked_stores())
        return keyed_rows_masked<Pixel>(r, key);
    return keyed_rows_sse2<Pixel>(r, key);
#else
    keyed_rows_plain<Pixel>(r, key);
#endif
}

// Same-size rows that do not overlap.
void blit_rows(const BlitRows& r, int bytes, const KeyRange* key) {
    if (!key) {
        const auto rowBytes = static_cast<size_t>(r.width) * static_cast<size_t>(bytes);
        for (int y = 0; y < r.height; ++y)
            std::memcpy(r.dst + y * r.dstPitch, r.src + y * r.srcPitch, rowBytes);
        return;
    }
    switch (bytes) {
    case 1:
        return keyed_rows<uint8_t>(r, *key);
    case 2:
        return keyed_rows<uint16_t>(r, *key);
    default:
        return keyed_rows<uint32_t>(r, *key); // surfaces have 8, 16 or 32 bits
    }
}

// BlitRows stretched across: each destination pixel takes the source column of its table entry.
template <typename Pixel>
void stretched_row(uint8_t* dst, const uint8_t* src, const int32_t* columns, int width, const KeyRange* key) {
    auto* const d = reinterpret_cast<Pixel*>(dst);
    const auto* const s = reinterpret_cast<const Pixel*>(src);
    if (!key) {
        for (int x = 0; x < width; ++x)
            d[x] = s[columns[x]];
        return;
    }
    const auto low = static_cast<Pixel>(key->low), span = static_cast<Pixel>(key->span);
    for (int x = 0; x < width; ++x) {
        const Pixel v = s[columns[x]];
        if (static_cast<Pixel>(v - low) > span)
            d[x] = v;
    }
}

bool rects_meet(const RECT& a, const RECT& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

} // namespace

bool use_masked_blits(bool on) {
    s_blitMaskedWanted = on;
#if defined(SHIM_BLIT_VECTORS)
    return on && has_masked_stores();
#else
    return false;
#endif
}

void copy_pixels(Surface* dst, const RECT& d, const Surface* src, const RECT& s, const DDCOLORKEY* key) {
    const int dw = d.right - d.left, dh = d.bottom - d.top;
    const int sw = s.right - s.left, sh = s.bottom - s.top;
    const int bytes = dst->bytes_per_pixel();
    KeyRange range{};
    const KeyRange* keyed = key && key_range(*key, bytes, &range) ? &range : nullptr;
    uint8_t* to = dst->memory.raw() + static_cast<ptrdiff_t>(d.top) * dst->pitch +
                  static_cast<ptrdiff_t>(d.left) * bytes;
    const uint8_t* from = src->memory.data() + static_cast<ptrdiff_t>(s.top) * src->pitch +
                          static_cast<ptrdiff_t>(s.left) * bytes;
    ptrdiff_t fromPitch = src->pitch;
    const auto sourceRowBytes = static_cast<size_t>(sw) * static_cast<size_t>(bytes);
    // A blit within one surface whose rectangles overlap reads the source as it was before the blit: rows
    // moved in the order that reads each before it is written, or the source taken aside first.
    std::vector<uint8_t> aside;
    if (src == dst && rects_meet(d, s)) {
        if (!keyed && sw == dw && sh == dh) {
            const bool upwards = d.top > s.top;
            for (int i = 0; i < dh; ++i) {
                const int y = upwards ? dh - 1 - i : i;
                std::memmove(to + static_cast<ptrdiff_t>(y) * dst->pitch,
                             from + static_cast<ptrdiff_t>(y) * fromPitch, sourceRowBytes);
            }
            return;
        }
        aside.resize(sourceRowBytes * static_cast<size_t>(sh));
        for (int y = 0; y < sh; ++y)
            std::memcpy(aside.data() + static_cast<size_t>(y) * sourceRowBytes,
                        from + static_cast<ptrdiff_t>(y) * fromPitch, sourceRowBytes);
        from = aside.data();
        fromPitch = static_cast<ptrdiff_t>(sourceRowBytes);
    }
    if (sw == dw && sh == dh)
        return blit_rows(BlitRows{to, dst->pitch, from, fromPitch, dw, dh}, bytes, keyed);
    std::vector<int32_t> columns;
    if (sw != dw) {
        columns.resize(static_cast<size_t>(dw));
        for (int x = 0; x < dw; ++x)
            columns[static_cast<size_t>(x)] = static_cast<int32_t>(static_cast<int64_t>(x) * sw / dw);
    }
    for (int y = 0; y < dh; ++y) {
        const int sy = sh == dh ? y : static_cast<int>(static_cast<int64_t>(y) * sh / dh);
        uint8_t* const drow = to + static_cast<ptrdiff_t>(y) * dst->pitch;
        const uint8_t* const srow = from + static_cast<ptrdiff_t>(sy) * fromPitch;
        if (sw == dw) {
            blit_rows(BlitRows{drow, 0, srow, 0, dw, 1}, bytes, keyed);
            continue;
        }
        switch (bytes) {
        case 1:
            stretched_row<uint8_t>(drow, srow, columns.data(), dw, keyed);
            break;
        case 2:
            stretched_row<uint16_t>(drow, srow, columns.data(), dw, keyed);
            break;
        default:
            stretched_row<uint32_t>(drow, srow, columns.data(), dw, keyed);
            break; // 32 bits
        }
    }
}

} // namespace shim::dd
