// The players of the stand-in teams take the ids of the players of the stand-in databases, whose names the
// announcer's files hold: a match whose calls are to name its players plays with these.
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "match/game_data.h"

inline void UseDatabaseIds(GameData* data, const std::string& installDir) {
    std::ifstream in(installDir + "/plyrdata/PLAYER.IDX", std::ios::binary);
    const std::vector<uint8_t> index((std::istreambuf_iterator<char>(in)), {});
    for (int side = 0; side < 2; ++side) {
        const int team = data->setup.TeamNumber(side);
        for (int slot = 0; slot < 32; ++slot) {
            const size_t at = (static_cast<size_t>(team) * 32 + slot) * 2;
            if (at + 2 <= index.size() && (index[at] != 0xFF || index[at + 1] != 0xFF)) {
                data->lineup[side].players[slot].bytes[4] = index[at];
                data->lineup[side].players[slot].bytes[5] = index[at + 1];
            }
        }
    }
}
