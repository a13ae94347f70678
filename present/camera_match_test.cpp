// The camera director under a whole headless match: the fly-in, the faceoff, following the play, a goal.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "match/puck.h"
#include "match/skater.h"
#include "match/team.h"
#include "match/testing/match_harness.h"
#include "present/camera_director.h"

namespace {

MatchOptions WithDirector() {
    MatchOptions options;
    options.makeCamera = [] { return std::unique_ptr<CameraDirectorInterface>(new CameraDirector); };
    return options;
}

// The situations the director passed through, each once per change.
struct Passage {
    std::vector<int32_t> situations;
    void Note() {
        const int32_t s = g_CameraDirector ? g_CameraDirector->situation : -1;
        if (situations.empty() || situations.back() != s)
            situations.push_back(s);
    }
    // Whether `wanted` appear in this order (others may lie between).
    bool InOrder(std::initializer_list<int32_t> wanted) const {
        auto at = situations.begin();
        for (int32_t w : wanted) {
            at = std::find(at, situations.end(), w);
            if (at == situations.end())
                return false;
            ++at;
        }
        return true;
    }
};

TEST(CameraInMatch, FliesInThenFollowsThePlay) {
    MatchHarness h(WithDirector());
    ASSERT_NE(g_CameraDirector, nullptr);
    Passage p;
    for (int i = 0; i < 3000 && !PuckDropped(*h.match); ++i) {
        h.Frame();
        p.Note();
    }
    for (int i = 0; i < 60; ++i) {
        h.Frame();
        p.Note();
    }
    EXPECT_EQ(p.situations.front(), kSituationPeriodStart);
    EXPECT_TRUE(p.InOrder({kSituationPeriodStart, kSituationFaceoffReady, kSituationFollowPlay}));
    // The view is somewhere above the ice, looking down at it.
    EXPECT_GT(g_CameraDirector->eye[2], g_CameraDirector->target[2]);
}

TEST(CameraInMatch, AGoalGivesTheAfterGoalShotThenTheFaceoff) {
    MatchHarness h(WithDirector());
    ASSERT_TRUE(h.RunToDrop());
    ShootAtAwayNet();
    ASSERT_TRUE(h.RunUntil([&] { return h.match->playState == kPlayGoal; }, 60));
    Passage p;
    int afterGoalAt = -1;
    for (int i = 0; i < 2400; ++i) {
        h.Frame();
        p.Note();
        if (afterGoalAt < 0 && g_CameraDirector->situation == kSituationAfterGoal)
            afterGoalAt = i;
    }
    // Two seconds after the goal, the seven-second shot of the scorer's end; then the play again, the
    // faceoff and the play after the drop.
    EXPECT_NEAR(afterGoalAt, 120, 10);
    EXPECT_TRUE(
        p.InOrder({kSituationAfterGoal, kSituationFollowPlay, kSituationFaceoffReady, kSituationFollowPlay}))
        << ::testing::PrintToString(p.situations);
}

} // namespace
