// The player, team and coach databases under "plyrdata\": the player index (48 team rows of 32 player ids,
// kept for the whole run), the player records ("PLAYER.PDB", 140 bytes each), the team records
// ("TEAM.TDB", 56 bytes) and extras ("TEAM.ODB", 12 bytes, then a 48-byte tail), the coach records
// ("COACH.TDB", 108 bytes) and tactics ("COACH.ODB", 6 bytes). At match set-up the two playing sides' team
// records and 32-slot rosters are built from them, their lines filled by the line builder, injured players
// marked and the coach settings copied into the game-setup record.
//
// Every id, team number, count and offset is checked against the bytes the files hold: a player the file
// does not have leaves its roster slot empty.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "match/game_data.h"

// A player record's fields beside the ratings the simulation reads (record bytes).
namespace PlayerField {
constexpr size_t Id = 0;         // u16: the record's index in PLAYER.PDB, 8000 + n for custom player n
constexpr size_t LineFlags = 2;  // u16: the lines and units the player plays on
constexpr size_t MediaId = 4;    // u16: photo and announcer name phrases
constexpr size_t Position = 12;  // u16 position word
constexpr size_t FullName = 14;  // 25 bytes
constexpr size_t TeamByte = 39;  // 255 for a custom player
constexpr size_t FirstName = 40; // 7 bytes
constexpr size_t LastName = 47;  // 16 bytes
constexpr size_t Number = 63;
constexpr size_t Roles = 80;     // nine role bytes
constexpr size_t CardBytes = 89; // six bytes of the player card
constexpr size_t Text7 = 95;     // 7 bytes
constexpr size_t Text17 = 102;   // 17 bytes
} // namespace PlayerField

// Position-word bits.
namespace PositionBit {
constexpr uint16_t TypeMask = 0x7;
constexpr uint16_t SideText = 0x8;
constexpr uint16_t Injured = 0x40;
constexpr uint16_t FirstNameLabel = 0x80;
constexpr uint16_t PreferredStarter = 0x200;
} // namespace PositionBit

// A player is a skater when bits 1-2 of the position word are not both 0.
inline bool IsSkaterPosition(uint16_t position) {
    return (position & 6) != 0;
}

constexpr int kIndexTeams = 48;
constexpr int kSameTeamRow = 47; // the second roster of a team that plays itself
constexpr uint16_t kNoPlayerId = 0xFFFF;
constexpr uint16_t kFirstCustomId = 8000;
constexpr int kCustomPlayers = 48;
constexpr size_t kCustomPlayerSize = 84;
constexpr size_t kTeamExtraSize = 12;
constexpr size_t kTeamOdbTail = 576; // the 48 bytes after the 48 records
constexpr size_t kCoachRecordSize = 108;
constexpr size_t kCoachTacticsSize = 6;

namespace TeamDatabase {

// The player index into the game data; the custom players cleared. A missing or short index leaves every
// slot empty. Returns true when the index was read whole.
bool LoadIndex();
// The same from the file's bytes.
bool ApplyIndex(const std::vector<uint8_t>& index);
// The 48 bytes after TEAM.ODB's records, kept from start-up.
const uint8_t* OdbTail();

// The player, team-extra and team files for a set-up; false when one is missing or shorter than a record,
// or when CheckImages fails (the set-up then builds nothing from them); MissingFile names the file.
bool Load();
// Whether the files held give each playing side a team record, its extras and at least one player: a side
// without them has no match to play. False names the file at fault (MissingFile) and, when it is there,
// tells the player what is wrong with it.
bool CheckImages();
const char* MissingFile();
void Free();
bool LoadCoaches();
void FreeCoaches();

// The rosters, lines and extras of the home side (0), the away side (1) or both (2); sides without a team
// (255) are skipped. Then the injury marks.
void SetupTeams(int which);
// The coach settings and records of the sides.
void SetupCoaches(int which);
// Custom player n made into a record, its ratings drawn from its seed.
void MakeCustomPlayer(int n, PlayerRecord* out);
// Injured players of both rosters marked from the injury table.
void ApplySlotFlags();

// Test seams: the file images as the loaders would hold them.
void UseImages(std::vector<uint8_t> players, std::vector<uint8_t> teamExtras, std::vector<uint8_t> teams);
void UseCoachImages(std::vector<uint8_t> tactics, std::vector<uint8_t> coaches);

} // namespace TeamDatabase

// A skater's rating from a custom player's strength byte (C39): 19 up to 155, 99 from 236, else - 136.
uint8_t ConvertStrength(uint8_t c39);
