#include "audiodrv/mmx/mmx_stream.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "audiodrv/mmx/testing/mmx_output_fixture.h"

namespace {

namespace dsm = shim::dsound;
using audiotest::Bytes;

constexpr uint32_t kRingBytes = 16384;
constexpr uint32_t kRingFrames = kRingBytes / 4;
constexpr uint32_t kChunk = 2048; // at 22050 Hz
constexpr uint32_t kFileFrames = 44100;

std::vector<int32_t> s_events;
void Record(int32_t event) {
    s_events.push_back(event);
}

// Two seconds of 16-bit stereo at 22050 Hz whose every frame holds its own number on both sides, so that
// where a frame of the ring came from can be read off it.
Bytes NumberedFrames() {
    Bytes data;
    for (uint32_t frame = 0; frame < kFileFrames; ++frame)
        for (int side = 0; side < 2; ++side)
            audiotest::Put16(data, uint16_t(frame & 0x7FFF));
    return data;
}

class MmxStreamTest : public mmxtest::MmxOutputFixture {
protected:
    void SetUp() override {
        MmxOutputFixture::SetUp();
        s_events.clear();
        music = WriteFile("rink.wav", audiotest::WaveBytes(NumberedFrames(), 22050, 2, 16));
        Attach();
        format = shim::test::pcm_format(22050, 2, 16);
        const DSBUFFERDESC desc{sizeof(DSBUFFERDESC), DSBCAPS_CTRLVOLUME, kRingBytes, 0, &format};
        stream = new MmxStreamDriver;
        ASSERT_EQ(stream->SetFormat(&desc), 0);
        ASSERT_EQ(stream->Open(), 0);
    }
    void TearDown() override {
        if (stream)
            stream->Destroy();
        MmxOutputFixture::TearDown();
    }

    // Plays the music and primes the ring with the first service.
    void PlayMusic() {
        stream->refillEnabled = 1;
        ASSERT_EQ(stream->Play(music.c_str(), Record, 0), 0);
        stream->Service();
    }
    // Sound ticks as the game runs them: the voices' update (which mixes), then the stream's service.
    void MusicTicks(int ticks) {
        for (int i = 0; i < ticks; ++i) {
            Ticks(1);
            stream->Service();
        }
    }
    uint16_t RingFrame(uint32_t frame) {
        uint16_t value = 0;
        std::memcpy(&value, stream->VoiceNow().dataStart + frame * 4, sizeof value);
        return value;
    }

    std::string music;
    WAVEFORMATEX format{};
    MmxStreamDriver* stream = nullptr;
};

TEST_F(MmxStreamTest, RingIsLockedAtOpenAndPlaysAsALoopingVoice) {
    ASSERT_NE(stream->Ring(), nullptr);
    MixVoice voice = stream->VoiceNow();
    ASSERT_NE(voice.dataStart, nullptr);
    EXPECT_EQ(voice.dataEnd - voice.dataStart, kRingBytes);
    EXPECT_EQ(voice.length, int32_t(kRingBytes));
    EXPECT_EQ(voice.state, MixVoice::kIdle);
    EXPECT_EQ(voice.gain, 32767);
    EXPECT_EQ(voice.step, 1.0f);
    EXPECT_EQ(voice.channels, 2);
    EXPECT_EQ(voice.bits, 16);
    EXPECT_EQ(MmxLibraryMixer()->ListLength(), 0);

    PlayMusic();
    EXPECT_EQ(s_events, (std::vector<int32_t>{kStreamOpened, kStreamStarted}));
    voice = stream->VoiceNow();
    EXPECT_EQ(voice.state, MixVoice::kInList);
    EXPECT_EQ(voice.loop, 1);
    EXPECT_EQ(voice.readCursor, voice.dataStart);
    EXPECT_EQ(MmxLibraryMixer()->ListVoice(0)->dataStart, voice.dataStart);
    // The first service wrote four chunks straight into the ring's memory.
    EXPECT_EQ(stream->WritePosition(), 4 * kChunk);
    for (uint32_t frame : {0u, 1u, 1000u, 4 * kChunk / 4 - 1})
        EXPECT_EQ(RingFrame(frame), frame);

    // Mixed on, the ring goes round more than twice: each chunk of it holds whole runs of the file's frames
    // from the pass that last wrote it, nothing lost and nothing repeated.
    dsm::start_recording();
    StartOutput();
    MusicTicks(40);
    EXPECT_GT(stream->UpdatePlayPosition(), 2 * kRingBytes);
    uint32_t newest = 0;
    for (uint32_t chunk = 0; chunk < kRingBytes / kChunk; ++chunk) {
        const uint32_t first = chunk * kChunk / 4;
        const uint32_t value = RingFrame(first);
        EXPECT_EQ(value % kRingFrames, first) << chunk;
        for (uint32_t k = 1; k < kChunk / 4; ++k)
            ASSERT_EQ(RingFrame(first + k), value + k) << chunk;
        newest = std::max(newest, value);
    }
    EXPECT_GE(newest, 2 * kRingFrames);
    EXPECT_GT(mmxtest::Listen(dsm::stop_recording()).frames, 22050);
}

TEST_F(MmxStreamTest, StopTakesTheVoiceOffThePlayList) {
    PlayMusic();
    StartOutput();
    MusicTicks(3);
    EXPECT_EQ(MmxLibraryMixer()->ListLength(), 1);
    stream->Stop();
    EXPECT_EQ(MmxLibraryMixer()->ListLength(), 0);
    EXPECT_EQ(stream->VoiceNow().state, MixVoice::kIdle);
    EXPECT_EQ(stream->Status(), 0);
    EXPECT_EQ(s_events,
              (std::vector<int32_t>{kStreamOpened, kStreamStarted, kStreamStopping, kStreamStopped}));
    // Played again, it starts over from the file's start.
    PlayMusic();
    EXPECT_EQ(MmxLibraryMixer()->ListLength(), 1);
    EXPECT_EQ(RingFrame(0), 0);
    // Destroyed while playing, it leaves the list and its ring.
    stream->Destroy();
    stream = nullptr;
    EXPECT_EQ(MmxLibraryMixer()->ListLength(), 0);
    EXPECT_EQ(dsm::live_buffers(), 1); // the output alone
}

// The volume is a linear gain, half the interface's volume; a fade takes it down from there by 30 dB in
// equal steps of its ticks, then stops the stream.
TEST_F(MmxStreamTest, VolumeIsALinearGainAndAFadeRampsItDown) {
    for (const auto& [volume, gain] : {std::pair{65535, 32767}, {40000, 20000}, {0, 0}}) {
        stream->SetVolume(uint16_t(volume));
        EXPECT_EQ(stream->VoiceNow().gain, gain) << volume;
        EXPECT_EQ(stream->VoiceNow().laneGains[3], gain) << volume;
    }
    stream->SetVolume(40000);
    PlayMusic();
    StartOutput();
    stream->FadeOut(1000);
    EXPECT_EQ(stream->FadeTicksLeft(), 58);
    EXPECT_EQ(stream->FadeStep(), -51);
    std::vector<uint16_t> gains;
    while (stream->Status() & 1) {
        MusicTicks(1);
        gains.push_back(stream->VoiceNow().gain);
        ASSERT_LT(gains.size(), 100u);
    }
    ASSERT_EQ(gains.size(), 59u);
    EXPECT_EQ(gains.front(), 20000);
    for (size_t i = 1; i + 1 < gains.size(); ++i)
        EXPECT_LT(gains[i], gains[i - 1]) << i;
    EXPECT_NEAR(gains[57], 20000 * 0.0355, 10); // 57 steps of 0.51 dB down
    EXPECT_EQ(MmxLibraryMixer()->ListLength(), 0);
    // The next tune's volume is the caller's again, whatever the fade left.
    stream->SetVolume(40000);
    EXPECT_EQ(stream->VoiceNow().gain, 20000);
}

// The stream's service and the mixing on the timer thread, the game's holds, catch-ups and volume on the
// main thread.
TEST_F(MmxStreamTest, ServiceOnTheTimerThreadMeetsTheMainThreadSafely) {
    stream->loop = 1;
    PlayMusic();
    StartOutput();
    std::atomic<bool> done{false};
    std::thread timer([&] {
        while (!done.load()) {
            voices.Update();
            stream->Service();
        }
    });
    for (int i = 0; i < 1000; ++i) {
        stream->SuspendRefill(100);
        stream->CatchUp();
        stream->refillEnabled = 1;
        stream->SetVolume(uint16_t(i * 60));
        stream->UpdatePlayPosition();
        stream->BufferedMs();
        if (i % 200 == 199) {
            stream->Stop();
            ASSERT_EQ(stream->Play(music.c_str(), nullptr, 0), 0);
        }
        if (i % 10 == 0)
            shim::clock::advance(16);
    }
    done = true;
    timer.join();
    stream->Stop();
    EXPECT_EQ(MmxLibraryMixer()->ListLength(), 0);
}

} // namespace
