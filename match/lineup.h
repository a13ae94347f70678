// The line-up's records as the match reads them: a PlayerRecord parsed into named fields, the bounds of a
// TeamRecord's counts and unit table, a line-up block read from bytes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "match/game_data.h"

// A player's record, field by field (ratings 0-99 by byte position 63-82).
struct PlayerInfo {
    uint16_t id = 0;
    uint8_t flags = 0;           // record byte 12
    bool leftHanded = false;     // byte 12 bit 3
    bool hitter = false;         // byte 12 bit 4
    bool injured = false;        // byte 12 bit 0x40
    bool pointShotPower = false; // byte 13 bit 0
    uint8_t ratings[20] = {};    // bytes 63-82

    uint8_t Rating(int n) const { return n >= 63 && n <= 82 ? ratings[n - 63] : 0; }
    uint8_t Endurance() const { return Rating(64); }
    uint8_t Speed() const { return Rating(67); }
    uint8_t Thrust() const { return Rating(68); }
    uint8_t Weight() const { return Rating(69); }
    uint8_t ShotSpeed() const { return Rating(72); }
    uint8_t ShotAccuracy() const { return Rating(73); }
    uint8_t PuckHandling() const { return Rating(74); }
    uint8_t PassSpeed() const { return Rating(75); }
    uint8_t Aggression() const { return Rating(77); } // a skater's overall in the lists
    uint8_t Fighting() const { return Rating(78); }
};

// Ratings above 99 in a record are read as 99: every formula over them assumes 0-99.
PlayerInfo ParsePlayerRecord(const PlayerRecord& record);

// Bounded counts of a team record: at most 29 skaters (indices 29-31 are the goalies) and 3 goalies.
int BoundedSkaterCount(const TeamRecord& record);
int BoundedGoalieCount(const TeamRecord& record);

// A line-up block as bytes: the 56-byte TeamRecord, then the 32 140-byte PlayerRecords.
constexpr size_t kLineupBlockSize = TeamRecord::kSize + 32 * PlayerRecord::kSize;
// Reads one block; false (and `out` untouched) when there are too few bytes. Bytes 0-3 of the team record
// (a memory address in the file's own world) are cleared: nothing in the match reads them.
bool ReadLineupBlock(const uint8_t* bytes, size_t size, LineupSide* out);
void WriteLineupBlock(const LineupSide& side, uint8_t* out);
