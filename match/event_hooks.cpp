/*
 * Turns what happens on the ice into sound events, team and player statistics, log entries and
 * scoreclock posts. The hooks keep no state of their own and write to the shared game data, match
 * and scoreclock, which may be absent: the statistics are then dropped while the simple hooks
 * still post their sound. Goals, penalties and period ends first store the clock in the setup,
 * because the log entries and the posted event time are read back from there. Goals and penalties
 * also hand the sound system the address of a record built on the stack.
 */
#include "match/event_hooks.h"

#include <algorithm>

#include "match/game_data.h"
#include "match/match.h"
#include "match/match_profile.h"
#include "match/scene_interface.h"
#include "match/scoreclock.h"
#include "match/sound_events.h"
#include "match/team.h"

namespace {

// The cast comes before the multiplication, so the product is formed in SoundArg. Nothing is
// clamped: level 128 gives 32768 and 255 gives 65280, so callers have to keep the level within
// 0..255 to stay inside 16 bits.
SoundArg Level(int level) {
    return static_cast<SoundArg>(level) * 256;
}

// An event without a player counts for side 0, in the sound as well as in the statistics.
int SideOf(const Skater* player) {
    return player ? player->Side() : 0;
}

TeamStats* Stats() {
    return g_GameData ? &g_GameData->teamStats : nullptr;
}

// Does nothing without game data, so the hooks can call it unchecked after posting their sound.
void AddStat(int side, TeamStat stat, int n = 1) {
    if (TeamStats* s = Stats())
        s->Add(side, stat, n);
}

// The player record of a roster slot of a side, or null for a slot outside the roster.
PlayerRecord* RecordOf(int side, int rosterIndex) {
    if (!g_GameData || rosterIndex < 0 || rosterIndex >= 32)
        return nullptr;
    return &g_GameData->Players(side)[rosterIndex];
}

int SkaterCount(int side) {
    // Skaters use roster indexes 0-28 and goalies 29-31, so the cap of 29 keeps a skater index
    // from running into the goalie entries.
    return g_GameData ? std::min<int>(g_GameData->Record(side).SkaterCount(), 29) : 0;
}
int GoalieCount(int side) {
    // The cap of 3 makes a loop from 29 to 29 + count end at index 31, the last roster slot.
    return g_GameData ? std::min<int>(g_GameData->Record(side).GoalieCount(), 3) : 0;
}
// A skater index must lie below the side's skater count, while the goalie indexes pass whatever
// the goalie count is. With 20 skaters, 19 passes, 20 to 28 fail and 29 passes.
bool IsRosterPlayer(int side, int rosterIndex) {
    return (rosterIndex >= 0 && rosterIndex < SkaterCount(side)) || (rosterIndex >= 29 && rosterIndex <= 31);
}

// The goalie who starts the game in net: the line-up's starter, or the goalie who took the net from a
// starter who cannot play. A skater in net keeps his plus/minus in the mark's place; none, -1.
int GoalieInNet(int side) {
    int g = g_GameData ? g_GameData->Record(side).StartingGoalie() : kNoPlayer;
    // Once the side has a team, slot 5 decides alone; the line-up's starter counts just while
    // there is no team.
    if (const Team* team = TeamOfSide(side))
        g = team->slots[5] && team->slots[5]->IsGoalie() ? team->slots[5]->rosterIndex : kNoPlayer;
    return g >= 29 && g <= 31 ? g : -1;
}

void ArenaLights() {
    if (Profile().arenaLights && g_Match && g_Match->Scene())
        g_Match->Scene()->StartArenaLights();
}

// The remaining whole minutes and seconds of the game clock into setup bytes 217-218.
void StoreClockTime() {
    if (!g_GameData)
        return;
    // The clock value keeps whole seconds above its low 16 bits, so 754 seconds are stored as 12
    // and 34. Without a match 0:00 is stored.
    int32_t remaining = g_Match ? g_Match->gameClock.Value() >> 16 : 0;
    // A negative remainder would wrap round in the casts to unsigned bytes below.
    if (remaining < 0)
        remaining = 0;
    g_GameData->setup.SetEventTime(static_cast<uint8_t>(remaining / 60),
                                   static_cast<uint8_t>(remaining % 60));
}

// Reads the time back from the setup, so StoreClockTime has to run first or the previous event's
// time is posted.
void PostEventTime(int code) {
    if (!g_GameData)
        return;
    const GameSetup& s = g_GameData->setup;
    EventTime t = EventTimeOf(s.PeriodMinutes(), s.EventMinutes(), s.EventSeconds(), s.ModeWord());
    SoundEvent(code, t.kind, t.minutes, t.seconds);
}

} // namespace

EventTime EventTimeOf(int periodLength, int remainingMinutes, int remainingSeconds, uint16_t modeWord) {
    // With a 20-minute period and 12:34 left this gives 8 minutes and 26 seconds; the
    // elapsed-clock bit makes it 8 and 25. With 12:59 left, the bit turns 8 and 1 into 7 and 0.
    EventTime t{0, periodLength - remainingMinutes, 60 - remainingSeconds};
    t.kind = t.minutes == 1 ? 1 : 2;
    if (modeWord & kModeElapsedClock) {
        t.seconds -= 1;
        if (t.seconds == 0)
            t.minutes -= 1;
    }
    // With the elapsed-clock bit clear, 0:00 left in a 20-minute period comes out as 20 and 60; it
    // is posted as 19 and 59 with kind 0.
    if (t.minutes == periodLength && (t.seconds == 60 || t.seconds == 0)) {
        t.minutes = periodLength - 1;
        t.seconds = 59;
        t.kind = 0;
    }
    return t;
}

// The hit hooks share one sound event, and its last argument tells them apart: 0 for a check, 1
// for a stick, 2 for a big hit, 3 for a bump. The first three leave the hit statistic alone, which
// is what CountHit is for.
void ReportCheck(int side, int level) {
    SoundEvent(kSoundHit, Level(level), side, 0);
}
void ReportStickHit(int side, int level) {
    SoundEvent(kSoundHit, Level(level), side, 1);
}
void ReportBigHit(int side, int level) {
    SoundEvent(kSoundHit, Level(level), side, 2);
}

void ReportBump(Skater* player, int level) {
    SoundEvent(kSoundHit, Level(level), SideOf(player), 3);
    // The bump books its own hit; a further CountHit for the same contact would count it twice.
    AddStat(SideOf(player), kStatHits);
}

void CountHit(int side) {
    AddStat(side, kStatHits);
}

void ReportFaceoffSet() {
    SoundEvent(kSoundFaceoffSet, 0, 0, 0);
}
void ReportTurnover(int side) {
    SoundEvent(kSoundTurnover, side, 0, 0);
}
void ReportRush(int side) {
    SoundEvent(kSoundRush, side, 0, 0);
}
void ReportSlapShot(Skater*, int level) {
    SoundEvent(kSoundSlapShot, Level(level), 0, 0);
}

// Sounds the same as a slap shot and differs by its statistic. The shot itself is not counted
// here: RecordSave or RecordGoal does that once the outcome is known.
void ReportOneTimer(Skater* player, int level) {
    SoundEvent(kSoundSlapShot, Level(level), 0, 0);
    AddStat(SideOf(player), kStatOneTimers);
}

void ReportWristShot(Skater*, int level) {
    SoundEvent(kSoundWristShot, Level(level), 0, 0);
}
// A dump-in posts the same event as a wrist shot, so a listener cannot tell the two apart.
void ReportDumpIn(Skater*, int level) {
    SoundEvent(kSoundWristShot, Level(level), 0, 0);
}

void ReportPass(Skater* player, int level) {
    SoundEvent(kSoundPass, Level(level), SideOf(player), 0);
    AddStat(SideOf(player), kStatPasses);
}

void ReportPassReceived(int side, int level) {
    SoundEvent(kSoundPassReceived, Level(level), side, 0);
    AddStat(side, kStatPassesReceived);
}

void ReportBreakaway(Skater* player) {
    SoundEvent(kSoundBreakaway, SideOf(player), 0, 0);
    AddStat(SideOf(player), kStatBreakaways);
}

// There is no level to pass on, so the event goes out at 0xFFFF, the top of the 16-bit loudness
// range. The fight hooks and the poke check do the same.
void ReportFaceoffSwipe() {
    SoundEvent(kSoundFaceoffSwipe, 0xFFFF, 0, 0);
}

void ReportFaceoffWon(int side) {
    SoundEvent(kSoundFaceoffWon, 0xFFFF, 0, 0);
    // Both sides are booked a faceoff and the winner a win on top, so after ten faceoffs both show
    // ten taken and their wins add up to ten.
    AddStat(0, kStatFaceoffs);
    AddStat(1, kStatFaceoffs);
    AddStat(side, kStatFaceoffsWon);
}

void ReportOffside(int side) {
    SoundEvent(kSoundStoppage, kStoppageOffside, side, 0);
}
// Posts the offside code, so to the sound system a two-line pass is an offside.
void ReportTwoLinePass(int side) {
    SoundEvent(kSoundStoppage, kStoppageOffside, side, 0);
}
void ReportIcing(int side) {
    SoundEvent(kSoundStoppage, kStoppageIcing, side, 0);
}
void ReportPuckOutOfPlay() {
    SoundEvent(kSoundStoppage, kStoppagePuckOutOfPlay, 0, 0);
}
void ReportPuckFrozen(Skater* holder) {
    SoundEvent(kSoundStoppage, kStoppagePuckFrozen, SideOf(holder), 0);
}

void ReportPenaltyShot(int side, int rosterIndex) {
    // A slot outside the roster leaves the shooter's id and number at zero, and the sound is still
    // posted.
    PenaltyShotSoundRecord record{side, 0, 0, {}};
    if (const PlayerRecord* p = RecordOf(side, rosterIndex)) {
        record.shooterId = p->Id();
        record.shooterNumber = p->Number();
    }
    // The record is a local, so its address is good only until this hook returns; the receiver has
    // to read it during the call.
    SoundEvent(kSoundStoppage, kStoppagePenaltyShot, reinterpret_cast<SoundArg>(&record), 0);
    AddStat(side, kStatPenaltyShots);
    if (g_Scoreclock)
        g_Scoreclock->PostPenalty(side, rosterIndex, 11);
}

void RecordInjury(int side, int rosterIndex, int length) {
    // The sound goes out before the checks, so it is heard even when nothing can be booked.
    SoundEvent(kSoundStoppage, kStoppageInjury, side, 0);
    if (!g_GameData || rosterIndex < 0 || rosterIndex >= 32)
        return;
    GameSetup& s = g_GameData->setup;
    bool bySide = (s.ModeWord() & kModeNormalMatch) != 0;
    // In a normal match the table is indexed by side, rows 0 and 1; otherwise each team has its
    // own row, found by its team number.
    int row = bySide ? (side ? 1 : 0) : TeamTableRow(s.TeamNumber(side));
    // A length of 40 is cut to 16 in a normal match and stays 40 otherwise. The scoreclock gets
    // this cut value too, while the limit of 255 applies just to the stored byte.
    if (bySide)
        length = std::min(length, 16);
    // A team without a row in the 26-row table keeps its injuries to this match.
    if (row >= 0)
        g_GameData->injuries.rows[row][rosterIndex] = static_cast<uint8_t>(std::clamp(length, 0, 255));
    if (PlayerRecord* p = RecordOf(side, rosterIndex))
        p->SetInjured(true);
    if (g_Scoreclock)
        g_Scoreclock->PostNotice(side, rosterIndex, length);
}

// The position parameters of the board, glass and post hooks are unused; what reaches the sound
// system is the strength. The argument after it separates a low hit (0) from a high one (1).
void ReportPuckOffBoards(int32_t, int32_t, int level) {
    SoundEvent(kSoundPuckBoards, Level(level), 0, 0);
}
void ReportPuckOffBoardsHigh(int32_t, int32_t, int level) {
    SoundEvent(kSoundPuckBoards, Level(level), 1, 0);
}
// These three report a level of 0..255 like the other hooks, which the sound system hears as a loudness of
// 0..65535: posted as it is, a hard check into the boards or a stick on the puck would play some 48 dB under
// every other sound of the ice.
void ReportPlayerIntoBoards(int32_t, int32_t, int speed) {
    // The speed is halved to get a level, so 300 becomes level 150, and 510 is the first speed to
    // reach 255.
    SoundEvent(kSoundPlayerBoards, Level(speed / 2), 0, 0);
}
void ReportPlayerOffBoards(int32_t, int32_t, int level) {
    SoundEvent(kSoundPlayerBoards, Level(level), 0, 0);
}

void ReportPlayerThrown(int32_t, int32_t, int speed) {
    // The comparison is made after integer division: speed 241 gives 120 and stays silent, 242
    // gives 121 and is the first to sound.
    if (speed / 2 > 120)
        SoundEvent(kSoundPlayerThrown, Level(speed / 2), 0, 0);
}

// Shares the event of a thrown player, but takes a ready level and has no lower limit.
void ReportPlayerLands(int32_t, int32_t, int level) {
    SoundEvent(kSoundPlayerThrown, Level(level), 0, 0);
}
void ReportPuckLands(int32_t, int32_t, int level) {
    SoundEvent(kSoundPuckLanding, Level(level), 0, 0);
}
void ReportPuckOffGlass(int32_t, int32_t, int level) {
    SoundEvent(kSoundPuckGlass, Level(level), 0, 0);
}
void ReportPostHit(Skater* shooter, int32_t, int32_t, int level) {
    SoundEvent(kSoundPost, Level(level), SideOf(shooter), 0);
}
void ReportShotWide(int end, int offset) {
    SoundEvent(kSoundShotWide, end, offset, 0);
}
void ReportStickOnPuck(int value) {
    SoundEvent(kSoundStickOnPuck, Level(value), 0, 0);
}

void ReportFightStart() {
    ArenaLights();
    SoundEvent(kSoundFightStart, 0xFFFF, 0, 0);
}
void ReportPunch() {
    SoundEvent(kSoundPunch, 0xFFFF, 0, 0);
}
void ReportPunchBlocked() {
    SoundEvent(kSoundPunchBlocked, 0xFFFF, 0, 0);
}
void ReportPunchLanded() {
    SoundEvent(kSoundPunchLanded, 0xFFFF, 0, 0);
}
void ReportFightOver() {
    SoundEvent(kSoundFightOver, 0xFFFF, 0, 0);
}
void ReportPlayerDown() {
    SoundEvent(kSoundPlayerDown, 0xFFFF, 0, 0);
}
void ReportPokeCheck() {
    SoundEvent(kSoundPokeCheck, 0xFFFF, 0, 0);
}

// The given side has the extra man; the other one is booked as short-handed in the same step, so
// one call covers both.
void CountManpowerAdvantage(int side) {
    AddStat(side, kStatAdvantages);
    AddStat(side ? 0 : 1, kStatShortHanded);
}

// Posts two sounds for one save: its class, then an event picked by kind. Kind 2 gives class 2 and
// event 122, and kind 25 is clamped to 17, giving class 2 and event 120. The save also books the
// shot, and RecordGoal books its own, so one shot must not go through both.
void RecordSave(Skater* goalie, Skater* shooter, int level, int saveKind) {
    // Class and second event of each save kind 0-17.
    static const uint8_t kClass[18] = {0, 1, 2, 1, 1, 1, 2, 0, 2, 0, 1, 1, 2, 2, 2, 2, 0, 2};
    static const uint8_t kSecond[18] = {121, 122, 122, 122, 122, 122, 120, 120, 120,
                                        121, 121, 121, 120, 121, 121, 120, 120, 120};
    int kind = std::clamp(saveKind, 0, 17);
    int side = SideOf(goalie);
    SoundEvent(kSoundSave, kClass[kind], side, 0);
    SoundEvent(kSecond[kind], Level(level), side, 0);
    // The entry's roster index is used as it is, so a skater standing in net is booked the shot as
    // well.
    if (g_GameData && goalie && goalie->entry)
        ++g_GameData->playerStats.At(side, goalie->entry->rosterIndex).shotsAgainst;
    // Without a known shooter, the shot goes to the side opposite the goalie.
    AddStat(shooter ? SideOf(shooter) : (side ? 0 : 1), kStatShots);
}

// The order of the steps matters: the clock is stored before the log reads it, the scorer's goal
// is counted before the sound record copies his total, and the score is raised before the goalie
// marks are worked out from it. The memory holds the scorer first, then the two assists.
void RecordGoal(const uint8_t assistMemory[3], int goalFlags, Skater* const scoringSlots[6],
                Skater* const concedingSlots[6]) {
    if (!g_GameData)
        return;
    GameSetup& setup = g_GameData->setup;
    // 1. The scoring side and the time.
    int side = 0;
    // The first occupied slot names the scoring side; with six empty slots it stays 0.
    for (int i = 0; i < 6; ++i) {
        if (scoringSlots[i]) {
            side = scoringSlots[i]->Side();
            break;
        }
    }
    int other = side ? 0 : 1;
    StoreClockTime();
    uint8_t scorer = assistMemory[0], assist1 = assistMemory[1], assist2 = assistMemory[2];

    // 2. Event log and scoreclock.
    g_GameData->eventLog.AddGoal(side, setup.EventMinutes(), setup.EventSeconds(), goalFlags, scorer, assist1,
                                 assist2);
    if (g_Scoreclock)
        g_Scoreclock->PostGoal(side, scorer, assist1, assist2, goalFlags);

    // 3. Player statistics.
    PlayerStats& ps = g_GameData->playerStats;
    // The roster test also filters out a value that stands for nobody, so an unassisted goal books
    // no assist.
    if (IsRosterPlayer(side, scorer))
        ++ps.At(side, scorer).goals;
    if (IsRosterPlayer(side, assist1))
        ++ps.At(side, assist1).assists;
    if (IsRosterPlayer(side, assist2))
        ++ps.At(side, assist2).assists;

    // 4. Team statistics.
    AddStat(side, kStatGoals);
    AddStat(side, kStatShots);
    // Short-handed takes precedence over man advantage, while the flags below are independent.
    // Flags 18 (2 + 16) book an advantage goal and a one-timer goal.
    if (goalFlags & 1)
        AddStat(side, kStatShortHandedGoals);
    else if (goalFlags & 2)
        AddStat(side, kStatAdvantageGoals);
    if (goalFlags & 16)
        AddStat(side, kStatOneTimerGoals);
    if (goalFlags & 8)
        AddStat(side, kStatBreakawayGoals);
    if (goalFlags & 32)
        AddStat(side, kStatPenaltyShotGoals);

    // 5. Plus/minus and the goalies on the ice. A skater who took the net for want of a goalie who can play
    // is the one the goal went past: he is booked the goal and the shot against, as his saves book their
    // shots, and no plus/minus; the decision marks stay with the goalies' entries.
    int goalieOnIce[2] = {-1, -1};
    int inNet = -1;
    // Short-handed, man-advantage and penalty-shot goals leave the skaters' plus/minus untouched;
    // breakaway and one-timer goals do not.
    bool noPlusMinus = (goalFlags & (1 | 2 | 32)) != 0;
    for (int team = 0; team < 2; ++team) {
        Skater* const* slots = team == 0 ? scoringSlots : concedingSlots;
        int teamSide = team == 0 ? side : other;
        for (int i = 0; i < 6; ++i) {
            Skater* p = slots[i];
            if (!p || !p->entry)
                continue;
            int idx = p->entry->rosterIndex;
            // For indexes 29-31 the plusMinus field holds the decision mark of step 7, so goalies
            // must not get the skaters' plus or minus one.
            if (idx >= 29 && idx <= 31) {
                goalieOnIce[teamSide] = idx;
                if (team == 1)
                    inNet = idx;
            } else if (p->IsGoalie() && idx >= 0 && idx < SkaterCount(teamSide)) {
                if (team == 1)
                    inNet = idx;
            } else if (idx >= 0 && idx < SkaterCount(teamSide)) {
                if (!noPlusMinus)
                    ps.At(teamSide, idx).plusMinus =
                        static_cast<int8_t>(ps.At(teamSide, idx).plusMinus + (team == 0 ? 1 : -1));
            }
        }
    }
    // Only the conceding side's pass sets inNet, so a goal into an empty net is charged to nobody.
    if (inNet >= 0) {
        ++ps.At(other, inNet).goalsAgainst;
        ++ps.At(other, inNet).shotsAgainst;
    }

    // 6. The score.
    setup.SetScore(side, static_cast<uint8_t>(setup.Score(side) + 1));

    // 7. Goalie decision marks while the game is within one goal.
    int d = setup.Score(side) - setup.Score(other);
    // The difference already includes this goal. A mark of 1 means the goalie's side leads, 2 a
    // tie, 3 that it trails: a go-ahead goal (d = 1) gives the scorers' goalie 1 and the other 3.
    // At two goals or more the marks stay, so they still name the goalies of the last one-goal
    // change.
    if (d >= -1 && d <= 1) {
        for (int s = 0; s < 2; ++s) {
            int holder = -1;
            for (int g = 29; g < 29 + GoalieCount(s); ++g) {
                if (ps.At(s, g).plusMinus != 0) {
                    holder = g;
                    break;
                }
            }
            // The goalie on the ice takes the mark over, and the old holder is cleared so that the
            // search above finds the right one next time. With no goalie on the ice, the previous
            // holder keeps the mark and gets its new value.
            if (goalieOnIce[s] >= 0) {
                if (holder >= 0)
                    ps.At(s, holder).plusMinus = 0;
                holder = goalieOnIce[s];
            }
            if (holder >= 0)
                ps.At(s, holder).plusMinus = static_cast<int8_t>(s == side ? 2 - d : 2 + d);
        }
    }

    // 8. The goal record and its time.
    GoalSoundRecord record{};
    record.side = side;
    if (const PlayerRecord* p = IsRosterPlayer(side, scorer) ? RecordOf(side, scorer) : nullptr) {
        record.scorerId = p->Id();
        record.scorerNumber = p->Number();
        record.scorerGoals = ps.At(side, scorer).goals;
        int row = TeamTableRow(setup.TeamNumber(side));
        if (row >= 0) {
            const uint8_t* entry = g_GameData->season.rows[row][scorer];
            // The season entry is laid out differently for the two kinds of player: one byte at
            // offset 6 for a goalie, a 16-bit value at offset 2 for a skater.
            record.seasonValue = scorer >= 29 ? entry[6] : bytes::U16(entry + 2);
        }
    }
    if (const PlayerRecord* p = IsRosterPlayer(side, assist1) ? RecordOf(side, assist1) : nullptr) {
        record.assist1Id = p->Id();
        record.assist1Number = p->Number();
    }
    if (const PlayerRecord* p = IsRosterPlayer(side, assist2) ? RecordOf(side, assist2) : nullptr) {
        record.assist2Id = p->Id();
        record.assist2Number = p->Number();
    }
    record.goalKind = (goalFlags & 1) ? 1 : ((goalFlags & 2) ? 2 : 0);
    SoundEvent(kSoundGoal, reinterpret_cast<SoundArg>(&record), 0, 0);
    PostEventTime(kSoundGoalTime);
}

// Takes the home list, then the away list, and posts a single event time for the whole batch. A
// null list is skipped whatever its count.
void RecordPenalties(const PenaltyCall* home, int homeCount, const PenaltyCall* away, int awayCount) {
    SoundEvent(kSoundStoppage, kStoppagePenalties, 0, 0);
    if (!g_GameData)
        return;
    StoreClockTime();
    const GameSetup& setup = g_GameData->setup;
    for (int side = 0; side < 2; ++side) {
        const PenaltyCall* list = side == 0 ? home : away;
        int n = side == 0 ? homeCount : awayCount;
        for (int i = 0; list && i < n; ++i) {
            const PenaltyCall& call = list[i];
            bool longPenalty = call.code == 10;
            PenaltySoundRecord record{};
            record.side = side;
            record.longPenalty = longPenalty ? 1 : 0;
            record.code = call.code;
            if (const PlayerRecord* p = RecordOf(side, call.rosterIndex)) {
                record.playerId = p->Id();
                record.playerNumber = p->Number();
            }
            SoundEvent(kSoundPenalty, reinterpret_cast<SoundArg>(&record), 0, 0);
            g_GameData->eventLog.AddPenalty(side, call.rosterIndex, call.code, longPenalty,
                                            setup.EventMinutes(), setup.EventSeconds());
            if (g_Scoreclock)
                g_Scoreclock->PostPenalty(side, call.rosterIndex, call.code);
            // Code 10 costs five minutes and other codes two, so a side called for one of each is
            // booked two penalties and seven minutes.
            int minutes = longPenalty ? 5 : 2;
            AddStat(side, kStatPenalties);
            AddStat(side, kStatPenaltyMinutes, minutes);
            // A call without a roster slot still counts for the team; the test keeps it out of the
            // 32 player entries.
            if (call.rosterIndex < 32) {
                PlayerStats::Entry& e = g_GameData->playerStats.At(side, call.rosterIndex);
                e.penaltyMinutes = static_cast<uint8_t>(e.penaltyMinutes + minutes);
            }
        }
    }
    PostEventTime(kSoundPenaltyTime);
}

void RecordPeriodStart() {
    if (!g_GameData)
        return;
    const GameSetup& setup = g_GameData->setup;
    g_GameData->eventLog.AddPeriodStart(setup.RecordPeriod(), setup.PeriodMinutes(), 0);
    if (setup.RecordPeriod() == 1) {
        SoundEvent(kSoundTeams, setup.HomeTeam(), setup.AwayTeam(), 0);
        for (int side = 0; side < 2; ++side) {
            int g = GoalieInNet(side);
            // 2 is the mark for a tied score, right for 0-0, and it gives RecordGoal a holder to
            // find before the first goal.
            if (g >= 0)
                g_GameData->playerStats.At(side, g).plusMinus = 2;
        }
    }
}

void ReportLastMinute() {
    if (!g_GameData)
        return;
    // Periods 1-3 give codes 6-8. Periods 4-6 give 0-2, or 9 under sudden death, and later ones
    // give 5.
    int period = g_GameData->setup.RecordPeriod();
    int code;
    if (period <= 3)
        code = period + 5;
    else if (period <= 6)
        code = g_GameData->setup.SuddenDeath() ? 9 : period - 4;
    else
        code = 5;
    SoundEvent(kSoundLastMinute, code, 0, 0);
}

void RecordPeriodEnd(int homeScore, int awayScore) {
    if (!g_GameData)
        return;
    GameSetup& setup = g_GameData->setup;
    setup.SetScore(0, static_cast<uint8_t>(homeScore));
    setup.SetScore(1, static_cast<uint8_t>(awayScore));
    StoreClockTime();
    int period = setup.RecordPeriod();
    bool tie = homeScore == awayScore;
    // Play goes on after periods 1 and 2, after a tied third, and after a tied later period unless
    // sudden death is set. So 2-2 after three continues, 3-2 ends the game, and a tie in a
    // sudden-death overtime ends it as well.
    if (period < 3 || (period == 3 && tie) || (tie && !setup.SuddenDeath())) {
        PostPeriodEndSound();
        return;
    }
    // The lights are for a home win; an away win or a tie goes straight to the log and the horn.
    if (homeScore > awayScore)
        ArenaLights();
    g_GameData->eventLog.AddPeriodEnd(setup.EventMinutes(), setup.EventSeconds());
    SoundEvent(kSoundFinalHorn, 0, 0, 0);
}
