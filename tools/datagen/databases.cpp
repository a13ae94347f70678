// The player, team and coach databases under "plyrdata\": the league of data/teams/league.txt, the rosters
// of the demonstration teams as data/teams/rosterNN.txt writes them out, and the other teams' rosters drawn
// from the name lists of data/teams/names.txt with ratings around a strength of their own.
//
//   PLAYER.PDB  140-byte player records, record n being player id n
//   PLAYER.IDX  48 team rows of 32 player ids (slots 0-28 skaters, 29-31 goalies; 0xFFFF empty; row 47
//               the second roster of a team that plays itself)
//   TEAM.TDB    56-byte team records (line slots empty: the game builds the lines)
//   TEAM.ODB    12 bytes a team, then 48 bytes
//   COACH.TDB   108-byte coach records (the coach's name first)
//   COACH.ODB   six tactics a team
#include <algorithm>
#include <cstring>
#include <sstream>

#include "frontend_data.h"

namespace datagen {

namespace {

constexpr int kIndexRows = 48;
constexpr int kRosterSlots = 32;
constexpr int kFirstGoalieSlot = 29;
constexpr int kSameTeamRow = 47;
constexpr size_t kPlayerSize = 140;

// What a roster line gives: number, position, names, hand, eleven ratings, nine role bytes.
struct RosterPlayer {
    int number = 0;
    int position = 0; // the position type: 0 G, 2 LD, 3 RD, 4 C, 6 LW, 7 RW
    std::string first, last;
    bool leftHanded = false, hitter = false;
    int overall = 0, endurance = 0, speed = 0, thrust = 0, weight = 0, shot = 0, accuracy = 0, handling = 0,
        passing = 0, aggression = 0, fighting = 0;
    std::array<uint8_t, 9> roles{};
};

int PositionType(const std::string& p) {
    static const std::map<std::string, int> kTypes = {{"G", 0}, {"LD", 2}, {"RD", 3}, {"C", 4}, {"LW", 6}, {"RW", 7}};
    const auto it = kTypes.find(p);
    if (it == kTypes.end())
        throw std::runtime_error("roster: unknown position " + p);
    return it->second;
}

std::vector<RosterPlayer> ReadRoster(const Output& out, int team) {
    char name[32];
    std::snprintf(name, sizeof name, "teams/roster%02d.txt", team);
    std::istringstream lines(read_source(out, name));
    std::string line;
    std::vector<RosterPlayer> roster;
    while (std::getline(lines, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream in(line);
        RosterPlayer p;
        std::string position, hand, roles;
        in >> p.number >> position >> p.first >> p.last >> hand >> p.overall >> p.endurance >> p.speed >> p.thrust >>
            p.weight >> p.shot >> p.accuracy >> p.handling >> p.passing >> p.aggression >> p.fighting >> roles;
        if (!in || roles.size() != 9)
            throw std::runtime_error(std::string(name) + ": bad line: " + line);
        p.position = PositionType(position);
        p.first = to_cp1252(p.first);
        p.last = to_cp1252(p.last);
        p.leftHanded = hand.find('L') != std::string::npos;
        p.hitter = hand.find('H') != std::string::npos;
        for (size_t i = 0; i < 9; ++i)
            p.roles[i] = static_cast<uint8_t>(roles[i] - '0');
        roster.push_back(p);
    }
    return roster;
}

struct NamePools {
    std::vector<std::string> first, last;
};

NamePools ReadNames(const Output& out) {
    std::istringstream lines(read_source(out, "teams/names.txt"));
    std::string line;
    NamePools pools;
    std::vector<std::string>* into = nullptr;
    while (std::getline(lines, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        if (line == "[first]" || line == "[last]") {
            into = line == "[first]" ? &pools.first : &pools.last;
            continue;
        }
        std::istringstream words(line);
        std::string w;
        while (into && words >> w)
            into->push_back(to_cp1252(w));
    }
    if (pools.first.empty() || pools.last.empty())
        throw std::runtime_error("names.txt: no names");
    return pools;
}

struct Draw {
    uint32_t s;
    int next(int n) {
        s = s * 1103515245u + 12345u;
        return int((s >> 16) % uint32_t(n));
    }
};

// A team's roster made up: 4 centres, 8 wings, 7 defencemen, 3 spare forwards, 2 goalies, around a strength.
std::vector<RosterPlayer> MadeUpRoster(int team, const NamePools& names, Draw& draw, std::vector<int>& numbersUsed) {
    static const int kPositions[24] = {4, 4, 4, 4, 6, 7, 6, 7, 6, 7, 6, 7, 2, 3, 2, 3, 2, 3, 4, 2, 6, 7, 0, 0};
    const int strength = 66 + draw.next(12);
    std::vector<RosterPlayer> roster;
    numbersUsed.clear();
    for (int i = 0; i < 24; ++i) {
        RosterPlayer p;
        p.position = kPositions[i];
        p.first = names.first[size_t(draw.next(int(names.first.size())))];
        p.last = names.last[size_t(draw.next(int(names.last.size())))];
        do
            p.number = p.position == 0 ? 1 + draw.next(40) : 2 + draw.next(97);
        while (std::find(numbersUsed.begin(), numbersUsed.end(), p.number) != numbersUsed.end());
        numbersUsed.push_back(p.number);
        p.leftHanded = draw.next(2) == 0;
        p.hitter = p.position != 0 && draw.next(4) == 0;
        // Better players first in each group, with some spread.
        const int rank = (i < 12) ? i / 3 : (i < 18) ? (i - 12) / 2 : 4;
        auto rating = [&](int base) { return std::clamp(base - rank * 4 + draw.next(15) - 7, 35, 97); };
        p.overall = rating(strength + 8);
        p.endurance = rating(strength + 6);
        p.speed = rating(strength + (p.position & 4 ? 8 : 2));
        p.thrust = rating(strength + 4);
        p.weight = rating(strength + (p.position == 2 || p.position == 3 ? 10 : 0));
        p.shot = rating(strength + (p.position & 4 ? 8 : 4));
        p.accuracy = rating(strength + (p.position & 4 ? 6 : 0));
        p.handling = rating(strength + (p.position & 4 ? 6 : 2));
        p.passing = rating(strength + 4);
        p.aggression = rating(strength - 10 + (p.hitter ? 20 : 0));
        p.fighting = rating(strength - 14 + (p.hitter ? 24 : 0));
        if (team < 0) // the reserve roster plays under no team
            p.overall = std::min(p.overall, 80);
        roster.push_back(p);
    }
    return roster;
}

// A player's record: the fields of the databases, the ratings as the match reads them.
Bytes PlayerRecordBytes(const RosterPlayer& p, uint16_t id, int team) {
    Bytes r(kPlayerSize, 0);
    auto u16 = [&](size_t at, int v) {
        r[at] = static_cast<uint8_t>(v);
        r[at + 1] = static_cast<uint8_t>(v >> 8);
    };
    u16(0, id);
    u16(4, id); // the media id: photos and announcer phrases
    int position = p.position;
    if (p.leftHanded)
        position |= 0x8;
    if (p.hitter)
        position |= 0x10;
    u16(12, position);
    const std::string full = p.first + " " + p.last;
    std::memcpy(&r[14], full.data(), std::min<size_t>(full.size(), 24));
    r[39] = static_cast<uint8_t>(team);
    std::memcpy(&r[40], p.first.data(), std::min<size_t>(p.first.size(), 6));
    std::memcpy(&r[47], p.last.data(), std::min<size_t>(p.last.size(), 15));
    r[13] = p.shot >= 80 ? 1 : 0; // a hard shot from the point
    r[63] = static_cast<uint8_t>(p.number);
    for (int b = 64; b <= 82; ++b)
        r[size_t(b)] = static_cast<uint8_t>(p.overall);
    r[64] = static_cast<uint8_t>(p.endurance);
    r[65] = r[66] = r[67] = static_cast<uint8_t>(p.speed);
    r[68] = static_cast<uint8_t>(p.thrust);
    r[69] = static_cast<uint8_t>(p.weight);
    r[70] = static_cast<uint8_t>(p.endurance);
    r[72] = static_cast<uint8_t>(p.shot);
    r[73] = static_cast<uint8_t>(p.accuracy);
    r[74] = static_cast<uint8_t>(p.handling);
    r[75] = static_cast<uint8_t>(p.passing);
    r[77] = static_cast<uint8_t>(p.aggression);
    r[78] = static_cast<uint8_t>(p.fighting);
    r[79] = static_cast<uint8_t>(p.aggression);
    if (p.position == 0) {
        // A goalie's save misreads by side and height are small (the match multiplies them by 25); its
        // overall sits where the goalie order looks for it.
        for (int b = 76; b <= 81; ++b)
            r[size_t(b)] = static_cast<uint8_t>(1 + (100 - p.overall) / 10);
        r[74] = r[82] = static_cast<uint8_t>(p.overall);
    }
    for (size_t i = 0; i < 9; ++i)
        r[80 + i] = p.roles[i];
    // The player card's figures: height (cm), weight (kg), age.
    u16(6, 175 + p.weight / 5);
    u16(8, 70 + p.weight / 3);
    u16(10, 20 + (p.number * 7) % 15);
    return r;
}

} // namespace

void generate_databases(const Output& out) {
    const std::vector<TeamInfo> league = read_league(out);
    const NamePools names = ReadNames(out);
    Draw draw{2026};
    Bytes players, index(size_t(kIndexRows) * kRosterSlots * 2, 0xFF);
    auto setIndex = [&](int row, int slot, uint16_t id) {
        index[(size_t(row) * kRosterSlots + size_t(slot)) * 2] = static_cast<uint8_t>(id);
        index[(size_t(row) * kRosterSlots + size_t(slot)) * 2 + 1] = static_cast<uint8_t>(id >> 8);
    };
    auto addRoster = [&](int row, int team, const std::vector<RosterPlayer>& roster) {
        int skater = 0, goalie = kFirstGoalieSlot;
        for (const RosterPlayer& p : roster) {
            const int slot = p.position == 0 ? goalie++ : skater++;
            if (slot >= kRosterSlots || (p.position != 0 && slot >= kFirstGoalieSlot))
                throw std::runtime_error("a roster of team " + std::to_string(team) + " is too large");
            const auto id = static_cast<uint16_t>(players.size() / kPlayerSize);
            const Bytes r = PlayerRecordBytes(p, id, team);
            players.insert(players.end(), r.begin(), r.end());
            setIndex(row, slot, id);
        }
    };
    std::vector<int> numbers;
    // Only the league's clubs have players of their own.
    for (const TeamInfo& t : league) {
        if (t.number >= kLeagueTeams)
            break;
        if (t.number == kDefaultHomeTeam || t.number == kDefaultAwayTeam)
            addRoster(t.number, t.number, ReadRoster(out, t.number));
        else
            addRoster(t.number, t.number, MadeUpRoster(t.number, names, draw, numbers));
    }
    addRoster(kSameTeamRow, 255, MadeUpRoster(-1, names, draw, numbers));

    Bytes teams(size_t(kIndexRows) * 56, 0), extras(size_t(kIndexRows) * 12 + 48, 0);
    Bytes coaches(size_t(kIndexRows) * 108, 0), tactics(size_t(kIndexRows) * 6, 0);
    for (int t = 0; t < kIndexRows; ++t)
        std::fill(teams.begin() + t * 56 + 4, teams.begin() + t * 56 + 53, 255);
    for (const TeamInfo& t : league) {
        if (t.number >= kLeagueTeams)
            break;
        const size_t n = size_t(t.number);
        std::memcpy(&coaches[n * 108], t.coach.data(), std::min<size_t>(t.coach.size(), 31));
        for (size_t k = 0; k < 6; ++k)
            tactics[n * 6 + k] = t.tactics[k];
    }
    write_data(out, "plyrdata/PLAYER.PDB", players);
    write_data(out, "plyrdata/PLAYER.IDX", index);
    write_data(out, "plyrdata/TEAM.TDB", teams);
    write_data(out, "plyrdata/TEAM.ODB", extras);
    write_data(out, "plyrdata/COACH.TDB", coaches);
    write_data(out, "plyrdata/COACH.ODB", tactics);
}

} // namespace datagen
