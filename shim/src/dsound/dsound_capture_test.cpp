// Run with SHIM_CAPTURE set: the mix lands in <capture>/sound.wav, a valid WAV at every flush.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "shim/dsound.h"
#include "shim/machine/clock.h"
#include "shim/testing/dsound_fixture.h"

namespace {

uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

TEST(DirectSoundCapture, TheMixIsWrittenAsAWaveFile) {
    const char* folder = std::getenv("SHIM_CAPTURE");
    ASSERT_NE(folder, nullptr);
    const std::string file = std::string(folder) + "/sound.wav";
    std::remove(file.c_str());

    shim::clock::use_manual(0);
    IDirectSound* ds = nullptr;
    ASSERT_EQ(DirectSoundCreate(nullptr, &ds, nullptr), DS_OK);
    IDirectSoundBuffer* b = shim::test::square_wave_buffer(ds);
    ASSERT_NE(b, nullptr);
    shim::clock::advance(500); // half a second of silence first
    ASSERT_EQ(b->Play(0, 0, 0), DS_OK);
    shim::clock::advance(1500);
    b->Release();
    ds->Release(); // the last object writes out what is pending

    FILE* in = std::fopen(file.c_str(), "rb");
    ASSERT_NE(in, nullptr);
    std::vector<uint8_t> bytes;
    for (int c; (c = std::fgetc(in)) != EOF;)
        bytes.push_back(static_cast<uint8_t>(c));
    std::fclose(in);
    ASSERT_GE(bytes.size(), 44u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RIFF");
    EXPECT_EQ(U32(bytes, 4), bytes.size() - 8);
    EXPECT_EQ(U32(bytes, 24), 44100u);
    EXPECT_EQ(U32(bytes, 40), bytes.size() - 44);
    EXPECT_EQ(U32(bytes, 40), 2u * 44100 * 4);
    auto left = [&](size_t frame) {
        return static_cast<int16_t>(bytes[44 + 4 * frame] | (bytes[45 + 4 * frame] << 8));
    };
    EXPECT_EQ(left(22049), 0);
    EXPECT_EQ(left(22050 + 25), -16384); // mid-step: the edges ring, as a band-limited square does
    EXPECT_EQ(left(22050 + 75), 16384);
    EXPECT_EQ(left(22050 + 44100 + 10), 0); // the one-shot ended after a second
    shim::clock::use_real();
}

} // namespace
