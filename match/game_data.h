// The game data that live for the whole run: the game-setup record shared by the front end, the match and
// the sound system, the event log, the statistics, the injury and season tables and the line-up block with
// the two teams' records.
//
// The records the front end and the match exchange as blocks keep their byte positions (static_asserted);
// every field has a named accessor. No pointer lives inside them: the line-up's team records sit beside the
// game-setup record in GameData and are reached through it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "base/bytes.h"

// Mode-word bits of the game-setup record.
constexpr uint16_t kModeNormalMatch = 0x0200;
constexpr uint16_t kModeAttract = 0x0100;
constexpr uint16_t kModeLongCelebration = 0x0800;
constexpr uint16_t kModeElapsedClock = 0x1000;
// Two game types that play a match out in full when all their bits are set: overtime periods keep their
// length, and a side that trails by two still pulls its goalie late.
constexpr uint16_t kModeFullLengthA = 0x1002;
constexpr uint16_t kModeFullLengthB = 0x1004;
constexpr bool ModeFullLength(uint16_t mode) {
    return (mode & kModeFullLengthA) == kModeFullLengthA || (mode & kModeFullLengthB) == kModeFullLengthB;
}
// The game types that need a controller on a side.
constexpr uint16_t kModeNeedsController = 0x1C00;
// No player is marked injured at the team set-up.
constexpr uint16_t kModeNoInjuries = 0x2000;

// Game-setup state byte values.
enum GameState : uint8_t {
    kStateMatch = 3,
    kStatePaused = 4,
    kStateQuitAnswered = 5, // the pause menu answered quit
    kStateEnded = 6,
    kStateQuit = 7,
    kStateAbandoned = 8,
};

// The drawing options of the game-setup record (bytes 72-78), in their order.
enum DrawingOption : int {
    kDrawCrowd = 0,
    kDrawBoards,
    kDrawBenches,
    kDrawGlass,
    kDrawIceTextures,
    kDrawShadows,
    kDrawPerspective,
    kDrawingOptions
};

// The volumes of the game-setup record (bytes 93-97), in their order; each 0-10.
enum SetupVolume : int {
    kVolumeEffects = 0,
    kVolumeCrowd,
    kVolumeMusic,
    kVolumeOrgan,
    kVolumeAnnouncer,
    kVolumes
};

// What the goalie-pulled byte of a side holds while its goalie is off for an extra attacker.
constexpr uint8_t kGoaliePulled = 3;

// The 267-byte game-setup record. Its bytes keep their positions (the front end, the match and the sound
// system exchange the record whole), and every field is reached by its name.
struct GameSetup {
    static constexpr size_t kSize = 267;

    uint16_t DisplayWidth() const { return bytes::U16(bytes_ + 0); }
    uint16_t DisplayHeight() const { return bytes::U16(bytes_ + 2); }
    uint16_t DisplayDepth() const { return bytes::U16(bytes_ + 4); }
    void SetDisplayMode(uint16_t width, uint16_t height, uint16_t depth) {
        bytes::SetU16(bytes_ + 0, width);
        bytes::SetU16(bytes_ + 2, height);
        bytes::SetU16(bytes_ + 4, depth);
    }
    uint8_t HomeTeam() const { return bytes_[6]; }
    uint8_t AwayTeam() const { return bytes_[7]; }
    uint8_t TeamNumber(int side) const { return bytes_[6 + Side(side)]; }
    void SetTeamNumber(int side, uint8_t team) { bytes_[6 + Side(side)] = team; }
    uint8_t LongCelebrationByte(int side) const { return bytes_[8 + Side(side)]; }
    // The teams chosen in the front end: side 0 the user's team, side 1 the opponent.
    uint8_t ChosenTeam(int side) const { return bytes_[12 + Side(side)]; }
    void SetChosenTeam(int side, uint8_t team) { bytes_[12 + Side(side)] = team; }
    // Whether the user's team plays at home.
    bool UserAtHome() const { return HomeTeam() == ChosenTeam(0); }
    // Controller entries 0-7 (the front end's entries 1-8).
    uint8_t ControllerTeam(int entry) const { return bytes_[15 + (entry & 7)]; }
    void SetControllerTeam(int entry, uint8_t team) { bytes_[15 + (entry & 7)] = team; }
    uint8_t ControllerDirection(int entry) const { return bytes_[23 + (entry & 7)]; }
    uint32_t ControllerDevice(int entry) const { return bytes::U32(bytes_ + 32 + 4 * (entry & 7)); }
    void SetControllerDevice(int entry, uint32_t device) {
        bytes::SetU32(bytes_ + 32 + 4 * (entry & 7), device);
    }
    // The eight controller entries' teams (8 bytes) and devices (eight 32-bit words), as the controller
    // screens edit them in place.
    uint8_t* ControllerTeams() { return bytes_ + 15; }
    uint8_t* ControllerDevices() { return bytes_ + 32; }
    // The front end's count of filled controller entries.
    uint8_t ControllerSlotCount() const { return bytes_[31]; }
    void SetControllerSlotCount(uint8_t n) { bytes_[31] = n; }
    uint8_t State() const { return bytes_[64]; }
    void SetState(uint8_t v) { bytes_[64] = v; }
    uint16_t ModeWord() const { return bytes::U16(bytes_ + 65); }
    void SetModeWord(uint16_t v) { bytes::SetU16(bytes_ + 65, v); }
    bool AttractMode() const { return (ModeWord() & kModeAttract) != 0; }
    uint8_t SuddenDeath() const { return bytes_[69]; }
    void SetSuddenDeath(uint8_t v) { bytes_[69] = v; }
    uint8_t CameraPreset() const { return bytes_[70]; }
    void SetCameraPreset(uint8_t v) { bytes_[70] = v; }
    uint8_t DetailLevel() const { return bytes_[71]; }
    void SetDetailLevel(uint8_t v) { bytes_[71] = v; }
    uint8_t DrawingOptionByte(DrawingOption option) const { return bytes_[72 + (option % kDrawingOptions)]; }
    bool Draws(DrawingOption option) const { return DrawingOptionByte(option) != 0; }
    void SetDrawingOption(DrawingOption option, uint8_t v) { bytes_[72 + (option % kDrawingOptions)] = v; }
    uint8_t PeriodMinutes() const { return bytes_[79]; }
    void SetPeriodMinutes(uint8_t v) { bytes_[79] = v; }
    uint8_t RecordPeriod() const { return bytes_[80]; }
    void SetRecordPeriod(uint8_t v) { bytes_[80] = v; }
    uint8_t PenaltiesRule() const { return bytes_[81]; }
    uint8_t InjuriesRule() const { return bytes_[82]; }
    uint8_t FightsRule() const { return bytes_[83]; }
    uint8_t IcingRule() const { return bytes_[84]; }
    uint8_t OffsideRule() const { return bytes_[85]; }
    uint8_t LineChangeRule() const { return bytes_[86]; }
    uint8_t TwoLinePassRule() const { return bytes_[87]; }
    // The rules in their order: penalties, injuries, fights, icing, offside, line changes, two-line pass.
    void SetRules(uint8_t penalties, uint8_t injuries, uint8_t fights, uint8_t icing, uint8_t offside,
                  uint8_t lineChanges, uint8_t twoLinePass) {
        const uint8_t rules[] = {penalties, injuries, fights, icing, offside, lineChanges, twoLinePass};
        std::memcpy(bytes_ + 81, rules, sizeof rules);
    }
    void SetPenaltiesRule(uint8_t v) { bytes_[81] = v; }
    void SetInjuriesRule(uint8_t v) { bytes_[82] = v; }
    void SetFightsRule(uint8_t v) { bytes_[83] = v; }
    void SetIcingRule(uint8_t v) { bytes_[84] = v; }
    void SetOffsideRule(uint8_t v) { bytes_[85] = v; }
    void SetLineChangeRule(uint8_t v) { bytes_[86] = v; }
    void SetTwoLinePassRule(uint8_t v) { bytes_[87] = v; }
    // The head-up display's option: player names rather than numbers.
    uint8_t HudOption() const { return bytes_[88]; }
    void SetHudOption(uint8_t v) { bytes_[88] = v; }
    uint8_t PullGoalieOnDelayedPenalty(int side) const { return bytes_[89 + Side(side)]; }
    void SetPullGoalieOnDelayedPenalty(int side, uint8_t v) { bytes_[89 + Side(side)] = v; }
    uint8_t GoaliePulled(int side) const { return bytes_[91 + Side(side)]; }
    void SetGoaliePulled(int side, uint8_t v) { bytes_[91 + Side(side)] = v; }
    uint8_t Volume(int which) const { return bytes_[93 + (which % kVolumes)]; }
    void SetVolume(int which, uint8_t v) { bytes_[93 + (which % kVolumes)] = v; }
    uint8_t Language() const { return bytes_[98]; }
    void SetLanguage(uint8_t v) { bytes_[98] = v; }
    uint8_t SoundPresent() const { return bytes_[99]; }
    void SetSoundPresent(uint8_t v) { bytes_[99] = v; }
    // Clears the user's saved line slots, coach settings and the bytes that mark them valid (140-213).
    void ClearUserLines() { std::memset(bytes_ + 140, 0, 214 - 140); }
    uint8_t Score(int side) const { return bytes_[215 + Side(side)]; }
    void SetScore(int side, uint8_t v) { bytes_[215 + Side(side)] = v; }
    uint8_t EventMinutes() const { return bytes_[217]; }
    uint8_t EventSeconds() const { return bytes_[218]; }
    void SetEventTime(uint8_t minutes, uint8_t seconds) {
        bytes_[217] = minutes;
        bytes_[218] = seconds;
    }
    // Coach settings: six 32-bit values per side.
    int32_t CoachSetting(int side, int n) const {
        return static_cast<int32_t>(bytes::U32(bytes_ + 219 + 24 * Side(side) + 4 * (n % 6)));
    }
    void SetCoachSetting(int side, int n, int32_t v) {
        bytes::SetU32(bytes_ + 219 + 24 * Side(side) + 4 * (n % 6), static_cast<uint32_t>(v));
    }

    // The defaults a new match starts from (what the front end writes): team 8 at home, 17 away, 5-minute
    // periods, penalties, injuries, fights and icing on, offside, line changes and two-line pass off.
    void SetMatchDefaults();

private:
    static int Side(int side) { return side ? 1 : 0; }

    uint8_t bytes_[kSize];

    friend struct GameSetupBytes; // the tests' raw view (match/testing/game_setup_bytes.h)
};
static_assert(sizeof(GameSetup) == 267);
static_assert(std::is_standard_layout_v<GameSetup>);

// A player's 140-byte database record, as the simulation reads it.
struct PlayerRecord {
    static constexpr size_t kSize = 140;
    uint8_t bytes[kSize];

    uint16_t Id() const { return bytes::U16(bytes + 4); }
    uint8_t Flags() const { return bytes[12]; }
    bool LeftHanded() const { return (bytes[12] & 0x08) != 0; }
    bool Hitter() const { return (bytes[12] & 0x10) != 0; }
    bool Injured() const { return (bytes[12] & 0x40) != 0; }
    void SetInjured(bool on) { bytes[12] = static_cast<uint8_t>(on ? bytes[12] | 0x40 : bytes[12] & ~0x40); }
    // Rating N is the byte at position N (63-82).
    uint8_t Rating(size_t n) const { return n < kSize ? bytes[n] : 0; }
    uint8_t Number() const { return bytes[63]; }
};
static_assert(sizeof(PlayerRecord) == 140);

// A side's 56-byte team record of the line-up block. Bytes 0-3 held the address of the side's player
// records; here the records sit beside it (LineupSide) and those bytes stay 0.
struct TeamRecord {
    static constexpr size_t kSize = 56;
    uint8_t bytes[kSize];

    // Unit-table byte n (record byte 4 + n); n 6-43 are the units.
    uint8_t UnitByte(size_t n) const { return 4 + n < kSize ? bytes[4 + n] : 255; }
    void SetUnitByte(size_t n, uint8_t v) {
        if (4 + n < kSize)
            bytes[4 + n] = v;
    }
    uint8_t SkaterCount() const { return bytes[53]; }
    uint8_t GoalieCount() const { return bytes[54]; }
    // The line-up's starting goalie (unit-table byte 42).
    uint8_t StartingGoalie() const { return UnitByte(42); }
};
static_assert(sizeof(TeamRecord) == 56);

struct LineupSide {
    TeamRecord record;
    PlayerRecord players[32];
};

// The event log: 800 four-byte entries and a count.
struct EventLog {
    static constexpr int kCapacity = 800;
    struct Entry {
        uint8_t kind;
        uint8_t player;
        uint8_t minutes;
        uint8_t seconds;
    };
    Entry entries[kCapacity];
    uint16_t count;

    // Kinds: 1 goal, 2 assist (+4 short-handed, +8 man advantage), 0x20 + code for a penalty (+16 long),
    // 65 period start, 66 period end; +128 for the away side.
    void AddGoal(int side, int minutes, int seconds, int flags, uint8_t scorer, uint8_t assist1,
                 uint8_t assist2);
    void AddPenalty(int side, uint8_t rosterIndex, int code, bool longPenalty, int minutes, int seconds);
    void AddPeriodStart(int period, int periodLength, int zero);
    void AddPeriodEnd(int minutes, int seconds);

private:
    void Append(uint8_t kind, uint8_t player, uint8_t minutes, uint8_t seconds);
};
static_assert(sizeof(EventLog::Entry) == 4);
static_assert(sizeof(EventLog) == 3202);
static_assert(offsetof(EventLog, count) == 3200);

// Team statistics: 20 u16 counters per side, home first.
enum TeamStat {
    kStatGoals = 0,
    kStatShots,
    kStatPassesReceived,
    kStatPasses,
    kStatOneTimerGoals,
    kStatOneTimers,
    kStatAdvantageGoals,
    kStatAdvantages,
    kStatShortHandedGoals,
    kStatShortHanded,
    kStatBreakawayGoals,
    kStatBreakaways,
    kStatPenaltyShotGoals,
    kStatPenaltyShots,
    kStatPenalties,
    kStatPenaltyMinutes,
    kStatFaceoffsWon,
    kStatFaceoffs,
    kStatHits,
    kStatZoneSeconds,
    kTeamStatCount
};
struct TeamStats {
    uint16_t counters[2][kTeamStatCount];
    void Add(int side, TeamStat stat, int n = 1) {
        counters[side ? 1 : 0][stat] = static_cast<uint16_t>(counters[side ? 1 : 0][stat] + n);
    }
    uint16_t Get(int side, TeamStat stat) const { return counters[side ? 1 : 0][stat]; }
};
static_assert(sizeof(TeamStats) == 80);

// Player statistics: 8 bytes per side and roster slot.
struct PlayerStats {
    struct Entry {
        uint8_t iceSeconds[2]; // u16, little-endian
        uint8_t goals;
        uint8_t assists;
        uint8_t penaltyMinutes;
        int8_t plusMinus; // a goalie's decision mark
        uint8_t goalsAgainst;
        uint8_t shotsAgainst;
    };
    Entry entries[2][32];
    Entry& At(int side, int rosterIndex) { return entries[side ? 1 : 0][rosterIndex & 31]; }
    const Entry& At(int side, int rosterIndex) const { return entries[side ? 1 : 0][rosterIndex & 31]; }
};
static_assert(sizeof(PlayerStats::Entry) == 8);
static_assert(offsetof(PlayerStats::Entry, plusMinus) == 5);
static_assert(sizeof(PlayerStats) == 512);

// The injury table: 26 rows of 32 roster slots; the season table: 26 rows of 32 slots of 16 bytes.
struct InjuryTable {
    static constexpr int kRows = 26;
    uint8_t rows[kRows][32];
};
static_assert(sizeof(InjuryTable) == 832);
struct SeasonTable {
    static constexpr int kRows = 26;
    uint8_t rows[kRows][32][16];
};
static_assert(sizeof(SeasonTable) == 13312);

// The row of a team in the injury and season tables (teams 28-43 use rows 0-15), or -1 when the team has
// no row: the tables have 26 rows for a 48-team index, and a row outside them is never read or written.
int TeamTableRow(int teamNumber);

struct GameData {
    char frontEndText[260];
    GameSetup setup;
    EventLog eventLog;
    TeamStats teamStats;
    InjuryTable injuries;
    PlayerStats playerStats;
    SeasonTable season;
    uint16_t playerIndex[48][32];
    uint8_t databaseBytes[2];
    uint16_t databaseWords[2];
    uint8_t customPlayers[48][84];
    uint8_t frontEndBuffer[1056];
    LineupSide lineup[2]; // home, away
    uint8_t teamBuffer[24];
    uint8_t coachRecords[216];
    char saveName[12];

    TeamRecord& Record(int side) { return lineup[side ? 1 : 0].record; }
    PlayerRecord* Players(int side) { return lineup[side ? 1 : 0].players; }
};

// The run's game data (global pointer, as the game keeps it).
extern GameData* g_GameData;

// Allocates the game data, cleared (a cleared season table is the safe content nothing writes), language
// byte 1, and reads the databases' player index into it (TeamDatabase::LoadIndex). FreeGameData frees it
// and clears the pointer.
GameData* AllocGameData();
void FreeGameData();
