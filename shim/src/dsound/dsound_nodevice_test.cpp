// Run outside headless mode, with ALSA as SDL's sound driver and an ALSA configuration whose default device
// does not exist: what a machine without a sound card meets, ALSA's complaints on standard error included.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "shim/dsound.h"
#include "shim/machine/clock.h"
#include "shim/machine/dsound.h"
#include "shim/testing/dsound_fixture.h"

namespace {

namespace dsm = shim::dsound;

int LinesOf(const std::string& text) {
    int lines = 0;
    for (char c : text)
        lines += c == '\n';
    return lines;
}

TEST(DirectSoundWithoutDevice, TheGameMixesOnSilentlyAndOneLineSaysSo) {
    const std::string config = testing::TempDir() + "no_card_asound.conf";
    FILE* f = std::fopen(config.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("pcm.!default { type plug slave.pcm \"nosuch\" }\n", f);
    std::fclose(f);
    setenv("ALSA_CONFIG_PATH", config.c_str(), 1);
    setenv("SDL_AUDIODRIVER", "alsa", 1);

    dsm::reset_machine();
    shim::clock::use_manual(0);
    testing::internal::CaptureStderr();
    // Twice, as a game that stops its sound system and starts it again: the second time says nothing.
    for (int round = 0; round < 2; ++round) {
        IDirectSound* ds = nullptr;
        ASSERT_EQ(DirectSoundCreate(nullptr, &ds, nullptr), DS_OK);
        IDirectSoundBuffer* b = shim::test::square_wave_buffer(ds);
        ASSERT_NE(b, nullptr);
        dsm::start_recording();
        ASSERT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
        shim::clock::advance(100);
        dsm::catch_up();
        const std::vector<int16_t> heard = dsm::stop_recording();
        // The clock, not a device, takes the frames: a tenth of a second of the square wave.
        EXPECT_EQ(heard.size(), 2u * 4410);
        int loudest = 0;
        for (int16_t s : heard)
            loudest = std::max(loudest, std::abs(int(s)));
        EXPECT_GT(loudest, 10000) << "round " << round;
        b->Release();
        ds->Release();
    }
    const std::string said = testing::internal::GetCapturedStderr();
    shim::clock::use_real();
    EXPECT_EQ(LinesOf(said), 1) << said;
    EXPECT_NE(said.find("no sound device"), std::string::npos) << said;
    EXPECT_EQ(said.find("ALSA lib"), std::string::npos) << said;
}

} // namespace
