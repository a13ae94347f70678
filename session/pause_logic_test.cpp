#include "session/pause_logic.h"

#include <gtest/gtest.h>

#include "match/game_data.h"
#include "match/testing/match_harness.h"

namespace {

TEST(PauseLogic, TheOfferFollowsTheUsersSideUnlessTheMatchIsANormalOne) {
    GameSetup setup{};
    setup.SetTeamNumber(0, 8);
    setup.SetChosenTeam(0, 8);
    EXPECT_EQ(GoaliePullOfferOf(setup), kOfferHome);
    setup.SetChosenTeam(0, 17);
    EXPECT_EQ(GoaliePullOfferOf(setup), kOfferAway);
    setup.SetModeWord(kModeNormalMatch);
    EXPECT_EQ(GoaliePullOfferOf(setup), kOfferBoth);
}

TEST(PauseLogic, StepsWrapAndPassTheGoalieItemThatIsNotOffered) {
    struct Case {
        int32_t selection, count, direction, offer, to;
    };
    const Case cases[] = {
        {2, 6, +1, kOfferHome, 4}, {4, 6, -1, kOfferHome, 2}, {3, 6, +1, kOfferAway, 5},
        {5, 6, -1, kOfferAway, 3}, {2, 6, +1, kOfferBoth, 3}, {5, 6, +1, kOfferBoth, 0},
        {0, 6, -1, kOfferBoth, 5}, {0, 2, -1, kOfferAway, 1}, {1, 2, +1, kOfferHome, 0},
        {0, 0, +1, kOfferBoth, 0}, // an empty page keeps its selection
    };
    for (const Case& c : cases)
        EXPECT_EQ(StepPauseSelection(c.selection, c.count, c.direction, c.offer), c.to)
            << c.selection << " of " << c.count << " by " << c.direction << " offer " << c.offer;
}

TEST(PauseLogic, AGoalieItemTogglesItsOwnSideOnlyAndAbandonEndsTheNextTick) {
    struct Case {
        int32_t item;
        uint8_t before, after;
    };
    const Case cases[] = {{kPauseItemAwayGoalie, 0, kGoaliePulled},
                          {kPauseItemAwayGoalie, kGoaliePulled, 0},
                          {kPauseItemHomeGoalie, 1, kGoaliePulled},
                          {kPauseItemHomeGoalie, kGoaliePulled, 0}};
    for (const Case& c : cases) {
        GameSetup setup{};
        const int side = c.item == kPauseItemAwayGoalie ? 1 : 0;
        setup.SetGoaliePulled(side, c.before);
        setup.SetGoaliePulled(1 - side, 7);
        ToggleGoaliePull(&setup, c.item);
        EXPECT_EQ(setup.GoaliePulled(side), c.after) << c.item << " from " << int(c.before);
        EXPECT_EQ(setup.GoaliePulled(1 - side), 7);
    }
    ToggleGoaliePull(nullptr, kPauseItemHomeGoalie); // no set-up: nothing to change

    MatchHarness h;
    h.match->phase = kPhasePlaying;
    EXPECT_EQ(AbandonFromPause(h.match.get()), kPauseResume);
    EXPECT_EQ(h.match->phase, kPhaseAbandoned);
    EXPECT_EQ(AbandonFromPause(nullptr), kPauseResume);
}

} // namespace
