// The teams by number and their three-letter codes. A code names every file of a team's art in both games
// (game3d's jerseys, name textures, centre-ice logo, scoreboard logo and team bar; game2d's team art file),
// setup installs the jersey art of the two default teams under their codes, and texpatch finds a team's
// jersey style by it; the stand-in data builder checks its league description against this table and writes
// the art under these codes. One table, so that every program shows the same teams.
#pragma once

#include <cstdint>

// Team numbers 0-25 are the league's clubs, 26-27 its two all-star sides (club art, like the clubs),
// 28-43 the national sides of the international tournament and 44-45 two further international sides,
// which only game2d's international flag reaches (it reads team numbers 0-17 as rows 28-45).
inline constexpr int kTeamCodes = 46;
inline constexpr int kLeagueTeams = 26;
inline constexpr int kFirstAllStarTeam = 26;
inline constexpr int kFirstInternationalTeam = 28;
inline constexpr int kLastNationalTeam = 43;

// The teams of the default match: every way into a match plays them, and setup installs their jerseys.
inline constexpr uint8_t kDefaultHomeTeam = 8;
inline constexpr uint8_t kDefaultAwayTeam = 17;

inline constexpr const char* kTeamCode[kTeamCodes] = {
    // The league's clubs.
    "ALB", "BRE", "COR", "DUN", "EAS", "FAR", "GLE", "HAR", "KRV", "JUN", "KIL", "LOC", "MAR", "NTH", "OAK",
    "PEL", "QUA", "TVL", "STO", "THO", "ULV", "VAN", "WES", "YAR", "ZEP", "FRB",
    // The all-star sides, east and west.
    "ASE", "ASW",
    // The national sides, then the two further international sides.
    "CAN", "USA", "SWE", "FIN", "RUS", "CZE", "SVK", "GER", "SUI", "AUT", "NOR", "LAT", "ITA", "FRA", "JPN",
    "POL", "UKR", "KAZ"};

// The code of a team number; the first team's for numbers outside the table, so that a damaged game setup
// still loads art that exists.
inline const char* TeamCode(int team) {
    return team >= 0 && team < kTeamCodes ? kTeamCode[team] : kTeamCode[0];
}
