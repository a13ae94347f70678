/*
 * Checks the byte layout of the setup record, the encoding and limit of the event log, the
 * event-time conversion, and the hooks that turn match events into sounds, statistics and log
 * entries. The first three work on local values. The hook tests share a fixture that builds the
 * global game data and installs a recording sound sink; each calls a hook, then reads the recorded
 * events, the data or both. Steps within a hook test build on one another, so their order matters
 * for the running counts.
 */
#include <cstring>
#include <functional>

#include <gtest/gtest.h>

#include "match/event_hooks.h"
#include "match/game_data.h"
#include "match/scoreclock.h"
#include "match/team.h"
#include "match/testing/game_setup_bytes.h"
#include "match/testing/match_harness.h"

namespace {

TEST(GameSetup, BytePositionsAndAccessors) {
    static_assert(sizeof(GameSetup) == 267);
    GameSetup s{};
    // The view points into s itself, so later writes through the setters show up here without
    // fetching it again.
    const uint8_t* bytes = GameSetupBytes::Of(s);
    s.SetMatchDefaults();
    EXPECT_EQ(bytes[64], kStateMatch);
    EXPECT_EQ(bytes[65], 0x00);
    EXPECT_EQ(bytes[66], 0x02); // mode word 0x0200, little-endian at 65-66
    EXPECT_EQ(s.HomeTeam(), 8);
    EXPECT_EQ(s.AwayTeam(), 17);
    EXPECT_EQ(s.PeriodMinutes(), 5);
    EXPECT_EQ(s.OffsideRule(), 0);
    EXPECT_EQ(s.IcingRule(), 1);
    s.SetCoachSetting(1, 2, -5);
    // Side 1, setting 2 lies at 219 + 24 + 8 = 251; -5 is 0xFFFFFFFB, stored with its low byte
    // 0xFB first.
    EXPECT_EQ(bytes[243 + 8], 0xFB);
    EXPECT_EQ(s.CoachSetting(1, 2), -5);
    s.SetControllerDevice(7, 0x01020304);
    // Entry 7 is the last device word: 32 + 4 * 7 = 60, so it fills bytes 60-63 and ends just
    // before the state byte at 64.
    EXPECT_EQ(bytes[60], 0x04);
    EXPECT_EQ(bytes[63], 0x01);

    // Each setter writes its own byte and no other.
    const struct {
        int at;
        // A lambda without captures converts to this plain function pointer.
        void (*set)(GameSetup&);
    } fields[] = {
        {7, [](GameSetup& g) { g.SetTeamNumber(1, 99); }},
        {12, [](GameSetup& g) { g.SetChosenTeam(0, 99); }},
        {13, [](GameSetup& g) { g.SetChosenTeam(1, 99); }},
        {31, [](GameSetup& g) { g.SetControllerSlotCount(99); }},
        {69, [](GameSetup& g) { g.SetSuddenDeath(99); }},
        {70, [](GameSetup& g) { g.SetCameraPreset(99); }},
        {71, [](GameSetup& g) { g.SetDetailLevel(99); }},
        {72, [](GameSetup& g) { g.SetDrawingOption(kDrawCrowd, 99); }},
        {75, [](GameSetup& g) { g.SetDrawingOption(kDrawGlass, 99); }},
        {78, [](GameSetup& g) { g.SetDrawingOption(kDrawPerspective, 99); }},
        {79, [](GameSetup& g) { g.SetPeriodMinutes(99); }},
        {80, [](GameSetup& g) { g.SetRecordPeriod(99); }},
        {81, [](GameSetup& g) { g.SetPenaltiesRule(99); }},
        {82, [](GameSetup& g) { g.SetInjuriesRule(99); }},
        {83, [](GameSetup& g) { g.SetFightsRule(99); }},
        {84, [](GameSetup& g) { g.SetIcingRule(99); }},
        {85, [](GameSetup& g) { g.SetOffsideRule(99); }},
        {86, [](GameSetup& g) { g.SetLineChangeRule(99); }},
        {87, [](GameSetup& g) { g.SetTwoLinePassRule(99); }},
        {88, [](GameSetup& g) { g.SetHudOption(99); }},
        {90, [](GameSetup& g) { g.SetPullGoalieOnDelayedPenalty(1, 99); }},
        {92, [](GameSetup& g) { g.SetGoaliePulled(1, 99); }},
        {93, [](GameSetup& g) { g.SetVolume(kVolumeEffects, 99); }},
        {97, [](GameSetup& g) { g.SetVolume(kVolumeAnnouncer, 99); }},
        {98, [](GameSetup& g) { g.SetLanguage(99); }},
        {99, [](GameSetup& g) { g.SetSoundPresent(99); }},
        {216, [](GameSetup& g) { g.SetScore(1, 99); }},
    };
    for (const auto& f : fields) {
        // Each row gets a fresh zeroed record, so a stray nonzero write by one setter shows up and
        // can't be blamed on another.
        GameSetup g{};
        f.set(g);
        for (int at = 0; at < int(GameSetup::kSize); ++at)
            ASSERT_EQ(GameSetupBytes::Of(g)[at], at == f.at ? 99 : 0)
                << "field at " << f.at << ", byte " << at;
    }
    // The user's lines and coach settings (140-213) clear, and nothing beside them.
    GameSetup g{};
    // Filled with ones, since clearing an already zeroed record would prove nothing; bytes 139 and
    // 214 must keep their 1.
    std::memset(GameSetupBytes::Of(g), 1, GameSetup::kSize);
    g.ClearUserLines();
    for (int at = 139; at <= 214; ++at)
        EXPECT_EQ(GameSetupBytes::Of(g)[at], at >= 140 && at < 214 ? 0 : 1) << at;
}

TEST(EventLog, EntriesKindsAndCapacity) {
    auto log = std::make_unique<EventLog>();
    *log = EventLog{};
    // Flags 2 add 8, and the second assist of 255 adds no entry, which leaves two: the goal as 137
    // and the assist as 138.
    log->AddGoal(1, 3, 20, 2, 7, 8, 255);
    ASSERT_EQ(log->count, 2);
    EXPECT_EQ(log->entries[0].kind, 1 + 8 + 128); // away man-advantage goal
    EXPECT_EQ(log->entries[0].player, 7);
    EXPECT_EQ(log->entries[1].kind, 2 + 8 + 128);
    log->AddPenalty(1, 4, 3, false, 2, 10);
    EXPECT_EQ(log->entries[2].kind, 0x20 + 3 + 128);
    log->AddPenalty(0, 4, 10, true, 2, 10);
    EXPECT_EQ(log->entries[3].kind, 0x20 + 10 + 16);
    // A period start reuses the entry's fields: player holds the period number and minutes the
    // period length.
    log->AddPeriodStart(1, 5, 0);
    EXPECT_EQ(log->entries[4].kind, 65);
    EXPECT_EQ(log->entries[4].minutes, 5);
    // Five entries are in by now, so 795 period ends fill the log; the loop ends only because
    // Append raises the count until it reaches the capacity.
    while (log->count < EventLog::kCapacity)
        log->AddPeriodEnd(0, 0);
    // The 801st event is dropped silently, and so are both entries of a goal with an assist.
    log->AddGoal(0, 1, 1, 0, 1, 2, 3);
    log->AddPeriodEnd(1, 1);
    EXPECT_EQ(log->count, EventLog::kCapacity);
}

TEST(EventTime, PeriodTimeFormula) {
    struct Case {
        int length, minutes, seconds;
        uint16_t mode;
        EventTime expected;
    };
    // The first three rows subtract each field on its own, minutes from the length and seconds
    // from 60, with no carry: 2:15 left of 5 gives 3 and 45, and 5:00 gives 0 and 60 rather than 1
    // and 0.
    const Case cases[] = {
        {5, 4, 30, 0, {1, 1, 30}},     {5, 2, 15, 0, {2, 3, 45}}, {5, 5, 0, 0, {2, 0, 60}}, // at the drop
        {5, 0, 0, 0, {0, 4, 59}},      // at the end: it would read as the full length, so a minute less
        {5, 4, 59, 0x1000, {1, 0, 0}}, // elapsed form: a second less, and the minute with it
        {5, 0, 1, 0x1000, {2, 5, 58}},
    };
    for (const Case& c : cases) {
        EventTime t = EventTimeOf(c.length, c.minutes, c.seconds, c.mode);
        EXPECT_EQ(t.kind, c.expected.kind) << c.minutes << ":" << c.seconds;
        EXPECT_EQ(t.minutes, c.expected.minutes) << c.minutes << ":" << c.seconds;
        EXPECT_EQ(t.seconds, c.expected.seconds) << c.minutes << ":" << c.seconds;
    }
}

// The hooks against a recording sound sink and the statistics.
class Hooks : public ::testing::Test {
protected:
    // The data must exist before the defaults and teams are written into them. The sink goes in
    // last, so nothing done during set-up can land in sound.events.
    void SetUp() override {
        data = AllocGameData();
        data->setup.SetMatchDefaults();
        FillSyntheticTeams(data);
        SetSoundEventSink(&sound);
    }
    // The sink is a member of the fixture, so the global pointer to it is dropped before the
    // fixture dies. Freeing the data makes the next test's AllocGameData build a new block instead
    // of returning this one with its old counters.
    void TearDown() override {
        SetSoundEventSink(nullptr);
        FreeGameData();
    }
    GameData* data = nullptr;
    RecordingSoundSink sound;
};

TEST_F(Hooks, SoundEventsAndStatistics) {
    // A throw of 240 stays silent while 242 sounds, and its loudness is half the strength times
    // 256: 242 / 2 = 121.
    ReportPlayerThrown(0, 0, 240);
    EXPECT_TRUE(sound.events.empty());
    ReportPlayerThrown(0, 0, 242);
    ASSERT_EQ(sound.Count(kSoundPlayerThrown), 1);
    EXPECT_EQ(sound.events.back().a, 121 * 256);

    // One faceoff counts as taken for both sides but as won for side 1 alone.
    ReportFaceoffWon(1);
    EXPECT_EQ(sound.events.back().code, 127);
    EXPECT_EQ(sound.events.back().a, 0xFFFF);
    EXPECT_EQ(data->teamStats.Get(0, kStatFaceoffs), 1);
    EXPECT_EQ(data->teamStats.Get(1, kStatFaceoffs), 1);
    EXPECT_EQ(data->teamStats.Get(1, kStatFaceoffsWon), 1);
    EXPECT_EQ(data->teamStats.Get(0, kStatFaceoffsWon), 0);

    ReportCheck(1, 10);
    EXPECT_EQ(sound.events.back().a, 2560);
    EXPECT_EQ(sound.events.back().b, 1);
    EXPECT_EQ(sound.events.back().c, 0);
    // Event 126 carries a different number in a for each kind of stoppage: 2 for icing here, 4 for
    // the penalties in PenaltiesRecordedInOrder.
    ReportIcing(1);
    EXPECT_EQ(sound.events.back().code, 126);
    EXPECT_EQ(sound.events.back().a, 2);
    ReportOffside(0);
    EXPECT_EQ(sound.events.back().a, 3);
    // A single call books two counters, the advantage for the side given and the short-handed
    // spell for the other.
    CountManpowerAdvantage(0);
    EXPECT_EQ(data->teamStats.Get(0, kStatAdvantages), 1);
    EXPECT_EQ(data->teamStats.Get(1, kStatShortHanded), 1);
    ReportLastMinute();
    EXPECT_EQ(sound.events.back().code, 160);
    EXPECT_EQ(sound.events.back().a, 6);
}

// Every sound of the ice reaches the sound system as a loudness of 0..65535, a level of 0..255 times 256: one
// posted as the bare level plays at a 256th of the volume, under everything else.
TEST_F(Hooks, SoundsOfTheIcePostTheirLevelAsALoudness) {
    struct Case {
        const char* hook;
        std::function<void()> report;
        int code, loudness;
    };
    // Into the boards and thrown halve their strength first, so 400 gives 200 and 300 gives 150;
    // the other hooks pass their level straight on.
    const Case cases[] = {
        {"stick on puck", [] { ReportStickOnPuck(188); }, kSoundStickOnPuck, 188 * 256},
        {"stick on puck after a knock-down", [] { ReportStickOnPuck(240); }, kSoundStickOnPuck, 240 * 256},
        {"player into the boards", [] { ReportPlayerIntoBoards(0, 0, 400); }, kSoundPlayerBoards, 200 * 256},
        {"player off the boards", [] { ReportPlayerOffBoards(0, 0, 200); }, kSoundPlayerBoards, 200 * 256},
        {"player thrown", [] { ReportPlayerThrown(0, 0, 300); }, kSoundPlayerThrown, 150 * 256},
        {"player lands", [] { ReportPlayerLands(0, 0, 150); }, kSoundPlayerThrown, 150 * 256},
        {"puck off the glass", [] { ReportPuckOffGlass(0, 0, 130); }, kSoundPuckGlass, 130 * 256},
    };
    for (const Case& c : cases) {
        // Emptied for each case, so a size of 1 proves that the hook posts exactly one event.
        sound.events.clear();
        c.report();
        ASSERT_EQ(sound.events.size(), 1u) << c.hook;
        EXPECT_EQ(sound.events[0].code, c.code) << c.hook;
        EXPECT_EQ(sound.events[0].a, c.loudness) << c.hook;
    }
}

TEST_F(Hooks, SaveKindsChooseClassAndSecondEvent) {
    // Both tables are indexed by save kind, and neither follows from the other: kinds 2 and 13 are
    // both class 2, yet their second events are 122 and 121.
    const int secondEvent[18] = {121, 122, 122, 122, 122, 122, 120, 120, 120,
                                 121, 121, 121, 120, 121, 121, 120, 120, 120};
    const int saveClass[18] = {0, 1, 2, 1, 1, 1, 2, 0, 2, 0, 1, 1, 2, 2, 2, 2, 0, 2};
    for (int kind = 0; kind < 18; ++kind) {
        sound.events.clear();
        // The two pointers are null, and both events must still come: first 119 with the class,
        // then the kind's own event with the loudness.
        RecordSave(nullptr, nullptr, 100, kind);
        ASSERT_EQ(sound.events.size(), 2u);
        EXPECT_EQ(sound.events[0].code, 119);
        EXPECT_EQ(sound.events[0].a, saveClass[kind]) << kind;
        EXPECT_EQ(sound.events[1].code, secondEvent[kind]) << kind;
        EXPECT_EQ(sound.events[1].a, 100 * 256);
    }
}

TEST_F(Hooks, InjuryTableRowsAreBounded) {
    // By side while the mode word holds 0x0200; the length is capped at 16 then.
    RecordInjury(1, 5, 40);
    EXPECT_EQ(data->injuries.rows[1][5], 16);
    // The injury is kept twice, as a length in the table and as a flag in the player's line-up
    // record.
    EXPECT_TRUE(data->Players(1)[5].Injured());
    // By team number otherwise: teams 28-43 use rows 0-15; a team without a row writes nothing.
    data->setup.SetModeWord(0);
    // Team 30 maps to row 30 - 28 = 2, and with the mode word at 0 the length of 40 is stored
    // uncapped.
    data->setup.SetTeamNumber(0, 30);
    RecordInjury(0, 3, 40);
    EXPECT_EQ(data->injuries.rows[2][3], 40);
    data->setup.SetTeamNumber(0, 45);
    // Slot 4 and length 7 are used nowhere else in this test, so a 7 in that column of any row
    // would betray a stray write.
    RecordInjury(0, 4, 7);
    for (auto& row : data->injuries.rows)
        EXPECT_NE(row[4], 7);
    // These are the edges of the two ranges: 25 is the last team with its own row number, 26 falls
    // in the gap before 28, 43 ends the shared rows and 47 is the last team of the index.
    EXPECT_EQ(TeamTableRow(25), 25);
    EXPECT_EQ(TeamTableRow(26), -1);
    EXPECT_EQ(TeamTableRow(43), 15);
    EXPECT_EQ(TeamTableRow(47), -1);
    // An out-of-range roster index is ignored.
    RecordInjury(0, 40, 3);
    // Four calls give four stoppages: the sound also comes for the team without a row and for the
    // roster index out of range.
    EXPECT_EQ(sound.Count(kSoundStoppage), 4);
}

TEST_F(Hooks, PeriodStartAndEnd) {
    RecordPeriodStart();
    EXPECT_EQ(sound.events.back().code, 62);
    // The event carries the team numbers, 8 and 17 from the match defaults, not the sides 0 and 1.
    EXPECT_EQ(sound.events.back().a, 8);
    EXPECT_EQ(sound.events.back().b, 17);
    EXPECT_EQ(data->playerStats.At(0, 29).plusMinus, 2);
    EXPECT_EQ(data->eventLog.entries[0].kind, 65);
    // A first period's end asks only for the period-end sound.
    RecordPeriodEnd(2, 1);
    // The defaults leave the record period at 1, so this end can't decide the match.
    EXPECT_EQ(sound.periodEndRequests, 1);
    EXPECT_EQ(sound.Count(kSoundFinalHorn), 0);
    // The score passed in is stored in the setup record even when play goes on.
    EXPECT_EQ(data->setup.Score(0), 2);
    // The third period decided: the log's period end and 167.
    data->setup.SetRecordPeriod(3);
    // At 2-1 the score isn't level, which is what makes the end of period 3 final; the horn count
    // was still 0 before this call.
    RecordPeriodEnd(2, 1);
    EXPECT_EQ(sound.Count(kSoundFinalHorn), 1);
    // Read from the end of the log, because entry 0 already holds the period start.
    EXPECT_EQ(data->eventLog.entries[data->eventLog.count - 1].kind, 66);
}

TEST_F(Hooks, PenaltiesRecordedInOrder) {
    // A call is a roster index and a penalty code: slot 4 with code 3 for the home side, slot 7
    // with the long code 10 for the away side.
    PenaltyCall home[1] = {{4, 3}};
    PenaltyCall away[1] = {{7, 10}};
    RecordPenalties(home, 1, away, 1);
    // An ASSERT, because the checks below index the first four events; more may follow them.
    ASSERT_GE(sound.events.size(), 4u);
    EXPECT_EQ(sound.events[0].code, 126);
    EXPECT_EQ(sound.events[0].a, 4);
    EXPECT_EQ(sound.events[1].code, 101);
    EXPECT_EQ(sound.events[1].record[0], 0);
    EXPECT_EQ(sound.events[1].record[2], 3);
    EXPECT_EQ(sound.events[1].record[3], 5); // the player's id
    // The record names the player by database id, 5 here, and not by his roster index 4.
    EXPECT_EQ(sound.events[2].code, 101);
    EXPECT_EQ(sound.events[2].record[0], 1);
    EXPECT_EQ(sound.events[2].record[1], 1); // long
    EXPECT_EQ(sound.events[3].code, 162);
    // The long penalty counts 5 minutes and the ordinary one 2, for the team; the away player's
    // own line gets the same 5.
    EXPECT_EQ(data->teamStats.Get(1, kStatPenaltyMinutes), 5);
    EXPECT_EQ(data->teamStats.Get(0, kStatPenaltyMinutes), 2);
    EXPECT_EQ(data->playerStats.At(1, 7).penaltyMinutes, 5);
    // The home penalty is logged first, so the away one is entry 1.
    EXPECT_EQ(data->eventLog.entries[1].kind, 0x20 + 10 + 16 + 128);
}

} // namespace
