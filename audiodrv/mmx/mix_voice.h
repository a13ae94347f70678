// One voice of mmxmixer's play list: an effect voice of CPlimDrv, an announcer clip or the music stream.
// The kernels read the source straight from the sample memory the game locked, from the read cursor at
// pitch 1 or from the resample position otherwise.
#pragma once

#include <cstdint>

#include "audiodrv/audio_driver.h"

class MixVoice {
public:
    enum State : uint8_t { kFree = 0, kIdle = 1, kStartAsked = 2, kInList = 3 };

    int32_t sample = 0;
    const uint8_t* dataStart = nullptr;
    const uint8_t* dataEnd = nullptr;
    const uint8_t* readCursor = nullptr; // dataStart .. dataEnd: where the pitch-1 kernels read next
    int32_t length = 0;                  // bytes
    uint16_t gain = 32767;               // 0..32767
    float frequency = 22050.0f;          // Hz
    float step = 1.0f;                   // frequency / output rate; exactly 1 plays at the output rate
    float resamplePosition = 0.0f;       // source samples (frames) from the data start
    uint16_t laneGains[4] = {32767, 32767, 32767, 32767}; // left, right, left, right (stereo output)
    uint8_t channels = 1;
    uint8_t bits = 16;
    uint8_t loop = 0;
    uint8_t priority = 0;
    uint8_t state = kFree;
    uint8_t lock = 0;
    IDirectSoundBuffer* buffer = nullptr; // the bound sample's buffer; null while none is bound

    // Binds `bytes` of sound in `format` at `memory`: read from the start at step 1.0 (the output's rate,
    // whatever the sound's own), full gain, no loop, idle.
    void Bind(const uint8_t* memory, uint32_t bytes, const WAVEFORMATEX& format, IDirectSoundBuffer* owner) {
        dataStart = memory;
        dataEnd = memory + bytes;
        readCursor = memory;
        length = int32_t(bytes > uint32_t(INT32_MAX) ? INT32_MAX : bytes);
        SetVolume(65535);
        frequency = float(format.nSamplesPerSec);
        step = 1.0f;
        resamplePosition = 0.0f;
        channels = uint8_t(format.nChannels);
        bits = uint8_t(format.wBitsPerSample);
        loop = 0;
        state = kIdle;
        lock = 0;
        buffer = owner;
    }

    // The interface's volume 0..65535 as a linear gain 0..32767, for every lane.
    void SetVolume(uint16_t volume) { SetGain(uint16_t(volume >> 1)); }
    void SetGain(uint16_t g) {
        gain = g;
        for (uint16_t& lane : laneGains)
            lane = g;
    }
};
