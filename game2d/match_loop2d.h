// game2d's match loop: runs one match in the rink view between two passes of the front end.
#pragma once

#include <cstdint>

// The loop's state, as game3d's loop names them (MatchLoopStateValue).
extern uint32_t g_MatchLoopState2D;
// Passes whose match tick answered "playing"; a pause request counts only from the fourth.
extern uint32_t g_MatchFrameCounter2D;

// A namespace of its own: game3d's presentation has a MatchLoop too, and a link that sees both libraries must
// never take the other one.
namespace Game2D {

// Runs the match and returns 1; the game-setup state byte tells how it ended (6 over, 8 abandoned).
int MatchLoop();

} // namespace Game2D
