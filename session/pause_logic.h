// What the two pause menus (game3d's text menu and game2d's image menu) decide alike: the answers they give
// the match loop, the keys and menu buttons they read, which goalie-pull items a match offers, how the
// selection steps over an item that is not offered, what choosing a goalie item or abandoning does. How
// each draws, and the items only one has, stay with the menu.
#pragma once

#include <cstdint>

struct GameSetup;
class Match;

// What a pass of a pause menu answers the match loop: stay, resume play, start the instant replay, or leave
// the match from the menu (the state byte then tells the front end 4, paused, or 5, quit).
enum PauseMenuResult : int32_t {
    kPauseStay = 0,
    kPauseResume = 1,
    kPauseReplay = 2,
    kPauseLeavePaused = 3,
    kPauseLeaveQuit = 4,
};

// The keys the menus read (virtual-key codes); game2d's menu reads the keypad's arrows as nothing.
namespace PauseKey {
constexpr int Enter = 0x0D, Space = 0x20, Up = 0x26, Down = 0x28, Keypad8 = 0x68, Keypad2 = 0x62;
constexpr int Pause = 0x13, Escape = 0x1B, P = 0x50;
} // namespace PauseKey

// What the last key of a pass asks of a pause menu: choose (Enter, Space), resume (Pause, Escape, P), or move
// the selection (Up, Down, and the keypad's 8 and 2 where the menu reads them). A choice and a move click
// as the key is read; a resume is sounded by the menu when it lets play go on.
struct PauseKeyEffect {
    bool up = false, down = false, choose = false, resume = false;
};
PauseKeyEffect ReadPauseKey(int key, bool keypadArrows);
// The last key of a pass that a pause menu acts on, every pending key taken: a held key's repeats count only
// for the moves, so that a held Enter chooses once and a held P resumes once. `between` runs after each key
// read.
int ReadPauseMenuKey(bool keypadArrows, void (*between)() = nullptr);

// The menu buttons of the combined menu input.
namespace PauseButton {
constexpr uint16_t Up = 8, Down = 16, Left = 32, Right = 64, Action = 128;
} // namespace PauseButton

// The main page's goalie-pull items, the same in both menus.
constexpr int32_t kPauseItemAwayGoalie = 3, kPauseItemHomeGoalie = 4;

// Which goalie-pull items a match offers: 1 only the away goalie's, 2 only the home goalie's, 0 both.
enum GoaliePullOffer : int32_t { kOfferBoth = 0, kOfferAway = 1, kOfferHome = 2 };
int32_t GoaliePullOfferOf(const GameSetup& setup);

// One step of the selection up (direction < 0) or down among `count` items, wrapping, and once more past a
// goalie-pull item the offer leaves out (a page without goalie items passes kOfferBoth).
int32_t StepPauseSelection(int32_t selection, int32_t count, int direction, int32_t offer);

// Choosing a goalie-pull item: the side's goalie goes off when it was on, and back when it was off (any
// other value of the byte counts as on).
void ToggleGoaliePull(GameSetup* setup, int32_t item);

// "Yes" on the quit page: the next match tick ends the match, and the menu answers resume so that it runs.
int32_t AbandonFromPause(Match* match);
