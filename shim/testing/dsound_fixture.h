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
