#include "sound/crowd.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include "base/timer_wheel.h"
#include "sound/sound_bank.h"
#include "sound/sound_control.h"
#include "sound/sound_driver.h"
#include "sound/testing/recording_voice_driver.h"
#include "sound/testing/sound_test_services.h"

namespace {

// The crowd over a match bank whose samples a recording driver plays. Crowd samples are 8-bit mono at
// 22050 Hz: one second is 22050 bytes, 60 game ticks.
class CrowdTest : public ::testing::Test {
protected:
    void SetUp() override {
        StartSoundTestServices();
        // Each test at ticks of its own: the crowd remembers when it last cheered and reacted.
        static uint32_t s_start = 0;
        s_start += 10000;
        GameTickCount = s_start;
        GameWheel.AdvanceTo(s_start - 1); // the wheel's next tick is the game's present one
        g_SoundDriver.firstDriver = &driver;
        g_SoundDriver.totalVoices = 32;
        g_SoundDriver.noVoice = 32;
        g_SoundBank.descs.assign(52, SampleDesc{});
        for (SampleDesc& d : g_SoundBank.descs)
            d.dataSize = 22050;
        for (int base = 40; base <= 42; ++base) // ten seconds: the base loop keeps out of the other tests
            g_SoundBank.descs[static_cast<size_t>(base)].dataSize = 220500;
        g_SoundBank.ranges.assign(52, SampleRange{&driver, nullptr, nullptr});
        g_SoundBank.sampleCount = 52;
        g_VoiceDrivers = std::vector<std::atomic<CPlimDrv*>>(32);
        FillCrowdGroups(groups);
        CrowdAmbience::Init(groups);
        CrowdAmbience::SetVolume(40000);
    }
    void TearDown() override {
        CrowdAmbience::Shutdown();
        g_SoundBank = SoundBank{};
        g_SoundDriver.firstDriver = nullptr;
        ResetSoundControl();
    }

    // Game ticks, with the 16 ms tick stepping the layers once per game tick.
    void Run(int ticks) {
        for (int i = 0; i < ticks; ++i) {
            GameTickCount = GameTickCount.load() + 1;
            GameWheel.AdvanceTo(GameTickCount.load());
            CrowdAmbience::Tick();
        }
    }

    std::vector<int32_t> Played() const {
        std::vector<int32_t> out;
        for (const auto& p : driver.played)
            out.push_back(p.sample);
        return out;
    }

    // The last volume written to a voice playing `sample`, or -1.
    int32_t LastVolume(int32_t sample) const {
        for (auto it = driver.volumeSets.rbegin(); it != driver.volumeSets.rend(); ++it)
            if (it->sample == sample)
                return it->volume;
        return -1;
    }

    size_t StopsSoFar() const {
        return static_cast<size_t>(std::count(driver.calls.begin(), driver.calls.end(), "StopVoice"));
    }

    RecordingVoiceDriver driver;
    CrowdGroup groups[kCrowdGroups];
};

TEST_F(CrowdTest, BaseLoopStartsItsNextSampleSixteenTicksBeforeTheEnd) {
    for (int base = 40; base <= 42; ++base)
        g_SoundBank.descs[static_cast<size_t>(base)].dataSize = 22050;
    CrowdAmbience::Cheer(100, 10, 10, 10); // not started: nothing plays
    CrowdAmbience::Reaction(100);
    EXPECT_TRUE(driver.played.empty());
    CrowdAmbience::Start();
    ASSERT_EQ(driver.played.size(), 1u);
    EXPECT_TRUE(driver.played[0].sample == 40 || driver.played[0].sample == 41);
    EXPECT_EQ(driver.played[0].volume, 39999); // 65535 x 40000 / 65536
    EXPECT_EQ(CrowdAmbience::IsBusy(), 1);
    Run(43);
    EXPECT_EQ(driver.played.size(), 1u);
    Run(1); // 60 ticks long: the next one at 44, over the end of the first
    EXPECT_EQ(driver.played.size(), 2u);
    EXPECT_EQ(StopsSoFar(), 0u);
    Run(16);
    EXPECT_EQ(StopsSoFar(), 1u);
    Run(44);
    EXPECT_EQ(driver.played.size(), 3u);

    CrowdAmbience::SetBaseVariant(1);
    CrowdAmbience::StopAll();
    CrowdAmbience::Start();
    EXPECT_TRUE(driver.played.back().sample == 41 || driver.played.back().sample == 42);
}

// The base loop's next sample may find every voice taken by a burst of effects: it tries again until one is
// free, and no longer once the crowd is stopped.
TEST_F(CrowdTest, BaseLoopThatFindsNoVoiceComesBackWhenOneIsFree) {
    for (int base = 40; base <= 42; ++base)
        g_SoundBank.descs[static_cast<size_t>(base)].dataSize = 22050;
    CrowdAmbience::Start();
    ASSERT_EQ(driver.played.size(), 1u);
    driver.refuseSetup = true;
    Run(44 + 30); // the next sample was due at 44; the first ended at 60
    EXPECT_EQ(driver.played.size(), 1u);
    driver.refuseSetup = false;
    Run(1);
    EXPECT_EQ(driver.played.size(), 2u);
    Run(45); // and the loop goes on from there
    EXPECT_EQ(driver.played.size(), 3u);

    driver.refuseSetup = true;
    Run(60);
    CrowdAmbience::StopAll();
    driver.refuseSetup = false;
    Run(60);
    EXPECT_EQ(driver.played.size(), 3u);
}

TEST_F(CrowdTest, CheerRisesHoldsAndDecaysAwayOnTheTick) {
    CrowdAmbience::Start();
    CrowdAmbience::Cheer(127, 20, 40, 30);
    ASSERT_EQ(Played().back(), 50);
    EXPECT_EQ(driver.played.back().volume, 0);
    Run(21);
    EXPECT_NEAR(LastVolume(50), 39687, 4 * 39687 / 20); // 127 x 40000 / 128, written every fourth step
    Run(19);
    const int32_t held = LastVolume(50);
    EXPECT_GT(held, 39687 - 39687 / 5);
    Run(15);
    EXPECT_LT(LastVolume(50), held); // decaying after the hold
    const size_t stops = StopsSoFar();
    Run(20);
    EXPECT_EQ(StopsSoFar(), stops + 1); // at 0 the layer's voice stops
    // The next cheer starts a layer of its own.
    CrowdAmbience::Cheer(127, 20, 40, 30);
    const std::vector<int32_t> played = Played();
    EXPECT_EQ(std::count(played.begin(), played.end(), 50), 2);
}

TEST_F(CrowdTest, CheersAreRateLimitedAndSwellsAreNot) {
    CrowdAmbience::Start();
    CrowdAmbience::Cheer(127, 20, 1000, 100);
    Run(10);
    const int32_t risen = LastVolume(50);
    EXPECT_EQ(risen, 8 * (39687 / 20)); // written on every fourth step
    CrowdAmbience::Cheer(10, 1, 1, 1);  // within 20 ticks: ignored, the layer keeps rising
    Run(10);
    EXPECT_GT(LastVolume(50), risen);

    CrowdAmbience::Swell(100, 4, 1000, 100);
    Run(6);
    EXPECT_EQ(LastVolume(51), 4 * (31250 / 4));
    const size_t stops = StopsSoFar();
    CrowdAmbience::Swell(20, 1, 0, 8); // quieter than the layer now: no rise, a decay from where it is
    Run(12);
    EXPECT_LT(LastVolume(51), 31248 / 2);
    EXPECT_EQ(StopsSoFar(), stops + 1);
}

TEST_F(CrowdTest, ReactionsPlayTheirGroups) {
    CrowdAmbience::Start();
    driver.played.clear();
    CrowdAmbience::GoalReaction(1);
    CrowdAmbience::GoalReaction(0);
    CrowdAmbience::Reaction(64);
    CrowdAmbience::Reaction(64); // within 20 ticks
    CrowdAmbience::AltReaction(127);
    EXPECT_EQ(Played(), (std::vector<int32_t>{46, 45, 44, 43}));
    EXPECT_EQ(driver.played[2].volume, 20000);
    Run(61); // one-shots end with their samples
    EXPECT_GE(StopsSoFar(), 4u);
}

TEST_F(CrowdTest, FadeOutAllLowersEverythingThenStops) {
    CrowdAmbience::Start();
    CrowdAmbience::Swell(127, 1, 1000, 10);
    Run(5);
    CrowdAmbience::FadeOutAll(2500);
    Run(26);
    EXPECT_EQ(CrowdAmbience::IsBusy(), 1);
    Run(1); // 65535 / 2500: 27 ticks
    EXPECT_EQ(CrowdAmbience::IsBusy(), 0);
    driver.played.clear();
    CrowdAmbience::Cheer(127, 1, 1, 1); // stopped: silent until the next start
    EXPECT_TRUE(driver.played.empty());
}

// The announcer's reactions and the 16 ms tick on the timer thread, the match's events on the main thread.
TEST_F(CrowdTest, TimerThreadAndMainThreadMeetSafely) {
    CrowdAmbience::Start();
    std::atomic<bool> done{false};
    std::thread timer([&done] {
        for (int i = 0; !done.load(); ++i) {
            CrowdAmbience::Tick();
            if (i % 50 == 0)
                CrowdAmbience::Swell(90, 5, 5, 5);
        }
    });
    for (int i = 0; i < 300; ++i) {
        CrowdAmbience::Cheer(static_cast<uint8_t>(i % 128), 3, 3, 3);
        Run(1);
        if (i % 60 == 0)
            CrowdAmbience::Start();
        if (i % 97 == 0)
            CrowdAmbience::FadeOutAll(5000);
    }
    done = true;
    timer.join();
}

uint32_t BankU32(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

// A sample of the stand-in match bank as signed 8-bit values, empty when the bank lacks it.
std::vector<int> StandInCrowdSample(int number) {
    std::ifstream in(INSTALL_DIR "/sound/data/fl98pem.wax", std::ios::binary);
    const std::vector<uint8_t> bank((std::istreambuf_iterator<char>(in)), {});
    if (bank.size() < 96 || static_cast<uint32_t>(number) >= BankU32(bank, 52))
        return {};
    const size_t record = BankU32(bank, 24) + 52 * static_cast<size_t>(number);
    if (record + 52 > bank.size() || bank[record + 14] != 8)
        return {};
    const size_t from = BankU32(bank, 36) + BankU32(bank, record + 20), size = BankU32(bank, record + 24);
    if (from + size > bank.size())
        return {};
    std::vector<int> out;
    for (size_t i = from; i < from + size; ++i)
        out.push_back(bank[i] - 128);
    return out;
}

// The base loop starts its next sample 16 ticks before the one playing ends, and the crowd is never meant
// to breathe with it: across each restart the stand-in murmur keeps the level it has inside a sample.
TEST(StandInCrowd, TheBaseLoopKeepsItsLevelAcrossEachRestart) {
    const std::vector<int> samples[] = {StandInCrowdSample(40), StandInCrowdSample(41),
                                        StandInCrowdSample(42)};
    for (const auto& s : samples)
        ASSERT_GT(s.size(), 22050u) << "the stand-in bank's base samples";
    constexpr size_t kWindow = 22050 / 20;
    for (int from = 0; from < 3; ++from) {
        const int to = (from + 1) % 3;
        SCOPED_TRACE(testing::Message() << "sample " << 40 + from << " into " << 40 + to);
        const std::vector<int>& a = samples[from];
        const std::vector<int>& b = samples[to];
        // As the crowd times it: its length in whole ticks, at 11025 (22050 Hz) and a byte a frame.
        const size_t ticks = 120 * a.size() / (4 * 11025);
        const size_t restart = (ticks - 16) * 22050 / 60;
        std::vector<double> sum(restart + b.size(), 0.0);
        for (size_t i = 0; i < a.size(); ++i)
            sum[i] += a[i];
        for (size_t i = 0; i < b.size(); ++i)
            sum[restart + i] += b[i];
        auto level = [&sum](size_t at) {
            double power = 0;
            for (size_t i = at; i < at + kWindow; ++i)
                power += sum[i] * sum[i];
            return std::sqrt(power / kWindow);
        };
        // Inside the first sample, from half a second in to the restart, windows of 50 ms.
        std::vector<double> inside;
        for (size_t at = 11025; at + kWindow <= restart; at += kWindow)
            inside.push_back(level(at));
        std::sort(inside.begin(), inside.end());
        const double quiet = inside[inside.size() / 10];
        double lowest = 1e9;
        for (size_t at = restart - kWindow / 2; at + kWindow <= a.size() + kWindow / 2; at += kWindow / 4)
            lowest = std::min(lowest, level(at));
        EXPECT_GT(20 * std::log10(lowest / quiet), -1.5) << "at the restart the murmur dips";
    }
}

} // namespace
