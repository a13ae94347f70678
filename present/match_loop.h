// game3d's match loop: the match session (session/match_session.h) shown by the world object, with the
// camera director following play and the attract mode's caption.
#pragma once

#include <cstdint>

#include "session/match_session.h"

struct Surface2D;

// The attract mode's "  DEMO  " caption, made when such a match starts (null otherwise).
extern Surface2D* g_DemoCaption;

// Places the world's camera where the camera director puts it.
void PlaceWorldCamera(int16_t eyeX, int16_t eyeY, int16_t eyeZ, int32_t pitch, int32_t heading, int32_t roll,
                      int32_t fov);

// Runs one match and returns 1, leaving the game-setup state byte at 7.
int MatchLoop();
