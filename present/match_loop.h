// The match loop: runs one match from the front end's hand-over until it has ended, and is the one place
// where the three presentation states (playing, the pause menu, the instant replay) change.
#pragma once

#include <cstdint>

#include "session/match_session.h"

struct Surface2D;

extern uint32_t g_MatchLoopState;
// The playing passes of this match; a pause is honoured once it is above 2.
extern uint32_t g_MatchFrameCounter;

// The attract mode's "  DEMO  " caption, made when such a match starts (null otherwise).
extern Surface2D* g_DemoCaption;

// Places the world's camera where the camera director puts it.
void PlaceWorldCamera(int16_t eyeX, int16_t eyeY, int16_t eyeZ, int32_t pitch, int32_t heading, int32_t roll,
                      int32_t fov);

// Runs one match and returns 1, leaving the game-setup state byte at 7.
int MatchLoop();
