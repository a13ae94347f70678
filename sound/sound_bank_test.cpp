#include "sound/sound_bank.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>

#include "audiodrv/ds/ds_voice_driver.h"
#include "shim/machine/clock.h"
#include "shim/machine/dsound.h"
#include "shim/mmsystem.h"
#include "shim/testing/dsound_fixture.h"
#include "sound/sound_driver.h"
#include "sound/sound_scripts.h"
#include "sound/sound_system.h"
#include "sound/testing/recording_voice_driver.h"
#include "sound/testing/sound_test_services.h"
#include "sound_bank_writer.h"

namespace {

namespace dsm = shim::dsound;
using datagen::bank_data;
using datagen::bank_header;
using datagen::BankSample;
using datagen::Bytes;

// A sample of `frames` 16-bit mono frames, each holding `value`.
BankSample Sample(int16_t value, size_t frames = 2205, uint8_t priority = 0) {
    BankSample s;
    s.priority = priority;
    for (size_t i = 0; i < frames; ++i) {
        s.data.push_back(static_cast<uint8_t>(value));
        s.data.push_back(static_cast<uint8_t>(value >> 8));
    }
    return s;
}

// Banks loaded into the stand-in DirectSound and played by dsaudio's voices.
class SoundBankTest : public shim::test::DirectSoundFixture {
protected:
    void SetUp() override {
        DirectSoundFixture::SetUp();
        g_SoundDriver.directSound = ds;
        driver = new DsPlimDrv;
        ASSERT_EQ(driver->Init(g_SoundDriver.directSound, nullptr, nullptr, nullptr), 0);
        g_SoundDriver.firstDriver = driver;
        g_SoundDriver.totalVoices = g_SoundDriver.noVoice = 32;
        g_VoiceDrivers = std::vector<std::atomic<CPlimDrv*>>(32);
        g_SoundVoiceUpdate = 1;
    }
    void TearDown() override {
        g_BankReady = 0;
        driver->Shutdown();
        delete driver;
        g_SoundDriver.firstDriver = nullptr;
        FreeSoundBank();
        if (g_SoundBank.output)
            g_SoundBank.output->Release();
        g_SoundBank = SoundBank{};
        g_SoundDriver.directSound = nullptr;
        DirectSoundFixture::TearDown();
    }

    void Load(uint32_t declared, const std::vector<BankSample>& samples, uint32_t first = 0) {
        const Bytes header = bank_header(declared);
        ASSERT_TRUE(LoadSoundBank(header.data(), static_cast<uint32_t>(header.size())));
        const Bytes data = bank_data(samples, first);
        ASSERT_TRUE(LoadSoundSamples(data.data(), static_cast<uint32_t>(data.size())));
    }

    DsPlimDrv* driver = nullptr;
};

TEST_F(SoundBankTest, SamplesLandInBuffersOfTheirOwn) {
    std::vector<BankSample> samples;
    for (int i = 0; i < 10; ++i)
        samples.push_back(Sample(static_cast<int16_t>(100 * (i + 10)), 100 + i));
    Load(30, samples, 10);
    ASSERT_EQ(g_SoundBank.sampleCount, 30);
    EXPECT_EQ(g_BankReady.load(), 1);
    ASSERT_NE(g_SoundBank.output, nullptr);
    for (int i = 0; i < 30; ++i) {
        const bool filled = i >= 10 && i < 20;
        EXPECT_EQ(g_SoundBank.descs[i].buffer != nullptr, filled) << i;
        if (!filled) {
            EXPECT_EQ(g_SoundBank.ranges[i].dataStart, nullptr);
            continue;
        }
        const SampleRange& r = g_SoundBank.ranges[i];
        EXPECT_EQ(r.owner, driver);
        EXPECT_EQ(r.dataEnd - r.dataStart, 2 * (100 + i - 10));
        int16_t first = 0;
        std::memcpy(&first, r.dataStart, 2);
        EXPECT_EQ(first, 100 * i);
    }
    // Samples without buffers, and numbers outside the bank, play nothing.
    PlaySample(3, 65535, 0);
    PlaySample(30, 65535, 0);
    PlaySample(-1, 65535, 0);
    EXPECT_EQ(AllocVoiceForSample(3), g_SoundDriver.noVoice);
    EXPECT_EQ(dsm::playing_buffers(), 1); // the keep-alive only
    PlaySample(12, 65535, 0);
    UpdateSound();
    EXPECT_EQ(dsm::playing_buffers(), 2);
    VoicePlay(32); // beyond the voices: ignored
    EXPECT_EQ(VoiceGetStatus(40, 12), 0);
}

TEST_F(SoundBankTest, ANewBankStopsTheOldSamplesBeforeTheirBuffersGo) {
    Load(4, {Sample(1000), Sample(2000), Sample(3000), Sample(4000)});
    g_SoundBank.descs[1].loop = 1;
    PlaySample(1, 65535, 0);
    PlaySample(2, 65535, 0);
    const int32_t kept = AllocVoiceForSample(3); // set up, never played
    ASSERT_NE(kept, g_SoundDriver.noVoice);
    UpdateSound();
    EXPECT_EQ(dsm::playing_buffers(), 3);
    Load(2, {Sample(-500), Sample(-600)});
    EXPECT_EQ(dsm::playing_buffers(), 1); // the new keep-alive
    EXPECT_EQ(driver->Voice(kept)->state, DsVoice::kFree);
    // 2 samples, the output and the keep-alive.
    EXPECT_EQ(dsm::live_buffers(), 4);
    dsm::start_recording();
    PlaySample(0, 65535, 0);
    UpdateSound();
    shim::clock::advance(20);
    EXPECT_EQ(dsm::stop_recording()[2 * 400], -500);
}

TEST_F(SoundBankTest, DamagedBankFilesLoadOnlyWhatIsThere) {
    std::vector<BankSample> samples = {Sample(10), Sample(20), Sample(30)};
    Bytes header = bank_header(2);
    ASSERT_TRUE(LoadSoundBank(header.data(), static_cast<uint32_t>(header.size())));
    Bytes data = bank_data(samples);
    // The third record claims more data than the file holds; the header made room for two samples only.
    data[96 + 2 * 52 + 24] = 0xFF;
    data[96 + 2 * 52 + 25] = 0xFF;
    // Each is told as damage (the caller names the file), and what fits loads all the same.
    EXPECT_FALSE(LoadSoundSamples(data.data(), static_cast<uint32_t>(data.size())));
    EXPECT_EQ(g_SoundBank.sampleCount, 2);
    EXPECT_NE(g_SoundBank.descs[1].buffer, nullptr);

    // A record whose data lies past the end of the file gets no buffer; cut files and headers are refused.
    data = bank_data({Sample(10)});
    data[96 + 24] = 0xFF; // its size
    data[96 + 25] = 0xFF;
    data[96 + 26] = 0xFF;
    EXPECT_FALSE(LoadSoundSamples(data.data(), static_cast<uint32_t>(data.size())));
    EXPECT_EQ(g_SoundBank.descs[0].buffer, nullptr);
    EXPECT_FALSE(LoadSoundSamples(data.data(), 95));
    EXPECT_FALSE(LoadSoundBank(header.data(), 67));
    EXPECT_EQ(g_SoundBank.sampleCount, 0);
    header = bank_header(0xFFFFFF);
    EXPECT_FALSE(LoadSoundBank(header.data(), static_cast<uint32_t>(header.size())));
    EXPECT_EQ(g_SoundBank.sampleCount, 0);

    // Groups past table C are none: the next bank does not stop two billion of them.
    header = bank_header(1);
    LoadSoundBank(header.data(), static_cast<uint32_t>(header.size()));
    data = bank_data({Sample(10)});
    for (int i = 0; i < 4; ++i)
        data[68 + i] = 0xFF; // table C's count
    EXPECT_FALSE(LoadSoundSamples(data.data(), static_cast<uint32_t>(data.size())));
    EXPECT_LE(static_cast<size_t>(g_SoundBank.groupCount), g_SoundBank.auxC.size() / 4);
}

TEST(SoundVoices, AllocVoiceForSampleGivesNoVoiceWhenItCannotBeSetUp) {
    RecordingVoiceDriver recorder(4);
    g_SoundDriver.firstDriver = &recorder;
    g_SoundDriver.totalVoices = g_SoundDriver.noVoice = 4;
    g_VoiceDrivers = std::vector<std::atomic<CPlimDrv*>>(4);
    g_SoundBank.descs.assign(2, SampleDesc{});
    g_SoundBank.ranges.assign(2, SampleRange{&recorder, nullptr, nullptr});
    g_SoundBank.sampleCount = 2;
    EXPECT_EQ(AllocVoiceForSample(1), 0);
    EXPECT_EQ(recorder.VoiceStatus(0, 1) & 4, 4); // handed out locked
    recorder.refuseSetup = true;
    EXPECT_EQ(AllocVoiceForSample(1), 4);
    PlaySample(1, 100, 0);
    EXPECT_TRUE(recorder.played.empty());

    // Nothing is serviced while no bank is ready.
    g_SoundVoiceUpdate = 1;
    g_BankReady = 0;
    UpdateSound();
    EXPECT_EQ(recorder.updates, 0);
    g_BankReady = 1;
    UpdateSound();
    EXPECT_EQ(recorder.updates, 1);
    g_BankReady = 0;
    g_SoundBank = SoundBank{};
    g_SoundDriver.firstDriver = nullptr;
}

// A bank that loads while the 16 ms tick is in the drivers waits for the tick to leave them: until then the
// drivers read the old bank's sample tables and buffers, which the load frees.
TEST(SoundVoices, ABankLoadWaitsForAnUpdateAlreadyInTheDrivers) {
    RecordingVoiceDriver recorder(4);
    g_SoundDriver.firstDriver = &recorder;
    g_SoundDriver.totalVoices = g_SoundDriver.noVoice = 4;
    g_VoiceDrivers = std::vector<std::atomic<CPlimDrv*>>(4);
    g_SoundVoiceUpdate = 1;
    g_BankReady = 1;
    std::atomic<bool> inside{false};
    bool touched = false;
    recorder.whileUpdating = [&] {
        inside = true;
        while (g_BankReady.load()) // the load has begun
            std::this_thread::yield();
        // The drivers' work takes a while; nothing of their tables may change under it.
        for (int i = 0; i < 20000 && recorder.tableCalls.load() == 0; ++i)
            std::this_thread::yield();
        touched = recorder.tableCalls.load() != 0;
    };
    std::thread tick(UpdateSound);
    while (!inside.load())
        std::this_thread::yield();
    const Bytes header = bank_header(2);
    LoadSoundBank(header.data(), static_cast<uint32_t>(header.size()));
    tick.join();
    EXPECT_FALSE(touched);
    EXPECT_EQ(recorder.tableCalls.load(), 3); // the old samples stopped, then the new tables handed over
    EXPECT_EQ(recorder.updates, 1);

    FreeSoundBank();
    g_SoundBank = SoundBank{};
    g_SoundDriver.firstDriver = nullptr;
}

// The 16 ms tick services the voices on the timer thread while the game plays samples on its own.
TEST_F(SoundBankTest, TheTickAndTheGameShareTheVoices) {
    shim::clock::use_real();
    Load(6, {Sample(100), Sample(200), Sample(300), Sample(400), Sample(500), Sample(600)});
    static std::atomic<int> ticks{0};
    ticks = 0;
    const UINT timer = timeSetEvent(
        1, 1,
        [](UINT, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR) {
            UpdateSound();
            ++ticks;
        },
        0, TIME_PERIODIC);
    ASSERT_NE(timer, 0u);
    for (int i = 0; ticks.load() < 30; ++i) {
        PlaySample(i % 6, static_cast<uint16_t>(i * 331), static_cast<int8_t>(i % 255 - 127));
        UpdateSound(); // as a long read does on the main thread
    }
    EXPECT_EQ(timeKillEvent(timer), TIMERR_NOERROR);
}

// A new bank's data stops the script groups from its table C's first index up to the count the last bank
// left, each group with the scripts of its low byte: a bank of 300 groups from 250 on stops bytes 250 to 255
// and 0 to 43, one of 262,144 every script.
TEST(SoundBankGroups, TheDataStopsTheGroupsFromItsFirstIndexOn) {
    StartSoundTestServices();
    RecordingVoiceDriver recorder(16);
    g_SoundDriver.firstDriver = &recorder;
    g_SoundDriver.totalVoices = g_SoundDriver.noVoice = 16;
    g_VoiceDrivers = std::vector<std::atomic<CPlimDrv*>>(16);
    SoundSequencesInit();
    const std::vector<uint16_t> script = {0x1000, 0x7FFF, 0x2FFF}; // sample 0, a long wait
    const std::vector<uint16_t> groups = {0, 3, 10, 19, 20, 43, 44, 249, 250, 255, 266, 300};
    const struct {
        int32_t count;
        uint32_t from;
        std::vector<uint16_t> stopped;
    } cases[] = {
        {20, 10, {10, 19, 266}},
        {270, 266, {10, 266}},
        {300, 250, {0, 3, 10, 19, 20, 43, 250, 255, 266}},
        {262144, 0, groups},
        {5, 5, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.from);
        g_SoundBank.descs.assign(1, SampleDesc{});
        g_SoundBank.ranges.assign(1, SampleRange{&recorder, nullptr, nullptr});
        g_SoundBank.sampleCount = 1;
        std::vector<int32_t> owners(groups.size());
        for (size_t i = 0; i < groups.size(); ++i)
            ASSERT_NE(StartSoundScript(script.data(), 3, groups[i], 1, 65535, &owners[i]), nullptr);
        {
            std::lock_guard<std::mutex> hold(SequenceLock());
            g_SequenceWheel.AdvanceTo(g_SequenceWheel.now + 1);
        }
        g_SoundBank.groupCount = c.count;
        g_SoundBank.auxC.assign(size_t(c.from) * 4, 0);
        Bytes data = bank_data({});
        for (int i = 0; i < 4; ++i)
            data[64 + i] = static_cast<uint8_t>(c.from >> 8 * i);
        LoadSoundSamples(data.data(), static_cast<uint32_t>(data.size()));
        for (size_t i = 0; i < groups.size(); ++i) {
            const bool stopped = std::find(c.stopped.begin(), c.stopped.end(), groups[i]) != c.stopped.end();
            EXPECT_EQ(owners[i], stopped ? 0 : 1) << "group " << groups[i];
        }
        for (int32_t g = 0; g < 256; ++g)
            StopSequenceGroup(g);
    }
    SoundSequencesFree();
    g_SoundBank = SoundBank{};
    g_SoundDriver.firstDriver = nullptr;
    g_SoundDriver.totalVoices = g_SoundDriver.noVoice = 32;
}

} // namespace
