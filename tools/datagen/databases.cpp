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
#include <set>
#include <sstream>

#include "frontend_data.h"
#include "roster.h"

namespace datagen {

namespace {

constexpr int kIndexRows = 48;
constexpr int kRosterSlots = 32;
constexpr int kFirstGoalieSlot = 29;
constexpr int kSameTeamRow = 47;
constexpr size_t kPlayerSize = kPlayerRecordSize;

std::vector<RosterPlayer> ReadRoster(const Output& out, int team) {
    char name[32];
    std::snprintf(name, sizeof name, "teams/roster%02d.txt", team);
    std::vector<RosterPlayer> roster = parse_roster(read_source(out, name), name);
    for (RosterPlayer& p : roster) {
        p.first = to_cp1252(p.first);
        p.last = to_cp1252(p.last);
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
// A name already worn in the league, or a last name already on the team, moves on to the next last name of
// the list rather than drawing again: the lists and the play-by-play would not tell two such players apart,
// and every later draw (names and ratings of the clubs after it) stays where it is.
std::vector<RosterPlayer> MadeUpRoster(int team, const NamePools& names, Draw& draw,
                                       std::vector<int>& numbersUsed, std::set<std::string>& namesUsed) {
    static const int kPositions[24] = {4, 4, 4, 4, 6, 7, 6, 7, 6, 7, 6, 7,
                                       2, 3, 2, 3, 2, 3, 4, 2, 6, 7, 0, 0};
    const int strength = 66 + draw.next(12);
    std::vector<RosterPlayer> roster;
    numbersUsed.clear();
    for (int i = 0; i < 24; ++i) {
        RosterPlayer p;
        p.position = kPositions[i];
        p.first = names.first[size_t(draw.next(int(names.first.size())))];
        size_t last = size_t(draw.next(int(names.last.size())));
        const auto taken = [&](const std::string& l) {
            return namesUsed.count(p.first + " " + l) != 0 ||
                   std::any_of(roster.begin(), roster.end(),
                               [&](const RosterPlayer& o) { return o.last == l; });
        };
        for (size_t tries = 0; tries < names.last.size() && taken(names.last[last]); ++tries)
            last = (last + 1) % names.last.size();
        p.last = names.last[last];
        namesUsed.insert(p.first + " " + p.last);
        do
            p.number = p.position == 0 ? 1 + draw.next(40) : 2 + draw.next(97);
        while (std::find(numbersUsed.begin(), numbersUsed.end(), p.number) != numbersUsed.end());
        numbersUsed.push_back(p.number);
        p.leftHanded = draw.next(2) == 0;
        p.hitter = p.position != 0 && draw.next(4) == 0;
        // Better players first in each group, with some spread. The two goalies are the team's starter and
        // his backup, not depth players: a goalie rated like the spares misreads nearly every shot to one
        // side.
        const int rank = p.position == 0 ? i - 22 : (i < 12) ? i / 3 : (i < 18) ? (i - 12) / 2 : 4;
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
        draw.next(9); // a spare draw: it keeps every later name and rating of the clubs where it is
        // Only the hitters have a fighter's fists and a temper a hit sets off.
        p.fighting = rating(strength - 30 + (p.hitter ? 40 : 0));
        p.temper = p.hitter ? 18 + draw.next(12) : 2 + draw.next(6);
        if (team < 0) // the reserve roster plays under no team
            p.overall = std::min(p.overall, 80);
        roster.push_back(p);
    }
    return roster;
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
            const Bytes r = player_record(p, id, team);
            players.insert(players.end(), r.begin(), r.end());
            setIndex(row, slot, id);
        }
    };
    std::vector<int> numbers;
    std::set<std::string> namesUsed;
    for (int team : {kDefaultHomeTeam, kDefaultAwayTeam})
        for (const RosterPlayer& p : ReadRoster(out, team))
            namesUsed.insert(p.first + " " + p.last);
    // Only the league's clubs have players of their own.
    for (const TeamInfo& t : league) {
        if (t.number >= kLeagueTeams)
            break;
        if (t.number == kDefaultHomeTeam || t.number == kDefaultAwayTeam)
            addRoster(t.number, t.number, ReadRoster(out, t.number));
        else
            addRoster(t.number, t.number, MadeUpRoster(t.number, names, draw, numbers, namesUsed));
    }
    addRoster(kSameTeamRow, 255, MadeUpRoster(-1, names, draw, numbers, namesUsed));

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
