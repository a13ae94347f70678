/*
 * Checks the pause menus' shared rules without a menu, mostly through tables of input and expected
 * result. Sounds are caught by a recording sink and typed keys by a keyboard made for the test,
 * both installed through globals and taken out again. Selection steps are plain arithmetic, while
 * the goalie and abandon tests look at the set-up and the match that were changed.
 */
#include "session/pause_logic.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "input/controller.h"
#include "input/testing/held_input.h"
#include "match/game_data.h"
#include "match/sound_events.h"
#include "match/testing/match_harness.h"
#include "match/testing/recording_sound_sink.h"

namespace {

// Both menus read a key alike; only game3d's takes the keypad's arrows. The click comes with the key, the
// resume is sounded later by the menu, and any other key asks nothing.
TEST(PauseLogic, AKeyChoosesResumesOrMovesWithItsClick) {
    // kNone marks a row that must make no sound; Tab and the keypad's 5 are keys the menus do not
    // act on.
    constexpr int kNone = -1, kTab = 0x09, kKeypad5 = 0x65;
    struct Case {
        int key;
        bool keypad;
        bool up, down, choose, resume;
        int click;
    };
    // The keypad's 8 and 2 appear twice, with and without the flag: the same key moves and clicks
    // in one row and asks nothing in the other. Tab, the keypad's 5 and 0 ask nothing.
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
        // A new sink for each row keeps the count of events to that row's own. It is taken out
        // right after the call, before the checks, so that no global points at it once the row
        // ends.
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

// Outside the test because `between` is a plain function pointer: a lambda that captured a local
// counter would not convert to one.
int s_keyReads = 0;

// A key held down repeats its key-down (bit 30 set) as long as it is held. A menu moves with the repeats
// of its arrows, but a held Enter chooses once and a held P resumes once: without that, Enter held on the
// quit line opens the quit page, goes back, resumes play. Every pending key is taken; the last that acts
// counts.
TEST(PauseLogic, AHeldKeysRepeatsCountOnlyForTheMoves) {
    using inputtest::HeldKey;
    using inputtest::kExtended;
    // Pairs a virtual key with its scan code. Down and the keypad's 2 share scan code 80, and Up
    // and the keypad's 8 share 72; the extended flag tells the arrows apart.
    const HeldKey enter{PauseKey::Enter, 28}, space{PauseKey::Space, 57}, p{PauseKey::P, 25};
    const HeldKey pause{PauseKey::Pause, 69}, down{PauseKey::Down, 80 | kExtended};
    const HeldKey up{PauseKey::Up, 72 | kExtended}, keypad8{PauseKey::Keypad8, 72},
        keypad2{PauseKey::Keypad2, 80};
    struct Typed {
        HeldKey key;
        bool repeat;
    };
    struct Case {
        const char* what;
        std::vector<Typed> typed;
        bool keypadArrows;
        int key;
    };
    // A repeat that does not count is skipped, not taken as "no key": Down followed by Enter's
    // repeat still answers Down. Where both keys count, the later wins, so Up's repeat replaces
    // the Enter before it.
    const Case cases[] = {
        {"a press of Enter", {{enter, false}}, false, PauseKey::Enter},
        {"Enter's repeats", {{enter, true}, {enter, true}}, true, 0},
        {"Space's repeat", {{space, true}}, false, 0},
        {"P's repeat", {{p, true}}, true, 0},
        {"Pause's repeat", {{pause, true}}, false, 0},
        {"Enter pressed, then its repeat", {{enter, false}, {enter, true}}, false, PauseKey::Enter},
        {"Down pressed, then Enter's repeat", {{down, false}, {enter, true}}, true, PauseKey::Down},
        {"Down's repeats", {{down, false}, {down, true}, {down, true}}, false, PauseKey::Down},
        {"Up's repeat after Enter", {{enter, false}, {up, true}}, false, PauseKey::Up},
        {"the keypad's 8 repeated where it moves", {{keypad8, true}}, true, PauseKey::Keypad8},
        {"the keypad's 2 repeated where it moves", {{keypad2, true}}, true, PauseKey::Keypad2},
        {"the keypad's 8 repeated where it is nothing", {{keypad8, true}}, false, 0},
        {"nothing typed", {}, true, 0},
    };
    KeyboardDevice keyboard;
    keyboard.buffering = 1;
    // The global keyboard is swapped for the test's own and put back at the end, so other tests
    // find what was there before.
    KeyboardDevice* const saved = g_Keyboard;
    g_Keyboard = &keyboard;
    for (const Case& c : cases) {
        for (const Typed& t : c.typed)
            inputtest::TypeKey(keyboard, t.key, t.repeat);
        s_keyReads = 0;
        EXPECT_EQ(ReadPauseMenuKey(c.keypadArrows, [] { ++s_keyReads; }), c.key) << c.what;
        // The callback runs for ignored repeats too: two repeats of Enter answer 0 yet count 2
        // reads.
        EXPECT_EQ(s_keyReads, int(c.typed.size())) << c.what << ": the messages dispatched after each key";
        // Nothing may be left waiting, or a key of this row would be read by the next one.
        EXPECT_EQ(keyboard.KeyPending(), 0) << c.what;
    }
    g_Keyboard = nullptr;
    EXPECT_EQ(ReadPauseMenuKey(true), 0) << "no keyboard";
    g_Keyboard = saved;
}

TEST(PauseLogic, TheOfferFollowsTheUsersSideUnlessTheMatchIsANormalOne) {
    // Starts zeroed, so the normal-match bit is clear and the user's side decides. Team 8 is the
    // home team here: choosing 8 puts the user at home, choosing 17 puts them away.
    GameSetup setup{};
    setup.SetTeamNumber(0, 8);
    setup.SetChosenTeam(0, 8);
    EXPECT_EQ(GoaliePullOfferOf(setup), kOfferHome);
    setup.SetChosenTeam(0, 17);
    EXPECT_EQ(GoaliePullOfferOf(setup), kOfferAway);
    // The chosen team is still 17, so this also shows that the normal-match bit is looked at
    // before the side.
    setup.SetModeWord(kModeNormalMatch);
    EXPECT_EQ(GoaliePullOfferOf(setup), kOfferBoth);
}

TEST(PauseLogic, StepsWrapAndPassTheGoalieItemThatIsNotOffered) {
    struct Case {
        int32_t selection, count, direction, offer, to;
    };
    // Down from 3 with kOfferAway reaches 4, the home goalie's item, and steps on to 5; up from 5
    // passes the same item and ends at 3. With two items the goalie numbers are never reached, so
    // the offer makes no difference: up from 0 wraps to 1.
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
    // The row that starts from 1 covers a byte that is neither 0 nor kGoaliePulled: it counts as
    // on, so the goalie is pulled.
    const Case cases[] = {{kPauseItemAwayGoalie, 0, kGoaliePulled},
                          {kPauseItemAwayGoalie, kGoaliePulled, 0},
                          {kPauseItemHomeGoalie, 1, kGoaliePulled},
                          {kPauseItemHomeGoalie, kGoaliePulled, 0}};
    for (const Case& c : cases) {
        GameSetup setup{};
        const int side = c.item == kPauseItemAwayGoalie ? 1 : 0;
        setup.SetGoaliePulled(side, c.before);
        // A value the toggle itself would not write, so that a change to the wrong side cannot
        // pass unnoticed.
        setup.SetGoaliePulled(1 - side, 7);
        ToggleGoaliePull(&setup, c.item);
        EXPECT_EQ(setup.GoaliePulled(side), c.after) << c.item << " from " << int(c.before);
        EXPECT_EQ(setup.GoaliePulled(1 - side), 7);
    }
    ToggleGoaliePull(nullptr, kPauseItemHomeGoalie); // no set-up: nothing to change

    MatchHarness h;
    h.match->phase = kPhasePlaying;
    // Abandoning only sets the phase; the answer is resume because a tick has to run to act on it.
    // The same answer comes back without a match, as the last check shows.
    EXPECT_EQ(AbandonFromPause(h.match.get()), kPauseResume);
    EXPECT_EQ(h.match->phase, kPhaseAbandoned);
    EXPECT_EQ(AbandonFromPause(nullptr), kPauseResume);
}

} // namespace
