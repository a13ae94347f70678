// The game-event hooks: the one place where the simulation tells the sound system and the statistics what
// happened. A "level" is a 0-255 strength posted in the high byte of a 16-bit value (level x 256).
#pragma once

#include <cstdint>

class Skater;

void ReportCheck(int side, int level);
void ReportStickHit(int side, int level);
void ReportBigHit(int side, int level);
void ReportBump(Skater* player, int level);
// A body check or big hit landed on an opponent: one more hit for the hitter's side (a bump counts in
// ReportBump).
void CountHit(int side);
void ReportFaceoffSet();
void ReportTurnover(int side);
void ReportRush(int side);
void ReportSlapShot(Skater* player, int level);
void ReportOneTimer(Skater* player, int level);
void ReportWristShot(Skater* player, int level);
void ReportDumpIn(Skater* player, int level);
void ReportPass(Skater* player, int level);
void ReportPassReceived(int side, int level);
void ReportBreakaway(Skater* player);
void ReportFaceoffSwipe();
void ReportFaceoffWon(int side);
void ReportOffside(int side);
void ReportTwoLinePass(int side);
void ReportIcing(int side);
void ReportPuckOutOfPlay();
void ReportPuckFrozen(Skater* holder);
void ReportPenaltyShot(int side, int rosterIndex);
void RecordInjury(int side, int rosterIndex, int length);
void ReportPuckOffBoards(int32_t x, int32_t y, int level);
void ReportPuckOffBoardsHigh(int32_t x, int32_t y, int level);
void ReportPlayerIntoBoards(int32_t x, int32_t y, int speed);
void ReportPlayerOffBoards(int32_t x, int32_t y, int level);
void ReportPlayerThrown(int32_t x, int32_t y, int speed);
void ReportPlayerLands(int32_t x, int32_t y, int level);
void ReportPuckLands(int32_t x, int32_t y, int level);
void ReportPuckOffGlass(int32_t x, int32_t y, int level);
void ReportPostHit(Skater* shooter, int32_t x, int32_t y, int level);
void ReportShotWide(int end, int offset);
void ReportStickOnPuck(int value);
void ReportFightStart();
void ReportPunch();
void ReportPunchBlocked();
void ReportPunchLanded();
void ReportFightOver();
void ReportPlayerDown();
void ReportPokeCheck();
void CountManpowerAdvantage(int side);
void RecordSave(Skater* goalie, Skater* shooter, int level, int saveKind);

// Goal flags: 1 short-handed, 2 man advantage, 8 off a breakaway, 16 one-timer, 32 penalty shot.
void RecordGoal(const uint8_t assistMemory[3], int goalFlags, Skater* const scoringSlots[6],
                Skater* const concedingSlots[6]);

// A penalty waiting to be called: the player's roster index and the penalty code (10 long).
struct PenaltyCall {
    uint8_t rosterIndex;
    uint8_t code;
};
void RecordPenalties(const PenaltyCall* home, int homeCount, const PenaltyCall* away, int awayCount);
void RecordPeriodStart();
void ReportLastMinute();
void RecordPeriodEnd(int homeScore, int awayScore);

// The time of an event in the period, as posted with 161 and 162: (kind, minutes, seconds) from the period
// length and the remaining clock in setup bytes 217-218.
struct EventTime {
    int kind, minutes, seconds;
};
EventTime EventTimeOf(int periodLength, int remainingMinutes, int remainingSeconds, uint16_t modeWord);

// Hooks with no effect: the zone change, the diving save, the skating movement and animation, the burst and
// the check attempt.
inline void ReportZoneChange() {}
inline void ReportDivingSave() {}
inline void ReportSkating() {}
inline void ReportSkatingAnim() {}
inline void ReportStrideAnim() {}
inline void ReportBurst() {}
inline void ReportCheckAttempt() {}
