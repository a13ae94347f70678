#include "audiodrv/mmx/mmx_clip_driver.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include "audiodrv/mmx/testing/mmx_output_fixture.h"

namespace {

namespace dsm = shim::dsound;
using audiotest::Bytes;

constexpr uint32_t kClipOffset = 100;
constexpr size_t kClipBytes = 2205;

// 0.1 s of a 1 kHz square wave, 8-bit mono at 22050 Hz: a clip whose pitch can be counted in the output.
Bytes Square() {
    Bytes data(kClipBytes);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = (i * 2000 / 22050) % 2 ? 0xE0 : 0x20;
    return data;
}

// An announcer-style file: 100 bytes of anything, then the clip's RIFF WAVE.
class MmxClipTest : public mmxtest::MmxOutputFixture {
protected:
    void SetUp() override {
        MmxOutputFixture::SetUp();
        Bytes file(kClipOffset, 0x55);
        const Bytes wave = audiotest::WaveBytes(Square(), 22050);
        file.insert(file.end(), wave.begin(), wave.end());
        path = WriteFile("clips.anc", file);
    }

    ClipHandle* Load(uint32_t offset = kClipOffset) {
        ClipRequest request;
        request.mode = ClipRequest::kAtOffset;
        request.dataOffset = offset;
        return clips.LoadClip(path.c_str(), &request);
    }
    // Mixes until the clip's voice leaves the play list, and a little beyond.
    void PlayOut(ClipHandle* clip) {
        for (int tick = 0; tick < 40 && clips.IsClipPlaying(clip); ++tick)
            Ticks(1);
        Ticks(10);
    }

    std::string path;
    MmxAnnDriver clips;
};

// The clip is mixed sample for sample at the output's rate: on a 22050 Hz output it keeps its pitch, on a
// 44100 Hz output it plays in half the time at twice the pitch. The device records at 44100 Hz.
TEST_F(MmxClipTest, ClipPlaysAtTheOutputRateOnceThroughItsLife) {
    const struct {
        DWORD rate;
        long heardFrames;
    } cases[] = {{22050, 4410}, {44100, 2205}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rate);
        if (output)
            output->Release();
        output = nullptr;
        Attach(c.rate);
        ClipHandle* clip = Load();
        ASSERT_NE(clip, nullptr);
        EXPECT_EQ(clip->dataSize, kClipBytes);
        EXPECT_EQ(clip->byteRate, 22050u);
        EXPECT_EQ(clip->file, nullptr);
        ASSERT_NE(clip->voice, nullptr);
        EXPECT_EQ(clip->voice->dataStart, clip->memory);
        EXPECT_EQ(clip->voice->length, int32_t(kClipBytes));
        EXPECT_EQ(clip->voice->step, 1.0f);
        EXPECT_EQ(clip->voice->state, MixVoice::kIdle);
        EXPECT_EQ(clips.IsClipPlaying(clip), 0);

        dsm::start_recording();
        ASSERT_EQ(clips.PlayClip(clip), 0);
        EXPECT_EQ(clips.IsClipPlaying(clip), 1);
        StartOutput();
        PlayOut(clip);
        const mmxtest::Heard heard = mmxtest::Listen(dsm::stop_recording());
        EXPECT_EQ(clips.IsClipPlaying(clip), 0);
        EXPECT_EQ(MmxLibraryMixer()->ListLength(), 0);
        EXPECT_NEAR(heard.frames, c.heardFrames, 8);
        EXPECT_NEAR(heard.crossings, 199, 2);

        // Played again after its end, the clip starts from where it ended: nothing more is heard.
        dsm::start_recording();
        EXPECT_EQ(clips.PlayClip(clip), 0);
        Ticks(3);
        EXPECT_EQ(clips.IsClipPlaying(clip), 0);
        EXPECT_EQ(mmxtest::Listen(dsm::stop_recording()).frames, 0);

        clips.FreeClip(&clip);
        EXPECT_EQ(clip, nullptr);
        EXPECT_EQ(dsm::live_buffers(), 1); // the output alone
        clips.FreeClip(&clip);             // a null handle is left alone
        EXPECT_EQ(clips.IsClipPlaying(nullptr), 0);
    }
}

TEST_F(MmxClipTest, VolumeIsHalfTheInterfaceVolumeAsALinearGain) {
    ClipHandle* clip = Load();
    ASSERT_NE(clip, nullptr);
    const struct {
        uint16_t volume;
        uint16_t gain;
    } cases[] = {{65535, 32767}, {40000, 20000}, {32768, 16384}, {1, 0}, {0, 0}};
    for (const auto& c : cases) {
        clips.SetClipVolume(clip, c.volume);
        EXPECT_EQ(clip->voice->gain, c.gain) << c.volume;
        for (uint16_t lane : clip->voice->laneGains)
            EXPECT_EQ(lane, c.gain) << c.volume;
    }
    clips.FreeClip(&clip);
}

// A freed clip leaves the play list at once, even in the middle of its sound, and the mixer goes on.
TEST_F(MmxClipTest, FreeingAPlayingClipTakesItOffTheList) {
    Attach();
    ClipHandle* first = Load();
    ClipHandle* second = Load();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(clips.PlayClip(first), 0);
    EXPECT_EQ(clips.PlayClip(second), 0);
    EXPECT_EQ(clips.PlayClip(second), 0); // asked twice, mixed once
    EXPECT_EQ(MmxLibraryMixer()->ListLength(), 2);
    StartOutput();
    clips.FreeClip(&first);
    EXPECT_EQ(MmxLibraryMixer()->ListLength(), 1);
    EXPECT_EQ(MmxLibraryMixer()->ListVoice(0), second->voice);
    PlayOut(second);
    EXPECT_EQ(clips.IsClipPlaying(second), 0);
    clips.FreeClip(&second);
    EXPECT_EQ(dsm::live_buffers(), 1);
}

// While another thread holds the play list, a clip does not start and says so; once free, it starts.
TEST_F(MmxClipTest, BusyPlayListRefusesTheStart) {
    Attach();
    ClipHandle* clip = Load();
    ASSERT_NE(clip, nullptr);
    std::promise<void> held, release;
    std::thread holder([&] {
        std::lock_guard<std::recursive_mutex> hold(MmxPlayListBusy());
        held.set_value();
        release.get_future().wait();
    });
    held.get_future().wait();
    EXPECT_EQ(clips.PlayClip(clip), -1);
    release.set_value();
    holder.join();
    EXPECT_EQ(clip->voice->state, MixVoice::kIdle);
    EXPECT_EQ(clips.PlayClip(clip), 0);
    EXPECT_EQ(clips.IsClipPlaying(clip), 1);
    clips.FreeClip(&clip);
}

// The loading itself is dsaudio's too; what this build adds is the voice, and a failed load leaves neither.
TEST_F(MmxClipTest, FailedLoadLeavesNothingBehind) {
    Attach();
    dsm::inject_fault(dsm::Call::Lock, DSERR_OUTOFMEMORY, 1);
    EXPECT_EQ(Load(), nullptr);
    EXPECT_EQ(Load(kClipOffset + 1), nullptr); // not a RIFF at the offset
    EXPECT_EQ(dsm::live_buffers(), 1);         // the output alone
    EXPECT_EQ(clips.PlayClip(nullptr), -1);
    EXPECT_EQ(MmxLibraryMixer()->ListLength(), 0);
}

// The announcer's tick loads, starts, polls and frees clips on the timer thread while the main thread's
// voice work and the mixing go on.
TEST_F(MmxClipTest, ClipsOnTheTimerThreadMeetTheMainThreadSafely) {
    Attach();
    StartOutput();
    std::atomic<bool> done{false};
    std::thread timer([&] {
        ClipHandle* clip = nullptr;
        while (!done.load()) {
            voices.Update();
            if (!clip) {
                clip = Load();
                clips.SetClipVolume(clip, 40000);
                clips.PlayClip(clip);
            } else if (!clips.IsClipPlaying(clip)) {
                clips.FreeClip(&clip);
            }
        }
        clips.FreeClip(&clip);
    });
    for (int i = 0; i < 2000; ++i) {
        const int32_t voice = voices.AllocVoice(0);
        voices.FreeVoice(voice);
        MmxLibraryMixer()->ListLength();
        if (i % 10 == 0)
            shim::clock::advance(16);
    }
    done = true;
    timer.join();
    EXPECT_EQ(MmxLibraryMixer()->ListLength(), 0);
}

} // namespace
