// Body contact: loose-puck battles, momentum between players, checks that knock players down, the
// checker's stumble, tempers, injuries and the penalty shot awarded for a hit on a breakaway.
#include "match/event_hooks.h"
#include "match/game_data.h"
#include "match/skater_anims.h"
#include "match/testing/play_fixture.h"

namespace {

class BodyContact : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m.dropped);
        m.ClearTheIce();
        a = PlayMatch::Home(1);
        b = PlayMatch::Away(1);
    }
    // A on a checking run at B, both moving at each other along the y axis.
    void Collide(int32_t speedA, int32_t speedB, int32_t weightA, int32_t weightB) {
        PlayMatch::Place(a, 0, 0, 256, speedA);
        PlayMatch::Place(b, 0, 400, 768, speedB);
        a->weight = weightA;
        b->weight = weightB;
        a->flags = kSkaterNormal | kSkaterCheckingRun;
        a->substate = kCheckBody;
        a->anim.Set(&Sequences::BodyCheck);
        b->flags = kSkaterNormal;
        b->recentlyHit = 0;
        a->pushStrength = b->pushStrength = 0;
        PlayMatch::RefreshPairs();
    }
    PlayMatch m;
    Skater* a = nullptr;
    Skater* b = nullptr;
};

TEST_F(BodyContact, LoosePuckBattlesByTheAngleOfApproach) {
    struct Case {
        int32_t puckAngleOff; // from the skater's facing to the puck
        uint32_t flags;
        int32_t chance; // with rating 74 at 50
    };
    const Case cases[] = {{0, kSkaterNormal, 260},
                          {400, kSkaterNormal, 235},
                          {500, kSkaterNormal, 210},
                          {0, kSkaterNormal | kSkaterFalling, 0},
                          {350, kSkaterNormal | kSkaterOneTimer, 0}};
    for (const Case& c : cases) {
        for (int attempt = 0; attempt < 8; ++attempt) {
            PlayMatch::Place(a, 0, 0, 256);
            a->flags = c.flags;
            a->rating74 = 50;
            g_Puck->SetCarrier(nullptr, nullptr);
            int32_t dx, dy;
            AngleToVector(&dx, &dy, 256 + c.puckAngleOff, ToFixed(300));
            g_Puck->SetPosition(dx, dy, 0);
            uint32_t r = PeekRandom() & 255;
            int before = m.h.sound.Count(kSoundStickOnPuck);
            bool won = a->WinsPuckBattle();
            EXPECT_EQ(won, static_cast<int32_t>(r) < c.chance) << c.puckAngleOff << " r " << r;
            EXPECT_EQ(m.h.sound.Count(kSoundStickOnPuck) - before, won ? 0 : 1);
        }
    }
}

TEST_F(BodyContact, AHighFastPuckKnocksASkaterDown) {
    PlayMatch::Place(a, 0, 0, 256);
    a->rating74 = 50;
    g_Puck->SetCarrier(nullptr, nullptr);
    g_Puck->SetPosition(0, ToFixed(200), ToFixed(300));
    g_Puck->SetHeading(768); // straight at the skater
    g_Puck->speed = ToFixed(80);
    EXPECT_FALSE(a->WinsPuckBattle()); // 50 + 210 - 300: no chance
    EXPECT_TRUE(a->flags & kSkaterFalling);
    EXPECT_EQ(a->recovery, 4096);
    EXPECT_EQ(a->fallTimer, 2048);
    EXPECT_EQ(m.h.sound.WithCode(kSoundStickOnPuck).back().a, 240 * 256);
}

TEST_F(BodyContact, EqualPlayersMeetingHeadOnShareTheirMomentum) {
    PlayMatch::Place(a, 0, 0, 256, 20);
    PlayMatch::Place(b, 0, 400, 768, 20);
    a->weight = b->weight = 70;
    a->pushStrength = b->pushStrength = 0;
    PlayMatch::RefreshPairs();
    a->CollideWith(b);
    b->CollideWith(a);
    // Each is pushed back by as much as the other.
    EXPECT_NEAR(a->pushStrength, b->pushStrength, ToFixed(1));
    EXPECT_GT(a->pushStrength, 0);
    EXPECT_LE(AngleApart(a->pushAngle, 768), 12);
    EXPECT_LE(AngleApart(b->pushAngle, 256), 12);
    EXPECT_FALSE(a->flags & kSkaterFalling);
    EXPECT_FALSE(b->flags & kSkaterFalling);
}

TEST_F(BodyContact, AHardCheckOfALighterPlayerMakesHimFall) {
    Collide(30, 20, 90, 50);
    PlayMatch::GiveTo(b);
    int hits = m.h.sound.Count(kSoundHit);
    a->CollideWith(b);
    EXPECT_TRUE(b->flags & kSkaterFalling);
    EXPECT_EQ(g_Puck->carrier, nullptr); // he lost the puck
    EXPECT_GT(b->fallTimer, 2 * 1536);
    EXPECT_GT(b->recentlyHit, b->fallTimer);
    EXPECT_EQ(m.h.sound.Count(kSoundHit), hits + 1);
}

// Every hit landed on an opponent is one of the hitter's team's hits: a body check, a big hit and a bump.
TEST_F(BodyContact, EveryHitOnAnOpponentCountsForTheHittersTeam) {
    struct Case {
        int32_t speedA, speedB, weightA;
        int checkKind;
        SoundArg heard; // the kind of hit the sound event names
    };
    const Case cases[] = {
        {30, 20, 90, kCheckBody, 0}, {30, 20, 90, kCheckHeadOn, 2}, {3, 0, 60, kCheckHeadOn, 3}};
    const TeamStats& stats = m.h.data->teamStats;
    for (const Case& c : cases) {
        Collide(c.speedA, c.speedB, c.weightA, 60);
        a->substate = c.checkKind;
        const int home = stats.Get(0, kStatHits), away = stats.Get(1, kStatHits);
        a->CollideWith(b);
        const std::vector<RecordingSoundSink::Entry> heard = m.h.sound.WithCode(kSoundHit);
        ASSERT_FALSE(heard.empty());
        EXPECT_EQ(heard.back().c, c.heard) << c.checkKind;
        EXPECT_EQ(stats.Get(0, kStatHits), home + 1) << c.checkKind;
        EXPECT_EQ(stats.Get(1, kStatHits), away) << c.checkKind;
    }
}

TEST_F(BodyContact, AGlancingTouchWithoutACheckingRunOnlyPushes) {
    Skater* c = PlayMatch::Home(2);
    Skater* d = PlayMatch::Away(2);
    PlayMatch::Place(c, 0, 0, 256, 30);
    PlayMatch::Place(d, 0, 400, 768, 20);
    PlayMatch::RefreshPairs();
    c->CollideWith(d);
    EXPECT_FALSE(d->flags & kSkaterFalling);
}

TEST_F(BodyContact, ACheckerAsSteadyAsCanBeNeverStumbles) {
    for (int i = 0; i < 40; ++i) {
        Collide(30, 20, 60, 60);
        a->entry->info.ratings[69 - 63] = 99;
        b->entry->info.ratings[69 - 63] = 99;
        a->CollideWith(b);
        EXPECT_FALSE(a->flags & kSkaterFalling) << i;
    }
}

TEST_F(BodyContact, TempersStayBelow128) {
    a->entry->info.ratings[79 - 63] = 99;
    for (int amount : {2, 40, 70, 80, 100, 100, 100}) {
        a->RaiseTemper(amount, b);
        EXPECT_GE(a->entry->temper, 0);
        EXPECT_LE(a->entry->temper, 127);
    }
    EXPECT_EQ(a->entry->temper, 127);
}

TEST_F(BodyContact, AnInjuryMarksThePlayerRecord) {
    m.h.Setup().SetInjuriesRule(1);
    Collide(30, 25, 90, 50);
    b->entry->info.ratings[70 - 63] = 0; // no resistance: the hard hit injures him
    PlayMatch::GiveTo(b);
    a->CollideWith(b);
    ASSERT_TRUE(b->flags & kSkaterInjured);
    EXPECT_TRUE(b->entry->flags & kRosterInjured);
    int kind = b->injuryKind;
    EXPECT_GT(kind, 0);
    PlayerRecord* record = b->entry->record;
    EXPECT_FALSE(record->Injured());
    // He lies on the ice until the other team has the puck in the neutral zone: play is stopped and the
    // injury recorded.
    b->locomotion = Skater::SkateLocomotion;
    PlayMatch::Place(a, -2000, -1000, 256);
    PlayMatch::GiveTo(a);
    ASSERT_TRUE(m.h.RunUntil([&] { return record->Injured(); }, 600));
    EXPECT_EQ(m.h.match->playState, kPlayInjury);
    EXPECT_EQ(m.h.data->injuries.rows[1][b->rosterIndex], kind);
}

TEST_F(BodyContact, AHitOnABreakawayGivesAPenaltyShot) {
    Collide(30, 20, 60, 60);
    // B carries the puck on a breakaway towards -y, past his 4000.
    PlayMatch::Place(a, 0, -5400, 256, 30);
    PlayMatch::Place(b, 0, -5000, 768, 20);
    PlayMatch::RefreshPairs();
    PlayMatch::GiveTo(b);
    g_Puck->rushState = 1;
    a->CollideWith(b);
    EXPECT_EQ(m.h.match->penaltyShotSide, 1);
    EXPECT_EQ(m.h.match->penaltyShotShooter, b->slot);
    EXPECT_EQ(m.h.match->penaltyPending, 1);
    EXPECT_EQ(g_Puck->possessionTeam, nullptr);
    EXPECT_EQ(m.h.sound.WithCode(kSoundStoppage).back().a, kStoppagePenaltyShot);
}

} // namespace
