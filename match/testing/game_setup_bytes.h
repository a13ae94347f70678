// The tests' raw view of the game-setup record: fixtures that lay out a record byte by byte, and checks of
// where a field sits.
#pragma once

#include <cstdint>

#include "match/game_data.h"

struct GameSetupBytes {
    static uint8_t* Of(GameSetup& setup) { return setup.bytes_; }
    static const uint8_t* Of(const GameSetup& setup) { return setup.bytes_; }
};
