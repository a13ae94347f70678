// A team's roster as data/teams/rosterNN.txt writes it, and the player record the databases hold for each
// player. The stand-in teams of the match's tests are made from the same rosters by the same code.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace datagen {

// What a roster line gives: number, position, names, hand, eleven ratings, nine role bytes.
struct RosterPlayer {
    int number = 0;
    int position = 0; // the position type: 0 G, 2 LD, 3 RD, 4 C, 6 LW, 7 RW
    std::string first, last;
    bool leftHanded = false, hitter = false;
    int overall = 0, endurance = 0, speed = 0, thrust = 0, weight = 0, shot = 0, accuracy = 0, handling = 0,
        passing = 0, fighting = 0, temper = 0;
    std::array<uint8_t, 9> roles{};
};

constexpr size_t kPlayerRecordSize = 140;

// The players of a roster's text, in order; throws std::runtime_error naming `name` on a bad line.
std::vector<RosterPlayer> parse_roster(std::string_view text, const std::string& name);

// A player's 140-byte record: the fields of the databases, the ratings as the match reads them. The names
// are copied as they are (the caller converts them to the game's code page); a first name too long for its
// field is given as its initial. Throws std::runtime_error when the full or the last name does not fit.
std::vector<uint8_t> player_record(const RosterPlayer& p, uint16_t id, int team);

} // namespace datagen
