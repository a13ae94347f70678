#include "audiodrv/mmx/mmx_voice_driver.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "audiodrv/decibel_tables.h"
#include "shim/machine/clock.h"
#include "shim/machine/dsound.h"
#include "shim/testing/dsound_fixture.h"

namespace {

namespace dsm = shim::dsound;
using shim::test::pcm_format;

// A small bank in plain memory (mmxmixer reads the samples' memory only): sample i is a constant
// 16-bit mono value 1000 x (i + 1), 22050 Hz, priority 10 x i; sample 3 loops.
class MmxVoiceTest : public shim::test::DirectSoundFixture {
protected:
    static constexpr int kSamples = 4;
    static constexpr int kSampleFrames = 2000;

    void SetUp() override {
        DirectSoundFixture::SetUp();
        for (int i = 0; i < kSamples; ++i) {
            data[i].assign(kSampleFrames, int16_t(1000 * (i + 1)));
            descs[i].format = pcm_format(22050, 1, 16);
            descs[i].dataSize = kSampleFrames * 2;
            descs[i].priority = uint8_t(10 * i);
            descs[i].loop = i == 3;
            descs[i].buffer = reinterpret_cast<IDirectSoundBuffer*>(&data[i]); // only ever compared
            auto* bytes = reinterpret_cast<uint8_t*>(data[i].data());
            ranges[i] = {nullptr, bytes, bytes + kSampleFrames * 2};
        }
    }
    void TearDown() override {
        StopDriver();
        DirectSoundFixture::TearDown();
    }

    // Shuts the driver down and lets its output go, so that the next Start begins afresh.
    void StopDriver() {
        if (driver) {
            driver->Shutdown();
            delete driver;
            driver = nullptr;
        }
        if (output) {
            output->Release();
            output = nullptr;
        }
    }

    // A driver object with `count` voices from `first` on an output of the given format.
    void Start(DWORD rate = 22050, WORD channels = 2, int32_t count = 4, int32_t first = 0,
               DWORD bytes = 32768) {
        driver = new MmxPlimDrv;
        driver->voiceCount = count;
        driver->noVoice = first + count;
        driver->firstVoice = first;
        const int16_t *volume = nullptr, *pan = nullptr, *attenuation = nullptr;
        ASSERT_EQ(driver->Init(ds, &volume, &pan, &attenuation), 0);
        EXPECT_EQ(volume, Decibels().volume);
        EXPECT_EQ(driver->SetSampleTable(descs, ranges, kSamples), kSamples);
        WAVEFORMATEX f = pcm_format(rate, channels, 16);
        DSBUFFERDESC desc{sizeof desc, DSBCAPS_CTRLVOLUME, bytes, 0, &f};
        ASSERT_EQ(ds->CreateSoundBuffer(&desc, &output, nullptr), DS_OK);
        ASSERT_EQ(driver->AttachOutput(nullptr, output), 0);
        ASSERT_NE(driver->mixer, nullptr);
        EXPECT_EQ(driver->mixer, MmxLibraryMixer());
    }

    int32_t Play(int32_t sample, uint16_t volume = 65535) {
        const int32_t voice = driver->AllocVoice(descs[sample].priority);
        if (voice == driver->noVoice || driver->SetupVoice(voice, sample) == driver->noVoice)
            return driver->noVoice;
        driver->SetVoiceVolume(voice, volume, 0);
        driver->PlayVoice(voice);
        return voice;
    }

    // A looping voice, locked so that it keeps playing.
    void LockedLoop() { driver->LockVoice(Play(3)); }

    MmxOutputMixer& Mixer() { return *MmxLibraryMixer(); }
    uint32_t WritePosition() { return Mixer().Output()->writePosition; }
    bool OutputPlays() {
        DWORD status = 0;
        output->GetStatus(&status);
        return (status & DSBSTATUS_PLAYING) != 0;
    }
    // Mixes and starts the output: the first block waits its 1200 ms at the start of the buffer.
    void StartOutput() {
        driver->Update();
        shim::clock::advance(1200);
        driver->Update();
        ASSERT_TRUE(OutputPlays());
    }
    int16_t OutputSample(uint32_t index) {
        void* p = nullptr;
        DWORD n = 0;
        output->Lock(0, 32768, &p, &n, nullptr, nullptr, 0);
        const int16_t s = static_cast<int16_t*>(p)[index];
        output->Unlock(p, n, nullptr, 0);
        return s;
    }

    std::vector<int16_t> data[kSamples];
    SampleDesc descs[kSamples];
    SampleRange ranges[kSamples];
    IDirectSoundBuffer* output = nullptr;
    MmxPlimDrv* driver = nullptr;
};

TEST_F(MmxVoiceTest, BlockSizeFollowsTheOutputRate) {
    struct Case {
        DWORD rate;
        WORD channels;
        uint32_t block;
    } cases[] = {{22050, 2, 2048}, {44100, 2, 4096}, {22050, 1, 2048}, {11025, 2, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        Start(c.rate, c.channels);
        EXPECT_EQ(Mixer().BlockBytes(), c.block);
        EXPECT_EQ(Mixer().blocksAhead, 1);
        Play(1);
        driver->Update();
        EXPECT_EQ(OutputSample(0), c.block ? 1998 : 0); // below 22050 Hz nothing is mixed
        StopDriver();
    }
}

// Set up (idle) -> play (start asked) -> update (in the list) -> the sample's end (idle) -> the next update
// frees it, unless it is locked.
TEST_F(MmxVoiceTest, VoiceGoesThroughItsStates) {
    Start();
    const int32_t voice = Play(0);
    EXPECT_EQ(driver->Voice(voice)->state, MixVoice::kStartAsked);
    EXPECT_EQ(driver->VoiceStatus(voice, 0), 1);
    EXPECT_EQ(driver->VoiceStatus(voice, 1), 0);
    driver->LockVoice(voice);
    driver->Update();
    EXPECT_EQ(driver->Voice(voice)->state, MixVoice::kInList);
    EXPECT_EQ(driver->VoiceStatus(voice, 0), 1 | 4);
    EXPECT_TRUE(Mixer().Playing());
    shim::clock::advance(1200);
    // 2000 samples at 512 frames a block: the fourth block holds the end. The game's 16 ms tick writes a
    // block of 23 ms each time, so the queue stays ahead of the play cursor.
    for (int i = 0; i < 6; ++i) {
        shim::clock::advance(16);
        driver->Update();
    }
    EXPECT_EQ(driver->Voice(voice)->state, MixVoice::kIdle);
    EXPECT_EQ(Mixer().ListLength(), 0);
    driver->Update();
    EXPECT_EQ(driver->Voice(voice)->state, MixVoice::kIdle); // locked: kept
    driver->UnlockVoice(voice);
    driver->Update();
    EXPECT_EQ(driver->Voice(voice)->state, MixVoice::kFree);
    EXPECT_EQ(driver->Voice(voice)->buffer, nullptr);
}

TEST_F(MmxVoiceTest, FrequencyMovesTheStepBeyondTenHertz) {
    Start();
    const int32_t voice = Play(0);
    struct Case {
        uint16_t half;
        float frequency;
    } cases[] = {{11028, 22050}, {11030, 22060}, {11025, 22050}, {11030, 22060}, {30, 100}, {60000, 100000}};
    for (const Case& c : cases) {
        driver->SetVoiceFrequency(voice, c.half);
        EXPECT_EQ(driver->Voice(voice)->frequency, c.frequency) << c.half;
        EXPECT_EQ(driver->Voice(voice)->step, c.frequency / 22050.0f) << c.half;
        EXPECT_EQ(driver->GetVoiceFrequency(voice), int32_t(c.frequency) / 2);
    }
}

// Until its frequency is set a sample plays at the output rate, whatever its own: an 11025 Hz sample on a
// 22050 Hz output goes at twice its speed.
TEST_F(MmxVoiceTest, SamplePlaysAtTheOutputRateUntilItsFrequencyIsSet) {
    descs[0].format = pcm_format(11025, 1, 16);
    Start();
    const int32_t voice = Play(0);
    EXPECT_EQ(driver->Voice(voice)->frequency, 11025.0f);
    EXPECT_EQ(driver->Voice(voice)->step, 1.0f);
    driver->Update();
    EXPECT_EQ(driver->Voice(voice)->readCursor, driver->Voice(voice)->dataStart + 512 * 2);
}

// Silence never starts the output; the first block with a voice lies at its start for 1200 ms, without
// holding up the thread that mixes, and then the output plays.
TEST_F(MmxVoiceTest, FirstBlockWithAVoiceStartsTheOutputLater) {
    Start();
    const int32_t voice = Play(2, 32768); // gain 16384: 3000 -> 1500
    driver->Update();
    EXPECT_FALSE(OutputPlays());
    EXPECT_EQ(OutputSample(0), 1500);
    EXPECT_EQ(OutputSample(1), 1500);
    shim::clock::advance(1100);
    driver->Update();
    EXPECT_FALSE(OutputPlays());
    EXPECT_EQ(driver->Voice(voice)->readCursor, driver->Voice(voice)->dataStart + 512 * 2); // not mixed on
    shim::clock::advance(100);
    driver->Update();
    EXPECT_TRUE(OutputPlays());
    EXPECT_EQ(WritePosition(), 2048u);

    // After the bank is attached again, a voice that leaves the list before it is mixed leaves silence,
    // which is written but does not start the output.
    driver->StopVoice(voice);
    driver->Update();
    ASSERT_EQ(driver->AttachOutput(nullptr, output), 0);
    output->Stop();
    EXPECT_FALSE(Mixer().Playing());
    MixVoice clip;
    ASSERT_EQ(Mixer().AddVoice(&clip), 0);
    ASSERT_EQ(Mixer().RemoveVoice(&clip), 0);
    EXPECT_TRUE(Mixer().Playing());
    for (int i = 0; i < 3; ++i) {
        shim::clock::advance(1200);
        driver->Update();
    }
    EXPECT_FALSE(OutputPlays());
    EXPECT_EQ(OutputSample(0), 0);
}

// The queue ahead of the play cursor: (count + 3) blocks, but never so close to the ring's size that the
// next block would reach the part still to be played.
TEST_F(MmxVoiceTest, QueueAheadOfThePlayCursorIsBounded) {
    struct Case {
        DWORD rate;
        int32_t ahead;
        uint32_t lastWrite;
    } cases[] = {{22050, 1, 10240}, {22050, 10, 28672}, {44100, 1, 20480}, {44100, 10, 28672}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz, " << c.ahead << " ahead");
        Start(c.rate);
        LockedLoop();
        StartOutput();
        Mixer().blocksAhead = c.ahead;
        for (int i = 0; i < 20; ++i)
            driver->Update(); // the clock stands: the play cursor does not move
        DWORD play = 0;
        output->GetCurrentPosition(&play, nullptr);
        EXPECT_EQ(play, 0u);
        EXPECT_EQ(WritePosition(), c.lastWrite);
        StopDriver();
    }
}

// A voice taken over by a sound of higher priority leaves the play list before it is set up again.
TEST_F(MmxVoiceTest, TakenOverVoiceLeavesThePlayList) {
    Start(22050, 2, 2);
    const int32_t low = Play(1);
    const int32_t other = Play(2);
    driver->Update();
    ASSERT_EQ(Mixer().ListLength(), 2);
    EXPECT_EQ(driver->AllocVoice(0), driver->noVoice); // priority 0 never takes over
    EXPECT_EQ(driver->AllocVoice(30), low);
    EXPECT_EQ(Mixer().ListLength(), 1);
    EXPECT_EQ(Mixer().ListVoice(0), driver->Voice(other));
    driver->SetupVoice(low, 3);
    driver->PlayVoice(low);
    driver->PlayVoice(low); // asked twice: still one node
    driver->Update();
    driver->PlayVoice(low);
    driver->Update();
    EXPECT_EQ(Mixer().ListLength(), 2);
}

// A lost output is restored and plays again from its start.
TEST_F(MmxVoiceTest, LostOutputIsRestored) {
    Start();
    LockedLoop();
    StartOutput();
    driver->Update();
    EXPECT_EQ(WritePosition(), 4096u);
    dsm::lose_buffers();
    driver->Update();
    EXPECT_TRUE(OutputPlays());
    EXPECT_EQ(WritePosition(), 2048u);
}

// An output whose start fails, lost and not restored or refused outright, is started again with a later
// block rather than left silent for good.
TEST_F(MmxVoiceTest, AnOutputThatFailsToStartIsStartedAgain) {
    // A lost output refuses the play after its restore too.
    const struct {
        HRESULT refusal;
        int plays;
    } cases[] = {{DSERR_BUFFERLOST, 2}, {DSERR_GENERIC, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.refusal);
        Start();
        LockedLoop();
        dsm::inject_fault(dsm::Call::Play, c.refusal, c.plays);
        driver->Update();
        shim::clock::advance(1200);
        driver->Update();
        EXPECT_FALSE(OutputPlays());
        StartOutput();
        StopDriver();
    }
}

// Everything the main thread does to voices against the timer thread's updates.
TEST_F(MmxVoiceTest, MainThreadAndTimerThreadShareTheVoices) {
    Start(22050, 2, 8);
    LockedLoop();
    StartOutput();
    std::atomic<bool> done{false};
    std::thread timer([&] {
        while (!done.load())
            driver->Update();
    });
    for (int i = 0; i < 2000; ++i) {
        const int32_t voice = Play(i % kSamples);
        if (voice == driver->noVoice)
            continue;
        driver->LockVoice(voice);
        driver->SetVoiceFrequency(voice, uint16_t(5000 + i));
        if (i % 3 == 0)
            driver->StopVoice(voice);
        driver->UnlockVoice(voice);
        if (i % 5 == 0)
            driver->FreeVoice(voice);
        driver->VoiceStatus(voice, i % kSamples);
        if (i % 10 == 0)
            shim::clock::advance(16); // the output plays on, so the timer thread keeps mixing
    }
    done = true;
    timer.join();
    driver->StopSampleRange(kSamples, 0);
    driver->Update();
    EXPECT_EQ(Mixer().ListLength(), 0);
}

} // namespace
