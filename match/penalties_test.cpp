// Penalties: the codes of the infractions, the box, manpower and the man-advantage clock, delayed
// penalties and goals against, the referee's call, and penalty shots.
#include "match/event_hooks.h"
#include "match/game_data.h"
#include "match/testing/play_fixture.h"

namespace {

class Penalties : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m.dropped);
        home = g_HomeTeam;
        away = g_AwayTeam;
    }
    RosterEntry* Bench(Team* t, int i) { return t->roster[14 + i]; }
    PlayMatch m;
    Team* home = nullptr;
    Team* away = nullptr;
};

TEST_F(Penalties, InfractionsGiveTheirCodes) {
    struct Case {
        int infraction;
        uint8_t code, orCode;
    };
    const Case cases[] = {{0, 4, 4}, {1, 3, 3}, {2, 1, 1}, {3, 2, 2}, {4, 5, 6},
                          {5, 9, 9}, {6, 1, 9}, {7, 0, 0}, {8, 5, 5}, {40, 9, 9}};
    for (const Case& c : cases) {
        home->box.Clear();
        RosterEntry* e = Bench(home, 0);
        e->flags = kRosterBench;
        ASSERT_TRUE(home->AddPenalty(e, c.infraction));
        uint8_t code = home->box.Waiting().front().code;
        EXPECT_TRUE(code == c.code || code == c.orCode) << c.infraction << " gave " << int(code);
        EXPECT_EQ(m.h.match->penaltyPending, 1);
        e->flags = kRosterBench;
    }
}

TEST_F(Penalties, TheBoxLimitsAndIgnoresASecondCall) {
    RosterEntry* a = Bench(home, 0);
    RosterEntry* b = Bench(home, 1);
    ASSERT_TRUE(home->AddPenalty(a, 1));
    EXPECT_EQ(a->flags & kRosterShortPenalty, kRosterShortPenalty);
    EXPECT_FALSE(home->AddPenalty(a, 1)); // already waiting
    EXPECT_EQ(home->box.shortWaiting, 1);
    EXPECT_TRUE(home->AddPenalty(b, 1));
    // Two penalties: no more without line changes (three with them).
    EXPECT_FALSE(home->CanTakePenalty());
    m.h.Setup().SetLineChangeRule(1);
    EXPECT_FALSE(home->CanTakePenalty()); // but never more than one short penalty waiting
    home->ServeAll();
    EXPECT_TRUE(home->CanTakePenalty());
}

TEST_F(Penalties, ManpowerFromShortPenaltiesOnly) {
    m.h.match->manpower = 0;
    home->box.Queue(Bench(home, 0), 3);
    home->ServeAll();
    m.h.match->UpdateStrength();
    EXPECT_EQ(m.h.match->manpower, -1);
    home->box.Queue(Bench(home, 1), 3);
    home->box.Queue(Bench(home, 2), 3);
    home->ServeAll();
    m.h.match->UpdateStrength();
    EXPECT_EQ(m.h.match->manpower, -2); // a third gives no more
    away->box.Queue(Bench(away, 0), kLongPenaltyCode);
    away->ServeAll();
    m.h.match->UpdateStrength();
    EXPECT_EQ(m.h.match->manpower, -2); // a long penalty changes nothing
    EXPECT_EQ(home->Manpower(), -2);
    EXPECT_EQ(away->Manpower(), 2);
    EXPECT_EQ(m.h.data->teamStats.Get(1, kStatAdvantages), 1);
    EXPECT_EQ(m.h.data->teamStats.Get(0, kStatShortHanded), 1);
}

TEST_F(Penalties, TheManAdvantageClock) {
    struct Case {
        int32_t a1, s1, s2, s3; // seconds left: advantaged side's first, short-handed side's first three
        int32_t shown;
    };
    const Case cases[] = {{0, 100, 0, 0, 100},  {0, 100, 50, 0, 50},    {0, 100, 50, 30, 30},
                          {80, 100, 50, 0, 50}, {120, 100, 50, 0, 100}, {80, 100, 50, 30, 50},
                          {40, 100, 50, 30, 30}};
    for (const Case& c : cases) {
        home->box.Clear();
        away->box.Clear();
        int i = 0;
        for (int32_t t : {c.s1, c.s2, c.s3}) {
            if (!t)
                continue;
            home->box.Queue(Bench(home, i++), 3);
            home->box.ServeFirst();
            const_cast<ClockTimer&>(home->box.ShortServed().back().clock).value = t * kClockSecond;
        }
        if (c.a1) {
            away->box.Queue(Bench(away, 0), 3);
            away->box.ServeFirst();
            const_cast<ClockTimer&>(away->box.ShortServed().back().clock).value = c.a1 * kClockSecond;
        }
        m.h.match->manpower = -1; // the away side is a man up
        m.h.match->UpdatePenaltyTime();
        EXPECT_EQ(m.h.match->manAdvantageTime, c.shown * kClockSecond)
            << c.a1 << " " << c.s1 << " " << c.s2 << " " << c.s3;
        for (int s = 0; s < 4; ++s) {
            Bench(home, s)->flags = kRosterBench;
            Bench(away, s)->flags = kRosterBench;
        }
    }
}

TEST_F(Penalties, AGoalAgainstCancelsADelayedPenaltyOrReleasesTheFirstShortOne) {
    // A delayed penalty is cancelled.
    away->box.Queue(Bench(away, 0), 3);
    home->ScoreGoal(0);
    EXPECT_EQ(away->box.shortWaiting, 0);
    EXPECT_EQ(Bench(away, 0)->flags, kRosterBench);
    // A power-play goal lets the penalised player out early: he is back on the ice.
    RosterEntry* served = Bench(away, 1);
    away->box.Queue(served, 3);
    away->ServeAll();
    m.h.match->UpdateStrength();
    ASSERT_EQ(away->Manpower(), -1);
    int slot = 0;
    while (slot < 5 && away->slots[slot])
        ++slot;
    if (slot == 5) {
        away->RemovePlayer(4);
        slot = 4;
    }
    home->ScoreGoal(0);
    EXPECT_EQ(away->box.shortServing, 0);
    EXPECT_EQ(served->flags, kRosterOnIce);
    ASSERT_NE(away->slots[slot], nullptr);
    EXPECT_EQ(away->slots[slot]->rosterIndex, served->rosterIndex);
    EXPECT_EQ(m.h.match->manpower, 0);
    // A long penalty is never released early.
    away->box.Queue(Bench(away, 2), kLongPenaltyCode);
    away->ServeAll();
    home->ScoreGoal(0);
    EXPECT_EQ(away->box.longServing, 1);
}

TEST_F(Penalties, ThePenaltiesAreCalledAtTheStoppageAndServedOnTheGameClock) {
    Skater* offender = PlayMatch::Away(1);
    ASSERT_TRUE(away->AddPenalty(offender->entry, 1));
    // The offending team touches the puck: the delayed penalty is called.
    PlayMatch::GiveTo(offender);
    ASSERT_TRUE(m.h.RunUntil([&] { return m.h.match->playState == kPlayPenalty; }, 5));
    m.h.Frame();
    EXPECT_EQ(away->box.shortServing, 1);
    EXPECT_EQ(m.h.match->penaltyPending, 0);
    EXPECT_EQ(m.h.sound.Count(kSoundPenalty), 1);
    EXPECT_EQ(m.h.data->teamStats.Get(1, kStatPenalties), 1);
    EXPECT_EQ(m.h.data->teamStats.Get(1, kStatPenaltyMinutes), 2);
    const EventLog& log = m.h.data->eventLog;
    EXPECT_EQ(log.entries[log.count - 1].kind, 0x80 | (0x20 + 3));
    // The penalty's clock stands with the game clock through the stoppage it was called in.
    const ClockTimer& clock = m.h.match->gameClock;
    const int32_t calledAt = clock.Value();
    ASSERT_NE(clock.GetState(), ClockTimer::kRunning);
    ASSERT_TRUE(m.h.RunUntil(
        [&] {
            if (clock.GetState() == ClockTimer::kRunning)
                return true;
            EXPECT_EQ(away->box.ShortRemaining(0), 120 * 65536);
            return false;
        },
        60 * 60));
    // The offender goes to the box; his penalty runs down with the game clock, and after two minutes of it
    // he comes back, unless a goal against his side sends him back sooner. No other call keeps his side short
    // for longer.
    ASSERT_TRUE(m.h.RunUntil([&] { return away->slots[1] != offender; }, 4000));
    EXPECT_EQ(m.h.match->manpower, 1);
    m.h.Setup().SetPenaltiesRule(0);
    const int homeGoals = home->score;
    ASSERT_TRUE(m.h.RunUntil(
        [&] {
            if (away->box.shortServing == 0)
                return true;
            EXPECT_NEAR(calledAt - clock.Value() + away->box.ShortRemaining(0), 120 * 65536, 2 * 2184);
            return false;
        },
        60 * 60 * 4));
    EXPECT_EQ(m.h.match->manpower, 0);
    if (home->score == homeGoals) {
        EXPECT_NEAR(calledAt - clock.Value(), 120 * 65536, 2 * 2184);
    }
}

// With line changes a side may take a third short penalty; it still keeps three skaters, as the man
// advantage stops at two. The third penalised forward is the last one on the ice: once he is in the box
// another forward takes his place, rather than leave two skaters until a penalty runs out.
TEST(PenaltyKill, AThirdPenaltyStillLeavesThreeSkaters) {
    TeamsMatch m(/*lineChanges=*/1);
    ASSERT_TRUE(m.h.RunToDrop());
    Team* home = g_HomeTeam;
    auto callAndDrop = [&](std::initializer_list<int> slots) {
        Skater* last = nullptr;
        for (int s : slots) {
            last = home->slots[s];
            ASSERT_TRUE(last);
            ASSERT_TRUE(home->AddPenalty(last->entry, 1));
        }
        PlayMatch::GiveTo(last);
        ASSERT_TRUE(m.h.RunUntil([&] { return m.h.match->playState == kPlayPenalty; }, 5));
        ASSERT_TRUE(m.h.RunUntil([&] { return PuckDropped(*m.h.match); }, 60 * 60));
    };
    callAndDrop({1, 2});
    ASSERT_EQ(home->box.shortServing, 2);
    ASSERT_EQ(home->OnIceCount(), 4);
    callAndDrop({0});
    ASSERT_EQ(home->box.shortServing, 3);
    EXPECT_EQ(m.h.match->manpower, -2);
    EXPECT_EQ(home->OnIceCount(), 4) << "three skaters and the goalie";
}

TEST_F(Penalties, TheRefereesCall) {
    RosterEntry* e = Bench(home, 0);
    // Never outside play, nor with penalties off, nor late in overtime but on every fourth tick.
    m.h.match->playState = kPlayFrozen;
    EXPECT_FALSE(m.h.match->CallPenalty(e, 1, true, 5000));
    m.h.match->playState = kPlayInPlay;
    m.h.Setup().SetPenaltiesRule(0);
    EXPECT_FALSE(m.h.match->CallPenalty(e, 1, true, 5000));
    m.h.Setup().SetPenaltiesRule(1);
    m.h.match->period = 4;
    m.h.match->tickCounter = 5;
    e->info.ratings[77 - 63] = 30;
    e->hitter = 0;
    EXPECT_FALSE(m.h.match->CallPenalty(e, 1, false, 0));
    // Otherwise by a draw of 0-31 against 14, pushed by the carrier, the aggression and the hitter.
    m.h.match->period = 1;
    for (int i = 0; i < 20; ++i) {
        int32_t score = static_cast<int32_t>(PeekRandom() & 31) + 4 + 4 - 4;
        e->info.ratings[77 - 63] = 80;
        e->hitter = 1;
        EXPECT_EQ(m.h.match->CallPenalty(e, 1, true, 0), score < 14) << score;
    }
}

TEST_F(Penalties, APenaltyShotBackOverTheCentreLineEnds) {
    m.h.match->AwardPenaltyShot(0, 0);
    ASSERT_TRUE(m.h.RunUntil([&] { return m.h.match->penaltyShotRunning != 0; }, 3000));
    Skater* shooter = PlayMatch::Home(0);
    EXPECT_TRUE(shooter->flags & kSkaterBreakaway);
    // He takes the puck and skates back into his own half.
    PlayMatch::Place(shooter, 0, -800, 768, 10);
    PlayMatch::GiveTo(shooter);
    shooter->locomotion = nullptr;
    ASSERT_TRUE(m.h.RunUntil([&] { return m.h.match->penaltyShotRunning == 0; }, 60));
    EXPECT_EQ(m.h.match->playState, kPlayFrozen);
    EXPECT_EQ(m.h.match->penaltyShotSide, 255);
}

// A carrier on a breakaway taken down from behind gets a penalty shot while the puck is in play; once the
// whistle has gone the faceoff is already chosen, and a shot awarded then would be announced and never
// taken.
TEST(PenaltyShots, ABreakawayStoppedFromBehindIsAPenaltyShotOnlyInPlay) {
    for (bool inPlay : {true, false}) {
        PlayMatch fresh;
        ASSERT_TRUE(fresh.dropped);
        fresh.ClearTheIce();
        Skater* carrier = PlayMatch::Home(0);
        Skater* checker = PlayMatch::Away(3);
        PlayMatch::Place(carrier, 0, 6000, 256, 20);
        PlayMatch::GiveTo(carrier);
        g_Puck->rushState = 1;
        PlayMatch::Place(checker, 0, 5800, 256, 25);
        if (!inPlay)
            fresh.h.match->CallOffside();
        checker->CallAndReportHit(carrier, 3, 256, 1024, false);
        EXPECT_EQ(fresh.h.match->PenaltyShotAwarded(), inPlay) << inPlay;
        EXPECT_EQ(fresh.h.data->teamStats.Get(0, kStatPenaltyShots), inPlay ? 1 : 0) << inPlay;
        size_t calls = 0;
        for (const auto& e : fresh.h.sound.WithCode(kSoundStoppage))
            calls += e.a == kStoppagePenaltyShot;
        EXPECT_EQ(calls, inPlay ? 1u : 0u) << inPlay;
    }
}

// A penalty shot is the shooter's alone: a player waiting by the boards who comes by the loose puck ends
// it, where the shot would otherwise wait for ever on a puck nobody plays, with the clock stopped.
TEST(PenaltyShots, APuckTakenByAnyoneButTheShooterEndsTheShot) {
    struct Case {
        const char* who;
        int side, slot; // -1: the shooter, -2: nobody takes the puck, the shooter's slot emptied
        bool ends;
    };
    const Case cases[] = {
        {"the shooter", 0, -1, false},
        {"a team-mate waiting on the centre line", 0, 4, true},
        {"an opponent waiting by the boards", 1, 2, true},
        {"nobody, the shooter gone", 0, -2, true},
    };
    for (const Case& c : cases) {
        PlayMatch m;
        ASSERT_TRUE(m.dropped);
        m.h.match->AwardPenaltyShot(0, 0);
        ASSERT_TRUE(m.h.RunUntil([&] { return m.h.match->penaltyShotRunning != 0; }, 3000)) << c.who;
        if (c.slot == -2) {
            g_HomeTeam->RemovePlayer(0);
            EXPECT_TRUE(m.h.RunUntil([&] { return m.h.match->penaltyShotRunning == 0; }, 5)) << c.who;
            continue;
        }
        Skater* taker = c.slot < 0 ? PlayMatch::Home(0) : TeamOfSide(c.side)->slots[c.slot];
        ASSERT_TRUE(taker) << c.who;
        if (c.slot < 0)
            PlayMatch::Place(taker, 0, 100, 256);
        taker->locomotion = nullptr;
        PlayMatch::GiveTo(taker);
        const bool ended = m.h.RunUntil([&] { return m.h.match->penaltyShotRunning == 0; }, 5);
        EXPECT_EQ(ended, c.ends) << c.who;
        if (c.ends) {
            EXPECT_EQ(m.h.match->playState, kPlayFrozen) << c.who;
        }
    }
}

// The shot is the shooter's wherever the faceoff places put him: here a forward moves back into a gap on
// the defence, and it is his skating off without the puck that ends the shot.
TEST_F(Penalties, APenaltyShotFollowsItsShooterIntoAnotherSlot) {
    Skater* shooter = PlayMatch::Home(1);
    m.h.match->AwardPenaltyShot(0, 1);
    home->RemovePlayer(3);
    ASSERT_TRUE(m.h.RunUntil([&] { return m.h.match->penaltyShotRunning != 0; }, 3000));
    ASSERT_EQ(PlayMatch::Home(3), shooter);
    EXPECT_TRUE(shooter->flags & kSkaterBreakaway);
    ASSERT_EQ(g_Puck->y, 0);
    PlayMatch::Place(shooter, 2000, 0, 0);
    shooter->locomotion = nullptr;
    ASSERT_TRUE(m.h.RunUntil([&] { return m.h.match->penaltyShotRunning == 0; }, 60));
    EXPECT_EQ(m.h.match->playState, kPlayFrozen);
}

// A penalty shot scored is booked as one: no power-play goal, and the side short-handed keeps its player in
// the box.
TEST_F(Penalties, APenaltyShotScoredIsAPenaltyShotGoal) {
    RosterEntry* boxed = Bench(away, 0);
    ASSERT_TRUE(away->box.Queue(boxed, 0));
    away->ServeAll();
    m.h.match->UpdateStrength();
    ASSERT_EQ(m.h.match->manpower, 1);
    m.h.match->AwardPenaltyShot(0, 0);
    ASSERT_TRUE(m.h.RunUntil([&] { return m.h.match->penaltyShotRunning != 0; }, 3000));
    // The shooter carries the puck in on a goalie standing aside and lets it go at the open net.
    if (Skater* g = away->Goalie()) {
        PlayMatch::Place(g, 3000, 6000, 0);
        g->locomotion = nullptr;
    }
    Skater* shooter = PlayMatch::Home(0);
    PlayMatch::Place(shooter, 0, 7000, 256);
    shooter->locomotion = nullptr;
    PlayMatch::GiveTo(shooter);
    m.h.Frame();
    LoosePuck(0, 8000, 256, 40);
    g_Puck->shotCountdown = kShotCountdown;
    ASSERT_TRUE(m.h.RunUntil([&] { return m.h.match->playState == kPlayGoal; }, 120));
    const TeamStats& stats = m.h.data->teamStats;
    EXPECT_EQ(stats.Get(0, kStatGoals), 1);
    EXPECT_EQ(stats.Get(0, kStatPenaltyShotGoals), 1);
    EXPECT_EQ(stats.Get(0, kStatAdvantageGoals), 0);
    EXPECT_EQ(away->box.shortServing, 1) << "the penalised player was let out";
    EXPECT_TRUE(boxed->flags & kRosterShortPenalty);
}

} // namespace
