#include "audiodrv/mmx/mix_kernels.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// ---------------------------------------------------------------------------------------------------------
// One sample at a time: the rule every vector step follows, and the tails after the vector steps.

inline int16_t Scale(int16_t s, uint16_t gain) {
    // The high half of the signed product, doubled: a gain of 32767 keeps s within one unit.
    const int32_t high = (int32_t(s) * int32_t(int16_t(gain))) >> 16;
    return int16_t(high * 2);
}

inline int16_t AddSaturated(int16_t a, int16_t b) {
    return int16_t(std::clamp(int32_t(a) + int32_t(b), -32768, 32767));
}

template <bool Store> inline void Put(int16_t* dst, int16_t y) {
    *dst = Store ? y : AddSaturated(*dst, y);
}

inline int16_t From8(uint8_t b) {
    return int16_t((int32_t(b) - 128) * 256);
}

inline int16_t Read16(const uint8_t* p) {
    int16_t s;
    std::memcpy(&s, p, sizeof s);
    return s;
}

#if defined(__SSE2__)
// Eight lane gains for output samples phase .. phase + 7.
inline __m128i Gains8(const uint16_t lanes[4], int32_t phase) {
    alignas(16) int16_t g[8];
    for (int k = 0; k < 8; ++k)
        g[k] = int16_t(lanes[(phase + k) & 3]);
    return _mm_load_si128(reinterpret_cast<const __m128i*>(g));
}

template <bool Store> inline void Put8(int16_t* dst, __m128i s, __m128i gains) {
    __m128i y = _mm_slli_epi16(_mm_mulhi_epi16(s, gains), 1);
    if (!Store)
        y = _mm_adds_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(dst)), y);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), y);
}
#endif

template <bool Store>
void ScaleOne(int16_t* dst, const int16_t* src, int32_t count, const uint16_t lanes[4], int32_t phase) {
    int32_t i = 0;
#if defined(__SSE2__)
    const __m128i gains = Gains8(lanes, phase);
    for (; i + 8 <= count; i += 8)
        Put8<Store>(dst + i, _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i)), gains);
#endif
    for (; i < count; ++i)
        Put<Store>(dst + i, Scale(src[i], lanes[(phase + i) & 3]));
}

template <bool Store>
void ScalePairs(int16_t* dst, const int16_t* src, int32_t count, const uint16_t lanes[4], int32_t phase) {
    int32_t i = 0;
#if defined(__SSE2__)
    const __m128i gains = Gains8(lanes, phase);
    for (; i + 8 <= count; i += 8) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        Put8<Store>(dst + 2 * i, _mm_unpacklo_epi16(s, s), gains);
        Put8<Store>(dst + 2 * i + 8, _mm_unpackhi_epi16(s, s), gains);
    }
#endif
    for (; i < count; ++i) {
        Put<Store>(dst + 2 * i, Scale(src[i], lanes[(phase + 2 * i) & 3]));
        Put<Store>(dst + 2 * i + 1, Scale(src[i], lanes[(phase + 2 * i + 1) & 3]));
    }
}

// 8-bit samples into 16 bits.
void Convert8(int16_t* dst, const uint8_t* src, int32_t count) {
    int32_t i = 0;
#if defined(__SSE2__)
    // b in the high byte is b x 256; flipping the sign bit takes 128 x 256 off.
    const __m128i zero = _mm_setzero_si128();
    const __m128i sign = _mm_set1_epi16(int16_t(0x8000));
    for (; i + 16 <= count; i += 16) {
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i),
                         _mm_xor_si128(_mm_unpacklo_epi8(zero, b), sign));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i + 8),
                         _mm_xor_si128(_mm_unpackhi_epi8(zero, b), sign));
    }
#endif
    for (; i < count; ++i)
        dst[i] = From8(src[i]);
}

// ---------------------------------------------------------------------------------------------------------
// The voice's source

struct Source {
    int32_t channels; // 1 or 2: anything but 2 is read as mono
    int32_t sampleBytes;
    int32_t frameBytes;
    bool playable; // 8 or 16 bits
};

Source SourceOf(const MixVoice& v) {
    Source s{};
    s.channels = v.channels == 2 ? 2 : 1;
    s.sampleBytes = v.bits == 8 ? 1 : 2;
    s.frameBytes = s.channels * s.sampleBytes;
    s.playable = v.bits == 8 || v.bits == 16;
    return s;
}

// `count` samples from p as 16 bits: the memory itself when it holds aligned 16-bit samples, else
// converted into the scratch area.
const int16_t* Samples16(const uint8_t* p, int32_t count, const Source& s, int16_t* scratch) {
    if (s.sampleBytes == 1) {
        Convert8(scratch, p, count);
        return scratch;
    }
    if (reinterpret_cast<uintptr_t>(p) % alignof(int16_t) == 0)
        return reinterpret_cast<const int16_t*>(p);
    std::memcpy(scratch, p, size_t(count) * 2);
    return scratch;
}

// The mean of each frame's two sides, in place in the scratch area.
const int16_t* Mean(const int16_t* lr, int32_t frames, int16_t* scratch) {
    for (int32_t i = 0; i < frames; ++i)
        scratch[i] = int16_t((int32_t(lr[2 * i]) + int32_t(lr[2 * i + 1])) >> 1);
    return scratch;
}

inline int16_t FrameSample(const uint8_t* frame, const Source& s, int32_t side) {
    return s.sampleBytes == 1 ? From8(frame[side]) : Read16(frame + 2 * side);
}

// Mixes `frames` source frames (already 16 bits, `srcChannels` samples each, or one sample each once
// reduced to mono) into the output from output frame `at`.
template <int Out, bool Store>
void MixFrames(int16_t* dest, int32_t at, const int16_t* src, int32_t frames, int32_t srcChannels,
               const MixVoice& v) {
    const int32_t phase = at * Out;
    if (Out == 2 && srcChannels == 1)
        ScalePairs<Store>(dest + phase, src, frames, v.laneGains, phase);
    else
        ScaleOne<Store>(dest + phase, src, frames * Out, v.laneGains, phase);
}

template <int Out, bool Store> void Silence(int16_t* dest, int32_t from, int32_t n) {
    if (Store && from < n)
        std::memset(dest + from * Out, 0, size_t(n - from) * Out * sizeof(int16_t));
}

// ---------------------------------------------------------------------------------------------------------
// The kernels

// At step 1.0: frames straight from the read cursor, wrapping to the start as often as the block needs
// when the voice loops.
template <int Out, bool Store> int32_t Pitch1(int16_t* dest, MixVoice& v, int32_t n, int16_t* scratch) {
    const Source s = SourceOf(v);
    const int32_t chunkFrames = kMixScratchSamples / s.channels;
    const bool wholeFrame = v.dataStart && v.dataEnd - v.dataStart >= s.frameBytes;
    if (v.readCursor < v.dataStart)
        v.readCursor = v.dataStart;
    int32_t done = 0;
    while (done < n) {
        const intptr_t bytesLeft = v.readCursor && v.readCursor < v.dataEnd ? v.dataEnd - v.readCursor : 0;
        const int32_t m = int32_t(std::min<intptr_t>(n - done, bytesLeft / s.frameBytes));
        for (int32_t k = 0; k < m;) {
            const int32_t frames = std::min(m - k, chunkFrames);
            const int16_t* src = Samples16(v.readCursor, frames * s.channels, s, scratch);
            if (Out == 1 && s.channels == 2)
                MixFrames<Out, Store>(dest, done + k, Mean(src, frames, scratch), frames, 1, v);
            else
                MixFrames<Out, Store>(dest, done + k, src, frames, s.channels, v);
            v.readCursor += frames * s.frameBytes;
            k += frames;
        }
        done += m;
        if (done == n)
            break;
        // A looping voice without one whole frame would never fill the block: it ends instead.
        if (!v.loop || !wholeFrame) {
            Silence<Out, Store>(dest, done, n);
            return -1;
        }
        v.readCursor = v.dataStart;
    }
    return 0;
}

// Output frames, at most `cap`, that the resampler can take from position `pos` on before it passes the
// data's last frame: trunc((total - pos) / step).
int32_t Available(float pos, int32_t total, float step, int32_t cap) {
    if (!(step > 0.0f) || !(float(total) > pos))
        return 0;
    const float available = (float(total) - pos) / step;
    return available >= float(cap) ? cap : int32_t(available);
}

// At any other step: the nearest source frame to each position (position + 0.5, truncated, never past the
// last frame), position moving by the step.
template <int Out, bool Store> int32_t Resample(int16_t* dest, MixVoice& v, int32_t n, int16_t* scratch) {
    const Source s = SourceOf(v);
    const int32_t total = v.dataStart && v.length > 0 ? v.length / s.frameBytes : 0;
    const float step = v.step;
    // A looping voice whose data gives no whole output frame per pass would never fill the block.
    const bool canLoop = v.loop && Available(0.0f, total, step, 1) == 1;
    // Samples produced per frame: two when a stereo source meets a stereo output.
    const int32_t perFrame = Out == 2 && s.channels == 2 ? 2 : 1;
    const int32_t chunkFrames = kMixScratchSamples / perFrame;
    float pos = v.resamplePosition >= 0.0f ? v.resamplePosition : 0.0f;
    int32_t available = Available(pos, total, step, n);
    bool ended = false;
    for (int32_t done = 0; done < n;) {
        const int32_t chunk = std::min(n - done, chunkFrames);
        int32_t produced = 0;
        while (produced < chunk && !ended) {
            const int32_t m = std::min(available, chunk - produced);
            for (int32_t i = 0; i < m; ++i) {
                // The position is never negative: adding a half rounds to the nearest frame.
                // NOLINTNEXTLINE(bugprone-incorrect-roundings)
                const int32_t index = std::min(int32_t(pos + 0.5f), total - 1);
                const uint8_t* frame = v.dataStart + size_t(index) * s.frameBytes;
                int16_t* out = scratch + (produced + i) * perFrame;
                if (perFrame == 2) {
                    out[0] = FrameSample(frame, s, 0);
                    out[1] = FrameSample(frame, s, 1);
                } else if (s.channels == 2) {
                    out[0] = int16_t((int32_t(FrameSample(frame, s, 0)) + FrameSample(frame, s, 1)) >> 1);
                } else {
                    out[0] = FrameSample(frame, s, 0);
                }
                pos += step;
            }
            produced += m;
            available -= m;
            if (produced == chunk)
                break;
            if (canLoop) {
                pos = 0.0f;
                available = Available(pos, total, step, n);
            } else {
                ended = true;
            }
        }
        std::memset(scratch + produced * perFrame, 0, size_t(chunk - produced) * perFrame * sizeof(int16_t));
        MixFrames<Out, Store>(dest, done, scratch, chunk, perFrame, v);
        done += chunk;
    }
    v.resamplePosition = pos;
    return ended ? -1 : 0;
}

// A source of a sample size the kernels cannot read: nothing is heard and the voice ends.
template <int Out, bool Store> int32_t Unplayable(int16_t* dest, MixVoice&, int32_t n, int16_t*) {
    Silence<Out, Store>(dest, 0, n);
    return -1;
}

template <int Out, bool Store> MixKernel Select(const MixVoice& v) {
    if (!SourceOf(v).playable)
        return Unplayable<Out, Store>;
    return v.step == 1.0f ? Pitch1<Out, Store> : Resample<Out, Store>;
}

} // namespace

MixKernel SelectMixKernel(int32_t outputChannels, bool store, const MixVoice& voice) {
    if (outputChannels == 1)
        return store ? Select<1, true>(voice) : Select<1, false>(voice);
    if (outputChannels == 2)
        return store ? Select<2, true>(voice) : Select<2, false>(voice);
    return nullptr;
}

void MixScaleStore(int16_t* dst, const int16_t* src, int32_t count, const uint16_t lanes[4], int32_t phase) {
    ScaleOne<true>(dst, src, count, lanes, phase);
}
void MixScaleAdd(int16_t* dst, const int16_t* src, int32_t count, const uint16_t lanes[4], int32_t phase) {
    ScaleOne<false>(dst, src, count, lanes, phase);
}
void MixScaleStorePairs(int16_t* dst, const int16_t* src, int32_t count, const uint16_t lanes[4],
                        int32_t phase) {
    ScalePairs<true>(dst, src, count, lanes, phase);
}
void MixScaleAddPairs(int16_t* dst, const int16_t* src, int32_t count, const uint16_t lanes[4],
                      int32_t phase) {
    ScalePairs<false>(dst, src, count, lanes, phase);
}
