// mmxmixer with an output to mix into, on the stand-in DirectSound and its manual clock, for the tests of the
// clips and the stream that join its play list.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audiodrv/mmx/mmx_voice_driver.h"
#include "audiodrv/testing/wave_bytes.h"
#include "shim/machine/clock.h"
#include "shim/machine/dsound.h"
#include "shim/testing/dsound_fixture.h"
#include "shim/testing/kernel_test_support.h"

namespace mmxtest {

class MmxOutputFixture : public shim::test::DirectSoundFixture {
protected:
    void SetUp() override {
        DirectSoundFixture::SetUp();
        voices.voiceCount = 4;
        voices.noVoice = 4;
        ASSERT_EQ(voices.Init(ds, nullptr, nullptr, nullptr), 0);
    }
    void TearDown() override {
        voices.Shutdown();
        if (output)
            output->Release();
        DirectSoundFixture::TearDown();
    }

    // The game's output buffer, 16-bit, attached to the mixer.
    void Attach(DWORD rate = 22050, WORD channels = 2, DWORD bytes = 32768) {
        WAVEFORMATEX f = shim::test::pcm_format(rate, channels, 16);
        DSBUFFERDESC desc{sizeof desc, DSBCAPS_CTRLVOLUME, bytes, 0, &f};
        ASSERT_EQ(ds->CreateSoundBuffer(&desc, &output, nullptr), DS_OK);
        ASSERT_EQ(voices.AttachOutput(nullptr, output), 0);
        ASSERT_NE(MmxLibraryMixer(), nullptr);
    }

    // `ticks` sound ticks of 16 ms, each mixing as the game's tick does. The first block with a voice waits
    // its 1200 ms at the start of the output before the output plays.
    void Ticks(int ticks) {
        for (int i = 0; i < ticks; ++i) {
            shim::clock::advance(16);
            voices.Update();
        }
    }
    void StartOutput() {
        voices.Update();
        shim::clock::advance(1200);
        voices.Update();
    }

    std::string WriteFile(const char* name, const audiotest::Bytes& bytes) {
        const std::string path = tree.path(name);
        EXPECT_TRUE(audiotest::WriteBytes(path, bytes));
        return path;
    }

    shim::test::ScratchTree tree{"mmx_test"};
    MmxPlimDrv voices;
    IDirectSoundBuffer* output = nullptr;
};

// Output frames (interleaved stereo) from the first to the last that is heard, and how often the left side
// changes sign in them. The device's resampler rings for a few frames around a sound's hard edges; below
// 1/16 of full scale a frame counts as silent.
struct Heard {
    long frames = 0;
    int crossings = 0;
};
inline Heard Listen(const std::vector<int16_t>& stereo) {
    long first = -1, last = -1;
    int crossings = 0;
    int16_t previous = 0;
    for (size_t i = 0; i < stereo.size(); i += 2) {
        const int16_t left = stereo[i];
        if (left > -2048 && left < 2048)
            continue;
        first = first < 0 ? long(i / 2) : first;
        last = long(i / 2);
        crossings += previous != 0 && (left > 0) != (previous > 0);
        previous = left;
    }
    return {first < 0 ? 0 : last - first + 1, crossings};
}

} // namespace mmxtest
