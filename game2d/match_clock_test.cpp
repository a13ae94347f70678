// game2d's build of the match runs its clock from the 7 ms timer: through a short period the clock on the
// score panel counts down from the period's length to its end, and the period ends.
#include <gtest/gtest.h>

#include "match/clock_timer.h"
#include "match/match.h"
#include "match/testing/match_harness.h"

namespace {

// The score panel's clock as the simulation hands it to the view: minutes and seconds in its bytes 3 and 4.
int ShownSeconds(const RecordingScene& scene) {
    for (const SceneObject* o : scene.drawnThisFrame)
        if ((o->flags & 0x3F) == 15)
            return o->payload[3] * 60 + o->payload[4];
    return -1;
}

TEST(Game2dMatchClock, APeriodRunsDownToItsEnd) {
    MatchOptions options;
    options.game2d = true;
    options.periodMinutes = 1;
    MatchHarness h(options);
    ASSERT_TRUE(h.RunToDrop());
    EXPECT_EQ(h.match->period, 1);

    int shown = ShownSeconds(h.scene), lowest = shown, frames = 0;
    EXPECT_GE(shown, 59);
    // A minute of game time is 1,800 ticks of play; stoppages stop the clock, so allow for them.
    MatchPhase phase = kPhasePlaying;
    while (phase == kPhasePlaying && frames < 60 * 60 * 10) {
        phase = h.Frame();
        ++frames;
        if (const int now = ShownSeconds(h.scene); now >= 0) {
            EXPECT_LE(now, lowest) << "the clock went back at frame " << frames;
            lowest = std::min(lowest, now);
        }
    }
    EXPECT_EQ(phase, kPhasePeriodOver);
    EXPECT_EQ(lowest, 0);
    EXPECT_EQ(h.match->gameClock.GetState(), ClockTimer::kReached);
    EXPECT_GE(frames, 1800 / 2);

    // The next period starts on the next tick, with the clock set back to the period's length.
    h.Frame();
    EXPECT_EQ(h.match->period, 2);
    EXPECT_EQ(h.match->gameClock.Value(), 60 * kClockSecond);
}

} // namespace
