// game2d's match loop: the match session (session/match_session.h) shown in the rink view, with the image
// pause menu and the sprite replay.
#pragma once

// A namespace of its own: game3d's presentation has a MatchLoop too, and a link that sees both libraries must
// never take the other one.
namespace Game2D {

// Runs the match and returns 1; the game-setup state byte tells how it ended (6 over, 8 abandoned).
int MatchLoop();

} // namespace Game2D
