#include "match/team_database.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/damaged_file.h"
#include "base/file_access.h"
#include "match/line_builder.h"
#include "match/rink.h"
#include "shim/windows.h"

namespace {

constexpr const char* kIndexFile = "plyrdata\\PLAYER.IDX";
constexpr const char* kPlayerFile = "plyrdata\\PLAYER.PDB";
constexpr const char* kTeamExtraFile = "plyrdata\\TEAM.ODB";
constexpr const char* kTeamFile = "plyrdata\\TEAM.TDB";
constexpr const char* kCoachTacticsFile = "plyrdata\\COACH.ODB";
constexpr const char* kCoachFile = "plyrdata\\COACH.TDB";
constexpr size_t kOdbTailSize = 48;

std::vector<uint8_t> s_players, s_teamExtras, s_teams, s_coachTactics, s_coaches;
const char* s_missingFile = nullptr;
uint8_t s_odbTail[kOdbTailSize] = {};

// The whole file; empty when it is missing or cannot be read.
std::vector<uint8_t> ReadWhole(const char* name) {
    const long size = FileAccess::FileSize(name);
    if (size <= 0)
        return {};
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    if (FileAccess::ReadSpan(name, bytes.data(), 0, bytes.size()) != 0)
        return {};
    return bytes;
}

// The record of team t in a file of records of `size` bytes, or empty when the file has no such record.
std::span<const uint8_t> Record(const std::vector<uint8_t>& file, int t, size_t size) {
    if (t < 0 || (size_t(t) + 1) * size > file.size())
        return {};
    return std::span<const uint8_t>(file).subspan(size_t(t) * size, size);
}

// Notes a missing or damaged file for the debugger, and one that is there for the player too, with what is
// wrong with it; the caller decides what the game does without it.
bool Missing(const char* name, const std::string& damage) {
    std::string text = std::string("TeamDatabase: missing or damaged ") + name + "\n";
    OutputDebugStringA(text.c_str());
    if (FileAccess::FileSize(name) > 0)
        ReportDamagedFile(name, damage.c_str());
    s_missingFile = name;
    return false;
}

bool Short(const char* name) {
    return Missing(name, "shorter than one record; the teams go without it");
}

// A zero-terminated text of at most `size` bytes, which may fill its field without a terminator.
std::string FieldText(const uint8_t* field, size_t size) {
    return std::string(reinterpret_cast<const char*>(field),
                       strnlen(reinterpret_cast<const char*>(field), size));
}

void CopyText(uint8_t* to, size_t size, const std::string& text) {
    std::memset(to, 0, size);
    std::memcpy(to, text.data(), std::min(text.size(), size - 1));
}

} // namespace

uint8_t ConvertStrength(uint8_t c39) {
    if (c39 <= 155)
        return 19;
    if (c39 >= 236)
        return 99;
    return static_cast<uint8_t>(c39 - 136);
}

namespace TeamDatabase {

bool LoadIndex() {
    const std::vector<uint8_t> extras = ReadWhole(kTeamExtraFile);
    std::memset(s_odbTail, 0, sizeof s_odbTail);
    if (extras.size() >= kTeamOdbTail + kOdbTailSize)
        std::memcpy(s_odbTail, extras.data() + kTeamOdbTail, kOdbTailSize);
    else if (!extras.empty())
        ReportDamagedFile(kTeamExtraFile, "ends before its closing 48-byte table; the table is left empty");
    return ApplyIndex(ReadWhole(kIndexFile));
}

bool ApplyIndex(const std::vector<uint8_t>& index) {
    if (!g_GameData)
        return false;
    std::memset(g_GameData->customPlayers, 0, sizeof g_GameData->customPlayers);
    const bool whole = index.size() >= sizeof g_GameData->playerIndex;
    // A missing index is the game's to handle; one that is there but cut short leaves rosters without
    // players.
    if (!whole && !index.empty())
        ReportDamagedFile(kIndexFile, "shorter than a whole index; the players past its end are left out");
    for (int row = 0; row < kIndexTeams; ++row)
        for (int slot = 0; slot < 32; ++slot) {
            const size_t at = 2 * (size_t(row) * 32 + size_t(slot));
            g_GameData->playerIndex[row][slot] =
                at + 2 <= index.size() ? bytes::U16(index.data() + at) : kNoPlayerId;
        }
    return whole;
}

const uint8_t* OdbTail() {
    return s_odbTail;
}

const char* MissingFile() {
    return s_missingFile;
}

bool Load() {
    s_players = ReadWhole(kPlayerFile);
    s_teamExtras = ReadWhole(kTeamExtraFile);
    s_teams = ReadWhole(kTeamFile);
    if (s_players.size() < PlayerRecord::kSize)
        return Short(kPlayerFile);
    if (s_teamExtras.size() < kTeamExtraSize)
        return Short(kTeamExtraFile);
    if (s_teams.size() < TeamRecord::kSize)
        return Short(kTeamFile);
    return CheckImages();
}

void Free() {
    s_players.clear();
    s_teamExtras.clear();
    s_teams.clear();
}

bool LoadCoaches() {
    s_coachTactics = ReadWhole(kCoachTacticsFile);
    s_coaches = ReadWhole(kCoachFile);
    if (s_coachTactics.size() < kCoachTacticsSize)
        return Short(kCoachTacticsFile);
    if (s_coaches.size() < kCoachRecordSize)
        return Short(kCoachFile);
    return true;
}

void FreeCoaches() {
    s_coachTactics.clear();
    s_coaches.clear();
}

void UseImages(std::vector<uint8_t> players, std::vector<uint8_t> teamExtras, std::vector<uint8_t> teams) {
    s_players = std::move(players);
    s_teamExtras = std::move(teamExtras);
    s_teams = std::move(teams);
}

void UseCoachImages(std::vector<uint8_t> tactics, std::vector<uint8_t> coaches) {
    s_coachTactics = std::move(tactics);
    s_coaches = std::move(coaches);
}

void MakeCustomPlayer(int n, PlayerRecord* out) {
    std::memset(out->bytes, 0, sizeof out->bytes);
    if (!g_GameData || n < 0 || n >= kCustomPlayers)
        return;
    const uint8_t* c = g_GameData->customPlayers[n];
    uint8_t* r = out->bytes;
    bytes::SetU16(r + PlayerField::Id, static_cast<uint16_t>(kFirstCustomId + n));
    bytes::SetU16(r + PlayerField::MediaId, static_cast<uint16_t>(kFirstCustomId + n));
    const uint16_t position = bytes::U16(c + 4) & 15;
    bytes::SetU16(r + PlayerField::Position, position);
    const std::string first = FieldText(c + 6, 7), last = FieldText(c + 13, 16);
    CopyText(r + PlayerField::FullName, 25, first + " " + last);
    r[PlayerField::TeamByte] = 255;
    std::memcpy(r + PlayerField::FirstName, c + 6, 7);
    std::memcpy(r + PlayerField::LastName, c + 13, 16);
    r[PlayerField::Number] = c[29];
    // The ratings the custom record leaves open are drawn from its own seed, by the C library's rule, in a
    // generator of their own: the game's shared one keeps its sequence.
    CRand15 random(bytes::U32(c));
    auto draw = [&](int m) { return random.Next() % m; };
    if (IsSkaterPosition(position)) {
        r[64] = c[36];
        r[65] = c[35];
        r[66] = static_cast<uint8_t>(draw(50) + 50);
        r[67] = c[30];
        r[68] = static_cast<uint8_t>(std::clamp(c[30] + draw(21) - 10, 40, 99));
        r[69] = ConvertStrength(c[39]);
        r[70] = static_cast<uint8_t>(draw(50) + 50);
        r[72] = c[31];
        r[73] = c[32];
        r[74] = c[34];
        r[75] = c[33];
        r[76] = static_cast<uint8_t>(draw(50) + 50);
        r[77] = static_cast<uint8_t>(
            ((r[72] + r[74] + r[75] + r[67]) * 15 + (r[68] + r[73]) * 16 + r[65] * 8) / 100);
        r[78] = static_cast<uint8_t>(c[39] >= 215 && r[65] >= 80 ? draw(30) + 70 : draw(40) + 30);
        r[79] = static_cast<uint8_t>(draw(35) + 65);
    } else {
        r[65] = static_cast<uint8_t>(draw(60) + 40);
        r[66] = static_cast<uint8_t>(draw(60) + 40);
        r[67] = c[30];
        r[68] = ConvertStrength(c[39]);
        r[69] = c[32];
        r[70] = c[33];
        r[71] = c[31];
        r[72] = c[34];
        r[73] = static_cast<uint8_t>(draw(60) + 40);
        r[74] = static_cast<uint8_t>((r[71] + r[70] + r[65] + r[67] + r[69]) / 5);
    }
    std::memcpy(r + PlayerField::CardBytes, c + 37, 6);
    CopyText(r + PlayerField::Text7, 7, FieldText(c + 43, 7));
    // The custom text (up to 33 characters) is cut to its field rather than run into the next one.
    CopyText(r + PlayerField::Text17, 17, FieldText(c + 50, 34));
}

namespace {

// A custom player that was never made (all its bytes 0) has no record: its slot stays empty.
bool CustomPlayerExists(int n) {
    const uint8_t* c = g_GameData->customPlayers[n];
    return std::any_of(c, c + kCustomPlayerSize, [](uint8_t b) { return b != 0; });
}

// The index row a side's roster comes from: a team that plays itself takes its away roster from row 47.
int IndexRow(int side, int team) {
    const GameSetup& setup = g_GameData->setup;
    const bool sameTeam =
        side == 1 && (setup.ModeWord() & kModeNormalMatch) && setup.AwayTeam() == setup.HomeTeam();
    return sameTeam ? kSameTeamRow : team;
}

bool IsCustomId(uint16_t id) {
    return id >= kFirstCustomId && id < kFirstCustomId + kCustomPlayers;
}

// The record of player `id` into `out` (when given); false when the files have no such player.
bool FindPlayer(uint16_t id, PlayerRecord* out) {
    if (id == kNoPlayerId)
        return false;
    if (IsCustomId(id)) {
        if (!CustomPlayerExists(id - kFirstCustomId))
            return false;
        if (out)
            TeamDatabase::MakeCustomPlayer(id - kFirstCustomId, out);
        return true;
    }
    if (id >= s_players.size() / PlayerRecord::kSize)
        return false;
    if (out)
        std::memcpy(out->bytes, s_players.data() + size_t(id) * PlayerRecord::kSize, PlayerRecord::kSize);
    return true;
}

void SetupSide(int side) {
    GameSetup& setup = g_GameData->setup;
    const int team = setup.TeamNumber(side);
    if (team == 255)
        return;
    LineupSide& lineup = g_GameData->lineup[side];
    const std::span<const uint8_t> extra = Record(s_teamExtras, team, kTeamExtraSize);
    const std::span<const uint8_t> record = Record(s_teams, team, TeamRecord::kSize);
    if (team >= kIndexTeams || extra.empty() || record.empty()) {
        char number[16];
        std::snprintf(number, sizeof number, "%d", team);
        OutputDebugStringA((std::string("TeamDatabase: no team ") + number + " in the databases\n").c_str());
        std::memset(&lineup, 0, sizeof lineup);
        return;
    }
    std::memcpy(g_GameData->teamBuffer + side * kTeamExtraSize, extra.data(), kTeamExtraSize);
    std::memcpy(lineup.record.bytes, record.data(), TeamRecord::kSize);
    std::memset(lineup.record.bytes, 0, 4); // the roster sits beside the record
    const int row = IndexRow(side, team);
    std::memset(lineup.players, 0, sizeof lineup.players);
    // The counts are read as the reach of the roster (slots 0 on for the skaters, 29 on for the goalies), so
    // the players after a hole in the row (an empty or unknown id) move up into it: an empty record inside
    // the count would play and the last player would not. A row without holes keeps its slots.
    int skaters = 0, goalies = 0;
    for (int slot = 0; slot < kRosterSlots; ++slot) {
        // An id the files do not have leaves no player; one the player file should reach means that file is
        // cut short, and the team plays without that player.
        const uint16_t id = g_GameData->playerIndex[row][slot];
        const bool skater = slot < kFirstGoalieSlot;
        PlayerRecord& place = lineup.players[skater ? skaters : kFirstGoalieSlot + goalies];
        if (FindPlayer(id, &place))
            (skater ? skaters : goalies)++;
        else if (id != kNoPlayerId && !IsCustomId(id))
            ReportDamagedFile(kPlayerFile, ("has no player " + std::to_string(id) + " of team " +
                                            std::to_string(team) + "; the team plays without them")
                                               .c_str());
    }
    lineup.record.bytes[53] = static_cast<uint8_t>(skaters);
    lineup.record.bytes[54] = static_cast<uint8_t>(goalies);
    LineBuilder builder(lineup.record, lineup.players);
    builder.Build();
    builder.NoLineChangeSwap(setup.LineChangeRule() != 0);
    builder.MarkLines();
}

} // namespace

bool CheckImages() {
    if (!g_GameData)
        return false;
    for (int side = 0; side < 2; ++side) {
        const int team = g_GameData->setup.TeamNumber(side);
        if (team == 255)
            continue;
        const std::string unplayable = std::to_string(team) + "; no match can be set up";
        if (team >= kIndexTeams)
            return Missing(kIndexFile, "has no row for team " + unplayable);
        if (Record(s_teams, team, TeamRecord::kSize).empty())
            return Missing(kTeamFile, "has no record for team " + unplayable);
        if (Record(s_teamExtras, team, kTeamExtraSize).empty())
            return Missing(kTeamExtraFile, "has no record for team " + unplayable);
        const uint16_t* row = g_GameData->playerIndex[IndexRow(side, team)];
        if (std::none_of(row, row + kRosterSlots, [](uint16_t id) { return FindPlayer(id, nullptr); })) {
            // Ids of the player file that it does not reach put the fault there; else the index has none.
            const bool inPlayerFile = std::any_of(
                row, row + kRosterSlots, [](uint16_t id) { return id != kNoPlayerId && !IsCustomId(id); });
            return Missing(inPlayerFile ? kPlayerFile : kIndexFile, "has no player of team " + unplayable);
        }
    }
    return true;
}

void SetupTeams(int which) {
    if (!g_GameData)
        return;
    if (which == 0 || which == 2)
        SetupSide(0);
    if (which == 1 || which == 2)
        SetupSide(1);
    ApplySlotFlags();
}

void SetupCoaches(int which) {
    if (!g_GameData)
        return;
    for (int side = 0; side < 2; ++side) {
        if (!((side == 0 && (which == 0 || which == 2)) || (side == 1 && (which == 1 || which == 2))))
            continue;
        const int team = g_GameData->setup.TeamNumber(side);
        if (team == 255)
            continue;
        // A file cut short of the team's record leaves the coach as it was, and says so.
        const std::string lacking = "has no record for team " + std::to_string(team) + "; its coach keeps ";
        const std::span<const uint8_t> tactics = Record(s_coachTactics, team, kCoachTacticsSize);
        if (tactics.empty())
            ReportDamagedFile(kCoachTacticsFile, (lacking + "the settings it had").c_str());
        for (size_t n = 0; n < tactics.size(); ++n)
            g_GameData->setup.SetCoachSetting(side, int(n), tactics[n]);
        const std::span<const uint8_t> coach = Record(s_coaches, team, kCoachRecordSize);
        if (coach.empty())
            ReportDamagedFile(kCoachFile, (lacking + "the record it had").c_str());
        else
            std::memcpy(g_GameData->coachRecords + side * kCoachRecordSize, coach.data(), kCoachRecordSize);
    }
}

void ApplySlotFlags() {
    if (!g_GameData)
        return;
    const GameSetup& setup = g_GameData->setup;
    if (setup.ModeWord() & kModeNoInjuries)
        return;
    for (int side = 0; side < 2; ++side) {
        // In a normal match the row is the side; otherwise the team's own row, which teams without one
        // (TeamTableRow answers -1) do not have.
        const int row = (setup.ModeWord() & kModeNormalMatch) ? side : TeamTableRow(setup.TeamNumber(side));
        if (row < 0 || row >= InjuryTable::kRows)
            continue;
        LineupSide& lineup = g_GameData->lineup[side];
        const int skaters = std::min<int>(lineup.record.bytes[53], kFirstGoalieSlot);
        for (int k = 0; k < skaters; ++k)
            lineup.players[k].SetInjured(g_GameData->injuries.rows[row][k] != 0);
    }
}

} // namespace TeamDatabase
