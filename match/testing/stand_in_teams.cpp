#include "match/testing/stand_in_teams.h"

#include <cstring>

namespace {

// One stand-in player: jersey number, flags byte 12, and the ratings that tell players apart (the others
// follow from the overall rating).
struct StandInPlayer {
    uint8_t number;
    uint8_t flags; // 0x08 left-handed, 0x10 hitter
    uint8_t overall, endurance, speed, thrust, weight, shotSpeed, accuracy, handling, passing, aggression,
        fighting;
};

// Roster order: centres, wings, defence (22 skaters, indices 0-21), goalies at 29 and 30.
// clang-format off
constexpr StandInPlayer kTeam8[24] = {
    // number flags ovr end spd thr wgt sht acc hnd pas agg fgt
    {19, 0x08, 86, 80, 84, 80, 62, 78, 82, 90, 88, 30, 20}, // centre, line 0
    {91, 0x00, 78, 72, 80, 74, 60, 74, 76, 80, 80, 35, 25},
    {27, 0x08, 70, 70, 72, 70, 66, 66, 68, 72, 70, 55, 45},
    {14, 0x00, 64, 74, 66, 64, 70, 60, 62, 64, 62, 60, 50},
    {10, 0x08, 84, 76, 86, 82, 58, 88, 84, 82, 72, 28, 15}, // wings, line 0
    {17, 0x00, 82, 78, 82, 80, 64, 86, 80, 80, 70, 40, 30},
    {12, 0x18, 74, 70, 74, 72, 74, 76, 70, 70, 64, 70, 60},
    {26, 0x00, 72, 72, 76, 70, 62, 72, 72, 74, 66, 38, 22},
    {33, 0x18, 66, 70, 68, 66, 82, 68, 60, 60, 58, 80, 84},
    {21, 0x08, 68, 74, 70, 68, 68, 70, 66, 66, 62, 50, 40},
    {28, 0x10, 62, 72, 64, 62, 80, 62, 58, 58, 56, 84, 90},
    {15, 0x00, 64, 76, 66, 64, 66, 64, 62, 62, 60, 45, 35},
    {4,  0x08, 80, 82, 72, 76, 76, 84, 70, 74, 82, 50, 40}, // defence
    {44, 0x10, 76, 80, 70, 74, 84, 80, 64, 66, 74, 72, 70},
    {2,  0x00, 74, 78, 68, 72, 78, 78, 66, 68, 76, 55, 45},
    {55, 0x18, 70, 76, 64, 70, 86, 76, 60, 62, 70, 82, 80},
    {6,  0x08, 68, 76, 66, 68, 74, 72, 62, 64, 68, 50, 42},
    {8,  0x00, 64, 74, 62, 66, 78, 70, 58, 60, 64, 60, 55},
    {16, 0x00, 62, 70, 70, 66, 60, 64, 64, 66, 62, 40, 30}, // spares
    {22, 0x18, 60, 72, 62, 62, 80, 62, 56, 56, 54, 78, 82},
    {3,  0x00, 62, 74, 60, 64, 76, 70, 58, 58, 62, 55, 50},
    {24, 0x08, 60, 70, 66, 64, 64, 62, 60, 62, 60, 45, 35},
    {30, 0x00, 82, 80, 70, 74, 70, 60, 80, 70, 72, 20, 10}, // goalies
    {1,  0x08, 72, 78, 64, 68, 68, 56, 70, 64, 66, 25, 15},
};
constexpr StandInPlayer kTeam17[24] = {
    {9,  0x00, 84, 78, 82, 78, 68, 80, 80, 88, 86, 40, 30},
    {88, 0x08, 80, 74, 84, 76, 60, 74, 78, 84, 82, 30, 20},
    {13, 0x00, 72, 72, 70, 70, 70, 68, 70, 72, 72, 55, 50},
    {39, 0x18, 64, 76, 64, 64, 78, 62, 60, 62, 60, 75, 80},
    {68, 0x08, 86, 74, 84, 80, 62, 90, 86, 84, 70, 35, 25},
    {11, 0x00, 80, 78, 80, 78, 66, 82, 78, 78, 72, 45, 35},
    {20, 0x18, 74, 72, 72, 72, 76, 74, 70, 70, 64, 72, 66},
    {23, 0x00, 70, 74, 76, 70, 62, 70, 72, 72, 66, 40, 28},
    {36, 0x10, 66, 70, 66, 64, 84, 68, 60, 60, 56, 86, 88},
    {18, 0x08, 68, 74, 70, 68, 66, 70, 66, 68, 62, 48, 40},
    {25, 0x18, 62, 72, 64, 62, 82, 62, 58, 58, 56, 82, 86},
    {7,  0x00, 64, 76, 68, 64, 64, 64, 62, 64, 60, 42, 34},
    {77, 0x08, 82, 82, 72, 76, 78, 86, 72, 76, 84, 52, 44},
    {5,  0x10, 76, 80, 68, 72, 86, 80, 62, 64, 72, 78, 76},
    {3,  0x00, 72, 78, 68, 70, 78, 76, 64, 68, 74, 55, 46},
    {52, 0x18, 70, 76, 64, 70, 84, 76, 60, 62, 70, 80, 84},
    {29, 0x08, 68, 76, 66, 68, 72, 72, 62, 64, 68, 50, 40},
    {45, 0x00, 64, 74, 62, 66, 76, 70, 58, 60, 64, 58, 52},
    {17, 0x00, 62, 70, 70, 66, 60, 64, 64, 66, 62, 40, 30},
    {32, 0x18, 60, 72, 62, 62, 80, 62, 56, 56, 54, 80, 82},
    {2,  0x00, 62, 74, 60, 64, 76, 70, 58, 58, 62, 55, 50},
    {27, 0x08, 60, 70, 66, 64, 64, 62, 60, 62, 60, 45, 35},
    {35, 0x08, 80, 80, 68, 72, 72, 62, 78, 68, 70, 22, 12},
    {31, 0x00, 74, 76, 66, 68, 70, 58, 72, 64, 66, 28, 18},
};
// clang-format on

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

void FillPlayer(PlayerRecord& p, const StandInPlayer& s, uint16_t id, bool goalie) {
    std::memset(p.bytes, 0, sizeof p.bytes);
    bytes::SetU16(p.bytes + 4, id);
    p.bytes[12] = s.flags;
    p.bytes[13] = s.shotSpeed >= 80 ? 1 : 0;
    for (int r = 63; r <= 82; ++r)
        p.bytes[r] = s.overall;
    p.bytes[63] = s.overall;
    p.bytes[64] = s.endurance;
    p.bytes[65] = p.bytes[66] = p.bytes[67] = s.speed;
    p.bytes[68] = s.thrust;
    p.bytes[69] = s.weight;
    p.bytes[70] = s.endurance;
    p.bytes[72] = s.shotSpeed;
    p.bytes[73] = s.accuracy;
    p.bytes[74] = s.handling;
    p.bytes[75] = s.passing;
    p.bytes[77] = s.aggression;
    p.bytes[78] = s.fighting;
    p.bytes[79] = s.aggression;
    if (goalie) {
        // Goalie save misreads by side and height are small numbers (multiplied by 25 when read).
        for (int r = 76; r <= 81; ++r)
            p.bytes[r] = static_cast<uint8_t>(1 + (100 - s.overall) / 10);
        p.bytes[82] = s.overall;
    }
}

} // namespace

bool BuildStandInTeam(int teamNumber, LineupSide* out) {
    if (!out || teamNumber < 0)
        return false;
    const StandInPlayer* table = teamNumber == 17 ? kTeam17 : kTeam8;
    std::memset(&out->record, 0, sizeof out->record);
    out->record.bytes[53] = 22;
    out->record.bytes[54] = 2;
    for (int n = 0; n < 38; ++n)
        out->record.SetUnitByte(6 + n, kUnits[n]);
    for (int i = 0; i < 32; ++i)
        std::memset(out->players[i].bytes, 0, PlayerRecord::kSize);
    for (int i = 0; i < 22; ++i)
        FillPlayer(out->players[i], table[i], static_cast<uint16_t>(teamNumber * 100 + i + 1), false);
    for (int g = 0; g < 2; ++g)
        FillPlayer(out->players[29 + g], table[22 + g], static_cast<uint16_t>(teamNumber * 100 + 30 + g),
                   true);
    return true;
}

void FillStandInLineup(GameData* data) {
    if (!data)
        return;
    for (int side = 0; side < 2; ++side)
        BuildStandInTeam(data->setup.TeamNumber(side), &data->lineup[side]);
}
