/*
 * Turns keys into pause-menu requests, moves the selection and changes the match or its set-up
 * when an item is chosen. A menu takes its key from ReadPauseMenuKey and passes it to ReadPauseKey
 * with the same `keypadArrows`, so that both agree on what counts as a move. Nothing is kept
 * between calls: selection and offer come from the caller.
 */
#include "session/pause_logic.h"

#include "input/controller.h"
#include "match/game_data.h"
#include "match/match.h"
#include "match/sound_events.h"

PauseKeyEffect ReadPauseKey(int key, bool keypadArrows) {
    PauseKeyEffect effect;
    // Folding the keypad onto the arrows leaves one case per direction below. Without the flag, 8
    // and 2 reach the default and make no sound.
    if (keypadArrows && key == PauseKey::Keypad8)
        key = PauseKey::Up;
    else if (keypadArrows && key == PauseKey::Keypad2)
        key = PauseKey::Down;
    switch (key) {
    case PauseKey::Enter:
    case PauseKey::Space:
        SoundEvent(kSoundMenu, kMenuSoundConfirm, 0, 0);
        effect.choose = true;
        break;
    case PauseKey::Pause:
    case PauseKey::Escape:
    case PauseKey::P:
        effect.resume = true;
        break;
    case PauseKey::Up:
        SoundEvent(kSoundMenu, kMenuSoundMove, 0, 0);
        effect.up = true;
        break;
    case PauseKey::Down:
        SoundEvent(kSoundMenu, kMenuSoundMove, 0, 0);
        effect.down = true;
        break;
    default:
        break;
    }
    return effect;
}

int ReadPauseMenuKey(bool keypadArrows, void (*between)()) {
    if (!g_Keyboard)
        return 0;
    // Names the keys whose repeats count.
    auto moves = [keypadArrows](int key) {
        return key == PauseKey::Up || key == PauseKey::Down ||
               (keypadArrows && (key == PauseKey::Keypad8 || key == PauseKey::Keypad2));
    };
    return g_Keyboard->TakeLastKey(moves, [between] {
        if (between)
            between();
    });
}

int32_t GoaliePullOfferOf(const GameSetup& setup) {
    if (setup.ModeWord() & kModeNormalMatch)
        return kOfferBoth;
    return setup.UserAtHome() ? kOfferHome : kOfferAway;
}

int32_t StepPauseSelection(int32_t selection, int32_t count, int direction, int32_t offer) {
    if (count <= 0)
        return selection;
    // Wraps at both ends: of 6 items, up from 0 gives 6 - 1 = 5, and down from 5 gives 0.
    auto once = [&] {
        if (direction < 0)
            selection = (selection > 0 ? selection : count) - 1;
        else
            selection = selection + 1 >= count ? 0 : selection + 1;
    };
    once();
    // An offer leaves out one goalie item at most, so one more step is enough: down from 2 with
    // kOfferHome lands on 3 and goes on to 4.
    if ((selection == kPauseItemAwayGoalie && offer == kOfferHome) ||
        (selection == kPauseItemHomeGoalie && offer == kOfferAway))
        once();
    return selection;
}

void ToggleGoaliePull(GameSetup* setup, int32_t item) {
    if (!setup)
        return;
    // Side 1 is away, side 0 home; an item other than the away goalie's counts as home.
    const int side = item == kPauseItemAwayGoalie ? 1 : 0;
    setup->SetGoaliePulled(side, setup->GoaliePulled(side) == kGoaliePulled ? 0 : kGoaliePulled);
}

int32_t AbandonFromPause(Match* match) {
    if (match)
        match->phase = kPhaseAbandoned;
    return kPauseResume;
}
