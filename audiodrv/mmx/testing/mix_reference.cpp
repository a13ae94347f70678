/*
 * Mixes one voice into 16-bit output a sample at a time. ReferenceMix takes one of two paths: a
 * step of exactly 1.0 walks the byte cursor readCursor, while other steps walk the float
 * resamplePosition. Both hand output frames to EmitFrame, which fetches source values through
 * SourceSample and scales and stores them through Emit. The position goes back into the voice, so
 * the next call carries on where this one stopped.
 */
#include "audiodrv/mmx/testing/mix_reference.h"

#include <cstring>

namespace {

int32_t SourceSample(const MixVoice& v, int32_t frame, int32_t side) {
    const int32_t channels = v.channels == 2 ? 2 : 1;
    const int32_t at = frame * channels + side;
    // 8-bit samples are unsigned with silence at 128, so 0 becomes -32768 and 255 becomes 32512.
    if (v.bits == 8)
        return (int32_t(v.dataStart[at]) - 128) * 256;
    int16_t s;
    std::memcpy(&s, v.dataStart + 2 * at, 2);
    return s;
}

// Output sample `at` (its lane is at & 3) gets source value s.
void Emit(int16_t* dest, int32_t at, int32_t s, const MixVoice& v, bool store) {
    // The shift drops low bits before the doubling, so y is even here: s = 10000 at gain 16384
    // gives 2500, then 5000.
    int32_t y = ((s * int32_t(int16_t(v.laneGains[at & 3]))) >> 16) * 2;
    if (!store) {
        y += dest[at];
        y = y > 32767 ? 32767 : y < -32768 ? -32768 : y;
    }
    dest[at] = int16_t(y);
}

// Source frame `frame` into output frame `at`; frame -1 is silence.
void EmitFrame(int16_t* dest, int32_t at, const MixVoice& v, int32_t frame, int32_t outputChannels,
               bool store) {
    const bool stereoSource = v.channels == 2;
    if (outputChannels == 1) {
        int32_t s = 0;
        if (frame >= 0)
            s = stereoSource ? (SourceSample(v, frame, 0) + SourceSample(v, frame, 1)) >> 1
                             : SourceSample(v, frame, 0);
        Emit(dest, at, s, v, store);
        return;
    }
    Emit(dest, 2 * at, frame >= 0 ? SourceSample(v, frame, 0) : 0, v, store);
    Emit(dest, 2 * at + 1, frame >= 0 ? SourceSample(v, frame, stereoSource ? 1 : 0) : 0, v, store);
}

int32_t AvailableFrom(float pos, int32_t total, float step) {
    // The negated comparisons also turn a NaN step or position into 0.
    if (!(step > 0.0f) || !(float(total) > pos))
        return 0;
    // Whole steps are counted, rounding down: 10 frames at step 3 yield 3 output frames, from 0, 3
    // and 6, not a fourth from 9.
    const float a = (float(total) - pos) / step;
    return a >= 1e9f ? 1000000000 : int32_t(a);
}

} // namespace

int32_t ReferenceMix(int16_t* dest, MixVoice& v, int32_t n, int32_t outputChannels, bool store) {
    const int32_t frameBytes = (v.channels == 2 ? 2 : 1) * (v.bits == 8 ? 1 : 2);
    if (v.bits != 8 && v.bits != 16) {
        if (store)
            std::memset(dest, 0, size_t(n) * outputChannels * 2);
        return -1;
    }
    int32_t ended = 0;
    if (v.step == 1.0f) {
        const int32_t frames = v.dataStart ? int32_t((v.dataEnd - v.dataStart) / frameBytes) : 0;
        int32_t frame = v.readCursor > v.dataStart ? int32_t((v.readCursor - v.dataStart) / frameBytes) : 0;
        bool consumed = false;
        for (int32_t i = 0; i < n; ++i) {
            if (frame >= frames && v.loop && frames > 0)
                frame = 0;
            if (frame >= frames) {
                ended = -1;
                if (store)
                    EmitFrame(dest, i, v, -1, outputChannels, true);
                continue;
            }
            EmitFrame(dest, i, v, frame++, outputChannels, store);
            consumed = true;
        }
        // The cursor may be left at dataEnd; a looping voice wraps on the next call, not here.
        if (consumed)
            v.readCursor = v.dataStart + frame * frameBytes;
        return ended;
    }
    const int32_t total = v.length > 0 && v.dataStart ? v.length / frameBytes : 0;
    float pos = v.resamplePosition >= 0.0f ? v.resamplePosition : 0.0f;
    int32_t available = AvailableFrom(pos, total, v.step);
    for (int32_t i = 0; i < n; ++i) {
        // The count is taken once per pass, so float error gathered in pos cannot change how many
        // frames come out.
        if (!ended && available == 0) {
            if (v.loop && AvailableFrom(0.0f, total, v.step) >= 1) {
                pos = 0.0f;
                available = AvailableFrom(pos, total, v.step);
            } else {
                ended = -1;
            }
        }
        if (ended) {
            EmitFrame(dest, i, v, -1, outputChannels, store);
            continue;
        }
        int32_t index = int32_t(pos + 0.5f); // NOLINT(bugprone-incorrect-roundings): never negative
        // Rounding can pass the last frame: with 4 frames at step 0.5, pos 3.5 rounds to 4 and is
        // held at 3.
        if (index > total - 1)
            index = total - 1;
        EmitFrame(dest, i, v, index, outputChannels, store);
        pos += v.step;
        --available;
    }
    v.resamplePosition = pos;
    return ended;
}
