/*
 * Runs short hand-written scripts against a recording voice driver and checks which voice calls
 * they make, at which tick, and what they give back at the end. The fixture installs the recorder
 * as the driver of both samples, so a test can read the plays from its lists. Time moves through
 * RunTo, which holds SequenceLock as the sound tick does. The owner word given to StartSoundScript
 * shows whether a script still runs: 1 from its start, 0 once it has ended or been stopped.
 */
#include "sound/sound_scripts.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "sound/sound_bank.h"
#include "sound/sound_driver.h"
#include "sound/testing/recording_voice_driver.h"
#include "sound/testing/sound_test_services.h"

namespace {

// Scripts on a recording voice driver with two samples, the sequence wheel advanced by hand.
class SoundScriptTest : public ::testing::Test {
protected:
    // The voice counts must be set before SoundSequencesInit, which sizes its table of voice
    // owners from totalVoices. Voices run from 0 to 3, and 4 stands for no voice.
    void SetUp() override {
        StartSoundTestServices();
        g_SoundDriver.firstDriver = &recorder;
        g_SoundDriver.totalVoices = g_SoundDriver.noVoice = 4;
        g_VoiceDrivers = std::vector<std::atomic<CPlimDrv*>>(4);
        g_SoundBank.descs.assign(2, SampleDesc{});
        g_SoundBank.ranges.assign(2, SampleRange{&recorder, nullptr, nullptr});
        g_SoundBank.sampleCount = 2;
        SoundSequencesInit();
    }
    // The bank and the driver state point at the recorder, which dies with the fixture, so both
    // are cleared here.
    void TearDown() override {
        SoundSequencesFree();
        g_SoundBank = SoundBank{};
        g_SoundDriver.firstDriver = nullptr;
        g_SoundDriver.totalVoices = g_SoundDriver.noVoice = 32;
    }
    // Advances the sequence wheel tick by tick up to `tick`.
    void RunTo(uint32_t tick) {
        std::lock_guard<std::mutex> hold(SequenceLock());
        g_SequenceWheel.AdvanceTo(tick);
    }
    int Count(const char* call) const {
        int n = 0;
        for (const auto& c : recorder.calls)
            n += c == call;
        return n;
    }

    RecordingVoiceDriver recorder{4};
};

// By tick: 0 plays and waits 5; 5 opens the loop, plays and waits 3; at 8 the loop count drops
// from 2 to 1 and 0xB002 goes back three words to 0x8003, which plays again; at 11 the count
// reaches 0 and 0xD000 ends the script. That makes three plays and two frequency changes.
TEST_F(SoundScriptTest, PlaysWaitsLoopsAndLetsGoOfItsVoiceAtTheEnd) {
    const std::vector<uint16_t> script = {
        0x1001,        // sample 1 on a voice, pan + 8
        0x3FE0,        // full volume (127 at the scale)
        0x7005,        // play, wait 5
        0xA080,        // loop twice:
        0x8003, 11025, //   22,050 Hz and play, wait 3
        0xB002,        //   back to the play
        0xD000,
    };
    int32_t owner = 0;
    ASSERT_NE(StartSoundScript(script.data(), static_cast<uint32_t>(script.size()), 1, 2, 32768, &owner),
              nullptr);
    EXPECT_EQ(owner, 1);
    RunTo(0);
    ASSERT_EQ(recorder.played.size(), 1u);
    EXPECT_EQ(recorder.played[0].sample, 1);
    // 66,584,576 shifted right by 16 bits: 1016.
    EXPECT_EQ(recorder.played[0].volume, 127 * 32768 * 16 >> 16);
    EXPECT_EQ(recorder.played[0].pan, 8);
    RunTo(4);
    EXPECT_EQ(recorder.played.size(), 1u);
    RunTo(5);
    EXPECT_EQ(recorder.played.size(), 2u);
    RunTo(8);
    EXPECT_EQ(recorder.played.size(), 3u);
    EXPECT_EQ(owner, 1);
    RunTo(11); // the loop is done: the script ends
    EXPECT_EQ(recorder.played.size(), 3u);
    EXPECT_EQ(Count("SetVoiceFrequency"), 2);
    EXPECT_EQ(owner, 0);
    EXPECT_EQ(recorder.VoiceStatus(0, 1), 0); // unlocked
    EXPECT_GE(Count("StopVoice"), 1);
}

// The first case opens a loop with count 0, which is never counted down, and 0xB000 jumps to
// itself, so only the limit of 4096 words per run ends it.
TEST_F(SoundScriptTest, BrokenScriptsEndInsteadOfSpinningOrOverrunning) {
    const struct {
        const char* what;
        std::vector<uint16_t> words;
    } cases[] = {
        {"a loop without a wait", {0xA000, 0xB000}},
        {"a seventh loop", {0xA040, 0xA040, 0xA040, 0xA040, 0xA040, 0xA040, 0xA040, 0x2001, 0xB001}},
        {"a loop end with no loop", {0xB000}},
        {"a jump before the start", {0xA080, 0xB00A}},
        {"an extension call", {0xC001, 0x2001}},
        {"the end of the words", {0x2001}},
        {"a frequency word missing", {0x8001}},
        {"skipped words past the end", {0x0400}},
        {"no words", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        int32_t owner = 0;
        static const uint16_t kNone = 0;
        // StartSoundScript refuses null words, and an empty vector may have a null data pointer.
        const uint16_t* words = c.words.empty() ? &kNone : c.words.data();
        ASSERT_NE(StartSoundScript(words, static_cast<uint32_t>(c.words.size()), 3, 0, 65535, &owner),
                  nullptr);
        const uint32_t start = g_SequenceWheel.now;
        // The second tick is for the script 0x2001, which waits one tick before it runs off its
        // end.
        RunTo(start + 2);
        EXPECT_EQ(owner, 0);
        std::lock_guard<std::mutex> hold(SequenceLock());
        // Mask 0 with key 0 matches any timer still running.
        EXPECT_EQ(StopSequence(g_SequenceWheel, 0, 0), 0); // nothing left on the wheel
    }
}

TEST_F(SoundScriptTest, StoppingAGroupStopsOnlyItsScripts) {
    // The waits of 4095 ticks keep all three scripts running at tick 1.
    const std::vector<uint16_t> script = {0x1000, 0x7FFF, 0x2FFF};
    int32_t first = 0, second = 0, other = 0;
    StartSoundScript(script.data(), 3, 1, 0, 65535, &first);
    // Identifier 0x01070000: the group mask drops the key, leaving 0x01000000 as for key 0.
    StartSoundScript(script.data(), 3, 1, 7, 65535, &second);
    StartSoundScript(script.data(), 3, 2, 0, 65535, &other);
    RunTo(1);
    StopSequenceGroup(1);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 0);
    EXPECT_EQ(other, 1);
    StopSequenceGroup(2);
    EXPECT_EQ(other, 0);
}

// Freeing the scripts gives their timers back, a cancelled one still waiting for its tick and a running one
// alike: the pool hands out the last freed first.
TEST_F(SoundScriptTest, FreeingTheScriptsReturnsEveryTimerOnTheWheel) {
    const std::vector<uint16_t> script = {0x1000, 0x7FFF, 0x2FFF};
    int32_t stopped = 0, running = 0;
    TimerNode* a = StartSoundScript(script.data(), 3, 1, 0, 65535, &stopped);
    TimerNode* b = StartSoundScript(script.data(), 3, 2, 0, 65535, &running);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    RunTo(1);
    StopSequenceGroup(1);
    SoundSequencesFree();
    void* first = g_TimerPool->Alloc();
    void* second = g_TimerPool->Alloc();
    EXPECT_TRUE((first == a && second == b) || (first == b && second == a)) << first << " " << second;
    g_TimerPool->Free(second);
    g_TimerPool->Free(first);
    SoundSequencesInit();
}

} // namespace
