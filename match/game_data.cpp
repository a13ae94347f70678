#include "match/game_data.h"

#include <new>

#include "match/team_codes.h"
#include "match/team_database.h"

GameData* g_GameData = nullptr;

void GameSetup::SetMatchDefaults() {
    bytes::SetU16(bytes + 0, 640);
    bytes::SetU16(bytes + 2, 480);
    bytes::SetU16(bytes + 4, 16);
    bytes[6] = bytes[12] = kDefaultHomeTeam;
    bytes[7] = bytes[13] = kDefaultAwayTeam;
    bytes[10] = bytes[11] = 1;
    bytes[14] = 26;
    for (int i = 0; i < 8; ++i) {
        bytes[15 + i] = 255;
        bytes[23 + i] = 128;
        SetControllerDevice(i, 9);
    }
    bytes[64] = kStateMatch;
    SetModeWord(kModeNormalMatch);
    bytes[79] = 5;
    bytes[80] = 1;
    bytes[81] = 1; // penalties
    bytes[82] = 1; // injuries
    bytes[83] = 1; // fights
    bytes[84] = 1; // icing
    bytes[85] = 0; // offside
    bytes[86] = 0; // line changes
    bytes[87] = 0; // two-line pass
    bytes[88] = 1;
    bytes[89] = bytes[90] = 1;
    bytes[91] = bytes[92] = 0;
    bytes[98] = 1;
    bytes[217] = 5;
}

void EventLog::Append(uint8_t kind, uint8_t player, uint8_t minutes, uint8_t seconds) {
    if (count >= kCapacity)
        return;
    entries[count++] = Entry{kind, player, minutes, seconds};
}

void EventLog::AddGoal(int side, int minutes, int seconds, int flags, uint8_t scorer, uint8_t assist1,
                       uint8_t assist2) {
    uint8_t extra = (flags & 1) ? 4 : ((flags & 2) ? 8 : 0);
    uint8_t away = side ? 128 : 0;
    auto m = static_cast<uint8_t>(minutes), s = static_cast<uint8_t>(seconds);
    Append(static_cast<uint8_t>(1 + extra + away), scorer, m, s);
    if (assist1 != 255)
        Append(static_cast<uint8_t>(2 + extra + away), assist1, m, s);
    if (assist2 != 255)
        Append(static_cast<uint8_t>(2 + extra + away), assist2, m, s);
}

void EventLog::AddPenalty(int side, uint8_t rosterIndex, int code, bool longPenalty, int minutes,
                          int seconds) {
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
    if (teamNumber >= kFirstInternationalTeam && teamNumber <= kLastNationalTeam)
        return teamNumber - kFirstInternationalTeam;
    if (teamNumber >= 0 && teamNumber < InjuryTable::kRows)
        return teamNumber;
    return -1;
}

GameData* AllocGameData() {
    if (g_GameData)
        return g_GameData;
    g_GameData = new (std::nothrow) GameData();
    if (g_GameData) {
        g_GameData->setup.bytes[98] = 1;
        TeamDatabase::LoadIndex();
    }
    return g_GameData;
}

void FreeGameData() {
    delete g_GameData;
    g_GameData = nullptr;
}
