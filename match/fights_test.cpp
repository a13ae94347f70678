// Fights: starting one from a hit, the exchange of punches, the knock-down that ends it with the
// fighters' penalties, and the onlookers who wait for the first fight to start.
#include "match/event_hooks.h"
#include "match/game_data.h"
#include "match/skater_anims.h"
#include "match/testing/play_fixture.h"

namespace {

class Fights : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m.dropped);
        m.ClearTheIce();
        a = PlayMatch::Home(1);
        b = PlayMatch::Away(1);
        PlayMatch::Place(a, -300, 0, 256);
        PlayMatch::Place(b, 300, 0, 768);
        for (Skater* p : {a, b}) {
            p->entry->info.ratings[79 - 63] = 99; // quick to fight
            p->entry->temper = 127;
            p->locomotion = Skater::SkateLocomotion;
        }
        m.h.match->fightsAllowed = 1;
    }
    // Starts the fight between a and b (the draws permitting; the tempers make it all but certain).
    bool Start() {
        for (int i = 0; i < 20 && !(a->flags & kSkaterFighting); ++i)
            a->TryStartFight(b);
        return (a->flags & kSkaterFighting) != 0;
    }
    PlayMatch m;
    Skater* a = nullptr;
    Skater* b = nullptr;
};

TEST_F(Fights, AFightStopsPlayAndQueuesBothFightersLongPenalties) {
    ASSERT_TRUE(Start());
    EXPECT_EQ(m.h.match->playState, kPlayFight);
    EXPECT_EQ(m.h.match->fightCount, 1);
    EXPECT_EQ(m.h.match->fights[0].home, a);
    EXPECT_EQ(m.h.match->fights[0].away, b);
    EXPECT_TRUE(b->flags & kSkaterFighting);
    EXPECT_EQ(a->fightOpponent, b);
    EXPECT_EQ(a->fightSubstate, kFightToSpot);
    EXPECT_EQ(g_Puck->state, kPuckDead);
    for (Team* t : {g_HomeTeam, g_AwayTeam}) {
        ASSERT_EQ(t->box.longWaiting, 1);
        EXPECT_EQ(t->box.Waiting().front().code, kLongPenaltyCode);
    }
    // The others gather round.
    EXPECT_EQ(PlayMatch::Home(2)->fightSubstate, kFightCircleStart);
    // No fight starts outside play, nor between team-mates.
    Skater* c = PlayMatch::Home(2);
    c->flags = kSkaterNormal;
    c->entry->temper = 127;
    EXPECT_FALSE(c->TryStartFight(a));
}

TEST_F(Fights, TheExchangeByTheRollOfTheFighters) {
    ASSERT_TRUE(Start());
    a->fightSubstate = kFightExchanging;
    b->fightSubstate = kFightExchanging;
    a->entry->info.ratings[78 - 63] = 60;
    b->entry->info.ratings[78 - 63] = 60;
    b->energy = 5000;
    for (int i = 0; i < 30; ++i) {
        a->fightSubstate = kFightExchanging;
        b->fightSubstate = kFightExchanging;
        uint32_t roll = PeekRandom() & 255;
        a->FightExchange();
        int32_t expected = roll > 74 ? kFightExchanging : roll > 24 ? kFightBlocking : kFightPunching;
        EXPECT_EQ(a->fightSubstate, expected) << roll;
        if (expected == kFightPunching) {
            EXPECT_EQ(b->fightSubstate, kFightHit);
        }
    }
}

TEST_F(Fights, AFighterOutOfEnergyGoesDownAndTheFightEnds) {
    ASSERT_TRUE(Start());
    a->fightSubstate = kFightExchanging;
    b->fightSubstate = kFightExchanging;
    b->energy = -1;
    a->entry->info.ratings[78 - 63] = 99;
    b->entry->info.ratings[78 - 63] = 0;
    // The next punch puts him down.
    for (int i = 0; i < 50 && b->fightSubstate != kFightDown; ++i) {
        a->fightSubstate = kFightExchanging;
        a->FightExchange();
    }
    ASSERT_EQ(b->fightSubstate, kFightDown);
    EXPECT_TRUE(b->flags & kSkaterFalling);
    EXPECT_FALSE(b->flags & kSkaterFighting);
    EXPECT_EQ(m.h.sound.Count(kSoundFightOver), 1);
    // The penalties are booked and served, and a penalty stoppage follows.
    EXPECT_EQ(m.h.match->playState, kPlayPenalty);
    EXPECT_EQ(m.h.sound.Count(kSoundPenalty), 2);
    EXPECT_EQ(g_HomeTeam->box.longServing, 1);
    EXPECT_EQ(g_AwayTeam->box.longServing, 1);
    EXPECT_EQ(m.h.data->teamStats.Get(0, kStatPenaltyMinutes), 5);
    // The winner celebrates and leaves the fight.
    ASSERT_TRUE(m.h.RunUntil([&] { return !(a->flags & kSkaterFighting); }, 300));
    // The fighters head for the box at the faceoff and are replaced.
    RosterEntry* fighter = a->entry;
    int index = a->rosterIndex;
    ASSERT_TRUE(m.h.RunUntil([&] { return g_HomeTeam->slots[1]->rosterIndex != index; }, 3000));
    EXPECT_EQ(fighter->flags, kRosterLongPenalty);
}

TEST_F(Fights, OnlookersWaitForTheFirstFightBeforePairingOff) {
    ASSERT_TRUE(Start());
    Skater* c = PlayMatch::Home(2);
    Skater* d = PlayMatch::Away(2);
    // While the fighters skate to their spot, the onlookers only take their places.
    for (int i = 0; i < 20; ++i) {
        a->fightSubstate = kFightToSpot;
        m.h.Frame();
        EXPECT_EQ(c->fightSubstate, kFightCircleStart);
        EXPECT_EQ(d->fightSubstate, kFightCircleStart);
    }
    EXPECT_EQ(m.h.match->fightCount, 1);
}

} // namespace
