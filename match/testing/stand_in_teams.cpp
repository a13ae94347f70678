#include "match/testing/stand_in_teams.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "roster.h"
#include "stand_in_rosters.inc"

namespace {

// The unit table (unit-table bytes 6-43) of both stand-in teams, as roster indices.
constexpr uint8_t kUnits[38] = {
    0,  4,  5,  12, 13, // five-man unit 0 (bytes 6-10)
    1,  6,  7,  14, 15, // five-man unit 1 (bytes 11-15)
    0,  4,  12, 13,     // four-man unit 0: forwards, defence (bytes 16-19)
    2,  5,  14, 15,     // four-man unit 1 (bytes 20-23)
    0,  4,  5,          // forward line 0 (bytes 24-26)
    1,  6,  7,          // forward line 1
    2,  8,  9,          // forward line 2
    3,  10, 11,         // forward line 3
    12, 13,             // defence pair 0 (bytes 36-37)
    14, 15,             // defence pair 1
    16, 17,             // defence pair 2
    29, 30,             // goalie, backup goalie (bytes 42-43)
};

} // namespace

bool BuildStandInTeam(int teamNumber, LineupSide* out) {
    if (!out || teamNumber < 0)
        return false;
    const bool away = teamNumber == 17;
    const std::vector<datagen::RosterPlayer> roster =
        datagen::parse_roster(away ? kRoster17Text : kRoster08Text, away ? "roster17.txt" : "roster08.txt");
    std::memset(&out->record, 0, sizeof out->record);
    out->record.bytes[53] = 22;
    out->record.bytes[54] = 2;
    for (int n = 0; n < 38; ++n)
        out->record.SetUnitByte(6 + n, kUnits[n]);
    for (int i = 0; i < 32; ++i)
        std::memset(out->players[i].bytes, 0, PlayerRecord::kSize);
    int skater = 0, goalie = 29;
    for (const datagen::RosterPlayer& p : roster) {
        const int slot = p.position == 0 ? goalie++ : skater++;
        if (slot >= 32 || (p.position != 0 && slot >= 29))
            break;
        const auto id = static_cast<uint16_t>(teamNumber * 100 + slot + 1);
        const std::vector<uint8_t> bytes = datagen::player_record(p, id, teamNumber);
        std::memcpy(out->players[slot].bytes, bytes.data(),
                    std::min(bytes.size(), sizeof out->players[slot].bytes));
    }
    return true;
}

void FillStandInLineup(GameData* data) {
    if (!data)
        return;
    for (int side = 0; side < 2; ++side)
        BuildStandInTeam(data->setup.TeamNumber(side), &data->lineup[side]);
}
