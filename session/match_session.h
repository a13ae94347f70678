// The match session both games run between two passes of the front end: playing, the pause menu and the
// instant replay, and the way out of the match.
#pragma once

#include <cstdint>

// The loop's states; the window procedure allows the debug keys only while it is not kLoopLeave.
enum MatchLoopStateValue : uint32_t { kLoopLeave = 0, kLoopPlaying = 1, kLoopPaused = 2, kLoopReplay = 3 };
