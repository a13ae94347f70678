// Passes and the behaviours that place the skaters: choosing a receiver, leading him, forward passes,
// the breakaway's path, the faceoff, the pressure on a skater and what the dispatch gives a receiver or a
// skater whose puck is too fresh to shoot.
#include <cstdlib>

#include "match/rink.h"
#include "match/skater_anims.h"
#include "match/testing/play_fixture.h"

namespace {

class Passes : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m.dropped);
        m.ClearTheIce();
        p = PlayMatch::Home(0);
        PlayMatch::Place(p, 0, -4000, 256);
        PlayMatch::GiveTo(p);
    }
    PlayMatch m;
    Skater* p = nullptr;
};

TEST_F(Passes, AHumansPassGoesToTheBestPlacedTeamMateInItsDirection) {
    Skater* near = PlayMatch::Home(1);
    Skater* far = PlayMatch::Home(2);
    PlayMatch::Place(near, 0, -500, 256);  // 3500 straight ahead
    PlayMatch::Place(far, 200, 5200, 256); // beyond 9000
    PlayMatch::RefreshPairs();
    p->heading2 = 256;
    p->Pass(kPassFlat);
    EXPECT_EQ(g_Puck->passTarget, near);
    EXPECT_EQ(near->passIncoming, 32767);
    EXPECT_TRUE(p->flags & kSkaterFollowThrough);
    // Only the far one: the puck goes blind along the heading.
    PlayMatch::GiveTo(p);
    PlayMatch::Place(near, -4400, -8000, 256);
    PlayMatch::RefreshPairs();
    p->Pass(kPassFlat);
    EXPECT_EQ(g_Puck->passTarget, nullptr);
    EXPECT_EQ(g_Puck->carrier, nullptr);
    EXPECT_EQ(g_Puck->heading, 256);
    EXPECT_EQ(g_Puck->speed, p->passSpeed);
}

TEST_F(Passes, ForwardPassesOnlyGoForwardAndNeverAcrossAnOpponent) {
    Skater* mate = PlayMatch::Home(1);
    Skater* opp = PlayMatch::Away(1);
    struct Case {
        int32_t mateX, mateY;
        int32_t oppX, oppY;
        bool passes;
    };
    const Case cases[] = {
        {1000, -1500, 4400, 6000, true},  // ahead, open
        {1500, -5500, 4400, 6000, false}, // behind
        {3000, -3900, 4400, 6000, false}, // sideways
        {1000, -1500, 0, -3000, false},   // an opponent in front of the passer
    };
    for (const Case& c : cases) {
        PlayMatch::Place(p, 0, -4000, 256);
        PlayMatch::GiveTo(p);
        PlayMatch::Place(mate, c.mateX, c.mateY, 256);
        PlayMatch::Place(opp, c.oppX, c.oppY, 768);
        PlayMatch::RefreshPairs();
        bool passed = p->ChoosePass(&Skater::ScoreForwardPass);
        EXPECT_EQ(passed, c.passes) << c.mateX << "," << c.mateY << " opp " << c.oppX << "," << c.oppY;
        if (passed) {
            EXPECT_EQ(g_Puck->passTarget, mate);
            EXPECT_LT(g_Puck->heading, 512); // up the ice
        }
    }
}

TEST_F(Passes, AReceiverOutskatingThePuckGetsNoPass) {
    Skater* mate = PlayMatch::Home(1);
    PlayMatch::Place(mate, 0, -2500, 256, 180); // flying away up the ice
    int32_t angle, distance;
    EXPECT_FALSE(p->PassLeadPoint(mate, ToFixed(30), &angle, &distance));
    EXPECT_FALSE(p->PassTo(mate, kPassFlat));
    EXPECT_EQ(g_Puck->carrier, p);
    // Standing still, he is led to a point 400 along the way he turns to receive it (away from the puck's
    // x here), and faces that way.
    PlayMatch::Place(mate, 0, -2500, 256, 0);
    ASSERT_TRUE(p->PassLeadPoint(mate, ToFixed(60), &angle, &distance));
    EXPECT_EQ(mate->heading3, 512);
    int32_t lead, leadDistance;
    VecToAngleDist(&lead, &leadDistance, g_Puck->x, g_Puck->y, ToFixed(-400), ToFixed(-2500));
    EXPECT_LE(AngleApart(angle, lead), 2);
    EXPECT_NEAR(WholeUnits(distance), WholeUnits(leadDistance), 10);
}

// The puck slows by the build's friction each step of two ticks: at 30 a tick it covers about 1750 before
// it stops in game3d and 1605 in game2d, and reaches a still receiver's lead point within 300 of that.
TEST(PassLeadPoint, ThePuckReachesAsFarAsItsSlowDownAllows) {
    struct Case {
        bool game2d;
        int32_t lead; // the lead point's distance straight ahead of the puck
        bool found;
    };
    const Case cases[] = {
        {false, 1500, true}, {false, 1980, true}, {false, 2100, false},
        {true, 1500, true},  {true, 1860, true},  {true, 1980, false},
    };
    for (const Case& c : cases) {
        MatchOptions options;
        options.game2d = c.game2d;
        PlayMatch m(options);
        ASSERT_TRUE(m.dropped);
        m.ClearTheIce();
        Skater* p = PlayMatch::Home(0);
        Skater* mate = PlayMatch::Home(1);
        PlayMatch::Place(p, 0, -4000, 256);
        PlayMatch::GiveTo(p);
        // Still and beside the puck's line, he turns to receive towards it: the lead point is 400 along,
        // on the line.
        mate->SetPosition(g_Puck->x + ToFixed(400), g_Puck->y + ToFixed(c.lead), 0);
        mate->SetHeading(256);
        mate->speed = mate->targetSpeed = 0;
        int32_t angle, distance;
        bool found = p->PassLeadPoint(mate, ToFixed(30), &angle, &distance);
        EXPECT_EQ(found, c.found) << c.game2d << " " << c.lead;
        if (found) {
            EXPECT_NEAR(WholeUnits(distance), c.lead, 2) << c.game2d << " " << c.lead;
            EXPECT_LE(AngleApart(angle, 256), 1);
        }
    }
}

TEST_F(Passes, TheBreakawaysPathForATeamAttackingMinusY) {
    Skater* s = PlayMatch::Away(0);
    ASSERT_FALSE(s->AttacksPlusY());
    s->flags = kSkaterBreakaway;
    s->waypointSide = 0;
    // Each waypoint in turn, once the one before is passed.
    const int32_t expected[4][2] = {{-500, -3000}, {500, -4500}, {-100, -6000}, {300, -7200}};
    const int32_t from[4] = {-1000, -2900, -4400, -5900};
    for (int w = 0; w < 4; ++w) {
        PlayMatch::Place(s, 0, from[w], 768, 20);
        PlayMatch::GiveTo(s);
        s->substate = 0;
        s->waypointSide = 0;
        bool flips = w == 0 && (PeekRandom() & 3) == 0;
        Skater::Breakaway(s);
        int32_t sign = flips ? -1 : 1;
        EXPECT_NEAR(WholeUnits(s->targetX), sign * expected[w][0], 5) << w;
        EXPECT_EQ(WholeUnits(s->targetY), expected[w][1]) << w;
    }
}

TEST_F(Passes, APlayerForTheBenchDoesNotTakeTheDraw) {
    Skater* s = PlayMatch::Home(1);
    s->flags = kSkaterFaceoff | kSkaterToBench;
    s->faceoffTaker = 1;
    EXPECT_EQ(Skater::FaceoffTake(s), 1);
    EXPECT_TRUE(s->flags & kSkaterToFaceoff);
    // The dispatch then sends him on his way.
    s->SelectHandler();
    EXPECT_EQ(s->handler, Skater::ReturnToPlay);
}

// A chaser aims where the puck or its carrier will be, but no nearer the boards than his body lets him:
// aiming past them, he would stride on the spot against them.
TEST_F(Passes, AChaserAimsNoFurtherThanHeCanSkate) {
    struct Case {
        const char* what;
        bool carried;
        int32_t x, y, heading;
    };
    const Case cases[] = {
        {"a carrier racing for the side boards", true, 4000, -3000, 0},
        {"a loose puck sliding to the side boards", false, -4300, 2000, 512},
        {"a loose puck sliding to the end boards", false, -2000, 9300, 256},
    };
    Skater* chaser = PlayMatch::Away(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PlayMatch::Place(chaser, 0, 0, 0);
        if (c.carried) {
            PlayMatch::Place(p, c.x, c.y, c.heading, 40);
            PlayMatch::GiveTo(p);
        } else {
            g_Puck->SetCarrier(nullptr, nullptr);
            g_Puck->SetPosition(ToFixed(c.x), ToFixed(c.y), 0);
            g_Puck->SetHeading(c.heading);
            g_Puck->speed = ToFixed(40);
        }
        PlayMatch::RefreshPairs();
        Skater::Defend(chaser);
        EXPECT_LE(std::abs(WholeUnits(chaser->targetX)), kRinkHalfWidth - chaser->radius);
        EXPECT_LE(std::abs(WholeUnits(chaser->targetY)), kRinkHalfLength - chaser->radius);
    }
}

// A chase ends once his own side has the puck. Its countdown ends with it: left running, it kept him on the
// chase's last aim, where a team-mate chasing with him aimed too, while his play went unasked.
TEST_F(Passes, AChaseEndsWithItsCountdown) {
    struct Case {
        const char* what;
        Skater* chaser;
        bool chasing;
    };
    const Case cases[] = {
        {"an opponent carries it", PlayMatch::Away(1), true},
        {"a team-mate took it", PlayMatch::Home(1), false},
        {"he took it himself", p, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PlayMatch::Place(c.chaser, 1500, -2000, 768);
        c.chaser->flags |= kSkaterChase;
        c.chaser->holdTimer = 5000;
        PlayMatch::RefreshPairs();
        c.chaser->SelectHandler();
        EXPECT_EQ((c.chaser->flags & kSkaterChase) != 0, c.chasing);
        EXPECT_EQ(c.chaser->holdTimer, c.chasing ? 5000 : 0);
        c.chaser->flags &= ~kSkaterChase;
    }
}

// A defender holding his zone who comes away with the puck: he never pokes at his own puck, and he skates
// on with it rather than standing in a loop of stick checks until an opponent takes it.
TEST_F(Passes, ADefenderWithThePuckChecksNobodyForIt) {
    p->action = kActionDefendZone;
    p->handler = Skater::DefendZone;
    p->locomotion = Skater::SkateLocomotion;
    const int32_t startY = p->y;
    for (int frame = 0; frame < 40 && p->CarriesPuck(); ++frame) {
        p->handler(p);
        p->locomotion(p, 1);
        ASSERT_FALSE(p->flags & (kSkaterPokeCheck | kSkaterCheckingRun)) << frame;
        ASSERT_EQ(p->handler, &Skater::DefendZone) << frame;
    }
    EXPECT_TRUE(p->CarriesPuck());
    EXPECT_NE(p->y, startY);
}

TEST_F(Passes, PressureFromOpponentsInFrontAndBehind) {
    struct Case {
        int32_t dx, dy; // of the opponent from the skater (heading +y)
        bool goalie;
        int pressure;
    };
    const Case cases[] = {
        {0, 320, false, 85 - 10},  // in front, 320 away
        {0, -320, false, 60 - 10}, // right behind
        {0, -1500, false, 0},      // behind but too far
        {0, 320, true, 85 - 20},   // a goalie counts double the distance
        {1000, 0, false, 0},       // beside
    };
    Skater* o = PlayMatch::Away(1);
    Skater* g = PlayMatch::Away(5);
    for (const Case& c : cases) {
        m.ClearTheIce();
        PlayMatch::Place(p, 0, 0, 256);
        Skater* who = c.goalie ? g : o;
        PlayMatch::Place(who, c.dx, c.dy, 768);
        PlayMatch::RefreshPairs();
        p->pressureTick = 0xFFFF;
        EXPECT_EQ(p->Pressure(), c.pressure) << c.dx << "," << c.dy;
    }
}

TEST_F(Passes, TheDispatchLeavesAReceiverToItsPassAndAFreshPuckUnshot) {
    Skater* r = PlayMatch::Home(1);
    PlayMatch::Place(r, 0, 0, 256);
    g_Puck->SetCarrier(nullptr, nullptr);
    ReleasePass(r, 256, ToFixed(40));
    g_Puck->SelectCallback();
    EXPECT_EQ(r->handler, Skater::AwaitPass);
    r->flags = kSkaterNormal;
    EXPECT_EQ(r->SelectHandler(), 1);
    r->ChooseAction();
    EXPECT_EQ(r->handler, Skater::AwaitPass);
    // A carrier told to shoot or to pass to a script's receiver while the puck is still fresh: nothing.
    for (uint8_t action : {kActionShoot, kActionCoachShot, kActionScriptedPass}) {
        PlayMatch::GiveTo(p);
        p->shotPassDelay = 1024;
        p->action = action;
        p->handler = nullptr;
        m.h.match->tickCounter = 1; // the other side's turn with the scripts: the action stays
        p->ChooseAction();
        EXPECT_EQ(p->handler, nullptr) << int(action);
        EXPECT_TRUE(p->CarriesPuck());
    }
}

} // namespace
