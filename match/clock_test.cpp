#include <gtest/gtest.h>

#include "match/clock_timer.h"
#include "match/scene_interface.h"
#include "match/scoreclock.h"
#include "match/team.h"
#include "match/testing/match_harness.h"

namespace {

TEST(ClockTimer, StepsToItsTargetAndStops) {
    FrameTicks = 1;
    struct Case {
        int32_t value, target, step;
        int ticks;
        int32_t expectedValue;
        int32_t expectedState;
    };
    const Case cases[] = {
        {0, 10000, 2184, 4, 8736, ClockTimer::kRunning},
        {0, 10000, 2184, 5, 10000, ClockTimer::kReached}, // stops exactly at a positive target
        {65536, 6552, -2184, 26, 65536 - 26 * 2184, ClockTimer::kRunning},
        {65536, 6552, -2184, 28, 6552, ClockTimer::kReached},
    };
    for (const Case& c : cases) {
        ClockTimer t;
        t.Set(c.value, c.target, c.step);
        t.Start();
        FrameTicks = static_cast<uint16_t>(c.ticks);
        t.Step();
        FrameTicks = 1;
        EXPECT_EQ(t.Value(), c.expectedValue);
        EXPECT_EQ(t.GetState(), c.expectedState);
    }
    // A target of 0 through the constructor is kept just under 0.1 s.
    ClockTimer game(60 * kClockSecond, 0, kGameClockStep);
    EXPECT_EQ(game.target, 6552);
    EXPECT_EQ(game.GetState(), ClockTimer::kStopped);
    game.Step();
    EXPECT_EQ(game.Value(), 60 * kClockSecond); // a stopped clock does not move
    // A finished timer refuses to start or stop and stays finished.
    ClockTimer done;
    done.Set(10, 0, -20);
    done.Start();
    done.Step();
    EXPECT_EQ(done.GetState(), ClockTimer::kReached);
    EXPECT_FALSE(done.Start());
    EXPECT_FALSE(done.Stop());
    EXPECT_EQ(done.GetState(), ClockTimer::kReached);
}

class ScoreclockTest : public ::testing::Test {
protected:
    MatchHarness h;
    Scoreclock* clock() { return g_Scoreclock; }
    const uint8_t* board() { return clock()->clockObject->payload; }
    const uint8_t* message() { return clock()->messageObject->payload; }
};

TEST_F(ScoreclockTest, ClockReadsMinutesSecondsTenths) {
    h.match->gameClock.value = static_cast<int32_t>(59.95 * 65536);
    clock()->UpdateScene();
    EXPECT_EQ(board()[kBoardMinutes], 0);
    EXPECT_EQ(board()[kBoardSeconds], 59);
    EXPECT_EQ(board()[kBoardTenths], 9);
    h.match->gameClock.value = 5 * 60 * kClockSecond;
    clock()->UpdateScene();
    EXPECT_EQ(board()[kBoardMinutes], 5);
    EXPECT_EQ(board()[kBoardSeconds], 0);
    // The elapsed form with mode bit 0x1000.
    clock()->showElapsed = true;
    h.match->gameClock.value = 4 * 60 * kClockSecond;
    clock()->UpdateScene();
    EXPECT_EQ(board()[kBoardMinutes], 1);
    EXPECT_EQ(board()[kBoardSeconds], 0);
    EXPECT_EQ(board()[kBoardTenths], 0);
}

TEST_F(ScoreclockTest, GoalShowsAfterABlankForFiveSeconds) {
    FrameTicks = 1;
    clock()->PostGoal(1, 7, 8, 255, 0);
    EXPECT_EQ(clock()->awayGoals, 1);
    EXPECT_EQ(clock()->QueuedMessages(), 2); // the blank separator, then the goal
    clock()->UpdateScene();
    EXPECT_EQ(message()[kMessageDisplayKind], 22);
    int frames = 1;
    while (message()[kMessageDisplayKind] == 22 && frames < 100) {
        clock()->UpdateScene();
        ++frames;
    }
    // 0.125 s of blank at 1092 per tick.
    EXPECT_EQ(frames, 9);
    EXPECT_EQ(message()[kMessageDisplayKind], 16);
    EXPECT_EQ(message()[kMessageSide], 1);
    EXPECT_EQ(message()[kMessageArgs], 7);
    EXPECT_EQ(clock()->messageObject->Kind(), 16u);
    int goalFrames = 1;
    while (clock()->MessageShowing() && goalFrames < 1000) {
        clock()->UpdateScene();
        ++goalFrames;
    }
    EXPECT_EQ(goalFrames, 301); // 5 s
    EXPECT_EQ(board()[kBoardAwayGoals], 1);
}

TEST_F(ScoreclockTest, AFullRingLosesOnlyItsOldestMessage) {
    for (int i = 0; i < 17; ++i)
        clock()->PostPenalty(0, i, 2);
    EXPECT_EQ(clock()->QueuedMessages(), Scoreclock::kRingSize);
    // The blank separator and the first penalty were the oldest: the second is now first in line.
    EXPECT_EQ(clock()->ring[clock()->readIndex].kind, kMessagePenalty);
    EXPECT_EQ(clock()->ring[clock()->readIndex].args[0], 1);
}

TEST_F(ScoreclockTest, ManpowerBanner) {
    Scoreclock* c = clock();
    c->SetManpowerBanner(1);
    EXPECT_EQ(c->Banner(), 3);
    // Back to even with the away team out of the box: "home advantage over" for 3 s.
    c->SetManpowerBanner(0);
    EXPECT_EQ(c->Banner(), 2);
    FrameTicks = 1;
    int frames = 0;
    while (c->Banner() == 2 && frames < 1000) {
        c->UpdateScene();
        ++frames;
    }
    EXPECT_EQ(frames, 181);
    EXPECT_EQ(c->Banner(), 0);
    c->SetManpowerBanner(-1);
    EXPECT_EQ(c->Banner(), 4);
    // The home team still has a penalty: no "over" banner.
    g_HomeTeam->box.shortServing = 1;
    c->SetManpowerBanner(0);
    EXPECT_EQ(c->Banner(), 0);
    h.match->penaltyPending = 1;
    c->SetManpowerBanner(0);
    EXPECT_EQ(c->Banner(), 5);
}

} // namespace
