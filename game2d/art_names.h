// The names game2d's art is filed under: the art table's files and the team art files, which carry the
// teams' codes. The stand-in data builder writes the same files from these tables.
#pragma once

#include <cstddef>
#include <cstdint>

#include "match/team_codes.h"

// The art table: 0 rinkw, 1 misc, 2 overlay, 3 pause, 4 language, 5-96 the animation files.
constexpr int kArtFiles = 97;
constexpr int kFirstAnimation = 5;
extern const char* const kArtNames[kArtFiles];
// The art-table index of an animation file's name, or -1.
int ArtIndexOf(const char* name);

// The team art file of a team id and the game-setup record's byte 66: "gart\INT<code>.BLB" for the
// international ids 28-43, or any id with bit 0x10 of byte 66 (code row 28 + id), else "gart\KTX<code>.BLB".
// False when the id has no code row or the name does not fit.
bool TeamArtFile(int teamId, uint8_t modeByte, char* out, size_t size);
