/*
 * Checks what the sound system does with sound events by posting them through SoundEvent and
 * looking at the results. The fixture sets the sound globals up by hand, installs the dispatcher
 * as the event sink and lets a recording driver take the place of real voices. Tests then compare
 * the samples and volumes in driver.played, or the state left in g_SoundControl: the phase, the
 * commentary ring, the side pair and cache, and the loaded sets. The last two tests do without the
 * fixture and check the posting side, one of them through a recording sink.
 */
#include "sound/sound_dispatcher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/timer_wheel.h"
#include "match/event_hooks.h"
#include "match/game_data.h"
#include "match/testing/recording_sound_sink.h"
#include "sound/crowd.h"
#include "sound/sound_bank.h"
#include "sound/sound_control.h"
#include "sound/sound_driver.h"
#include "sound/sound_posters.h"
#include "sound/testing/recording_voice_driver.h"
#include "sound/testing/sound_test_services.h"

namespace {

// The dispatcher over a match bank of 52 samples whose voices a recording driver plays.
class SoundDispatcherTest : public ::testing::Test {
protected:
    // Each bank entry and the driver list point at the fixture's own driver, so played samples end
    // up in driver.played. The ready flag is raised last, once the bank, the voices and the sink
    // are in place, because events are refused with -1 while it is 0.
    void SetUp() override {
        StartSoundTestServices();
        g_SoundDriver.firstDriver = &driver;
        g_SoundDriver.totalVoices = 32;
        // Voices are numbered 0 to 31, so 32 can never be a real voice and serves as the "none"
        // answer.
        g_SoundDriver.noVoice = 32;
        g_SoundBank.descs.assign(52, SampleDesc{});
        g_SoundBank.ranges.assign(52, SampleRange{&driver, nullptr, nullptr});
        g_SoundBank.sampleCount = 52;
        // Atomics cannot be copied, so the table is replaced by a newly built vector instead of
        // being filled with assign.
        g_VoiceDrivers = std::vector<std::atomic<CPlimDrv*>>(32);
        // An odd tick: sounds with a pair of samples take the first one, such as 18 for a slap
        // shot, until a test changes the tick.
        SoundTickCount = 5;
        InstallSoundDispatcher();
        g_SoundReady = 1;
    }
    // The bank, the driver list and the sink setting are globals that outlive the fixture. They
    // must let go of the driver here, because it is destroyed with the fixture right after this,
    // and the next test must start from reset control state.
    void TearDown() override {
        CrowdAmbience::Shutdown();
        g_SoundBank = SoundBank{};
        g_SoundDriver.firstDriver = nullptr;
        SetSoundEventSink(nullptr);
        ResetSoundControl();
    }

    // The samples played by one event, freeing the voices afterwards.
    std::vector<int32_t> SamplesOf(int code, SoundArg a = 0, SoundArg b = 0, SoundArg c = 0) {
        // Cleared before the event and not after it, so that driver.played still holds this
        // event's entries when the caller goes on to check their volume.
        driver.played.clear();
        SoundEvent(code, a, b, c);
        driver.EndAll();
        std::vector<int32_t> out;
        for (const auto& p : driver.played)
            out.push_back(p.sample);
        return out;
    }

    RecordingVoiceDriver driver;
};

using Samples = std::vector<int32_t>;

// The expected volumes come out one below the loudness because the full effects volume is 65535,
// not 65536, and the product is rounded down: 1000 * 65535 / 65536 gives 999, and 0x8000 gives
// 32767.
TEST_F(SoundDispatcherTest, PlaySoundsPickTheirSamplesAndLoudness) {
    struct Case {
        int code;
        SoundArg a, b, c;
        Samples samples;
        uint16_t volume; // of the first sample
    };
    // In the kSoundHit rows c picks the sample: 0, 1, 2 and 3 give 16, 17, 15 and 14, and 5 gives
    // silence. A loudness of 0x10000 still plays its sample, but at volume 0. An empty list means
    // that the event must play nothing; its volume is not looked at.
    const Case cases[] = {
        {kSoundWhistle, 0, 0, 0, {0}, 45599},
        {kSoundSlapShot, 0x8000, 0, 0, {18}, 32767},
        {kSoundWristShot, 1000, 0, 0, {1}, 999},
        {kSoundWristShotAlt, 0x10000, 0, 0, {1}, 0},
        {kSoundHit, 40000, 0, 0, {16}, 39999},
        {kSoundHit, 40000, 1, 1, {17}, 39999},
        {kSoundHit, 40000, 0, 2, {15}, 39999},
        {kSoundHit, 40000, 0, 3, {14}, 39999},
        {kSoundHit, 40000, 0, 5, {}, 0},
        {kSoundBigHit, 500, 0, 0, {26}, 499},
        {kSoundPlayerBoards, 500, 0, 0, {27}, 499},
        {kSoundPlayerThrown, 500, 0, 0, {28}, 499},
        {kSoundPuckGlass, 500, 0, 0, {24}, 499},
        {kSoundPuckBoards, 500, 0, 0, {12}, 499},
        {kSoundPost, 500, 0, 0, {29}, 499},
        {kSoundPuckLanding, 500, 0, 0, {5}, 499},
        {kSoundSaveFollowUp, 500, 0, 0, {11}, 499},
        {kSoundStickCheck, 500, 0, 0, {23}, 499},
        {kSoundPass, 65535, 0, 0, {1}, 9999},
        {kSoundPassReceived, 500, 0, 0, {3}, 499},
        {kSoundPunch, 0, 0, 0, {34}, 37999},
        {kSoundPunchBlocked, 0, 0, 0, {34}, 37999},
        {kSoundSaveAlt, 500, 0, 0, {9}, 499},
        {kSoundPlayerDown, 500, 0, 0, {10}, 499},
        {kSoundPokeCheck, 500, 0, 0, {22}, 499},
        {kSoundStickOnPuck, 500, 0, 0, {31}, 499},
        {kSoundStoppage, 0, 0, 0, {0}, 45599},
        {kSoundPeriodEnd, 0, 0, 0, {36}, 65534},
        {kSoundShotWide, 0, 0, 0, {}, 0},
        {kSoundRush, 0, 0, 0, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "code " << c.code << " a " << c.a << " c " << c.c);
        EXPECT_EQ(SamplesOf(c.code, c.a, c.b, c.c), c.samples);
        // A silent case leaves driver.played empty, so there is no first entry to read.
        if (!c.samples.empty()) {
            EXPECT_EQ(driver.played[0].volume, c.volume);
        }
    }
    // An even sound tick takes the second of each pair.
    SoundTickCount = 6;
    EXPECT_EQ(SamplesOf(kSoundSlapShot, 1), Samples{19});
    EXPECT_EQ(SamplesOf(kSoundPuckGlass, 1), Samples{25});
    EXPECT_EQ(SamplesOf(kSoundPuckBoards, 1), Samples{13});
    EXPECT_EQ(SamplesOf(kSoundPost, 1), Samples{30});
    // Posted with loudness 0, yet a sample is still expected.
    EXPECT_EQ(SamplesOf(kSoundPass), Samples{2});
    EXPECT_EQ(SamplesOf(kSoundPassReceived, 1), Samples{4});
}

// A save reaches the sound system as the simulation's hook posts it: 119 with the save's class, then a
// follow-up (120, 121 or 122) with its loudness and the goalie's side. The crowd reacts at that loudness:
// to the home goalie's saves with the reaction, to the visitors' with the other one.
TEST_F(SoundDispatcherTest, TheCrowdAnswersEverySaveAtItsLoudness) {
    static CrowdGroup groups[kCrowdGroups]; // the crowd keeps the table, as the dispatcher's own lives on
    FillCrowdGroups(groups);
    CrowdAmbience::Init(groups);
    SetCrowdVolume(10, 0);
    CrowdAmbience::Start();
    struct Case {
        int side, saveClass, followUp, level;
        int32_t reaction; // the crowd's sample
    };
    // Each follow-up code appears once for either side, so the expected sample can only follow
    // from the side: 44 for side 0, 43 for side 1.
    const Case cases[] = {
        {0, 0, 121, 100, 44}, {0, 1, 122, 250, 44}, {0, 2, 120, 180, 44},
        {1, 0, 120, 100, 43}, {1, 2, 121, 250, 43}, {1, 1, 122, 60, 43},
    };
    // A save may play effects of its own beside the crowd, so only the two reaction samples are
    // counted.
    auto isReaction = [](const RecordingVoiceDriver::Played& p) { return p.sample == 43 || p.sample == 44; };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "side " << c.side << " follow-up " << c.followUp);
        GameTickCount = GameTickCount.load() + 100; // past the crowd's gap between two reactions
        driver.played.clear();
        SoundEvent(kSoundSave, c.saveClass, c.side, 0);
        SoundEvent(c.followUp, c.level * 256, c.side, 0);
        // Must be an ASSERT: it stops the test when no reaction was played, and the find_if result
        // below is dereferenced without a check for end().
        ASSERT_EQ(std::count_if(driver.played.begin(), driver.played.end(), isReaction), 1);
        const auto reaction = std::find_if(driver.played.begin(), driver.played.end(), isReaction);
        EXPECT_EQ(reaction->sample, c.reaction);
        // The shift halves the level: 100 * 256 >> 9 is 50, and 250 gives 125. The crowd volume
        // then scales that in 128ths.
        EXPECT_EQ(reaction->volume, (c.level * 256 >> 9) * g_SoundControl.crowdVolume / 128);
        driver.EndAll();
    }
}

// Two separate gates are tested: the effects volume, whose level 0 also clears effectsOn, and the
// match sound switch. Some codes pass both by.
TEST_F(SoundDispatcherTest, EnablesAndVolumesGateTheEffects) {
    SetEffectsVolume(5, 0);
    // One step is 6553, so level 5 gives 32765 and level 10 gives 65530, just inside 16 bits.
    EXPECT_EQ(g_SoundControl.effectsVolume, 5 * 6553);
    EXPECT_EQ(SamplesOf(kSoundWhistle), Samples{0});
    EXPECT_EQ(driver.played[0].volume, 32765u * 45600 / 65536);
    SetEffectsVolume(11, 0); // a damaged setting counts as the loudest
    EXPECT_EQ(g_SoundControl.effectsVolume, 65530);
    SetEffectsVolume(0, 0);
    EXPECT_FALSE(g_SoundControl.effectsOn);
    EXPECT_EQ(SamplesOf(kSoundWhistle), Samples{});
    EXPECT_EQ(SamplesOf(kSoundPokeCheck, 65535), Samples{22}); // no enable test
    // Effects go back to full first, so that the silence below can only come from the match sound
    // switch.
    SetEffectsVolume(10, 0);
    SoundEvent(kSoundMatchSoundOff, 0, 0, 0);
    EXPECT_EQ(SamplesOf(kSoundPuckLanding, 100), Samples{});
    EXPECT_EQ(SamplesOf(kSoundStickOnPuck, 100), Samples{31});
    SoundEvent(kSoundMatchSoundOn, 0, 0, 0);
    EXPECT_EQ(SamplesOf(kSoundPuckLanding, 100), Samples{5});
}

// The phase decides whether an event sounds and which sample it takes. It is written directly
// here, to reach each phase without playing a match through.
TEST_F(SoundDispatcherTest, PhasesGateTheHornAndTheMenuSounds) {
    g_SoundControl.soundPhase = kPhaseInPlay;
    EXPECT_EQ(SamplesOf(kSoundFinalHorn), Samples{36});
    EXPECT_EQ(g_SoundControl.soundPhase, kPhaseFinalHorn);
    EXPECT_EQ(SamplesOf(kSoundFinalHorn), Samples{}); // the horn sounds once
    // Match over does not replace the final horn's phase; from play, at the end of this test, it
    // does move the phase on.
    SoundEvent(kSoundMatchOver, 0, 0, 0);
    EXPECT_EQ(g_SoundControl.soundPhase, kPhaseFinalHorn);

    g_SoundControl.soundPhase = kPhaseFrontEnd;
    EXPECT_EQ(SamplesOf(kSoundMenu, 4), Samples{});
    EXPECT_EQ(SamplesOf(kSoundMenu, 10), Samples{7});
    EXPECT_EQ(SamplesOf(kSoundMenu, 8), Samples{7});
    EXPECT_EQ(SamplesOf(kSoundMenu, 18), Samples{15});
    // 18 is the last menu number that sounds here; 19 and -1 lie outside and must be ignored.
    EXPECT_EQ(SamplesOf(kSoundMenu, 19), Samples{});
    EXPECT_EQ(SamplesOf(kSoundMenu, -1), Samples{});
    g_SoundControl.soundPhase = kPhaseMatchEnding;
    // Number 0 gives 37 in this phase and nothing during play, so the same menu event depends on
    // the phase.
    EXPECT_EQ(SamplesOf(kSoundMenu, 0), Samples{37});
    EXPECT_EQ(SamplesOf(kSoundMenu, 2), Samples{38});
    EXPECT_EQ(SamplesOf(kSoundMenu, 7), Samples{39});
    g_SoundControl.soundPhase = kPhaseInPlay;
    EXPECT_EQ(SamplesOf(kSoundMenu, 0), Samples{});

    SoundEvent(kSoundMatchOver, 0, 0, 0);
    EXPECT_EQ(g_SoundControl.soundPhase, kPhaseMatchOver);
}

TEST_F(SoundDispatcherTest, NotReadyRefusesAndUnknownCodesOnlyPassThrough) {
    g_SoundReady = 0;
    // The same answer as SoundEvent gives with no sink installed.
    EXPECT_EQ(SoundEvent(kSoundWhistle, 0, 0, 0), -1);
    EXPECT_TRUE(driver.played.empty());
    g_SoundReady = 1;
    for (int code : {50, 54, int(kSoundTurnover), 121, int(kSoundMatchEvent), 170, -3})
        EXPECT_EQ(SoundEvent(code, 1, 2, 3), 0) << code;
    // The state must still be as SetUp left it: none of the codes above may change the phase,
    // queue a request or start the scheduler.
    EXPECT_EQ(g_SoundControl.soundPhase, kPhaseSilent);
    EXPECT_EQ(g_SoundControl.writeIndex, 0);
    EXPECT_EQ(g_SoundControl.matchSoundOn, 1);
    EXPECT_EQ(g_SoundControl.schedulerTimer, nullptr);
    EXPECT_EQ(g_SoundEventInProgress.load(), 0);
    SoundEvent(kSoundShutdown, 0, 0, 0); // nests 71 inside: the mark is down once both are done
    EXPECT_EQ(g_SoundEventInProgress.load(), 0);
}

TEST_F(SoundDispatcherTest, CommentaryRequestsQueueWithTheirDelaysAndNeverVanish) {
    GameTickCount = 1000;
    // The record has ten words, and its address travels in the event's first argument.
    int32_t goal[10] = {0, 1234, 0, 0, 17, 0, 0, 0, 1, 2};
    SoundEvent(kSoundGoal, reinterpret_cast<SoundArg>(goal), 0, 0);
    ASSERT_EQ(g_SoundControl.writeIndex, 1);
    EXPECT_EQ(g_SoundControl.requests[0].kind, 0);
    EXPECT_EQ(g_SoundControl.requests[0].delay, 700);
    EXPECT_EQ(g_SoundControl.requests[0].posted, 1000u);
    EXPECT_EQ(g_SoundControl.requests[0].data[1], 1234);
    // The first request also starts the scheduler's timer.
    EXPECT_NE(g_SoundControl.schedulerTimer, nullptr);

    SoundEvent(kSoundGoalTime, 2, 4, 33);
    EXPECT_EQ(g_SoundControl.requests[1].kind, 4);
    EXPECT_EQ(g_SoundControl.requests[1].delay, 5);
    EXPECT_EQ(g_SoundControl.requests[1].data[2], 33);
    SoundEvent(kSoundNameCall, 1, 99, 7);
    EXPECT_EQ(g_SoundControl.requests[2].kind, 9);
    EXPECT_EQ(g_SoundControl.requests[2].data[2], 0); // the poster gives two words only

    SetAnnouncerVolume(0, 0);
    SoundEvent(kSoundPenaltyTime, 1, 2, 3);
    // With the announcer at volume 0 the request is dropped before it reaches the ring, so the
    // index stays at 3.
    EXPECT_EQ(g_SoundControl.writeIndex, 3);
    SetAnnouncerVolume(10, 0);

    // Ten more: the ring keeps the newest nine instead of reading as empty.
    for (int i = 0; i < 10; ++i)
        SoundEvent(kSoundLastMinute, i, 0, 0);
    EXPECT_NE(g_SoundControl.readIndex, g_SoundControl.writeIndex);
    // The write index may have wrapped round below the read index; adding the ring size first
    // keeps the remainder from going negative.
    EXPECT_EQ((g_SoundControl.writeIndex - g_SoundControl.readIndex + kCommentaryRing) % kCommentaryRing, 9);
    // Of the ten requests numbered 0 to 9 the newest nine are 1 to 9, so the oldest one left
    // carries 1.
    EXPECT_EQ(g_SoundControl.requests[g_SoundControl.readIndex].data[0], 1);

    SoundEvent(kSoundCommentaryStop, 0, 0, 0);
    EXPECT_EQ(g_SoundControl.readIndex, 0);
    EXPECT_EQ(g_SoundControl.writeIndex, 0);
    EXPECT_EQ(g_SoundControl.schedulerTimer, nullptr);
}

// The match's penalty-shot call reaches the commentary whole: the shooter's side and the rest of its ten
// words, none of them read from beyond the record.
TEST_F(SoundDispatcherTest, APenaltyShotCallTakesTheMatchsRecord) {
    // Goes in through the match's own reporting call instead of SoundEvent, so the record it
    // builds is tested along with the dispatcher's reading of it.
    ReportPenaltyShot(1, -1);
    ASSERT_EQ(g_SoundControl.writeIndex, 1);
    const CommentaryRequest& call = g_SoundControl.requests[0];
    EXPECT_EQ(call.kind, 2);
    EXPECT_EQ(call.delay, 610);
    EXPECT_EQ(call.data[0], 1);
    for (int word = 1; word < 10; ++word)
        EXPECT_EQ(call.data[word], 0) << word;
}

TEST_F(SoundDispatcherTest, TeamsChooseTheSidePairAndTheCacheIsBuiltOncePerPair) {
    // The id lists end with 0. They may come unsorted and with repeats, like the second 12 here.
    int32_t home[] = {12, 5, 12, 0};
    int32_t away[] = {7, 0};
    SoundEvent(kSoundTeams, 8, 17, 0);
    EXPECT_EQ(g_SoundControl.sidePair[0], 0);
    EXPECT_EQ(g_SoundControl.sidePair[1], 1);
    SoundEvent(kSoundAnnouncerCache, reinterpret_cast<SoundArg>(home), reinterpret_cast<SoundArg>(away), 0);
    EXPECT_EQ(g_SoundControl.cacheBuilt, 1);
    EXPECT_EQ(g_SoundControl.cacheIndex, 0);
    SoundEvent(kSoundAnnouncerCache, reinterpret_cast<SoundArg>(home), reinterpret_cast<SoundArg>(away), 0);
    EXPECT_EQ(g_SoundControl.cacheIndex, 0); // the same pair: nothing rebuilt
    // Team 8 now comes second and the pair turns from 0, 1 to 1, 0. The rosters are unchanged, so
    // the new pair alone causes the rebuild below.
    SoundEvent(kSoundTeams, 3, 8, 0);
    EXPECT_EQ(g_SoundControl.sidePair[0], 1);
    EXPECT_EQ(g_SoundControl.sidePair[1], 0);
    SoundEvent(kSoundAnnouncerCache, reinterpret_cast<SoundArg>(home), reinterpret_cast<SoundArg>(away), 0);
    EXPECT_EQ(g_SoundControl.cacheIndex, 1);
}

// The first cache takes the player files out of the search order: a later match of other players under the
// same side pair would find none of their names in the old cache.
TEST_F(SoundDispatcherTest, OtherRostersUnderTheSamePairRebuildTheCache) {
    int32_t home[] = {12, 5, 0};
    int32_t away[] = {7, 0};
    int32_t otherHome[] = {12, 6, 0};
    int32_t otherAway[] = {9, 0};
    // Posts a match's teams and then its rosters. The returned index switches between 0 and 1 with
    // each rebuild, so a changed value means a new cache and an equal one means that the old cache
    // was kept.
    auto build = [](int32_t* h, int32_t* a) {
        SoundEvent(kSoundTeams, 3, 4, 0);
        SoundEvent(kSoundAnnouncerCache, reinterpret_cast<SoundArg>(h), reinterpret_cast<SoundArg>(a), 0);
        return g_SoundControl.cacheIndex;
    };
    EXPECT_EQ(build(home, away), 0);
    EXPECT_EQ(build(home, away), 0); // the same match again: nothing rebuilt
    EXPECT_EQ(build(otherHome, away), 1);
    // Back to 0 because this is a second rebuild, not because the first cache was found again.
    EXPECT_EQ(build(otherHome, otherAway), 0);
    int32_t reordered[] = {6, 12, 0};
    EXPECT_EQ(build(reordered, otherAway), 0); // the same players
}

TEST_F(SoundDispatcherTest, SoundSetsLoadOnceAndSetThePhase) {
    EXPECT_EQ(SoundEvent(kSoundLoadSet, 2, 0, 0), 1); // no music stream: its creation's answer
    EXPECT_EQ(g_SoundControl.matchSetLoaded, 1);
    EXPECT_EQ(g_SoundControl.soundPhase, kPhaseInPlay);
    EXPECT_EQ(g_SoundControl.currentTuneSet, 0);
    EXPECT_EQ(g_SoundControl.tuneSets[1].count, 3);
    EXPECT_EQ(g_CrowdAlive.load(), 1);
    // The driver's call count is kept to show that loading the same set again does not touch the
    // driver at all.
    const size_t calls = driver.calls.size();
    EXPECT_EQ(SoundEvent(kSoundLoadSet, 2, 0, 0), 0);
    EXPECT_EQ(driver.calls.size(), calls);

    // Loading the front-end set also unloads the match set, so the two are never both marked as
    // loaded here.
    EXPECT_EQ(SoundEvent(kSoundLoadSet, 3, 0, 0), 1);
    EXPECT_EQ(g_SoundControl.frontEndSetLoaded, 1);
    EXPECT_EQ(g_SoundControl.matchSetLoaded, 0);
    EXPECT_EQ(g_SoundControl.soundPhase, kPhaseFrontEnd);
    EXPECT_EQ(g_CrowdAlive.load(), 0); // the match set's crowd went with it

    FrontEndMusicForScreen(72); // the main menu starts the tune
    EXPECT_EQ(g_SoundControl.musicState, kMusicPlaying);
    EXPECT_NE(g_SoundControl.frontEndMusicTimer, nullptr);
    SoundEvent(kSoundFrontEndMusicStop, 1, 0, 0);
    EXPECT_EQ(g_SoundControl.frontEndMusicTimer, nullptr);
    EXPECT_EQ(g_SoundControl.soundPhase, kPhaseSilent);
}

TEST(SoundPosters, SortUniqueIdsSortsDropsAndEnds) {
    // The 0 ends the input, so 99 is never reached although the size covers it. The second 5 is
    // dropped, and a new 0 follows the three ids that remain.
    int32_t ids[] = {5, 3, 5, 1, 0, 99};
    EXPECT_EQ(SortUniqueIds(ids, 6), 3);
    EXPECT_EQ(std::vector<int32_t>(ids, ids + 4), (std::vector<int32_t>{1, 3, 5, 0}));
    // Ids out of range are dropped, not clamped: 20000 and -4 vanish, while 19999 is kept once.
    int32_t odd[] = {20000, -4, 19999, 19999, 0};
    EXPECT_EQ(SortUniqueIds(odd, 5), 1);
    EXPECT_EQ(odd[0], 19999);
    EXPECT_EQ(odd[1], 0);
}

TEST(SoundPosters, TeamSheetsListEachSidesPlayersWithinTheRoster) {
    RecordingSoundSink sink;
    SetSoundEventSink(&sink);
    ASSERT_NE(AllocGameData(), nullptr);
    g_GameData->setup.SetTeamNumber(0, 8);
    g_GameData->setup.SetTeamNumber(1, 17);
    g_GameData->setup.SetState(kStateEnded);
    for (int side = 0; side < 2; ++side)
        for (int i = 0; i < 32; ++i) {
            PlayerRecord& p = g_GameData->Players(side)[i];
            // Side 0 gets ids 100 to 131 and side 1 gets 200 to 231, so an id shows both its side
            // and its roster slot.
            const uint16_t id = static_cast<uint16_t>(100 * (side + 1) + i);
            // The id is stored low byte first.
            p.bytes[4] = static_cast<uint8_t>(id);
            p.bytes[5] = static_cast<uint8_t>(id >> 8);
        }
    // Byte 53 counts players from slot 0 and byte 54 counts them from slot 29. Counts of 2 and 1
    // therefore give 100, 101 and 129.
    g_GameData->Record(0).bytes[53] = 2;
    g_GameData->Record(0).bytes[54] = 1;
    // The first group is held to 29 players and the second to 3, which fills the 32 slots exactly
    // and puts the closing 0 at index 32.
    g_GameData->Record(1).bytes[53] = 250; // damaged counts stay inside the roster
    g_GameData->Record(1).bytes[54] = 250;
    AnnouncerTeamSheets();
    FreeGameData();
    SetSoundEventSink(nullptr);

    ASSERT_EQ(sink.Count(kSoundTeams), 1);
    EXPECT_EQ(sink.WithCode(kSoundTeams)[0].a, 8);
    EXPECT_EQ(sink.WithCode(kSoundTeams)[0].b, 17);
    ASSERT_EQ(sink.Count(kSoundAnnouncerCache), 1);
    const auto cache = sink.WithCode(kSoundAnnouncerCache)[0];
    EXPECT_EQ(cache.c, 1);
    // The event carries only the lists' addresses, and they are read after FreeGameData, so the
    // lists must not live in the game data.
    const auto* home = reinterpret_cast<const int32_t*>(cache.a);
    EXPECT_EQ(std::vector<int32_t>(home, home + 4), (std::vector<int32_t>{100, 101, 129, 0}));
    const auto* away = reinterpret_cast<const int32_t*>(cache.b);
    EXPECT_EQ(away[28], 228);
    EXPECT_EQ(away[29], 229);
    EXPECT_EQ(away[31], 231);
    EXPECT_EQ(away[32], 0);
}

} // namespace
