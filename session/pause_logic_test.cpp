#include "session/pause_logic.h"

#include <gtest/gtest.h>

#include <string>

#include "match/game_data.h"
#include "match/sound_events.h"
#include "match/testing/match_harness.h"
#include "match/testing/recording_sound_sink.h"

namespace {

// Both menus read a key alike; only game3d's takes the keypad's arrows. The click comes with the key, the
// resume is sounded later by the menu, and any other key asks nothing.
TEST(PauseLogic, AKeyChoosesResumesOrMovesWithItsClick) {
    constexpr int kNone = -1, kTab = 0x09, kKeypad5 = 0x65;
    struct Case {
        int key;
        bool keypad;
        bool up, down, choose, resume;
        int click;
    };
    const Case cases[] = {
        {PauseKey::Enter, false, false, false, true, false, kMenuSoundConfirm},
        {PauseKey::Space, true, false, false, true, false, kMenuSoundConfirm},
        {PauseKey::Escape, false, false, false, false, true, kNone},
        {PauseKey::Pause, true, false, false, false, true, kNone},
        {PauseKey::P, false, false, false, false, true, kNone},
        {PauseKey::Up, false, true, false, false, false, kMenuSoundMove},
        {PauseKey::Down, true, false, true, false, false, kMenuSoundMove},
        {PauseKey::Keypad8, true, true, false, false, false, kMenuSoundMove},
        {PauseKey::Keypad2, true, false, true, false, false, kMenuSoundMove},
        {PauseKey::Keypad8, false, false, false, false, false, kNone},
        {PauseKey::Keypad2, false, false, false, false, false, kNone},
        {kTab, false, false, false, false, false, kNone},
        {kKeypad5, true, false, false, false, false, kNone},
        {0, true, false, false, false, false, kNone},
    };
    for (const Case& c : cases) {
        RecordingSoundSink sound;
        SetSoundEventSink(&sound);
        const PauseKeyEffect effect = ReadPauseKey(c.key, c.keypad);
        SetSoundEventSink(nullptr);
        const std::string where =
            "key " + std::to_string(c.key) + (c.keypad ? " with" : " without") + " keypad";
        EXPECT_EQ(effect.up, c.up) << where;
        EXPECT_EQ(effect.down, c.down) << where;
        EXPECT_EQ(effect.choose, c.choose) << where;
        EXPECT_EQ(effect.resume, c.resume) << where;
        if (c.click == kNone) {
            EXPECT_TRUE(sound.events.empty()) << where;
        } else {
            ASSERT_EQ(sound.events.size(), 1u) << where;
            EXPECT_EQ(sound.events[0].code, kSoundMenu) << where;
            EXPECT_EQ(int(sound.events[0].a), c.click) << where;
        }
    }
}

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
