// Feeds arbitrary bytes to the databases as their files: the player index, the player records, the team
// records and extras (each of the first three given its length by a u16 at the start), then both sides set
// checked and set up for teams taken from the bytes; every roster, line and flag must be built from inside
// the files.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "match/game_data.h"
#include "match/team_database.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 10)
        return 0;
    static GameData* game = AllocGameData();
    std::vector<uint8_t> parts[4];
    size_t at = 10;
    for (int k = 0; k < 3; ++k) {
        const size_t length = std::min<size_t>(bytes::U16(data + 2 * k), size - at);
        parts[k].assign(data + at, data + at + length);
        at += length;
    }
    parts[3].assign(data + at, data + size);
    GameSetup& s = game->setup;
    s.SetTeamNumber(0, data[6]);
    s.SetTeamNumber(1, data[7]);
    s.SetModeWord(static_cast<uint16_t>(data[8] << 8 | data[9]));
    s.SetLineChangeRule(data[8] & 1);
    TeamDatabase::ApplyIndex(parts[0]);
    // Some custom players made, so that custom ids build records too.
    for (int n = 0; n < 4 && parts[3].size() >= 84; ++n)
        std::copy(parts[3].begin(), parts[3].begin() + 84, game->customPlayers[n]);
    TeamDatabase::UseImages(parts[1], parts[2], parts[3]);
    TeamDatabase::CheckImages();
    TeamDatabase::SetupTeams(2);
    TeamDatabase::UseCoachImages(parts[1], parts[3]);
    TeamDatabase::SetupCoaches(2);
    TeamDatabase::Free();
    TeamDatabase::FreeCoaches();
    return 0;
}
