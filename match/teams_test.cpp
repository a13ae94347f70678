// Teams from their records, units and roles, the on-ice slot table, fatigue and line changes, faceoff
// places, and the skaters' speeds and dispatch.
#include <cstdlib>
#include <functional>
#include <set>

#include <gtest/gtest.h>

#include "match/event_hooks.h"
#include "match/match_profile.h"
#include "match/referee.h"
#include "match/rink.h"
#include "match/testing/teams_fixture.h"

namespace {

// ---------------------------------------------------------------------------------------------------------
// Records and rosters

TEST(Lineup, StandInTeamsAndTheirRecordsParse) {
    LineupSide side{};
    ASSERT_TRUE(BuildStandInTeam(17, &side));
    EXPECT_EQ(side.record.SkaterCount(), 22);
    EXPECT_EQ(side.record.GoalieCount(), 2);
    EXPECT_EQ(side.record.StartingGoalie(), 29);
    // Every unit-table byte names an existing player.
    for (int n = 6; n <= 43; ++n) {
        uint8_t idx = side.record.UnitByte(n);
        EXPECT_TRUE(idx < 22 || idx == 29 || idx == 30) << n;
    }
    PlayerInfo info = ParsePlayerRecord(side.players[4]);
    EXPECT_EQ(info.id, 1705);
    EXPECT_TRUE(info.leftHanded);
    EXPECT_EQ(info.ShotSpeed(), 90);
    // Ratings above 99 read as 99; a block round-trips through bytes; short bytes are refused.
    side.players[0].bytes[67] = 250;
    EXPECT_EQ(ParsePlayerRecord(side.players[0]).Speed(), 99);
    std::vector<uint8_t> bytes(kLineupBlockSize);
    WriteLineupBlock(side, bytes.data());
    bytes[0] = 0xAA; // a stored address means nothing here
    LineupSide back{};
    ASSERT_TRUE(ReadLineupBlock(bytes.data(), bytes.size(), &back));
    EXPECT_EQ(back.record.bytes[0], 0);
    EXPECT_EQ(std::memcmp(back.players, side.players, sizeof side.players), 0);
    EXPECT_FALSE(ReadLineupBlock(bytes.data(), bytes.size() - 1, &back));
}

TEST(TeamRoster, RosterEntriesFromTheRecord) {
    TeamsMatch m;
    Team* home = g_HomeTeam;
    EXPECT_EQ(home->teamNumber, 8);
    EXPECT_EQ(g_AwayTeam->teamNumber, 17);
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(home->roster[i] != nullptr, i < 22 || i == 29 || i == 30) << i;
    EXPECT_EQ(home->roster[12]->info.Rating(72), 84);
    EXPECT_EQ(home->roster[0]->handedness, 1);
    EXPECT_EQ(home->roster[13]->hitter, 0);
    EXPECT_EQ(home->roster[15]->hitter, 1);
}

TEST(TeamRoster, BadCountsAndEmptyUnitsAreHarmless) {
    // Counts beyond the roster, every unit byte empty or naming nobody, injured players: the teams still
    // dress from whoever can play.
    MatchHarness h;
    for (int side = 0; side < 2; ++side) {
        BuildStandInTeam(side ? 17 : 8, &h.data->lineup[side]);
        TeamRecord& r = h.data->Record(side);
        r.bytes[53] = 200;
        r.bytes[54] = 200;
        for (int n = 6; n <= 43; ++n)
            r.SetUnitByte(n, n % 2 ? 255 : 27); // 27: beyond the 22 real skaters but below 29
    }
    h.data->Players(0)[1].SetInjured(true);
    MatchEnvironment env = h.match->env;
    h.match.reset();
    h.match = std::make_unique<Match>(5 * 60 * kClockSecond, env);
    EXPECT_EQ(g_HomeTeam->skaterCount, 29);
    EXPECT_EQ(g_HomeTeam->goalieCount, 3);
    EXPECT_EQ(g_HomeTeam->UnitPlayer(7), kNoPlayer); // 255
    EXPECT_EQ(g_HomeTeam->UnitPlayer(999), kNoPlayer);
    EXPECT_EQ(g_HomeTeam->injuredCount, 1);
    EXPECT_EQ(g_HomeTeam->roster[1]->flags, kRosterBench | kRosterInjured);
    // Blank records make players that barely skate: the drop may wait for the set-up's time limit.
    ASSERT_TRUE(h.RunToDrop(8000));
    EXPECT_EQ(g_HomeTeam->OnIceCount(), 6);
    for (Skater* p : g_HomeTeam->slots)
        EXPECT_NE(p->rosterIndex, 1); // the injured player stays off
}

TEST(TeamRoster, DressingByShortPenaltiesServed) {
    const struct {
        int served;
        std::vector<int> filled;
    } cases[] = {{0, {0, 1, 2, 3, 4, 5}}, {1, {0, 2, 3, 4, 5}}, {2, {0, 3, 4, 5}}};
    for (const auto& c : cases) {
        TeamsMatch m;
        Team* t = g_HomeTeam;
        t->box.shortServing = static_cast<uint8_t>(c.served);
        t->DressLineup();
        std::vector<int> filled;
        for (int s = 0; s < 6; ++s)
            if (t->slots[s])
                filled.push_back(s);
        EXPECT_EQ(filled, c.filled) << c.served;
        EXPECT_EQ(t->slots[5]->role, kRoleGoalie);
        EXPECT_EQ(t->slots[5]->rosterIndex, 29);
    }
}

TEST(TeamUnits, LinePlayerByRoleAndUnit) {
    TeamsMatch m(1);
    Team* t = g_HomeTeam;
    t->forwardLine = 2;
    t->defencePair = 1;
    t->fourManUnit = 1;
    t->fiveManUnit = 1;
    const struct {
        int unitCode, role, unitByte;
    } cases[] = {
        {4, 0, 30}, {4, 2, 32}, {4, 3, 38}, {4, 4, 39}, {4, 5, 42}, {4, 7, 30},
        {4, 8, 32}, {4, 9, 30}, {2, 1, 31}, {2, 3, 22}, {2, 4, 23}, {2, 7, 20},
        {2, 8, 21}, {0, 0, 11}, {0, 4, 15}, {0, 7, 12}, {0, 8, 13},
    };
    for (const auto& c : cases) {
        t->unitCode = static_cast<uint8_t>(c.unitCode);
        EXPECT_EQ(t->LinePlayer(c.role), t->UnitPlayer(c.unitByte)) << c.unitCode << " " << c.role;
    }
    // Without line changes the short-handed forwards come from line 0's wings.
    m.h.data->setup.SetLineChangeRule(0);
    t->unitCode = 4;
    EXPECT_EQ(t->LinePlayer(7), t->UnitPlayer(25));
    EXPECT_EQ(t->LinePlayer(8), t->UnitPlayer(26));
    EXPECT_EQ(t->LinePlayer(9), t->UnitPlayer(24));
}

TEST(TeamUnits, RolesByShortPenalties) {
    TeamsMatch m;
    ASSERT_TRUE(m.h.RunToDrop());
    Team* t = g_HomeTeam;
    t->AssignRoles(0);
    EXPECT_EQ(t->slots[0]->role, 0);
    EXPECT_EQ(t->slots[2]->role, 2);
    t->AssignRoles(1);
    EXPECT_EQ(t->slots[0]->role, 8);
    EXPECT_EQ(t->slots[1]->role, 7);
    t->AssignRoles(5); // capped at two
    for (int s = 0; s < 3; ++s)
        EXPECT_EQ(t->slots[s]->role, 9);
    // A man short with three forwards on the ice (a defenceman in the box, or a delayed call on a forward):
    // the pair takes 7 and 8 and the forward left over his slot's own role, whatever he played before.
    struct ShortCase {
        int penalised; // slot 0-2 whose player has a short penalty, or -1
        int before[3];
        int after[3];
    };
    const ShortCase shortCases[] = {
        {-1, {9, 9, 9}, {8, 7, 2}},
        {-1, {7, 1, 8}, {8, 7, 2}},
        {1, {8, 7, 9}, {7, 1, 8}},
        {0, {8, 7, 8}, {0, 7, 8}},
    };
    for (const ShortCase& c : shortCases) {
        for (int s = 0; s < 3; ++s) {
            t->slots[s]->role = static_cast<uint8_t>(c.before[s]);
            t->slots[s]->entry->flags = s == c.penalised ? kRosterOnIce | kRosterShortPenalty : kRosterOnIce;
        }
        t->AssignRoles(1);
        for (int s = 0; s < 3; ++s)
            EXPECT_EQ(t->slots[s]->role, c.after[s]) << "penalised " << c.penalised << " slot " << s;
    }
    for (int s = 0; s < 3; ++s)
        t->slots[s]->entry->flags = kRosterOnIce;
    // Slot roles: in play n counts the short penalties served; with the goalie pulled one fewer.
    t->box.shortServing = 1;
    EXPECT_EQ(t->SlotRole(1), 7);
    EXPECT_EQ(t->SlotRole(2), 8);
    t->goaliePulledMark = 1;
    EXPECT_EQ(t->SlotRole(1), 1);
    EXPECT_EQ(t->SlotRole(5), kRoleExtraAttacker);
    t->box.shortServing = 2;
    EXPECT_EQ(t->SlotRole(0), 8); // 7 only when slot 1 is empty
    t->goaliePulledMark = 0;
    EXPECT_EQ(t->SlotRole(0), 9);
}

TEST(TeamAssists, TouchMemoryShiftsAndAges) {
    TeamsMatch m;
    ASSERT_TRUE(m.h.RunToDrop());
    Team* t = g_HomeTeam;
    Skater* a = t->slots[0];
    Skater* b = t->slots[1];
    Skater* c = t->slots[2];
    t->ClearTouches();
    t->NoteTouch(a);
    t->NoteTouch(b);
    t->NoteTouch(c);
    EXPECT_EQ(t->assist[0], c->rosterIndex);
    EXPECT_EQ(t->assist[1], b->rosterIndex);
    EXPECT_EQ(t->assist[2], a->rosterIndex);
    // Back to the second: the third is cleared when it equals the new one.
    t->NoteTouch(b);
    EXPECT_EQ(t->assist[0], b->rosterIndex);
    EXPECT_EQ(t->assist[1], c->rosterIndex);
    EXPECT_EQ(t->assist[2], 255);
    // The other team touches: its own memory starts over and ours loses second and third.
    g_AwayTeam->NoteTouch(g_AwayTeam->slots[0]);
    EXPECT_EQ(t->assist[1], 255);
    t->NoteTouch(a);
    EXPECT_EQ(t->assist[0], a->rosterIndex);
    EXPECT_EQ(t->assist[1], 255);
    // Ageing forgets the third, then the second, 12288 / 980 calls apart.
    t->NoteTouch(b);
    t->NoteTouch(c);
    FrameTicks = 1;
    int calls = 0;
    while (t->assist[2] != 255 && calls < 100) {
        t->AgeTouches();
        ++calls;
    }
    EXPECT_EQ(calls, 13);
    EXPECT_NE(t->assist[1], 255);
    for (int i = 0; i < 13; ++i)
        t->AgeTouches();
    EXPECT_EQ(t->assist[1], 255);
}

TEST(TeamControllers, HandlerResultsPassTheControllerOn) {
    TeamsMatch m;
    ASSERT_TRUE(m.h.RunToDrop());
    Team* t = g_HomeTeam;
    m.h.Setup().SetPullGoalieOnDelayedPenalty(0, 0); // the home goalie is not pulled on a delayed penalty
    t->AddController(0, 1, 0x80);
    int first = t->controllers[0].player;
    ASSERT_LT(first, 5);
    EXPECT_EQ(t->slots[first]->controller, 1);
    for (Skater* p : t->slots)
        p->handler = nullptr;
    t->slots[first]->handler = [](Skater*) { return kResultToGoalie; };
    t->RunHandlers();
    EXPECT_EQ(t->slots[5]->controller, 1);
    EXPECT_EQ(t->slots[first]->controller, 0);
    // A second controller asks for the goalie too: it already has one, so nothing changes.
    t->AddController(0, 2, 0x80);
    int second = t->controllers[1].player;
    ASSERT_LT(second, 5);
    for (Skater* p : t->slots)
        p->handler = nullptr;
    t->slots[second]->handler = [](Skater*) { return kResultToGoalie; };
    t->RunHandlers();
    EXPECT_EQ(t->slots[5]->controller, 1);
    EXPECT_EQ(t->slots[second]->controller, 2);
}

TEST(TeamGoals, TheScorersCelebrateAndTheOthersGather) {
    TeamsMatch m;
    ASSERT_TRUE(m.h.RunToDrop());
    Team* t = g_HomeTeam;
    Team* other = g_AwayTeam;
    Skater* scorer = t->slots[0];
    t->ClearTouches();
    t->NoteTouch(scorer);
    // A delayed penalty: cancelled, nobody released.
    other->box.Queue(other->roster[20], 4);
    other->box.Queue(other->roster[21], 4);
    other->box.ServeFirst();
    t->ScoreGoal(0);
    EXPECT_EQ(t->score, 1);
    EXPECT_EQ(other->box.shortWaiting, 0);
    EXPECT_EQ(other->box.shortServing, 1);
    EXPECT_GT(t->celebrationY, 7000); // by the net the home team attacks
    for (Skater* p : t->slots) {
        if (p->IsGoalie())
            continue;
        EXPECT_TRUE(p->flags & kSkaterCelebrating);
        EXPECT_EQ(p->substate, p == scorer ? 12 : 11);
        int32_t d =
            ApproxDistanceWhole(p->targetX - ToFixed(t->celebrationX), p->targetY - ToFixed(t->celebrationY));
        EXPECT_TRUE(d >= 560 && d <= 720) << d; // the hexagon's corners lie 600 to 671 out
    }
    for (Skater* p : other->slots) {
        if (p->IsGoalie()) {
            EXPECT_TRUE(p->flags & kSkaterPlayIcedPuck);
            EXPECT_EQ(p->substate, 28);
        } else {
            EXPECT_TRUE(p->flags & kSkaterAfterGoal);
            EXPECT_EQ(p->substate, 5);
            EXPECT_GT(WholeUnits(p->targetY), 5000); // at their own end (the away team defends +y)
        }
    }
    const EventLog& log = m.h.data->eventLog;
    ASSERT_GE(log.count, 2);
    EXPECT_EQ(log.entries[1].kind, 1 + 8); // a goal, with the man advantage
    EXPECT_EQ(log.entries[1].player, scorer->rosterIndex);
}

// A computer team down five early changes goalies, most times it concedes, but only to a backup who can
// come on: with him injured or missing the goalie stays in net rather than leave and come straight back.
TEST(TeamGoals, AComputerTeamChangesGoaliesOnlyToOneWhoCanPlay) {
    struct Case {
        const char* name;
        std::function<void(LineupSide&)> edit;
        int starter, backup;
        bool changes;
    };
    const Case cases[] = {
        {"backup fit", [](LineupSide&) {}, 29, 30, true},
        {"backup injured",
         [](LineupSide& l) {
             l.record.SetUnitByte(42, 30);
             l.record.SetUnitByte(43, 29);
             l.players[29].SetInjured(true);
         },
         30, 29, false},
        {"no backup", [](LineupSide& l) { l.record.SetUnitByte(43, 255); }, 29, kNoPlayer, false},
    };
    for (const Case& c : cases) {
        MatchOptions options;
        options.editData = [&](GameData* d) { c.edit(d->lineup[0]); };
        TeamsMatch m(0, options);
        ASSERT_TRUE(m.h.RunToDrop()) << c.name;
        Team* t = g_HomeTeam;
        ASSERT_EQ(t->Goalie()->rosterIndex, c.starter) << c.name;
        g_AwayTeam->score = 5;
        for (int goal = 0; goal < 8 && !t->goalieChangedMark; ++goal)
            t->OnGoalAgainst();
        EXPECT_EQ(t->goalieChangedMark != 0, c.changes) << c.name;
        EXPECT_EQ((t->Goalie()->flags & kSkaterToBench) != 0, c.changes) << c.name;
        EXPECT_EQ(t->UnitPlayer(42), c.changes ? c.backup : c.starter) << c.name;
    }
}

// The decision mark of the game's start goes to the goalie who takes the net: the starter, or the backup
// in place of a starter who cannot play; a skater in net keeps his plus/minus.
TEST(TeamGoalies, WithNoGoalieWhoCanPlayASkaterTakesTheNet) {
    struct Case {
        const char* name;
        std::function<void(LineupSide&)> edit;
        int inNet; // roster index, or -1 for a skater
    };
    const Case cases[] = {
        {"both goalies fit", [](LineupSide&) {}, 29},
        {"starter injured", [](LineupSide& l) { l.players[29].SetInjured(true); }, 30},
        {"the one goalie injured",
         [](LineupSide& l) {
             l.record.bytes[54] = 1;
             l.players[29].SetInjured(true);
         },
         -1},
        {"no goalies on the roster", [](LineupSide& l) { l.record.bytes[54] = 0; }, -1},
    };
    for (const Case& c : cases) {
        MatchOptions options;
        options.editData = [&](GameData* d) { c.edit(d->lineup[0]); };
        TeamsMatch m(0, options);
        ASSERT_TRUE(m.h.RunToDrop()) << c.name;
        const Skater* g = g_HomeTeam->slots[5];
        ASSERT_NE(g, nullptr) << c.name;
        EXPECT_TRUE(g->IsGoalie()) << c.name;
        if (c.inNet >= 0) {
            EXPECT_EQ(g->rosterIndex, c.inNet) << c.name;
        } else {
            EXPECT_LT(g->rosterIndex, g_HomeTeam->skaterCount) << c.name;
        }
        for (int i = 29; i < 32; ++i)
            EXPECT_EQ(m.h.data->playerStats.At(0, i).plusMinus, i == c.inNet ? 2 : 0) << c.name << " " << i;
        EXPECT_EQ(m.h.data->playerStats.At(0, g->rosterIndex).plusMinus, c.inNet >= 0 ? 2 : 0) << c.name;
        // A goal past him is his goal against, whoever he is; the skaters in front of him go minus.
        const Skater* front = g_HomeTeam->slots[0];
        ASSERT_NE(front, nullptr) << c.name;
        const uint8_t memory[3] = {static_cast<uint8_t>(g_AwayTeam->slots[0]->rosterIndex), 255, 255};
        RecordGoal(memory, 0, g_AwayTeam->slots, g_HomeTeam->slots);
        const PlayerStats::Entry& in = m.h.data->playerStats.At(0, g->rosterIndex);
        EXPECT_EQ(in.goalsAgainst, 1) << c.name;
        EXPECT_EQ(in.shotsAgainst, 1) << c.name;
        if (c.inNet < 0) {
            EXPECT_EQ(in.plusMinus, 0) << c.name;
        }
        EXPECT_EQ(m.h.data->playerStats.At(0, front->rosterIndex).plusMinus, -1) << c.name;
    }
}

// ---------------------------------------------------------------------------------------------------------
// The on-ice slot table

class SlotTable : public ::testing::Test {
protected:
    void SetUp() override {
        saved = g_OnIceSlots;
        g_OnIceSlots = &table;
    }
    void TearDown() override {
        for (Skater* s : made)
            delete s;
        g_OnIceSlots = saved;
    }
    Skater* Make(int side, int32_t x, int32_t y, int role = 0) {
        auto* s = new Skater(nullptr, side, nullptr, 0, role, true);
        s->SetPosition(ToFixed(x), ToFixed(y), 0);
        made.push_back(s);
        return s;
    }
    OnIceSlots table;
    OnIceSlots* saved = nullptr;
    std::vector<Skater*> made;
};

TEST_F(SlotTable, PairsAreRefreshedLessOftenWhenFarApart) {
    Skater* a = Make(0, 0, 0);
    Skater* b = Make(1, 0, 6000);
    Skater* c = Make(1, 0, 2000);
    table.Update(false);
    EXPECT_EQ(table.Distance(a->tableSlot, b->tableSlot), 6000);
    EXPECT_EQ(table.PairOf(a->tableSlot, c->tableSlot).angle, 256);
    EXPECT_EQ(table.PairOf(c->tableSlot, a->tableSlot).angle, 768);
    // Both move 100 further: the near pair sees it next frame, the far one only on the fifth.
    b->y += ToFixed(100);
    c->y += ToFixed(100);
    int frames = 0;
    while (table.Distance(a->tableSlot, b->tableSlot) == 6000 && frames < 10) {
        table.Update(false);
        ++frames;
        if (frames == 1) {
            EXPECT_EQ(table.Distance(a->tableSlot, c->tableSlot), 2100);
        }
    }
    EXPECT_EQ(frames, 5);
}

TEST_F(SlotTable, ContactsOfNearPairs) {
    Skater* a = Make(0, 0, 0);
    Skater* b = Make(1, 499, 0);
    Skater* far = Make(1, 0, 501);
    table.Update(false);
    ASSERT_EQ(table.ContactCount(a->tableSlot), 1);
    EXPECT_EQ(table.Contact(a->tableSlot, 0), b->tableSlot);
    EXPECT_EQ(table.ContactCount(b->tableSlot), 1);
    EXPECT_EQ(table.ContactCount(far->tableSlot), 0);
    // None while a faceoff is being set up.
    table.Update(true);
    EXPECT_EQ(table.ContactCount(a->tableSlot), 0);
    // A player that leaves is nobody's contact any more.
    table.Update(false);
    delete b;
    made.erase(std::find(made.begin(), made.end(), b));
    EXPECT_EQ(table.ContactCount(a->tableSlot), 0);
}

TEST_F(SlotTable, SkatersSortedAlongTheRink) {
    Skater* h1 = Make(0, 0, -5000);
    Skater* h2 = Make(0, 0, 4000);
    Skater* a1 = Make(1, 0, 1000);
    Skater* a2 = Make(1, 0, 6000);
    Make(0, 0, 0, kRoleGoalie); // goalies are not listed
    EXPECT_EQ(table.ListedCount(), 4);
    EXPECT_EQ(table.FrontSkater(), a2);
    EXPECT_EQ(table.BackSkater(), h1);
    // h1 skates up past everybody: sort passes put it on top.
    h1->y = ToFixed(9000);
    for (int i = 0; i < 6; ++i)
        table.SortPass();
    EXPECT_EQ(table.FrontSkater(), h1);
    int32_t last = INT32_MAX;
    for (const OnIceSlots::Node* n = table.Head(); n; n = n->next) {
        EXPECT_LE(n->y, last);
        last = n->y;
    }
    // Looking up the ice from a1 (y 1000): h2 and a2 besides h1.
    OnIceSlots::AheadCounts c = table.CountAhead(a1->tableSlot, 1);
    EXPECT_EQ(c.teammatesAhead, 1);
    EXPECT_EQ(c.opponentsAhead, 2);
    EXPECT_EQ(table.FirstOpponentAhead(a1->tableSlot, 1), h2);
    EXPECT_EQ(table.FirstTeammateAhead(a1->tableSlot, 1), a2);
    EXPECT_EQ(table.NextOfSide(0, true), h1);
    EXPECT_EQ(table.NextOfSide(0, true), h2);
}

TEST_F(SlotTable, AFullTableRefusesMore) {
    for (int i = 0; i < OnIceSlots::kSlots; ++i)
        Make(i & 1, 100 * i, 0);
    Skater* extra = Make(0, 0, 0);
    EXPECT_EQ(extra->tableSlot, OnIceSlots::kNoSlot);
    table.Update(false);
    EXPECT_EQ(table.ContactCount(OnIceSlots::kNoSlot), 0);
    EXPECT_EQ(table.Distance(extra->tableSlot, 0), OnIceSlots::kFarAway);
}

// ---------------------------------------------------------------------------------------------------------
// Fatigue, line changes and faceoffs

TEST(LineChanges, FatigueGrowsInPlayAndRestsOnTheBench) {
    TeamsMatch m(1);
    ASSERT_TRUE(m.h.RunToDrop());
    Team* t = g_HomeTeam;
    Skater* p = t->slots[0];
    p->entry->info.ratings[64 - 63] = 99;
    p->entry->fatigue = 0;
    p->burstSpeed = 0; // a burst tires more
    FrameTicks = 1;
    // Endurance 99: 51 - 12 a call; past 4095 after 106 calls.
    int calls = 0;
    while (p->entry->fatigue <= 4095) {
        t->UpdateFatigue();
        ++calls;
    }
    EXPECT_EQ(calls, 106);
    EXPECT_LT(p->currentTopSpeed, p->topSpeed);
    // On the bench: 51 / 4 + endurance / 16 a call, 0 once at most 51 is left.
    RosterEntry* bench = t->roster[20];
    bench->fatigue = 100;
    bench->info.ratings[64 - 63] = 64;
    t->RestBench();
    EXPECT_EQ(bench->fatigue, 100 - (12 + 4));
    bench->fatigue = 51;
    t->RestBench();
    EXPECT_EQ(bench->fatigue, 0);
}

TEST(LineChanges, NoFatigueWithoutLineChanges) {
    TeamsMatch m(0);
    ASSERT_TRUE(m.h.RunToDrop());
    for (int i = 0; i < 600; ++i)
        m.h.Frame();
    for (Skater* p : g_HomeTeam->slots)
        EXPECT_EQ(p->entry->fatigue, 0);
}

TEST(LineChanges, PlannedUnitsByAverages) {
    struct Case {
        int manpower;
        std::vector<uint16_t> fatigue; // the eleven unit averages
        int forward, defence;          // planned units (99 none)
    };
    const Case cases[] = {
        {1, {900, 900, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 1, 99}, // man advantage: unit 1 on equal averages
        {1, {800, 900, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0, 99},
        {-1, {0, 0, 500, 500, 0, 0, 0, 0, 0, 0, 0}, 3, 99},         // short-handed: unit 3 on equal averages
        {0, {0, 0, 0, 0, 900, 300, 300, 800, 700, 700, 900}, 5, 9}, // lowest line, lower-numbered; pair 9
        {0, {0, 0, 0, 0, 900, 600, 500, 800, 100, 700, 900}, 6, 8},
        {0, {0, 0, 0, 0, 900, 600, 500, 800, 700, 700, 100}, 6, 10},
    };
    for (const Case& c : cases) {
        TeamsMatch m(1);
        ASSERT_TRUE(m.h.RunToDrop());
        Team* t = g_HomeTeam;
        m.h.match->manpower = static_cast<int8_t>(c.manpower);
        // The unit in use is never the planned one, so that every case plans a change.
        t->unitCode = c.manpower > 0   ? (c.forward == 0 ? 1 : 0)
                      : c.manpower < 0 ? (c.forward == 2 ? 3 : 2)
                                       : 4;
        for (Skater* p : t->slots)
            if (p && !p->IsGoalie())
                p->entry->fatigue = 8000; // everybody on the ice is tired
        for (int u = 0; u < 11; ++u)
            t->unitFatigue[u] = c.fatigue[u];
        int calls = m.h.scene.lineChangeCalls;
        ASSERT_TRUE(t->PlanLineChange()) << c.manpower;
        EXPECT_EQ(t->plannedForward, c.forward);
        EXPECT_EQ(t->plannedDefence, c.defence);
        EXPECT_GT(m.h.scene.lineChangeCalls, calls);
        EXPECT_EQ(t->changeCountdown, 6144);
    }
    // Rested players keep their units: no change at all.
    TeamsMatch m(1);
    ASSERT_TRUE(m.h.RunToDrop());
    EXPECT_FALSE(g_HomeTeam->PlanLineChange());
}

// A stoppage with the side's fatigue as it stands: the line change is planned, shown and carried out.
void ChangeAtAStoppage(TeamsMatch& m, Team* t) {
    t->RateUnits();
    m.h.match->playState = kPlayOutOfPlay;
    t->lineChangeAllowed = true;
    FrameTicks = 1;
    t->UpdateFatigue();
    ASSERT_TRUE(t->changeShown);
    t->UpdateFatigue();
}

TEST(LineChanges, TiredPlayersGoToTheBenchAndFreshOnesComeOn) {
    TeamsMatch m(1);
    ASSERT_TRUE(m.h.RunToDrop());
    Team* t = g_HomeTeam;
    std::set<int> first;
    for (int s = 0; s < 5; ++s) {
        first.insert(t->slots[s]->rosterIndex);
        t->slots[s]->entry->fatigue = 8000;
    }
    ASSERT_NO_FATAL_FAILURE(ChangeAtAStoppage(m, t));
    EXPECT_EQ(t->unitCode, t->plannedForward);
    int headingOff = 0;
    for (int s = 0; s < 5; ++s)
        headingOff += (t->slots[s]->flags & kSkaterToBench) != 0;
    EXPECT_EQ(headingOff, 5);
    ASSERT_TRUE(m.h.RunUntil(
        [&] {
            for (int s = 0; s < 5; ++s)
                if (!t->slots[s] || first.count(t->slots[s]->rosterIndex))
                    return false;
            return true;
        },
        1200));
    // The newcomers are the planned units' players, and the old ones sit on the bench.
    for (int s = 0; s < 5; ++s) {
        EXPECT_EQ(t->slots[s]->rosterIndex, t->LinePlayer(t->slots[s]->role)) << s;
        EXPECT_EQ(t->slots[s]->entry->flags, kRosterOnIce);
    }
    for (int idx : first)
        EXPECT_EQ(t->roster[idx]->flags, kRosterBench);
}

// An advantage that runs out in play leaves its five-man unit on the ice. The first change after it puts
// in a defence pair while the unit is still the five-man one, whose defencemen are the ones already out
// there: the pair that was planned must still come on at the faceoff, or the tired pair plays on and the
// next plan believes the rested one is out, for the rest of the period.
TEST(LineChanges, TheDefenceChangesAfterAnAdvantageRunsOut) {
    TeamsMatch m(1);
    ASSERT_TRUE(m.h.RunToDrop());
    Team* t = g_HomeTeam;
    t->unitCode = 0;
    std::set<int> tired;
    for (int s = 0; s < 5; ++s) {
        ASSERT_EQ(t->slots[s]->rosterIndex, t->LinePlayer(t->slots[s]->role)) << s;
        t->slots[s]->entry->fatigue = 8000;
        if (s >= 3)
            tired.insert(t->slots[s]->rosterIndex);
    }
    ASSERT_NO_FATAL_FAILURE(ChangeAtAStoppage(m, t));
    ASSERT_NE(t->plannedDefence, kUnitDefence);
    t->PlaceForFaceoff(0, 0, 0);
    for (int s = 3; s <= 4; ++s) {
        const Skater* p = t->slots[s];
        EXPECT_TRUE(!tired.count(p->rosterIndex) || (p->flags & kSkaterToBench)) << s;
    }
}

// A fresh player comes over the boards in front of his bench, behind the -x boards, out of sight until he
// climbs; one let out of the penalty box comes on beside it, across the ice, in sight and facing the ice.
TEST(LineChanges, NewcomersComeOnBesideTheirBenchOrTheBox) {
    TeamsMatch m(1);
    ASSERT_TRUE(m.h.RunToDrop());
    for (Team* t : {g_HomeTeam, g_AwayTeam}) {
        SCOPED_TRACE(t->side);
        t->FillSlot(1);
        const Skater* fresh = t->slots[1];
        ASSERT_NE(fresh, nullptr);
        EXPECT_TRUE(fresh->flags & kSkaterOverBoards);
        EXPECT_LT(fresh->x, ToFixed(-kRinkHalfWidth));
        EXPECT_EQ(fresh->heading, 0);
        EXPECT_EQ(fresh->visible, 0);

        RosterEntry* served = t->slots[2]->entry;
        t->RemovePlayer(2);
        t->ReleaseFromBox(served);
        const Skater* released = t->slots[2];
        ASSERT_NE(released, nullptr);
        EXPECT_EQ(released->entry, served);
        EXPECT_GT(released->x, 0);
        EXPECT_EQ(released->heading, 512);
        EXPECT_EQ(released->visible, 1);
    }
}

bool s_keys[2][8];

TEST(LineChanges, AHumanChoosesOnTheKeyboard) {
    TeamsMatch m(1);
    ASSERT_TRUE(m.h.RunToDrop());
    Team* t = g_HomeTeam;
    t->AddController(0, 1, 0x80);
    std::memset(s_keys, 0, sizeof s_keys);
    g_LineChangeKeyDown = [](int side, int key) { return s_keys[side][key]; };
    int shown = m.h.scene.lineChangeCalls;
    // Hold the space bar: the choice starts and the overlay shows.
    s_keys[0][0] = true;
    m.h.Frame();
    EXPECT_EQ(t->manualStage, 1);
    EXPECT_TRUE(t->ChangeInProgress());
    EXPECT_GT(m.h.scene.lineChangeCalls, shown);
    EXPECT_EQ(t->unitCode, kUnitForward); // nothing is put in yet
    // Let go, pick the second forward line with key 2, then the space bar confirms.
    s_keys[0][0] = false;
    m.h.Frame();
    EXPECT_EQ(t->manualStage, 2);
    s_keys[0][2] = true;
    m.h.Frame();
    EXPECT_EQ(t->plannedForward, 5);
    s_keys[0][2] = false;
    s_keys[0][0] = true;
    m.h.Frame();
    EXPECT_EQ(t->manualStage, 3);
    EXPECT_FALSE(t->ChangeInProgress());
    EXPECT_EQ(t->unitCode, 5);
    int toBench = 0;
    for (int s = 0; s < 3; ++s)
        toBench += t->slots[s] && (t->slots[s]->flags & kSkaterToBench);
    EXPECT_EQ(toBench, 3);
    // Holding the key on starts nothing new; letting it go ends the choice.
    m.h.Frame();
    EXPECT_EQ(t->manualStage, 3);
    s_keys[0][0] = false;
    m.h.Frame();
    EXPECT_EQ(t->manualStage, 0);
    // The away team's keys are its own: nothing happened there.
    EXPECT_EQ(g_AwayTeam->manualStage, 0);
    g_LineChangeKeyDown = nullptr;
}

// A pad per controller number: what is held, and what was pressed this frame.
struct Pad {
    uint32_t held = 0, pressed = 0;
};
Pad s_pads[9];

bool ReadPad(int number, uint32_t, ControllerReading* out) {
    if (number < 1 || number > 8)
        return false;
    out->held = s_pads[number].held;
    out->pressed = s_pads[number].pressed;
    return true;
}

// Controller 1 of a test as a pad that reports only what the test presses.
struct ScriptedPadsForTeams {
    static inline uint32_t pressed = 0;
    ScriptedPadsForTeams() {
        pressed = 0;
        g_ReadControllerInputs = [](int number, uint32_t, ControllerReading* out) {
            if (number != 1)
                return false;
            out->pressed = pressed;
            return true;
        };
    }
    ~ScriptedPadsForTeams() { g_ReadControllerInputs = nullptr; }
};

// A press seen for one frame, as a controller reports it.
void PressOnce(MatchHarness& h, int number, int input) {
    s_pads[number].pressed = 1u << input;
    h.Frame();
    s_pads[number].pressed = 0;
}

struct PadsInstalled {
    PadsInstalled() {
        for (Pad& p : s_pads)
            p = Pad{};
        g_ReadControllerInputs = ReadPad;
    }
    ~PadsInstalled() { g_ReadControllerInputs = nullptr; }
};

TEST(LineChanges, AControllersButtonChoosesALine) {
    TeamsMatch m(1);
    ASSERT_TRUE(m.h.RunToDrop());
    PadsInstalled pads;
    Team* t = g_HomeTeam;
    t->AddController(0, 1, 0x80);
    int steered = t->controllers[0].player;
    ASSERT_LT(steered, 6);
    ASSERT_EQ(t->unitCode, kUnitForward);
    ASSERT_EQ(t->defencePair, 0);
    auto press = [&](int input) { PressOnce(m.h, 1, input); };
    // Button 6 starts the choice: the controller leaves its player and the overlay shows.
    int shown = m.h.scene.lineChangeCalls;
    press(kInputChangeLines);
    EXPECT_EQ(t->chooser, 0);
    EXPECT_TRUE(t->ChangeInProgress());
    EXPECT_EQ(t->controllers[0].player, 255);
    EXPECT_EQ(t->slots[steered]->controller, 0);
    EXPECT_GT(m.h.scene.lineChangeCalls, shown);
    EXPECT_EQ(t->plannedForward, kUnitForward);
    // Up wraps to the last line, down comes back and goes on.
    press(kInputUp);
    EXPECT_EQ(t->plannedForward, 7);
    press(kInputDown);
    press(kInputDown);
    EXPECT_EQ(t->plannedForward, 5);
    // Right moves to the defence row, where up and down step through the pairs (wrapping); left goes back.
    press(kInputRight);
    press(kInputUp);
    EXPECT_EQ(t->plannedDefence, 10);
    press(kInputDown);
    press(kInputDown);
    EXPECT_EQ(t->plannedDefence, 9);
    press(kInputLeft);
    press(kInputDown);
    EXPECT_EQ(t->plannedForward, 6);
    EXPECT_EQ(t->plannedDefence, 9);
    EXPECT_EQ(t->unitCode, kUnitForward); // nothing is put in before the choice is confirmed
    // Button 6 again confirms: the controller goes back to its player and the chosen units go on.
    press(kInputChangeLines);
    EXPECT_EQ(t->chooser, -1);
    EXPECT_FALSE(t->ChangeInProgress());
    EXPECT_EQ(t->controllers[0].player, steered);
    EXPECT_EQ(t->slots[steered]->controller, 1);
    EXPECT_EQ(t->unitCode, 6);
    EXPECT_EQ(t->defencePair, 1);
    EXPECT_FALSE(t->changeShown);
    EXPECT_EQ(g_AwayTeam->chooser, -1);
}

TEST(LineChanges, AbandonedChoiceGivesTheControllerBack) {
    TeamsMatch m(1);
    ASSERT_TRUE(m.h.RunToDrop());
    PadsInstalled pads;
    Team* t = g_HomeTeam;
    t->AddController(0, 1, 0x80);
    int steered = t->controllers[0].player;
    PressOnce(m.h, 1, kInputChangeLines);
    ASSERT_EQ(t->chooser, 0);
    PressOnce(m.h, 1, kInputDown);
    t->EndLineChange();
    EXPECT_FALSE(t->ChangeInProgress());
    EXPECT_EQ(t->slots[steered]->controller, 1);
    EXPECT_EQ(t->unitCode, kUnitForward);
    EXPECT_FALSE(t->lineChangeAllowed);
}

TEST(LineChanges, TheChooserStaysTheChooserWhenOtherControllersLeave) {
    TeamsMatch m(1);
    ASSERT_TRUE(m.h.RunToDrop());
    PadsInstalled pads;
    Team* t = g_HomeTeam;
    GameSetup& setup = m.h.Setup();
    setup.SetControllerTeam(0, 0);
    setup.SetControllerTeam(1, 0);
    t->AddController(0, 1, 0x80);
    t->AddController(0, 2, 0x80);
    PressOnce(m.h, 2, kInputChangeLines);
    ASSERT_EQ(t->chooser, 1);
    // Controller 1 goes over to the other side: controller 2 keeps choosing under its new index.
    setup.SetControllerTeam(0, 1);
    t->PruneControllers();
    ASSERT_EQ(t->controllerCount, 1);
    EXPECT_EQ(t->chooser, 0);
    EXPECT_EQ(t->controllers[0].number, 2);
    EXPECT_TRUE(t->ChangeInProgress());
    // Then it leaves too: the choice goes with it.
    setup.SetControllerTeam(1, 1);
    t->PruneControllers();
    EXPECT_EQ(t->chooser, -1);
    EXPECT_FALSE(t->ChangeInProgress());
    EXPECT_FALSE(t->changeShown);
}

TEST(Faceoffs, EveryHumanGetsAPlayerAtTheDraw) {
    TeamsMatch m;
    ASSERT_TRUE(m.h.RunToDrop());
    Team* t = g_HomeTeam;
    for (int n = 1; n <= 3; ++n)
        t->AddController(0, n, 0x80);
    for (int i = 0; i < t->controllerCount; ++i)
        t->MoveController(i, 255);
    t->PlaceForFaceoff(0, 0, 0);
    std::set<int> steered;
    for (int i = 0; i < t->controllerCount; ++i) {
        int s = t->controllers[i].player;
        ASSERT_LT(s, 6) << i;
        EXPECT_EQ(t->slots[s]->controller, t->controllers[i].number);
        steered.insert(s);
    }
    EXPECT_EQ(steered.size(), 3u);
    // The taker is among them.
    EXPECT_NE(t->FaceoffTaker()->controller, 0);
}

TEST(Faceoffs, AHumanTakerDrawsToTheSideHeld) {
    struct Case {
        bool home; // home attacks +y, away -y
        int input;
        int role;
    };
    const Case cases[] = {
        {true, kInputLeft, 3},
        {true, kInputRight, 4},
        {false, kInputLeft, 4},
        {false, kInputRight, 3},
    };
    for (const Case& c : cases) {
        for (int round = 0; round < 4; ++round) { // never by chance
            TeamsMatch m;
            ASSERT_TRUE(m.h.RunToDrop());
            PadsInstalled pads;
            m.h.match->playState = kPlayInPlay;
            Team* t = c.home ? g_HomeTeam : g_AwayTeam;
            ASSERT_EQ(t->attackDirection, c.home ? 0 : 1);
            t->AddController(0, 1, 0x80);
            Skater* taker = t->FindByRole(0);
            t->MoveController(0, taker->slot);
            ASSERT_EQ(taker->controller, 1);
            s_pads[1].held = 1u << c.input;
            for (int i = 0; i < round; ++i)
                g_GameRandom.Next();
            t->WinFaceoff(taker);
            ASSERT_NE(g_Puck->passTarget, nullptr);
            EXPECT_EQ(g_Puck->passTarget->role, c.role) << c.home << " " << c.input;
        }
    }
}

TEST(Faceoffs, PlacesByTableSpotAndDirection) {
    struct Case {
        int spot;
        int32_t spotX, spotY;
        bool home; // home attacks +y, away -y
        int role;
        int32_t x, y;
    };
    const Case cases[] = {
        {0, 0, 0, true, 1, -1800, -300},                         // table A
        {0, 0, 0, false, 1, 1800, 300},                          // turned round
        {1, -2400, -6000, true, 3, -2400 + 300, -6000 - 1400},   // table B, x mirrored and 3 and 4 swapped
        {1, -2400, -6000, false, 4, -2400 - 1500, -6000 + 2000}, // table C turned round
        {3, 2400, 2200, true, 4, 2400 + 1200, 2200 - 2000},      // table A
        {3, 2400, 2200, false, 3, 2400 - 300, 2200 + 1400},      // table B turned round, x mirrored
    };
    for (const Case& c : cases) {
        TeamsMatch m;
        ASSERT_TRUE(m.h.RunToDrop());
        Team* t = c.home ? g_HomeTeam : g_AwayTeam;
        t->PlaceForFaceoff(c.spot, ToFixed(c.spotX), ToFixed(c.spotY));
        Skater* p = t->FindByRole(c.role);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(WholeUnits(p->faceoffX), c.x) << c.spot << c.home << c.role;
        EXPECT_EQ(WholeUnits(p->faceoffY), c.y) << c.spot << c.home << c.role;
        EXPECT_TRUE(p->flags & kSkaterToFaceoff);
        // The centre takes the draw; the goalie stands in its crease.
        EXPECT_EQ(t->FaceoffTaker(), t->FindByRole(0));
        EXPECT_EQ(WholeUnits(t->Goalie()->faceoffY), c.home ? -8200 : 8200);
        EXPECT_EQ(t->Goalie()->faceoffX, ToFixed(c.spotX) / 16);
    }
}

TEST(Faceoffs, TheWinnerDrawsThePuckBackToADefenceman) {
    TeamsMatch m;
    ASSERT_TRUE(m.h.RunToDrop());
    m.h.match->playState = kPlayInPlay;
    Skater* taker = g_AwayTeam->FindByRole(0);
    int passes = m.h.sound.Count(kSoundPass);
    g_AwayTeam->WinFaceoff(taker);
    ASSERT_NE(g_Puck->passTarget, nullptr);
    Skater* receiver = g_Puck->passTarget;
    EXPECT_TRUE(receiver->role == 3 || receiver->role == 4);
    EXPECT_EQ(receiver->team, g_AwayTeam);
    EXPECT_EQ(receiver->passIncoming, 32767);
    EXPECT_EQ(g_Puck->passFlag, 4096);
    EXPECT_EQ(g_Puck->possessionTeam, nullptr);
    EXPECT_EQ(g_Puck->speed, Fx(86.4));
    EXPECT_EQ(m.h.sound.Count(kSoundPass), passes + 1);
    EXPECT_EQ(m.h.sound.WithCode(kSoundPass).back().a, 80 * 256);
}

TEST(Faceoffs, APenalisedPlayerLeavesAndTheForwardsAreRefilled) {
    TeamsMatch m;
    ASSERT_TRUE(m.h.RunToDrop());
    Team* t = g_HomeTeam;
    Match* match = m.h.match.get();
    match->faceoffSpot = 0;
    match->faceoffX = ToFixed(-2000);
    match->faceoffY = ToFixed(1000);
    t->AddController(0, 1, 0x80);
    t->MoveController(0, 4);
    // Three short penalties, no forward left, and a penalised defenceman skating off.
    t->box.shortServing = 2;
    t->box.shortWaiting = 1;
    for (int s = 0; s < 3; ++s)
        t->RemovePlayer(s);
    Skater* off = t->slots[3];
    off->entry->flags |= kRosterShortPenalty;
    off->flags = kSkaterToFaceoff;
    EXPECT_EQ(Skater::ReturnToPlay(off), 1);
    Skater* newcomer = t->slots[0];
    ASSERT_NE(newcomer, nullptr);
    EXPECT_EQ(t->slots[1], nullptr);
    EXPECT_EQ(newcomer->faceoffTaker, 1);
    EXPECT_EQ(newcomer->faceoffX, ToFixed(-2000));
    EXPECT_EQ(newcomer->faceoffY, ToFixed(700));
    EXPECT_TRUE(newcomer->flags & kSkaterToFaceoff);
    EXPECT_EQ(newcomer->controller, 1); // the human's player was the lowest steered one
    EXPECT_EQ(t->slots[4]->controller, 0);
    // The penalised player reaches the box.
    off->SetPosition(ToFixed(4704), ToFixed(1700), 0);
    EXPECT_EQ(Skater::ReturnToPlay(off), kResultAtBench);
    // With fewer penalties nobody is added.
    t->RemovePlayer(0);
    t->box.shortWaiting = 0;
    Skater::ReturnToPlay(off);
    EXPECT_EQ(t->slots[0], nullptr);
}

TEST(Skaters, DefenceTurnsBackwardsWhenThePlayComesAtIt) {
    struct Case {
        int32_t y;       // whole units, home team attacking +y
        int32_t heading; // heading and desired heading
        int32_t puckY;
        uint32_t flags;
        bool backwards;
    };
    const Case cases[] = {
        {0, 768, -3000, kSkaterNormal, true},     {-4000, 700, -7000, kSkaterNormal, true},
        {0, 256, -3000, kSkaterNormal, false},    // skating up the ice
        {0, 768, 3000, kSkaterNormal, false},     // the puck behind it
        {3000, 768, 0, kSkaterNormal, false},     // beyond the line
        {0, 768, -3000, kSkaterToFaceoff, false}, // not in plain play
    };
    for (const Case& c : cases) {
        TeamsMatch m;
        ASSERT_TRUE(m.h.RunToDrop());
        Team* t = g_HomeTeam;
        ASSERT_EQ(t->attackDirection, 0);
        Skater* d = t->slots[3];
        ASSERT_NE(d, nullptr);
        d->SetPosition(ToFixed(-1500), ToFixed(c.y), 0);
        d->heading = d->heading2 = d->facing = c.heading;
        d->flags = c.flags;
        d->backwards = false;
        g_Puck->SetPosition(ToFixed(-1500), ToFixed(c.puckY), 0);
        t->DefenceHoldLine();
        EXPECT_EQ(d->backwards, c.backwards) << c.y << " " << c.heading << " " << c.puckY;
        if (c.backwards) {
            EXPECT_EQ(d->heading3, (c.heading + 512) & 1023);
        }
    }
}

// ---------------------------------------------------------------------------------------------------------
// Skaters

TEST(Skaters, SpeedsFromRatingsAndFatigue) {
    TeamsMatch m;
    Team* t = g_HomeTeam;
    RosterEntry* e = t->roster[21];
    e->info.ratings[67 - 63] = 99;
    e->info.ratings[74 - 63] = 90;
    e->fatigue = 0;
    Skater s(e, 0, t, 2, 2, true);
    EXPECT_EQ(s.topSpeed, ToFixed(58));
    EXPECT_EQ(s.cruiseSpeed, ToFixed((90 / 6 + 84) * 99 / 100 * 54 / 100));
    EXPECT_EQ(s.currentTopSpeed, static_cast<int32_t>(int64_t{ToFixed(58)} * 32767 / 32768));
    e->fatigue = 8191;
    s.UpdateSpeeds();
    EXPECT_NEAR(static_cast<double>(s.currentTopSpeed) / s.topSpeed, 0.75, 0.01);
    // A goalie's speeds ignore fatigue.
    RosterEntry* g = t->roster[30];
    g->fatigue = 8191;
    Skater goalie(g, 0, t, 5, kRoleGoalie, true);
    EXPECT_EQ(goalie.currentTopSpeed, (goalie.topSpeed >> 16) * 0xD800);
    EXPECT_EQ(goalie.burstCap, 0);
}

TEST(Skaters, FlagsPickTheirHandler) {
    TeamsMatch m;
    ASSERT_TRUE(m.h.RunToDrop());
    Skater* p = g_HomeTeam->slots[1];
    g_Puck->SetCarrier(nullptr, nullptr);
    const struct {
        uint32_t flags;
        SkaterHandler handler;
        int result;
    } cases[] = {
        {kSkaterAfterGoal, Skater::AfterGoalAgainst, 0},
        {kSkaterWarmup, Skater::WarmupSkate, 1}, // the handler is set and stage two still runs
        {kSkaterAtBench | kSkaterFaceoff, Skater::AtBench, 0},
        {kSkaterToFaceoff | kSkaterShooting, Skater::ReturnToPlay, 0},
        {kSkaterFaceoff, Skater::FaceoffWait, 0},
        {kSkaterCelebrating | kSkaterBreakaway, Skater::CelebrateGoal, 0},
        {kSkaterNormal | kSkaterToBench, Skater::SkateToBench, 0},
        {kSkaterNormal, nullptr, 1},
    };
    for (const auto& c : cases) {
        p->flags = c.flags;
        p->handler = nullptr;
        EXPECT_EQ(p->SelectHandler(), c.result) << std::hex << c.flags;
        EXPECT_EQ(p->handler, c.handler) << std::hex << c.flags;
    }
    // A carrier with the offside mark tags up, whatever the offside rule.
    m.h.data->setup.SetOffsideRule(0);
    g_Puck->SetCarrier(p, g_HomeTeam);
    p->flags = kSkaterNormal | kSkaterOffsideMark;
    EXPECT_EQ(p->SelectHandler(), 0);
    EXPECT_EQ(p->handler, Skater::TagUp);
}

TEST(Skaters, FaceoffScores) {
    TeamsMatch m;
    Skater s(g_HomeTeam->roster[0], 0, g_HomeTeam, 0, 0, true);
    s.anim.frameIndex = 0;
    s.rating74 = 100;
    int atZero = s.FaceoffScore();
    EXPECT_EQ(atZero, std::abs(static_cast<int>(s.anim.Frame() & 0xFF) - 5));
    s.rating74 = 20;
    EXPECT_EQ(s.FaceoffScore(), atZero + 5);
}

TEST(Skaters, RushClassification) {
    struct Case {
        std::vector<int32_t> homeY; // besides the carrier at 0
        std::vector<int32_t> awayY;
        int result, kind;
    };
    const Case cases[] = {
        {{-3000}, {-4000}, 1, kRushBreakaway}, {{-3000}, {3000, -4000}, 3, kRushOneOnOne},
        {{-500}, {3000}, 2, kRushCarrier}, // a team-mate close behind
        {{2000}, {3000}, 2, kRushCarrier}, // one team-mate ahead
        {{-3000}, {3000, 4000}, 0, 0},     // two defenders ahead
    };
    for (const Case& c : cases) {
        TeamsMatch m;
        ASSERT_TRUE(m.h.RunToDrop());
        Team* home = g_HomeTeam;
        Team* away = g_AwayTeam;
        // Park everybody far behind the play, then place the rush.
        for (Team* t : {home, away})
            for (Skater* p : t->slots) {
                p->SetPosition(ToFixed(-4000), ToFixed(-9000), 0);
                p->flags = kSkaterNormal;
            }
        Skater* carrier = home->slots[0];
        carrier->SetPosition(0, 0, 0);
        for (size_t i = 0; i < c.homeY.size(); ++i)
            home->slots[1 + i]->SetPosition(0, ToFixed(c.homeY[i]), 0);
        for (size_t i = 0; i < c.awayY.size(); ++i)
            away->slots[i]->SetPosition(0, ToFixed(c.awayY[i]), 0);
        for (int i = 0; i < 20; ++i)
            g_OnIceSlots->SortPass();
        EXPECT_EQ(carrier->DetectRush(), c.result) << c.result;
        if (c.kind) {
            EXPECT_EQ(carrier->rushKind, c.kind);
        }
        EXPECT_EQ((carrier->flags & kSkaterRush) != 0, c.result != 0);
    }
}

TEST(Skaters, BoardResponse) {
    TeamsMatch m;
    Skater s(g_HomeTeam->roster[0], 0, g_HomeTeam, 0, 0, true);
    const struct {
        int32_t heading, normal, expected;
        bool capped;
    } cases[] = {
        {500, 0, 1024 - 509, false}, // d = -500
        {524, 0, 509, false},        // d = 500
        {50, 0, 1021, false},        // d = -50
        {1000, 0, 3, false},         // d = 24
        {200, 0, 824, true},         // reflected, speed capped at 8
    };
    for (const auto& c : cases) {
        s.heading = c.heading;
        s.heading2 = c.heading;
        s.speed = ToFixed(30);
        s.board.boardsAngle = c.normal;
        s.board.contactX = 4504;
        s.board.contactY = 0;
        s.BounceOffBoards();
        EXPECT_EQ(s.heading, c.expected) << c.heading;
        EXPECT_EQ(s.speed == ToFixed(8), c.capped) << c.heading;
        EXPECT_EQ(WholeUnits(s.x), 4504);
    }
}

TEST(Skaters, ScriptsRunOnAlternateTicksBySide) {
    TeamsMatch m(0);
    ASSERT_TRUE(m.h.RunToDrop());
    // A script that always chooses "wait": only the side whose tick it is picks it up.
    m.SetScript({21, 0x80 | 12, 1, 2});
    for (Team* t : {g_HomeTeam, g_AwayTeam})
        for (Skater* p : t->slots) {
            p->action = kActionSkate;
            p->flags = kSkaterNormal;
            p->holdTimer = 0;
        }
    g_Puck->SetCarrier(nullptr, nullptr);
    m.h.match->tickCounter = 1; // the next tick is even: the home side's
    m.h.Frame();
    int homeWaiting = 0, awayWaiting = 0;
    for (Skater* p : g_HomeTeam->slots)
        homeWaiting += !p->IsGoalie() && p->action == kActionWait;
    for (Skater* p : g_AwayTeam->slots)
        awayWaiting += !p->IsGoalie() && p->action == kActionWait;
    EXPECT_GE(homeWaiting, 3);
    EXPECT_EQ(awayWaiting, 0);
}

// ---------------------------------------------------------------------------------------------------------
// A human through the changes of the players it steers

TEST(HumanChanges, TheNewcomerInASlotTakesTheHumansController) {
    TeamsMatch m;
    ASSERT_TRUE(m.h.RunToDrop());
    Team* t = g_HomeTeam;
    t->AddController(0, 1, 0x80);
    t->MoveController(0, 1);
    int before = t->slots[1]->rosterIndex;
    t->forwardLine = 1; // the next line comes on
    t->FillSlot(1);
    ASSERT_NE(t->slots[1]->rosterIndex, before);
    EXPECT_EQ(t->slots[1]->controller, 1);
    EXPECT_EQ(t->controllers[0].player, 1);
    // A player reaching the box hands the controller to a team-mate.
    m.h.Frame(); // a controller changes hands once per clock step
    Skater* p = t->slots[2];
    t->MoveController(0, 2);
    p->entry->flags |= kRosterShortPenalty;
    p->handler = [](Skater*) { return kResultAtBench; };
    for (int s = 0; s < 6; ++s)
        if (t->slots[s] != p)
            t->slots[s]->handler = nullptr;
    t->RunHandlers();
    EXPECT_EQ(t->slots[2], nullptr);
    ASSERT_LT(t->controllers[0].player, 6);
    EXPECT_EQ(t->slots[t->controllers[0].player]->controller, 1);
}

// Players changing slots on the ice (a forward dropping back to defence, the extra attacker leaving slot 5)
// take the human steering them along, and the slot a line-change chooser goes back to follows its player.
TEST(HumanChanges, AHumansPlayerKeepsHisControllerWhenHeChangesSlots) {
    TeamsMatch m;
    ASSERT_TRUE(m.h.RunToDrop());
    Team* t = g_HomeTeam;
    t->AddController(0, 1, 0x80);
    t->MoveController(0, 2);
    Skater* steered = t->slots[2];
    for (auto [a, b] : {std::pair{2, 4}, std::pair{0, 4}, std::pair{4, 5}}) {
        t->SwapOnIce(a, b);
        const int slot = t->controllers[0].player;
        ASSERT_LT(slot, 6) << a << " " << b;
        EXPECT_EQ(t->slots[slot], steered) << a << " " << b;
        EXPECT_EQ(steered->controller, 1);
    }
    t->chooserSlot = static_cast<uint8_t>(steered->slot);
    t->SwapOnIce(steered->slot, 1);
    EXPECT_EQ(t->chooserSlot, 1);
}

TEST(HumanChanges, AHumanKeepsAPlayerThroughAPeriodOfLineChanges) {
    ScriptedPadsForTeams pads;
    MatchOptions options;
    options.seed = 3;
    TeamsMatch m(/*lineChanges=*/2, options);
    m.h.Setup().SetControllerTeam(0, 0); // a keyboard player on the home team
    m.h.Setup().SetControllerDevice(0, 0);
    int changes = 0, without = 0;
    int lastIndex = -1;
    for (int frame = 0; frame < 60 * 60 * 4; ++frame) {
        if (m.h.Frame() != kPhasePlaying)
            break;
        Team* t = g_HomeTeam;
        if (m.h.match->playState != kPlayInPlay || t->controllerCount == 0 || t->chooser >= 0)
            continue;
        int slot = t->controllers[0].player;
        if (slot > 5 || !t->slots[slot] || t->slots[slot]->controller != 1) {
            ++without;
            continue;
        }
        if (t->slots[slot]->rosterIndex != lastIndex) {
            ++changes;
            lastIndex = t->slots[slot]->rosterIndex;
        }
    }
    EXPECT_GT(changes, 3);
    EXPECT_EQ(without, 0);
}

TEST(HumanChanges, TheSkipButtonEndsThePeriodsWait) {
    ScriptedPadsForTeams pads;
    TeamsMatch m;
    ASSERT_TRUE(m.h.RunToDrop());
    Team* t = g_HomeTeam;
    t->AddController(0, 1, 0x80);
    EXPECT_FALSE(t->SkipRequested());
    ScriptedPadsForTeams::pressed = 1u << (6 + 2);
    EXPECT_TRUE(t->SkipRequested());
    EXPECT_FALSE(g_AwayTeam->SkipRequested());
    ScriptedPadsForTeams::pressed = 0;
}

TEST(HumanChanges, AGoalieAndAnExtraAttackerTradeFaceoffPlaces) {
    TeamsMatch m;
    ASSERT_TRUE(m.h.RunToDrop());
    Team* t = g_HomeTeam; // attacks +y
    // Out of play, everybody on the way to the faceoff at the -y end-zone dot.
    m.h.match->playState = kPlayFaceoff | kPlaySkatingToPlaces;
    int32_t spotX = ToFixed(-2400), spotY = ToFixed(-6000);
    m.h.match->faceoffX = spotX;
    m.h.match->faceoffY = spotY;
    t->PlaceForFaceoff(1, spotX, spotY);
    int32_t centreX = t->slots[0]->faceoffX, centreY = t->slots[0]->faceoffY;
    // The goalie is pulled: the extra attacker takes the centre's place, 2200 back.
    m.h.Setup().SetGoaliePulled(0, 3);
    t->goaliePulledMark = 1;
    t->FillSlot(5);
    Skater* extra = t->slots[5];
    ASSERT_FALSE(extra->IsGoalie());
    EXPECT_EQ(extra->faceoffX, centreX);
    EXPECT_EQ(extra->faceoffY, centreY - ToFixed(2200));
    EXPECT_TRUE(extra->flags & kSkaterToFaceoff);
    // Back in goal: the goalie takes the crease again.
    m.h.Setup().SetGoaliePulled(0, 0);
    t->goaliePulledMark = 0;
    t->FillSlot(5);
    Skater* goalie = t->slots[5];
    ASSERT_TRUE(goalie->IsGoalie());
    EXPECT_EQ(goalie->faceoffX, spotX / 16);
    EXPECT_EQ(goalie->faceoffY, ToFixed(-8200));
}

TEST(HumanChanges, ANewcomerTakesOverTheTargetUnlessItIsTheBenchDoor) {
    struct Case {
        const char* what;
        int slot;
        bool pulled;
        bool takesDoor;
    };
    for (const Case& c : {Case{"a forward's relief", 1, false, true},
                          Case{"the extra attacker for the goalie", 5, true, false}}) {
        SCOPED_TRACE(c.what);
        TeamsMatch m;
        ASSERT_TRUE(m.h.RunToDrop());
        ASSERT_EQ(m.h.match->playState, kPlayInPlay);
        Team* t = g_HomeTeam;
        if (c.pulled) {
            m.h.Setup().SetGoaliePulled(0, 3);
            t->goaliePulledMark = 1;
        }
        Skater* old = t->slots[c.slot];
        old->flags |= kSkaterToBench;
        ASSERT_EQ(Skater::SkateToBench(old), 1);
        const int32_t doorX = old->targetX, doorY = old->targetY;
        t->FillSlot(c.slot);
        Skater* p = t->slots[c.slot];
        ASSERT_NE(p, nullptr);
        ASSERT_FALSE(p->IsGoalie());
        if (c.takesDoor) {
            EXPECT_EQ(p->targetX, doorX);
            EXPECT_EQ(p->targetY, doorY);
        } else {
            // He comes over the boards right at the door, which as a target would hold him against them.
            EXPECT_LE(std::abs(WholeUnits(p->targetX)), kRinkHalfWidth - p->radius);
        }
    }
}

TEST_F(SlotTable, PlayersNearANetHaveItAmongTheirContacts) {
    GoalNet net(nullptr, 0); // at -y
    Skater* a = Make(0, 0, -8200);
    Skater* b = Make(0, 0, -7000);
    table.Update(false);
    ASSERT_EQ(table.ContactCount(a->tableSlot), 1);
    EXPECT_EQ(table.At(table.Contact(a->tableSlot, 0)), &net);
    EXPECT_EQ(table.ContactCount(b->tableSlot), 0);
}

} // namespace
