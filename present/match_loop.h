// The match loop: runs one match from the front end's hand-over to its end.
#pragma once

#include <cstdint>

// 1 playing, 2 pause menu, 3 instant replay, 0 when the loop has ended; the window procedure allows the
// debug keys only while it is non-zero.
extern uint32_t MatchLoopState;
// The playing passes of this match; the pause test waits for more than 2.
extern uint32_t MatchFrameCounter;

// Connects the match and the pause test to the input: the keyboard's line-change keys, the controllers
// through the controller manager, the attract-mode bit, and the loop's count of playing passes.
void InstallMatchInputs(uint32_t (*playingPasses)());

// Runs one match and returns 1, leaving the game-setup state byte at 7.
//
// This one runs the simulation without a picture, pause menu or replay, at a fixed 15 ticks a pass (so a
// period takes seconds, not minutes); the match loop of the match view, paced by real time, replaces it.
int MatchLoop();
