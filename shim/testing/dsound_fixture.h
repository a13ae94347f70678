// A stand-in DirectSound on the manual clock for tests: the object is made before each test and released
// after it, when no buffer may be left. Tests that make buffers release them in their own TearDown first.
#pragma once

#include <gtest/gtest.h>

#include "shim/dsound.h"
#include "shim/machine/clock.h"
#include "shim/machine/dsound.h"

namespace shim::test {

inline WAVEFORMATEX pcm_format(DWORD rate, WORD channels, WORD bits) {
    WAVEFORMATEX f{};
    f.wFormatTag = WAVE_FORMAT_PCM;
    f.nChannels = channels;
    f.nSamplesPerSec = rate;
    f.wBitsPerSample = bits;
    f.nBlockAlign = static_cast<WORD>(channels * bits / 8);
    f.nAvgBytesPerSec = rate * f.nBlockAlign;
    return f;
}

// A one-second mono 8-bit buffer at 22,050 Hz holding a 441 Hz square wave at half of full scale; null when
// the buffer cannot be made or filled.
inline IDirectSoundBuffer* square_wave_buffer(IDirectSound* ds) {
    WAVEFORMATEX f{WAVE_FORMAT_PCM, 1, 22050, 22050, 1, 8, 0};
    DSBUFFERDESC d{sizeof d, 0, 22050, 0, &f};
    IDirectSoundBuffer* b = nullptr;
    if (ds->CreateSoundBuffer(&d, &b, nullptr) != DS_OK)
        return nullptr;
    void* p = nullptr;
    DWORD n = 0;
    if (b->Lock(0, 0, &p, &n, nullptr, nullptr, DSBLOCK_ENTIREBUFFER) != DS_OK) {
        b->Release();
        return nullptr;
    }
    for (DWORD i = 0; i < n; ++i)
        static_cast<uint8_t*>(p)[i] = (i / 25) % 2 ? 0xC0 : 0x40;
    b->Unlock(p, n, nullptr, 0);
    return b;
}

class DirectSoundFixture : public ::testing::Test {
protected:
    void SetUp() override {
        shim::clock::use_manual(0);
        shim::dsound::reset_machine();
        ASSERT_EQ(DirectSoundCreate(nullptr, &ds, nullptr), DS_OK);
    }
    void TearDown() override {
        if (ds)
            ds->Release();
        ds = nullptr;
        EXPECT_EQ(shim::dsound::live_buffers(), 0);
        shim::dsound::reset_machine();
        shim::clock::use_real();
    }

    IDirectSound* ds = nullptr;
};

} // namespace shim::test
