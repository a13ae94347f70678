#include <gtest/gtest.h>

#include "match/game_data.h"
#include "match/match_profile.h"
#include "match/puck.h"
#include "match/referee.h"
#include "match/scoreclock.h"
#include "match/team.h"
#include "match/testing/match_harness.h"
#include "shim/crt.h"

namespace {

TEST(MatchTick, ConstructionStartAndPause) {
    MatchHarness h;
    EXPECT_EQ(h.match->phase, kPhaseStartPending);
    ASSERT_EQ(h.sound.events.size(), 1u);
    EXPECT_EQ(h.sound.events[0].code, 171);
    EXPECT_EQ(h.sound.events[0].a, 0);
    EXPECT_EQ(h.match->gameClock.target, 6552);
    EXPECT_EQ(h.match->gameClock.GetState(), ClockTimer::kStopped);
    // A pause asked for before the start is honoured first: no tick simulated.
    h.pause = true;
    EXPECT_EQ(h.Frame(), kPhasePaused);
    EXPECT_EQ(h.match->tickCounter, 0);
    h.pause = false;
    EXPECT_EQ(h.Frame(), kPhasePlaying);
    EXPECT_EQ(h.match->tickCounter, 1);
    EXPECT_EQ(h.camera->situations.front(), 7);
    EXPECT_EQ(g_HomeTeam->attackDirection, 0);
    EXPECT_EQ(g_AwayTeam->attackDirection, 1);
    EXPECT_EQ(g_HomeTeam->OnIceCount(), 6);
    EXPECT_EQ(g_AwayTeam->OnIceCount(), 6);
    // Period start: the log entry and sound event 62 with both team numbers.
    EXPECT_EQ(h.sound.WithCode(kSoundTeams).size(), 1u);
    EXPECT_EQ(h.data->eventLog.entries[0].kind, 65);
    // Every actor draws its scene object each frame; the world frames begin and end.
    EXPECT_EQ(h.scene.framesBegun, 1);
    EXPECT_EQ(h.scene.framesRendered, 1);
    EXPECT_GE(h.scene.drawnThisFrame.size(), 12u + 2u + 1u);
}

TEST(MatchTick, CountTicksFromTheElapsedTime) {
    MatchHarness h;
    h.clock.frequency = 1000000; // microseconds
    struct Case {
        int64_t micros;
        bool oddCounter;
        int ticks;
    };
    const Case cases[] = {
        {0, false, 0},                                              // the tick makes this 1
        {16667, false, 1}, {24000, false, 1},   {24000, true, 2},   // remainder 0.0074 on an odd counter
        {33333, false, 2}, {500000, false, 10}, {500000, true, 10}, // capped at 1/6 s
    };
    for (const Case& c : cases) {
        h.match->tickCounter = c.oddCounter ? 1 : 0;
        h.clock.now += c.micros;
        EXPECT_EQ(h.match->CountTicks(), c.ticks) << c.micros;
    }
}

TEST(MatchFlow, FaceoffSetUpRefereeAndDrop) {
    MatchHarness h;
    h.Frame();
    EXPECT_EQ(h.match->playState, kPlayPeriodStart);
    // 8 s of period-start stoppage, then the faceoff set-up with its referee.
    ASSERT_TRUE(
        h.RunUntil([&] { return (h.match->playState & kPlayFaceoff) && h.match->stoppageTimer; }, 600));
    EXPECT_TRUE(h.match->playState & kPlaySkatingToPlaces);
    ASSERT_NE(h.match->referee, nullptr);
    EXPECT_EQ(h.sound.WithCode(kSoundMatchEvent)[1].a, 2);
    ASSERT_TRUE(h.RunToDrop());
    EXPECT_EQ(h.sound.Count(kSoundFaceoffSet), 1); // faceoff set
    EXPECT_EQ(h.sound.Count(kSoundFaceoffWon), 1); // faceoff won
    // The winner's taker draws the puck straight back to a defenceman.
    ASSERT_NE(g_Puck->passTarget, nullptr);
    EXPECT_TRUE(g_Puck->passTarget->role == 3 || g_Puck->passTarget->role == 4);
    EXPECT_NE(std::find(h.camera->situations.begin(), h.camera->situations.end(), 1),
              h.camera->situations.end());
    EXPECT_EQ(g_NearPuckDistance, 3000);
}

TEST(MatchFlow, ClockRunsDownAtTwiceRealTimeAndThePeriodEnds) {
    MatchOptions options;
    options.periodMinutes = 2;
    MatchHarness h(options);
    ASSERT_TRUE(h.RunToDrop());
    // Keep the play alive: nobody moves the puck.
    ParkTeam(g_HomeTeam, -6000);
    ParkTeam(g_AwayTeam, 6000);
    g_Puck->SetCarrier(nullptr, nullptr);
    int32_t start = h.match->gameClock.Value();
    for (int i = 0; i < 60; ++i)
        h.Frame();
    // One real second takes two seconds off the game clock.
    EXPECT_EQ(start - h.match->gameClock.Value(), 60 * 2184);
    EXPECT_NEAR(start - h.match->gameClock.Value(), 2 * kClockSecond, kClockSecond / 100);
    bool lastMinute = false;
    MatchPhase phase = kPhasePlaying;
    for (int i = 0; i < 8000 && phase == kPhasePlaying; ++i) {
        phase = h.Frame();
        lastMinute |= h.sound.Count(kSoundLastMinute) > 0;
    }
    EXPECT_EQ(phase, kPhasePeriodOver);
    // The clock stopped just under 0.1 s, never at 0.
    EXPECT_EQ(h.match->gameClock.Value(), 6552);
    EXPECT_EQ(h.match->playState, kPlayPeriodEnd);
    EXPECT_TRUE(lastMinute);
    EXPECT_EQ(h.sound.periodEndRequests, 1);
}

TEST(MatchFlow, PeriodEndDecidesThePhase) {
    struct Case {
        int period, home, away;
        uint8_t suddenDeath;
        MatchPhase phase;
    };
    const Case cases[] = {
        {1, 0, 0, 0, kPhasePeriodOver}, {3, 2, 2, 0, kPhasePeriodOver}, {3, 3, 2, 0, kPhaseGameOver},
        {4, 1, 1, 1, kPhaseGameOver},   {4, 1, 1, 0, kPhasePeriodOver},
    };
    for (const Case& c : cases) {
        MatchOptions options;
        options.periodMinutes = 1;
        MatchHarness h(options);
        h.Setup().SetSuddenDeath(c.suddenDeath);
        ASSERT_TRUE(h.RunToDrop());
        h.match->period = static_cast<uint16_t>(c.period);
        h.Setup().SetRecordPeriod(static_cast<uint8_t>(c.period));
        g_HomeTeam->score = static_cast<uint16_t>(c.home);
        g_AwayTeam->score = static_cast<uint16_t>(c.away);
        g_Puck->SetCarrier(nullptr, nullptr);
        h.match->gameClock.value = 6552 + 2184;
        MatchPhase phase = kPhasePlaying;
        for (int i = 0; i < 3000 && phase == kPhasePlaying; ++i)
            phase = h.Frame();
        EXPECT_EQ(phase, c.phase) << c.period << " " << c.home << "-" << c.away;
    }
}

TEST(MatchRules, PuckShotIntoTheNetIsAGoal) {
    MatchHarness h;
    ASSERT_TRUE(h.RunToDrop());
    Skater* shooter = g_HomeTeam->slots[0];
    ASSERT_NE(shooter, nullptr);
    ShootAtAwayNet();
    ASSERT_TRUE(h.RunUntil([&] { return h.match->playState == kPlayGoal; }, 60));
    EXPECT_EQ(g_HomeTeam->score, 1);
    EXPECT_EQ(h.Setup().Score(0), 1);
    EXPECT_EQ(g_Puck->state, kPuckDead);
    EXPECT_EQ(g_Puck->inNet, kPuckInNet);
    // The road of a goal: the log, sound 100 with the goal record, then 161 with its time.
    const EventLog& log = h.data->eventLog;
    bool logged = false;
    for (int i = 0; i < log.count; ++i)
        logged |= log.entries[i].kind == 1 && log.entries[i].player == shooter->entry->rosterIndex;
    EXPECT_TRUE(logged);
    auto goals = h.sound.WithCode(kSoundGoal);
    ASSERT_EQ(goals.size(), 1u);
    EXPECT_EQ(goals[0].record[0], 0); // home
    EXPECT_EQ(goals[0].record[1], shooter->entry->record->Id());
    EXPECT_EQ(goals[0].record[8], 1); // the scorer's first goal
    EXPECT_EQ(h.sound.events.back().code == kSoundGoalTime || h.sound.Count(kSoundGoalTime) == 1, true);
    EXPECT_EQ(h.data->teamStats.Get(0, kStatGoals), 1);
    EXPECT_EQ(h.data->playerStats.At(0, shooter->entry->rosterIndex).goals, 1);
    EXPECT_EQ(h.data->playerStats.At(1, 29).goalsAgainst, 1);
    EXPECT_EQ(g_Scoreclock->homeGoals, 1);
    // The 10-second goal stoppage, in real time.
    h.Frame();
    ASSERT_NE(h.match->stoppageTimer, nullptr);
    EXPECT_EQ(h.match->gameClock.GetState(), ClockTimer::kStopped);
    int frames = 1;
    while (h.match->playState == kPlayGoal && frames < 2000) {
        h.Frame();
        ++frames;
    }
    EXPECT_NEAR(frames, 600, 2);
    EXPECT_EQ(h.match->playState & kPlayFaceoff, kPlayFaceoff);
    EXPECT_EQ(h.match->faceoffSpot, 0);
    // Only one goal for one puck in the net.
    EXPECT_EQ(h.sound.Count(kSoundGoal), 1);
}

TEST(MatchRules, PuckOffThePostIsNoGoal) {
    MatchHarness h;
    ASSERT_TRUE(h.RunToDrop());
    g_Puck->SetCarrier(nullptr, nullptr);
    ParkTeam(g_AwayTeam, -6000);
    ParkTeam(g_HomeTeam, -5000);
    LoosePuck(430, 8500, 256, 30);
    g_Puck->shotCountdown = kShotCountdown;
    for (int i = 0; i < 30; ++i)
        h.Frame();
    EXPECT_EQ(h.match->playState, kPlayInPlay);
    EXPECT_EQ(g_HomeTeam->score, 0);
    EXPECT_EQ(h.sound.Count(kSoundPost), 1); // off the post
}

TEST(MatchRules, PuckLoftedOverTheNetLandsOnTheRoof) {
    MatchHarness h;
    ASSERT_TRUE(h.RunToDrop());
    g_Puck->SetCarrier(nullptr, nullptr);
    ParkTeam(g_AwayTeam, -6000);
    LoosePuck(0, 8700, 256, 2);
    g_Puck->z = ToFixed(700);
    // While over the net it never falls below the roof.
    int32_t lowest = 700;
    for (int i = 0; i < 90; ++i) {
        h.Frame();
        if (std::abs(WholeUnits(g_Puck->y) - 8885) < 310)
            lowest = std::min(lowest, WholeUnits(g_Puck->z));
    }
    EXPECT_GE(lowest, 550);
    EXPECT_LT(lowest, 560);
    EXPECT_EQ(g_HomeTeam->score, 0);
    EXPECT_EQ(g_Puck->inNet, 0);
}

class Offside : public ::testing::TestWithParam<bool> {};

TEST_P(Offside, SkaterOverTheBlueLineBeforeThePuck) {
    MatchOptions options;
    options.offside = GetParam() ? 1 : 0;
    MatchHarness h(options);
    ASSERT_TRUE(h.RunToDrop());
    ParkTeam(g_AwayTeam, -6000);
    ParkTeam(g_HomeTeam, 0);
    Skater* early = g_HomeTeam->slots[1];
    Skater* carrier = g_HomeTeam->slots[0];
    // A home winger already in the +y zone; the puck dumped in loose from the neutral zone.
    early->SetPosition(ToFixed(1500), ToFixed(4500), 0);
    carrier->SetPosition(0, ToFixed(2000), 0);
    g_Puck->SetCarrier(carrier, g_HomeTeam);
    g_Puck->SetCarrier(nullptr, nullptr);
    LoosePuck(0, 2500, 256, 40);
    ASSERT_TRUE(h.RunUntil([&] { return h.match->puckZone == 4; }, 60));
    if (GetParam()) {
        EXPECT_EQ(h.match->zoneFlags & (kZoneOffsidePlusY | kZoneOffside), kZoneOffsidePlusY | kZoneOffside);
        // The winger touches the puck: offside.
        g_Puck->SetCarrier(early, g_HomeTeam);
        EXPECT_EQ(h.match->playState, kPlayOffside);
        EXPECT_EQ(h.sound.WithCode(kSoundStoppage).back().a, 3);
        EXPECT_EQ(h.sound.WithCode(kSoundStoppage).back().b, 0);
        h.Frame();
        h.Frame();
        EXPECT_EQ(h.match->faceoffSpot, 3); // a dot outside the blue line
        EXPECT_EQ(WholeUnits(h.match->faceoffY), 2300);
    } else {
        EXPECT_EQ(h.match->zoneFlags & kZoneOffside, 0);
        g_Puck->SetCarrier(early, g_HomeTeam);
        EXPECT_EQ(h.match->playState, kPlayInPlay);
    }
}

INSTANTIATE_TEST_SUITE_P(OnAndOff, Offside, ::testing::Values(true, false));

TEST(MatchRules, DelayedOffsideIsWaivedWhenTheAttackerLeaves) {
    MatchOptions options;
    options.offside = 1;
    MatchHarness h(options);
    ASSERT_TRUE(h.RunToDrop());
    ParkTeam(g_AwayTeam, -6000);
    ParkTeam(g_HomeTeam, 0);
    Skater* early = g_HomeTeam->slots[1];
    early->SetPosition(ToFixed(1500), ToFixed(4500), 0);
    LoosePuck(0, 2500, 256, 40);
    g_Puck->lastTouchSide = 0;
    ASSERT_TRUE(h.RunUntil([&] { return (h.match->zoneFlags & kZoneOffside) != 0; }, 60));
    early->SetPosition(ToFixed(1500), ToFixed(2000), 0);
    h.Frame();
    EXPECT_EQ(h.match->zoneFlags & kZoneOffside, 0);
    EXPECT_EQ(h.match->playState, kPlayInPlay);
}

struct IcingCase {
    int32_t x;
    int8_t manpower;
    bool icing;
};

class Icing : public ::testing::TestWithParam<IcingCase> {};

TEST_P(Icing, PuckSentFromTheOwnHalfPastTheFarGoalLine) {
    const IcingCase c = GetParam();
    MatchHarness h;
    ASSERT_TRUE(h.RunToDrop());
    ParkTeam(g_AwayTeam, -6000); // out of the puck's path
    ParkTeam(g_HomeTeam, -3000);
    h.match->manpower = c.manpower;
    // A home defenceman in his own half lets the puck go down the ice.
    Skater* shooter = g_HomeTeam->slots[3];
    shooter->SetPosition(ToFixed(c.x), ToFixed(-1500), 0);
    g_Puck->SetCarrier(shooter, g_HomeTeam);
    g_Puck->SetPosition(ToFixed(c.x), ToFixed(-1400), 0);
    h.match->puckZone = 2;
    g_Puck->SetCarrier(nullptr, nullptr);
    shooter->recovery = 675; // the puck has left his stick
    LoosePuck(c.x, -1400, 256, 100);
    ASSERT_TRUE(h.RunUntil([&] { return h.match->puckZone == 5; }, 400));
    EXPECT_EQ((h.match->zoneFlags & (kZoneIcing | kZoneIcingPlusY)) == (kZoneIcing | kZoneIcingPlusY),
              c.icing);
    // An away player touches it first: icing is called.
    Skater* touch = g_AwayTeam->slots[0];
    touch->SetPosition(g_Puck->x, g_Puck->y, 0);
    g_Puck->SetCarrier(touch, g_AwayTeam);
    EXPECT_EQ(h.match->playState == kPlayIcing, c.icing);
    if (c.icing) {
        EXPECT_EQ(h.sound.WithCode(kSoundStoppage).back().a, 2);
        h.Frame();
        h.Frame();
        EXPECT_EQ(h.match->faceoffSpot, 1); // back in the icing team's end
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, Icing,
                         ::testing::Values(IcingCase{1500, 0, true}, IcingCase{-1500, 0, true},
                                           IcingCase{580, 0, false},     // at the net: no icing
                                           IcingCase{1500, -1, false})); // short-handed: allowed

TEST(MatchRules, TwoLinePass) {
    MatchOptions options;
    options.twoLinePass = 1;
    MatchHarness h(options);
    ASSERT_TRUE(h.RunToDrop());
    ParkTeam(g_AwayTeam, -8000);
    Skater* passer = g_HomeTeam->slots[3];
    Skater* receiver = g_HomeTeam->slots[0];
    passer->SetPosition(0, ToFixed(-3500), 0);
    g_Puck->SetCarrier(passer, g_HomeTeam);
    h.match->puckZone = 1;
    g_Puck->SetCarrier(nullptr, nullptr);
    // The pass crosses both lines and is taken past the centre line.
    h.match->puckZone = 3;
    g_Puck->passFlag = 2000;
    receiver->SetPosition(0, ToFixed(500), 0);
    g_Puck->SetCarrier(receiver, g_HomeTeam);
    EXPECT_EQ(h.match->playState, kPlayTwoLinePass);
    EXPECT_EQ(h.sound.WithCode(kSoundStoppage).back().a, 3);
}

TEST(MatchRules, BoardBounceMirrorsTheHeading) {
    MatchHarness h;
    ASSERT_TRUE(h.RunToDrop());
    ParkTeam(g_AwayTeam, -6000);
    ParkTeam(g_HomeTeam, -5000);
    LoosePuck(4700, 0, 40, 20);
    for (int i = 0; i < 20; ++i)
        h.Frame();
    EXPECT_LE(WholeUnits(g_Puck->x), 4904 - 80);
    // A glancing hit turns the puck along the boards, away from them.
    int32_t h2 = g_Puck->heading;
    EXPECT_GT(h2, 256);
    EXPECT_LT(h2, 768);
}

TEST(MatchRules, SlowLandingStaysDown) {
    MatchHarness h;
    ASSERT_TRUE(h.RunToDrop());
    ParkTeam(g_AwayTeam, -6000);
    ParkTeam(g_HomeTeam, -5000);
    LoosePuck(0, 3000, 256, 0);
    g_Puck->z = 6000;
    g_Puck->verticalSpeed = 0;
    size_t lands = h.sound.Count(kSoundPuckLanding);
    for (int i = 0; i < 10; ++i)
        h.Frame();
    EXPECT_EQ(g_Puck->z, 0);
    EXPECT_EQ(g_Puck->verticalSpeed, 0);
    EXPECT_EQ(static_cast<size_t>(h.sound.Count(kSoundPuckLanding)), lands);
    // A hard landing bounces and is heard.
    g_Puck->z = ToFixed(200);
    g_Puck->verticalSpeed = ToFixed(-30);
    for (int i = 0; i < 10; ++i)
        h.Frame();
    EXPECT_GT(static_cast<size_t>(h.sound.Count(kSoundPuckLanding)), lands);
}

// A loose puck that lands softly, just over the speed at which it stays down, settles in a few bounces in
// either game rather than bouncing (and being heard) until someone picks it up.
TEST(MatchRules, ASoftBounceSettles) {
    for (bool game2d : {false, true}) {
        SCOPED_TRACE(game2d ? "game2d" : "game3d");
        MatchOptions options;
        options.game2d = game2d;
        MatchHarness h(options);
        ASSERT_TRUE(h.RunToDrop());
        ParkTeam(g_AwayTeam, -6000);
        ParkTeam(g_HomeTeam, -5000);
        LoosePuck(0, 3000, 256, 0);
        g_Puck->z = 0;
        g_Puck->verticalSpeed = -ToFixed(2) - ToFixed(1) / 2;
        const size_t lands = h.sound.Count(kSoundPuckLanding);
        for (int i = 0; i < 300; ++i)
            h.Frame();
        EXPECT_EQ(g_Puck->z, 0);
        EXPECT_EQ(g_Puck->verticalSpeed, 0);
        EXPECT_LE(static_cast<size_t>(h.sound.Count(kSoundPuckLanding)) - lands, 3u);
    }
}

TEST(MatchRules, TakingThePuckFromAnOpponentIsATurnover) {
    MatchHarness h;
    ASSERT_TRUE(h.RunToDrop());
    Skater* home = g_HomeTeam->slots[1];
    Skater* home2 = g_HomeTeam->slots[2];
    Skater* away = g_AwayTeam->slots[1];
    g_Puck->SetCarrier(home, g_HomeTeam);
    int before = h.sound.Count(kSoundTurnover);
    g_Puck->SetCarrier(home2, g_HomeTeam);
    EXPECT_EQ(h.sound.Count(kSoundTurnover), before);
    g_Puck->SetCarrier(away, g_AwayTeam);
    EXPECT_EQ(h.sound.Count(kSoundTurnover), before + 1);
    EXPECT_EQ(h.sound.WithCode(kSoundTurnover).back().a, 1);
}

TEST(MatchRules, PuckZonesKeepThePreviousZoneOnTheLines) {
    MatchHarness h;
    ASSERT_TRUE(h.RunToDrop());
    ParkTeam(g_AwayTeam, -6000);
    ParkTeam(g_HomeTeam, -5000);
    const struct {
        int32_t y;
        uint8_t zone;
    } steps[] = {{100, 3}, {2900, 3}, {2944, 4}, {50, 4}, {-100, 2}, {-2900, 2}, {-3000, 1}, {-9000, 0}};
    for (const auto& s : steps) {
        LoosePuck(0, s.y, 0, 0);
        g_Puck->x = ToFixed(-3000);
        h.match->CheckZones();
        EXPECT_EQ(h.match->puckZone, s.zone) << s.y;
    }
}

TEST(MatchRules, StoppageDelays) {
    EXPECT_EQ(StoppageDelay(kPlayGoal, 1, false), 10 * kClockSecond);
    EXPECT_EQ(StoppageDelay(kPlayOutOfPlay, 1, false), 3 * kClockSecond);
    EXPECT_EQ(StoppageDelay(kPlayPeriodEnd, 1, true), 2 * kClockSecond);
    EXPECT_EQ(StoppageDelay(kPlayPeriodEnd, 3, true), 1);
    EXPECT_EQ(StoppageDelay(kPlayFight, 1, false), 20 * kClockSecond);
    EXPECT_EQ(StoppageDelay(kPlayPeriodStart, 1, false), 8 * kClockSecond);
}

} // namespace

namespace {

TEST(MatchTick, FilledFromTheRunTimesGeneratorByDefault) {
    GameData* data = AllocGameData();
    data->setup.SetMatchDefaults();
    FillSyntheticTeams(data);
    RecordingScene scene;
    MatchEnvironment env;
    env.scene = &scene;
    crt_srand(5);
    uint32_t fromRunTime[4];
    {
        Match m(60 * kClockSecond, env);
        for (uint32_t& r : fromRunTime)
            r = g_GameRandom.Next();
    }
    CRand15 same(5);
    GameRandom expected;
    expected.Seed([&] { return same.Next(); });
    for (uint32_t r : fromRunTime)
        EXPECT_EQ(r, expected.Next());
    FreeGameData();
}

TEST(SoundEvents, NothingHappensBeforeTheSoundSystemListens) {
    SetSoundEventSink(nullptr);
    EXPECT_EQ(SoundEvent(kSoundGoal, 0, 0, 0), -1);
    PostPeriodEndSound();
}

TEST(Game2d, SameSimulationWithItsOwnConstantsAndTimer) {
    MatchOptions options;
    options.game2d = true;
    MatchHarness h(options);
    EXPECT_EQ(h.match->Camera(), nullptr);
    // game2d's tick count: from the 7 ms calls, no cap, four bits.
    struct Case {
        uint16_t calls;
        bool odd;
        int ticks;
    };
    const Case cases[] = {{2, false, 1}, {3, false, 1}, {5, false, 2}, {5, true, 2}, {38, false, 16}};
    for (const Case& c : cases) {
        g_MatchTimerCount = c.calls;
        h.match->tickCounter = c.odd ? 1 : 0;
        EXPECT_EQ(h.match->CountTicksFromTimer(), c.ticks) << c.calls;
    }
    h.match->tickCounter = 0;
    ASSERT_TRUE(h.RunToDrop());
    EXPECT_EQ(h.matchTickEnables, 1);
    // The net is lower: a puck at 460 passes over game2d's frame.
    EXPECT_EQ(Profile().netTestHeight, 450);
    // The scoreclock's banner codes are game2d's: a home man advantage is code 1.
    h.match->manpower = 1;
    g_Scoreclock->UpdateScene();
    EXPECT_EQ(g_Scoreclock->clockObject->payload[kBoardBanner], 1);
    h.match->manpower = 0;
    // Without a camera director the display follows the focus.
    h.match->ResetFocus();
    g_AwayTeam->slots[1]->FocusCamera();
    EXPECT_EQ(h.scene.focus, g_AwayTeam->slots[1]->scene);
    // A pause switches the match timer off.
    h.pause = true;
    EXPECT_EQ(h.Frame(), kPhasePaused);
    EXPECT_EQ(h.matchTickDisables, 1);
}

TEST(MatchFlow, RefereeLeavesAfterTheDrop) {
    MatchHarness h;
    ASSERT_TRUE(h.RunToDrop());
    ASSERT_NE(h.match->referee, nullptr);
    EXPECT_TRUE(h.match->referee->refState == Referee::kSkatingAway ||
                h.match->referee->refState == Referee::kDropping);
    int32_t dropClock = h.match->gameClock.Value();
    g_Puck->SetCarrier(nullptr, nullptr);
    ASSERT_TRUE(h.RunUntil([&] { return h.match->referee == nullptr; }, 600));
    // Gone by the time 4 s of game clock have run.
    EXPECT_LE(dropClock - h.match->gameClock.Value(), 4 * kClockSecond + 2184);
    EXPECT_EQ(h.scene.Find(kSceneReferee), nullptr);
}

TEST(MatchFlow, FocusGoesToTheHighestScoreFirstFound) {
    MatchHarness h;
    ASSERT_TRUE(h.RunToDrop());
    h.match->ResetFocus();
    for (int s = 0; s < 6; ++s) {
        g_HomeTeam->slots[s]->flags &= ~(kSkaterToFaceoff | kSkaterToBench);
        g_AwayTeam->slots[s]->flags &= ~(kSkaterToFaceoff | kSkaterToBench);
    }
    h.match->ChooseFocusActor();
    EXPECT_EQ(h.match->focusKind, 0); // nobody scores
    // Two skaters far from the spot on their way to it: the farther one wins, then a tie keeps the first.
    Skater* a = g_AwayTeam->slots[1];
    Skater* b = g_HomeTeam->slots[2];
    a->flags |= kSkaterToFaceoff;
    b->flags |= kSkaterToFaceoff;
    a->SetPosition(ToFixed(0), ToFixed(7000), 0);
    b->SetPosition(ToFixed(0), ToFixed(-7000), 0);
    h.match->faceoffX = h.match->faceoffY = 0;
    h.match->ChooseFocusActor();
    EXPECT_EQ(h.match->focusKind, 2); // away slot 1 comes before home slot 2
    EXPECT_EQ(h.match->focusSlot, 1);
    EXPECT_EQ(h.camera->focus, a->scene);
    // Clearing needs the same kind and slot.
    h.match->SetFocusActor(nullptr, 1, 1);
    EXPECT_EQ(h.match->focusKind, 2);
    h.match->SetFocusActor(nullptr, 2, 1);
    EXPECT_EQ(h.match->focusKind, 0);
    EXPECT_EQ(h.camera->focus, nullptr);
}

TEST(PuckLaunch, AimStaysNearTheFacingAndTheShotIsTimed) {
    MatchHarness h;
    ASSERT_TRUE(h.RunToDrop());
    g_Puck->SetCarrier(nullptr, nullptr);
    g_Puck->SetPosition(0, 0, 0);
    // Aimed straight ahead along the facing: the error is small.
    g_Puck->Launch(0, ToFixed(5000), 0, ToFixed(50), 95, 256, 0);
    EXPECT_LE(std::abs(AngleDiff(256, g_Puck->heading)), 5);
    EXPECT_EQ(g_Puck->speed, ToFixed(50));
    EXPECT_EQ(g_Puck->shotCountdown, kShotCountdown);
    EXPECT_GE(g_Puck->verticalSpeed, ToFixed(2));
    EXPECT_LE(g_Puck->verticalSpeed, ToFixed(9));
    // A target behind the shooter is held to within 256 of the facing.
    g_Puck->Launch(0, ToFixed(-5000), 0, ToFixed(50), 95, 0, 0);
    EXPECT_LE(std::abs(AngleDiff(0, g_Puck->heading)), 256);
    // A lofted launch with no speed still arrives (no division by zero) and its lift is capped.
    g_Puck->Launch(0, ToFixed(5000), ToFixed(400), 0, 50, 256, 0);
    EXPECT_LT(g_Puck->verticalSpeed, ToFixed(39));
}

TEST(PuckDeflect, OffAPlayer) {
    MatchHarness h;
    ASSERT_TRUE(h.RunToDrop());
    Skater* p = g_HomeTeam->slots[1];
    g_Puck->SetCarrier(nullptr, nullptr);
    p->SetPosition(0, 0, 0);
    g_Puck->SetPosition(ToFixed(300), 0, 0);
    g_Puck->speed = ToFixed(80);
    g_Puck->shotCountdown = 3000;
    g_Puck->Deflect(p);
    EXPECT_EQ(g_Puck->speed, ToFixed(17));
    EXPECT_EQ(g_Puck->shotCountdown, 1500);
    EXPECT_EQ(p->recovery, 819);
    EXPECT_LE(std::abs(AngleDiff(0, g_Puck->heading)), 64);
    g_Puck->speed = ToFixed(40);
    g_Puck->Deflect(p);
    EXPECT_EQ(g_Puck->speed, ToFixed(20));
    // Off a falling player it tumbles up.
    p->flags |= kSkaterFalling;
    g_Puck->Deflect(p);
    EXPECT_GE(g_Puck->verticalSpeed, ToFixed(6));
    EXPECT_LE(g_Puck->verticalSpeed, ToFixed(14));
}

} // namespace

namespace {

TEST(MatchRules, FaceoffSpotForAStoppage) {
    MatchHarness h;
    ASSERT_TRUE(h.RunToDrop());
    struct Case {
        int32_t puckX, y;
        uint8_t offending;
        uint16_t spot;
        int32_t fx, fy;
    };
    const Case cases[] = {
        {100, 4000, 0, 3, 2400, 2200},     {100, 4000, 1, 3, 2400, 3400},     {100, 6000, 1, 2, 2400, 6000},
        {-100, -6000, 0, 1, -2400, -6000}, {-100, -4000, 1, 4, -2400, -2200}, {0, 1000, 0, 3, -2400, 2200},
        {0, -1000, 0, 4, -2400, -2200},
    };
    for (const Case& c : cases) {
        g_Puck->x = ToFixed(c.puckX);
        h.match->offendingDirection = c.offending;
        h.match->ChooseFaceoffSpot(ToFixed(c.y));
        EXPECT_EQ(h.match->faceoffSpot, c.spot) << c.y;
        EXPECT_EQ(WholeUnits(h.match->faceoffX), c.fx) << c.y;
        EXPECT_EQ(WholeUnits(h.match->faceoffY), c.fy) << c.y;
    }
}

TEST(MatchRules, GoalieHoldingThePuckFreezesPlay) {
    MatchHarness h;
    ASSERT_TRUE(h.RunToDrop());
    Skater* goalie = g_AwayTeam->Goalie();
    ASSERT_NE(goalie, nullptr);
    g_Puck->SetCarrier(goalie, g_AwayTeam);
    g_Puck->SetPosition(goalie->x, goalie->y, 0);
    h.match->frozenCount = 3072;
    int frames = 0;
    while (h.match->playState == kPlayInPlay && frames < 200) {
        h.match->CheckPuckFrozen(goalie);
        ++frames;
    }
    EXPECT_EQ(h.match->playState, kPlayFrozen);
    EXPECT_EQ(frames, (6144 - 3072) / 34 + 1);
    EXPECT_EQ(h.sound.WithCode(kSoundStoppage).back().a, 6);
    EXPECT_EQ(h.sound.WithCode(kSoundStoppage).back().b, 1);
}

TEST(MatchRules, InjuryStopsPlayAndTheFaceoffIsNearIt) {
    MatchHarness h;
    ASSERT_TRUE(h.RunToDrop());
    Skater* hurt = g_HomeTeam->slots[2];
    hurt->SetPosition(ToFixed(-1000), ToFixed(4000), 0);
    h.match->StopForInjury(hurt);
    EXPECT_EQ(h.match->playState, kPlayInjury);
    h.Frame();
    EXPECT_EQ(h.match->faceoffSpot, 3);
    EXPECT_EQ(WholeUnits(h.match->faceoffX), -2400);
    EXPECT_EQ(WholeUnits(h.match->faceoffY), 3300);
    int frames = 1;
    while (h.match->playState == kPlayInjury && frames < 500) {
        h.Frame();
        ++frames;
    }
    EXPECT_NEAR(frames, 120, 2); // 2 s of real time, then the faceoff
}

TEST(MatchRules, LateGoaliePullForATeamOneGoalDown) {
    MatchHarness h;
    ASSERT_TRUE(h.RunToDrop());
    h.match->period = 3;
    h.match->gameClock.value = 80 * kClockSecond;
    g_HomeTeam->score = 1;
    g_AwayTeam->score = 2;
    h.match->faceoffY = ToFixed(6000);
    h.match->DecideGoaliePull();
    EXPECT_EQ(h.Setup().GoaliePulled(0), 3);
    EXPECT_EQ(h.Setup().GoaliePulled(1), 0);
    // Not with the faceoff in its own end, nor earlier in the period, nor short-handed.
    h.match->faceoffY = ToFixed(-6000);
    h.match->DecideGoaliePull();
    EXPECT_EQ(h.Setup().GoaliePulled(0), 0);
    h.match->faceoffY = ToFixed(6000);
    h.match->manpower = -1;
    h.match->DecideGoaliePull();
    EXPECT_EQ(h.Setup().GoaliePulled(0), 0);
    h.match->manpower = 0;
    h.match->gameClock.value = 100 * kClockSecond;
    h.match->DecideGoaliePull();
    EXPECT_EQ(h.Setup().GoaliePulled(0), 0);
}

// A human side's goalie pulled for a delayed penalty comes back at the faceoff that follows; a pull the
// human chooses afterwards from the pause menu holds through the faceoffs after it.
TEST(MatchRules, APullOnADelayedPenaltyEndsAtItsFaceoffAndLaterChoicesHold) {
    MatchOptions options;
    options.editData = [](GameData* d) { d->setup.SetControllerTeam(0, 0); };
    MatchHarness h(options);
    ASSERT_TRUE(h.RunToDrop());
    ASSERT_TRUE(g_HomeTeam->HasHumans());
    ASSERT_EQ(h.Setup().PullGoalieOnDelayedPenalty(0), 1);
    // The away side takes a penalty while the home side has the puck: play runs on, the home goalie goes.
    ASSERT_TRUE(g_AwayTeam->AddPenalty(g_AwayTeam->slots[1]->entry, 0));
    g_Puck->SetCarrier(g_HomeTeam->slots[0], g_HomeTeam);
    h.Frame();
    EXPECT_EQ(h.Setup().GoaliePulled(0), kGoaliePulled);
    EXPECT_EQ(g_HomeTeam->goaliePulledMark, 1);
    // The away side touches the puck: the whistle, and the goalie is back for the faceoff.
    g_Puck->SetCarrier(g_AwayTeam->slots[0], g_AwayTeam);
    auto settingUp = [&] { return (h.match->playState & kPlaySkatingToPlaces) != 0; };
    ASSERT_TRUE(h.RunUntil(settingUp, 600));
    EXPECT_EQ(h.Setup().GoaliePulled(0), 0);
    EXPECT_EQ(g_HomeTeam->goaliePulledMark, 0);
    ASSERT_TRUE(h.RunToDrop());
    // Later the human pulls the goalie from the pause menu, and play stops again.
    h.Setup().SetGoaliePulled(0, kGoaliePulled);
    h.pause = true;
    h.Frame();
    h.pause = false;
    h.Frame();
    ASSERT_EQ(g_HomeTeam->goaliePulledMark, 1);
    h.match->CallOffside();
    ASSERT_TRUE(h.RunUntil(settingUp, 600));
    EXPECT_EQ(h.Setup().GoaliePulled(0), kGoaliePulled) << "the human's own pull was undone";
    EXPECT_EQ(g_HomeTeam->goaliePulledMark, 1);
}

// The goalie-pull choice applied: pulled on a 3, back in net otherwise; on a penalty shot's spot (5, 6) a
// side that chose the pull keeps its goalie where he is, in net or out.
TEST(MatchRules, TheGoaliePullChoiceAndThePenaltyShot) {
    struct Case {
        uint16_t spot;
        uint8_t choice;
        bool pulledBefore, pulledAfter;
    };
    const Case cases[] = {
        {0, 3, false, true}, {0, 0, true, false}, {5, 3, false, false},
        {5, 3, true, true},  {6, 3, true, true},  {5, 0, true, false},
    };
    for (const Case& c : cases) {
        MatchHarness h;
        ASSERT_TRUE(h.RunToDrop());
        if (c.pulledBefore)
            g_HomeTeam->PullGoalie();
        h.Setup().SetGoaliePulled(0, c.choice);
        h.match->faceoffSpot = c.spot;
        h.match->UpdateGoaliePull();
        EXPECT_EQ(g_HomeTeam->goaliePulledMark != 0, c.pulledAfter) << c.spot << " " << int(c.choice);
        Skater* g = g_HomeTeam->Goalie();
        ASSERT_NE(g, nullptr);
        EXPECT_EQ((g->flags & kSkaterToBench) != 0, c.pulledAfter) << c.spot << " " << int(c.choice);
    }
}

} // namespace

namespace {

TEST(MatchRules, PuckOffTheBackOfTheNetStaysOut) {
    MatchHarness h;
    ASSERT_TRUE(h.RunToDrop());
    ParkTeam(g_AwayTeam, -6000);
    ParkTeam(g_HomeTeam, -5000);
    // From behind the +y net, straight at its back.
    LoosePuck(0, 9400, 768, 20);
    bool everInside = false;
    for (int i = 0; i < 60; ++i) {
        h.Frame();
        int32_t x = WholeUnits(g_Puck->x), y = WholeUnits(g_Puck->y);
        everInside |= std::abs(x) < 540 && y > 8610 && y < 9160;
    }
    EXPECT_FALSE(everInside);
    EXPECT_EQ(g_HomeTeam->score + g_AwayTeam->score, 0);
    EXPECT_GT(WholeUnits(g_Puck->y), 9160);
    EXPECT_LE(std::abs(AngleDiff(256, g_Puck->heading)), 64);
    // Into the side of the -y net: back the way it came.
    LoosePuck(-900, -8850, 0, 20);
    for (int i = 0; i < 40; ++i) {
        h.Frame();
        EXPECT_LT(WholeUnits(g_Puck->x), -540);
    }
    EXPECT_LE(std::abs(AngleDiff(512, g_Puck->heading)), 64);
}

TEST(MatchRules, ThePuckMeetsOnlyTheFrameThatFacesIt) {
    MatchHarness h;
    ASSERT_TRUE(h.RunToDrop());
    // A carrier's puck tucked inside the frame of the -y net leaves it through the back: no segment faces
    // it on the way out, so nothing strikes it and the carrier keeps it.
    Skater* carrier = g_HomeTeam->slots[0];
    carrier->SetPosition(0, ToFixed(-9500), 0);
    carrier->speed = ToFixed(15);
    g_Puck->SetCarrier(carrier, g_HomeTeam);
    g_Puck->SetPosition(0, ToFixed(-9100), 0);
    g_Puck->y = ToFixed(-9200);
    g_Puck->Physics();
    EXPECT_EQ(g_Puck->carrier, carrier);
    EXPECT_EQ(WholeUnits(g_Puck->y), -9200);
}

} // namespace

namespace {

// Two matches from the same seed and the same frame times play out the same.
TEST(MatchFlow, ReplaysFromTheSameSeedAndClock) {
    auto run = [](std::vector<int32_t>* trace, std::vector<int>* codes) {
        MatchOptions options;
        options.seed = 77;
        MatchHarness h(options);
        for (int i = 0; i < 1500; ++i) {
            h.Frame(1 + (i % 3 == 0));
            if (i == 1000 && g_Puck->carrier) {
                g_Puck->SetCarrier(nullptr, nullptr);
                g_Puck->Launch(ToFixed(300), ToFixed(8600), ToFixed(150), ToFixed(60), 70, 256, 0);
            }
            trace->push_back(g_Puck->x ^ (g_Puck->y << 1) ^ static_cast<int32_t>(g_GameRandom.Next()));
        }
        for (const auto& e : h.sound.events)
            codes->push_back(e.code);
    };
    std::vector<int32_t> a, b;
    std::vector<int> ca, cb;
    run(&a, &ca);
    run(&b, &cb);
    EXPECT_EQ(a, b);
    EXPECT_EQ(ca, cb);
}

} // namespace
