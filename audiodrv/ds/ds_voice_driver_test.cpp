#include "audiodrv/ds/ds_voice_driver.h"

#include <gtest/gtest.h>

#include <atomic>
#include <limits>
#include <vector>

#include "audiodrv/decibel_tables.h"
#include "shim/machine/clock.h"
#include "shim/machine/dsound.h"
#include "shim/mmsystem.h"
#include "shim/testing/dsound_fixture.h"

namespace {

namespace dsm = shim::dsound;

// A small bank on the stand-in DirectSound: each sample a second of a constant 16-bit mono value at
// 22050 Hz in a buffer of its own, as the game's bank loader makes them.
class DsVoiceTest : public shim::test::DirectSoundFixture {
protected:
    void SetUp() override {
        DirectSoundFixture::SetUp();
        // Sized before Start hands the driver pointers into both vectors. The driver reads the
        // records in place, since tests change loop and envelope fields after Start and see the
        // effect, so neither vector may be resized while a driver lives.
        descs.resize(6);
        ranges.resize(6);
        for (int i = 0; i < 6; ++i)
            MakeSample(i, static_cast<int16_t>(1000 * (i + 1)));
    }
    void TearDown() override {
        // The driver goes first because its voices can still be using the bank's own buffers,
        // which are released next.
        if (driver) {
            driver->Shutdown();
            delete driver;
        }
        for (SampleDesc& d : descs)
            if (d.buffer)
                d.buffer->Release();
        if (output)
            output->Release();
        DirectSoundFixture::TearDown();
    }

    void MakeSample(int i, int16_t value) {
        SampleDesc& d = descs[i];
        // One second: 22050 samples of 2 bytes are the 44100 bytes used as both the byte rate and
        // the data size.
        d.format = {WAVE_FORMAT_PCM, 1, 22050, 44100, 2, 16, 0};
        d.dataSize = 44100;
        // Priorities run 0, 10, 20 up to 50, so a sample's number tells which voices it can take
        // over.
        d.priority = static_cast<uint8_t>(10 * i);
        DSBUFFERDESC desc{sizeof desc, DSBCAPS_CTRLDEFAULT, d.dataSize, 0, &d.format};
        ASSERT_EQ(ds->CreateSoundBuffer(&desc, &d.buffer, nullptr), DS_OK);
        void* p = nullptr;
        DWORD n = 0;
        ASSERT_EQ(d.buffer->Lock(0, d.dataSize, &p, &n, nullptr, nullptr, 0), DS_OK);
        for (DWORD k = 0; k < n / 2; ++k)
            static_cast<int16_t*>(p)[k] = value;
        ranges[i] = {nullptr, static_cast<uint8_t*>(p), static_cast<uint8_t*>(p) + n};
    }

    // A driver object with `count` voices from `first`, initialised and given the bank.
    void Start(int32_t count = 4, int32_t first = 0) {
        driver = new DsPlimDrv;
        // Set before Init. The voices are numbered first to first + count - 1, and the number just
        // past them means no voice: with first 24 and count 4, voices 24 to 27 and no-voice 28.
        driver->voiceCount = count;
        driver->noVoice = first + count;
        driver->firstVoice = first;
        const int16_t *volume = nullptr, *pan = nullptr, *attenuation = nullptr;
        ASSERT_EQ(driver->Init(ds, &volume, &pan, &attenuation), 0);
        EXPECT_EQ(volume, Decibels().volume);
        EXPECT_EQ(driver->SetSampleTable(descs.data(), ranges.data(), static_cast<int32_t>(descs.size())), 6);
        WAVEFORMATEX f{WAVE_FORMAT_PCM, 2, 22050, 88200, 4, 16, 18};
        DSBUFFERDESC desc{sizeof desc, DSBCAPS_CTRLVOLUME, 32768, 0, &f};
        ASSERT_EQ(ds->CreateSoundBuffer(&desc, &output, nullptr), DS_OK);
        EXPECT_EQ(driver->AttachOutput(nullptr, output), 0);
    }

    // What the game does to play a sample: allocate, set up, play; the voice number or the no-voice value.
    int32_t Play(int32_t sample, uint16_t volume = 65535, int8_t pan = 0) {
        const int32_t voice = driver->AllocVoice(descs[sample].priority);
        // Either step can refuse: allocation when no voice can be had, setup when the sample gets
        // no buffer. After a refused setup the voice is still free, so nothing has to be given
        // back here.
        if (voice == driver->noVoice || driver->SetupVoice(voice, sample) == driver->noVoice)
            return driver->noVoice;
        driver->SetVoiceVolume(voice, volume, pan);
        driver->PlayVoice(voice);
        return voice;
    }

    LONG BufferVolume(int32_t voice) {
        // DirectSound volumes run from -10000 to 0, so a 1 that comes back means GetVolume wrote
        // nothing.
        LONG v = 1;
        driver->Voice(voice)->buffer->GetVolume(&v);
        return v;
    }

    IDirectSoundBuffer* output = nullptr;
    std::vector<SampleDesc> descs;
    std::vector<SampleRange> ranges;
    DsPlimDrv* driver = nullptr;
};

TEST_F(DsVoiceTest, VoiceNumbersAreGlobalAndTakeOverGoesByPriority) {
    Start(4, 24);
    // 23 and 28 are the numbers on either side of the valid range 24 to 27.
    EXPECT_EQ(driver->Voice(23), nullptr);
    EXPECT_EQ(driver->Voice(28), nullptr);
    // A number the game made up lies outside the records, however far from them.
    EXPECT_EQ(driver->Voice(std::numeric_limits<int32_t>::min()), nullptr);
    EXPECT_EQ(driver->Voice(std::numeric_limits<int32_t>::max()), nullptr);
    // A braced list is evaluated left to right, so the voices are handed out in this order: 24 to
    // 27 with priorities 20, 30, 10 and 40.
    const int32_t voices[] = {Play(2), Play(3), Play(1), Play(4)};
    EXPECT_EQ(voices[0], 24);
    EXPECT_EQ(voices[3], 27);
    driver->Update();
    driver->LockVoice(26); // sample 1, priority 10, locked: never taken
    // Priority 0 never takes a voice over; priority 25 takes the lowest unlocked one below it (voice 24).
    EXPECT_EQ(driver->AllocVoice(0), 28);
    EXPECT_EQ(driver->AllocVoice(25), 24);
    EXPECT_EQ(driver->Voice(24)->state, DsVoice::kFree);
    EXPECT_EQ(driver->Voice(24)->buffer, nullptr);
    EXPECT_EQ(descs[2].bufferInUse, 0); // the taken voice gave its sample's own buffer back
    // Voice 26 holds sample 1. Asking about that sample sets bit 1; bits 2 and 4 stay set
    // whichever sample is asked about, and a number outside the records gives 0.
    EXPECT_EQ(driver->VoiceStatus(26, 1), 1 | 2 | 4);
    EXPECT_EQ(driver->VoiceStatus(26, 2), 2 | 4);
    EXPECT_EQ(driver->VoiceStatus(99, 1), 0);
}

TEST_F(DsVoiceTest, SecondVoiceOfASampleGetsADuplicate) {
    Start();
    const int32_t a = Play(0);
    const int32_t b = Play(0);
    // The first voice borrows the sample's own buffer and marks it in use; while it is marked, a
    // further voice has to get a duplicate.
    EXPECT_EQ(driver->Voice(a)->buffer, descs[0].buffer);
    EXPECT_NE(driver->Voice(b)->buffer, descs[0].buffer);
    EXPECT_EQ(descs[0].bufferInUse, 1);
    // Counted with the duplicate alive. Freeing a hands the bank's buffer back without releasing
    // it, so the count stays; freeing b releases the duplicate, so it drops by one.
    const int before = dsm::live_buffers();
    driver->FreeVoice(a);
    EXPECT_EQ(descs[0].bufferInUse, 0);
    EXPECT_EQ(dsm::live_buffers(), before);
    driver->FreeVoice(b);
    EXPECT_EQ(dsm::live_buffers(), before - 1);

    // When no duplicate can be had, no voice is had.
    Play(0);
    // The Play just before took the sample's own buffer again, so the next setup of sample 0 has
    // to duplicate and meets this failure.
    dsm::inject_fault(dsm::Call::DuplicateSoundBuffer, DSERR_OUTOFMEMORY, 1);
    const int32_t v = driver->AllocVoice(0);
    EXPECT_EQ(driver->SetupVoice(v, 0), driver->noVoice);
    EXPECT_EQ(driver->Voice(v)->state, DsVoice::kFree);
    driver->PlayVoice(v); // without a buffer it is not started
    EXPECT_EQ(driver->Voice(v)->state, DsVoice::kFree);
}

TEST_F(DsVoiceTest, VolumeAndPanGoThroughTheTablesOnlyWhenTheyChange) {
    Start();
    const int32_t v = Play(0);
    EXPECT_EQ(driver->Voice(v)->appliedVolume, 0);
    LONG pan = 0;
    // Pan 127 is the far right, which DirectSound writes as 10000.
    driver->SetVoiceVolume(v, 65535, 127);
    driver->Voice(v)->buffer->GetPan(&pan);
    EXPECT_EQ(pan, 10000);
    EXPECT_EQ(driver->Voice(v)->appliedVolume, 0); // 0 dB plus 602 is not negative
    // Half of full volume is 20 x log10(0.5) = -6.02 dB, in hundredths -602.
    driver->SetVoiceVolume(v, 32768, 0);
    EXPECT_EQ(BufferVolume(v), -602);
    // Repeating the same volume and pan must not reach the buffer again, so the count of SetVolume
    // calls stays where it is.
    const int calls = dsm::call_count(dsm::Call::SetVolume);
    driver->SetVoiceVolume(v, 32768, 0);
    EXPECT_EQ(dsm::call_count(dsm::Call::SetVolume), calls);
    driver->SetVoiceVolume(v, 32768, -64); // pan -64 lowers the right and gives the level 602 back at most
    EXPECT_EQ(BufferVolume(v), std::min(0, -602 + Decibels().panAttenuation[63]));
    // By the plain logarithm 63 of 65535 is about -60 dB, but the table already gives the floor of
    // -10000 here.
    driver->SetVoiceVolume(v, 63, 0);
    EXPECT_EQ(BufferVolume(v), -10000);

    driver->SetVoiceGain(v, 32768); // half: -602 more, from -10000 stays at the floor
    EXPECT_EQ(driver->Voice(v)->volumeLevel, -10000);
    // A gain of 65536 leaves the level alone, so twice that adds 602. It works from the raw -1500,
    // giving -898, with nothing left over from the half gain set before.
    driver->SetVoiceVolumeRaw(v, -1500);
    driver->SetVoiceGain(v, 65536 * 2);
    EXPECT_EQ(BufferVolume(v), -1500 + 602);
    driver->SetVoiceGain(v, 0);
    EXPECT_EQ(BufferVolume(v), -10000);
}

TEST_F(DsVoiceTest, FrequencyIsHalfTheRateAndClamped) {
    Start();
    const int32_t v = Play(0);
    EXPECT_EQ(driver->GetVoiceFrequency(v), 11025);
    // The setter takes half the rate in hertz. 30 asks for 60 Hz and is raised to 100, 60000 asks
    // for 120000 and is cut to 100000, and 50 lands exactly on the lower limit.
    const std::pair<uint16_t, DWORD> cases[] = {{30, 100}, {60000, 100000}, {11025, 22050}, {50, 100}};
    for (const auto& [half, hz] : cases) {
        driver->SetVoiceFrequency(v, half);
        DWORD got = 0;
        driver->Voice(v)->buffer->GetFrequency(&got);
        EXPECT_EQ(got, hz) << half;
        // The getter reports the clamped rate, so 30 reads back as 50.
        EXPECT_EQ(driver->GetVoiceFrequency(v), hz / 2);
    }
}

TEST_F(DsVoiceTest, VoicesPlayTheirSampleAndAreFreedWhenItEnds) {
    Start();
    descs[1].loop = 1;
    const int32_t once = Play(0);
    const int32_t loop = Play(1);
    dsm::start_recording();
    driver->Update(); // starts both
    EXPECT_EQ(driver->Voice(once)->state, DsVoice::kPlaying);
    shim::clock::advance(100);
    std::vector<int16_t> heard = dsm::stop_recording();
    ASSERT_GT(heard.size(), 200u);
    // Both voices sound at full volume, so the output is the sum of their constants, 1000 for
    // sample 0 and 2000 for sample 1.
    EXPECT_EQ(heard[200], 1000 + 2000);
    // With the 100 ms before, 1100 ms have passed: more than the one-second sample lasts. The
    // voice is found to have ended at the next Update, while the looping one plays on.
    shim::clock::advance(1000);
    driver->Update();
    EXPECT_EQ(driver->Voice(once)->state, DsVoice::kFree);
    EXPECT_EQ(driver->Voice(loop)->state, DsVoice::kPlaying);
    driver->StopVoice(loop);
    driver->Update();
    EXPECT_EQ(driver->Voice(loop)->state, DsVoice::kFree);
    EXPECT_EQ(dsm::playing_buffers(), 1); // only the keep-alive buffer
}

TEST_F(DsVoiceTest, EnvelopeRisesDecaysAndReleases) {
    Start();
    SampleDesc& s = descs[2];
    s.loop = 1;
    s.envelope = 1;
    s.attackStep = 2500;
    s.decayStep = 400;
    s.sustainLevel = -1000;
    s.releaseStep = 2000;
    const int32_t v = Play(2);
    std::vector<LONG> levels;
    for (int tick = 0; tick < 8; ++tick) {
        driver->Update();
        levels.push_back(BufferVolume(v));
    }
    // The first Update starts the voice at -6000 without a step. The attack then adds 2500 a tick
    // and is cut at 0 (-1000 + 2500 would be 1500); the decay takes off 400 a tick and holds at
    // the sustain level (-800 - 400 would pass -1000).
    EXPECT_EQ(levels, (std::vector<LONG>{-6000, -3500, -1000, 0, -400, -800, -1000, -1000}));
    driver->StopVoice(v);
    levels.clear();
    for (int tick = 0; tick < 3; ++tick) {
        driver->Update();
        levels.push_back(BufferVolume(v));
    }
    // The release takes off 2000 a tick and stops at -6000, not at -7000. The voice still counts
    // as stopping on that tick and is freed by the next one.
    EXPECT_EQ(levels, (std::vector<LONG>{-3000, -5000, -6000}));
    EXPECT_EQ(driver->Voice(v)->state, DsVoice::kStopping);
    driver->Update();
    EXPECT_EQ(driver->Voice(v)->state, DsVoice::kFree);

    // A bank whose release step is not positive still lets the voice go.
    s.releaseStep = 0;
    // A step of 0 would hold the level where it is for ever, so the voice has to be freed some
    // other way, here within two Updates of the stop.
    const int32_t w = Play(2);
    driver->Update();
    driver->Update();
    driver->StopVoice(w);
    driver->Update();
    driver->Update();
    EXPECT_EQ(driver->Voice(w)->state, DsVoice::kFree);
}

TEST_F(DsVoiceTest, KeepAliveFrequencySweepsDownAndStartsAgain) {
    Start();
    descs[0].loop = 1;
    descs[0].envelope = 1;
    descs[0].attackStep = 100;
    Play(0);
    driver->Update(); // start: no envelope step yet
    // The sweep's starting point is read rather than assumed; each check below compares with the
    // value before it.
    int32_t f = DsKeepAliveFrequency();
    // From 22050 down to 110 in tens is 2194 steps, and the jump back makes 2195, so 2300 steps
    // pass the jump at least once wherever the sweep began.
    for (int step = 0; step < 2300; ++step) {
        driver->Update();
        const int32_t next = DsKeepAliveFrequency();
        EXPECT_TRUE(next == f - 10 || (f == 110 && next == 22050)) << f << " -> " << next;
        f = next;
    }
}

TEST_F(DsVoiceTest, StopSampleRangeLetsGoOfEveryVoiceOnThoseSamples) {
    Start();
    descs[3].loop = 1;
    descs[3].envelope = 1;
    descs[3].attackStep = 6000;
    descs[3].releaseStep = 10;
    const int32_t a = Play(3);
    const int32_t b = Play(1);
    driver->Update();
    driver->LockVoice(a);
    // This voice is set up but not played: it already holds sample 2's buffer and has to be let go
    // as well.
    const int32_t setUp = driver->AllocVoice(0);
    driver->SetupVoice(setUp, 2);
    // The count comes first, then the first sample. The voices are freed inside the call, without
    // another Update, even the locked looping one that has a release; sample 1 lies outside the
    // range and plays on.
    driver->StopSampleRange(3, 2); // samples 2-4
    EXPECT_EQ(driver->Voice(a)->state, DsVoice::kFree);
    EXPECT_EQ(driver->Voice(setUp)->state, DsVoice::kFree);
    EXPECT_EQ(driver->Voice(b)->state, DsVoice::kPlaying);
    EXPECT_EQ(descs[3].bufferInUse, 0);
    EXPECT_EQ(descs[2].bufferInUse, 0);
}

// The 16 ms tick runs Update on the timer thread while the game plays and frees voices on its own.
TEST_F(DsVoiceTest, UpdateOnTheTimerThreadSkipsWhileTheGameHoldsTheVoices) {
    shim::clock::use_real();
    Start(8);
    // Static because a lambda passed as a plain function pointer cannot capture.
    static DsPlimDrv* serviced = nullptr;
    static std::atomic<int> ticks{0};
    serviced = driver;
    ticks = 0;
    const UINT timer = timeSetEvent(
        1, 1,
        [](UINT, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR) {
            serviced->Update();
            // Counted after Update returns, so the loop below waits for 30 finished ticks.
            ++ticks;
        },
        0, TIME_PERIODIC);
    ASSERT_NE(timer, 0u);
    // Nothing is compared here: the test passes if both threads get through 30 ticks. Every
    // seventh round stops samples 0 to 5, the whole bank.
    for (int i = 0; ticks.load() < 30; ++i) {
        const int32_t v = Play(i % 6, static_cast<uint16_t>(i * 977));
        if (i % 4 == 0 && v != driver->noVoice)
            driver->StopVoice(v);
        if (i % 7 == 0)
            driver->StopSampleRange(6, 0);
    }
    // The timer is stopped before TearDown deletes the driver that its callback uses.
    EXPECT_EQ(timeKillEvent(timer), TIMERR_NOERROR);
}

} // namespace
