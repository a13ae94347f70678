/*
 * Owns the one GameData block of the run and fills its shared records: the setup defaults, the
 * event log and the team-to-row mapping of the injury and season tables. AllocGameData creates the
 * block and FreeGameData ends it. The log's Add functions encode an event's kind into one byte and
 * pass it to Append, the one place that writes entries.
 */
#include "match/game_data.h"

#include <new>

#include "match/team_codes.h"
#include "match/team_database.h"

GameData* g_GameData = nullptr;

// Scores, volumes, coach settings and the user's lines keep what they held, so a caller who needs
// them zero must start from a cleared record.
void GameSetup::SetMatchDefaults() {
    SetDisplayMode(640, 480, 16);
    // The playing and the chosen teams get the same pair, so UserAtHome() holds afterwards.
    bytes_[6] = bytes_[12] = kDefaultHomeTeam;
    bytes_[7] = bytes_[13] = kDefaultAwayTeam;
    bytes_[10] = bytes_[11] = 1;
    bytes_[14] = 26; // the selectable teams
    for (int i = 0; i < 8; ++i) {
        bytes_[15 + i] = 255;
        bytes_[23 + i] = 128;
        SetControllerDevice(i, 9);
    }
    SetState(kStateMatch);
    SetModeWord(kModeNormalMatch);
    SetPeriodMinutes(5);
    SetRecordPeriod(1);
    SetRules(1, 1, 1, 1, 0, 0, 0);
    SetHudOption(1);
    SetPullGoalieOnDelayedPenalty(0, 1);
    SetPullGoalieOnDelayedPenalty(1, 1);
    SetGoaliePulled(0, 0);
    SetGoaliePulled(1, 0);
    SetLanguage(1);
    bytes_[217] = 5;
}

void EventLog::Append(uint8_t kind, uint8_t player, uint8_t minutes, uint8_t seconds) {
    // A full log drops the event without telling the caller; with one entry free, a goal keeps its
    // scorer and loses its assists.
    if (count >= kCapacity)
        return;
    entries[count++] = Entry{kind, player, minutes, seconds};
}

void EventLog::AddGoal(int side, int minutes, int seconds, int flags, uint8_t scorer, uint8_t assist1,
                       uint8_t assist2) {
    // Bit 0 wins if both are set: flags 3 adds 4, not 8.
    uint8_t extra = (flags & 1) ? 4 : ((flags & 2) ? 8 : 0);
    uint8_t away = side ? 128 : 0;
    auto m = static_cast<uint8_t>(minutes), s = static_cast<uint8_t>(seconds);
    Append(static_cast<uint8_t>(1 + extra + away), scorer, m, s);
    // 255 stands for no assist and leaves no entry.
    if (assist1 != 255)
        Append(static_cast<uint8_t>(2 + extra + away), assist1, m, s);
    if (assist2 != 255)
        Append(static_cast<uint8_t>(2 + extra + away), assist2, m, s);
}

void EventLog::AddPenalty(int side, uint8_t rosterIndex, int code, bool longPenalty, int minutes,
                          int seconds) {
    // The code must stay below 16, because 16 is the long mark: a long away penalty of code 10
    // gives 32 + 10 + 16 + 128 = 186.
    int kind = 0x20 + code + (longPenalty ? 16 : 0) + (side ? 128 : 0);
    Append(static_cast<uint8_t>(kind), rosterIndex, static_cast<uint8_t>(minutes),
           static_cast<uint8_t>(seconds));
}

void EventLog::AddPeriodStart(int period, int periodLength, int zero) {
    Append(65, static_cast<uint8_t>(period), static_cast<uint8_t>(periodLength), static_cast<uint8_t>(zero));
}

void EventLog::AddPeriodEnd(int minutes, int seconds) {
    Append(66, 0, static_cast<uint8_t>(minutes), static_cast<uint8_t>(seconds));
}

int TeamTableRow(int teamNumber) {
    // Teams 28-43 share rows with teams 0-15: team 30 and team 2 both get row 2.
    if (teamNumber >= kFirstInternationalTeam && teamNumber <= kLastNationalTeam)
        return teamNumber - kFirstInternationalTeam;
    if (teamNumber >= 0 && teamNumber < InjuryTable::kRows)
        return teamNumber;
    return -1;
}

GameData* AllocGameData() {
    // A second call hands back the live block with its contents untouched.
    if (g_GameData)
        return g_GameData;
    // The empty parentheses zero the whole block, so the log's count and the tables start at 0; a
    // failed allocation gives null, which is returned to the caller.
    g_GameData = new (std::nothrow) GameData();
    if (g_GameData) {
        g_GameData->setup.SetLanguage(1);
        TeamDatabase::LoadIndex();
    }
    return g_GameData;
}

void FreeGameData() {
    delete g_GameData;
    // Without this, the next AllocGameData would return the freed block.
    g_GameData = nullptr;
}
