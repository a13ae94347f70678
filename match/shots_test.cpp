// Shots, pokes, the burst and taking a loose puck.
#include "match/event_hooks.h"
#include "match/skater_anims.h"
#include "match/testing/play_fixture.h"

namespace {

// Tests of shooting, poke checking, the burst and picking up a loose puck, run against a real
// match from the play fixture. The two tests on launch speed build a match for each case, while
// the Shots fixture shares one match and one home skater, so its looped cases reset puck, flags
// and timers before they act. Where the code under test rolls dice, the test first peeks at the
// coming random numbers, works out the result from them and only then makes the call.
class Shots : public ::testing::Test {
protected:
    // The expected angles and y positions in these tests hold only for a skater attacking +y. A
    // failed ASSERT here keeps the test body from running at all.
    void SetUp() override {
        ASSERT_TRUE(m.dropped);
        m.ClearTheIce();
        p = PlayMatch::Home(0); // attacks +y
        ASSERT_TRUE(p->AttacksPlusY());
    }
    PlayMatch m;
    Skater* p = nullptr;
};

// A match of its own for each shot: the goal it scores ends the play.
TEST(ShotSpeed, ASlapShotFromThePointReachesTheNetAtTheSpeedTheRatingsGive) {
    struct Case {
        int32_t y;
        bool pointShotPower;
        int multiplier;
    };
    // From the point a shooter with the point-shot power shoots four times as hard; from the slot, not.
    for (const Case& c : {Case{3000, false, 1}, Case{3000, true, 4}, Case{5000, true, 1}}) {
        PlayMatch fresh;
        ASSERT_TRUE(fresh.dropped);
        fresh.ClearTheIce();
        Skater* s = PlayMatch::Home(0);
        s->acceleration = ToFixed((80 * 216 - 1080) / 100); // shot-speed rating 80
        s->entry->info.pointShotPower = c.pointShotPower;
        s->shooting = 95;
        PlayMatch::Place(s, 0, c.y, 256);
        PlayMatch::GiveTo(s);
        s->shotKind = kShotSlap;
        s->shotTimer = 1280; // power 20
        s->ReleaseShot();
        // The rating gives an acceleration of (17280 - 1080) / 100 = 162, so the plain shots leave
        // at 20 + 162 = 182 and the powered one from 3000 at 80 + 162 = 242. The multiplier
        // touches the power alone, not the acceleration.
        int32_t launched = ToFixed(20 * c.multiplier) + s->acceleration;
        EXPECT_EQ(g_Puck->speed, launched) << c.y << " " << c.pointShotPower;
        EXPECT_EQ(g_Puck->carrier, nullptr);
        // The puck flies to the net and in: the goalie is away along the boards.
        int ticks = 0;
        // Zero stands for not there yet, which the ASSERT after the loop relies on.
        int32_t atLine = 0;
        while (fresh.h.match->playState == kPlayInPlay && ticks < 200) {
            // Read before the frame runs, because the frame that brings the puck into the net may
            // also change its speed.
            int32_t before = g_Puck->speed;
            fresh.h.Frame();
            ++ticks;
            if (fresh.h.match->goalPending || g_Puck->inNet)
                atLine = before;
            if (atLine)
                break;
        }
        ASSERT_NE(atLine, 0) << "the shot from " << c.y << " never reached the net";
        // It lost no more on the way than the ice's friction takes.
        EXPECT_LE(atLine, launched) << c.y;
        // The count includes the frame of the goal itself, whose friction is not in the speed read
        // before it, so this bound is one tick looser than it need be.
        EXPECT_GE(atLine, launched - ticks * Profile().puckFriction) << c.y;
    }
}

// A rim around the boards leaves at the build's base plus a 128th of its distance beyond the goal line, no
// slower than the build's floor. game3d divides, rounding towards zero; game2d shifts, rounding down, which
// differs in front of the goal line.
TEST(RimSpeed, ByItsDistanceFromTheGoalLineInEachBuild) {
    struct Case {
        bool game2d;
        int32_t y;
        int32_t speed; // whole units
    };
    // At 5000 the puck is 3600 short of the line at 8600, and -3600 / 128 = -28.125 becomes -28
    // when divided but -29 when shifted; at 5016 it is exactly -28 in both. The cases at y 0 show
    // the floor: -67 would leave 30 in game3d, yet 38 is expected, and -68 would leave 38 in
    // game2d, yet 42 is expected.
    const Case cases[] = {
        {false, 5000, 97 - 28}, {false, 5016, 97 - 28}, {false, 8600, 97},      {false, 9000, 97 + 3},
        {false, 1000, 97 - 59}, {false, 0, 97 - 59},    {true, 5000, 106 - 29}, {true, 5016, 106 - 28},
        {true, 8600, 106},      {true, 9000, 106 + 3},  {true, 1000, 106 - 60}, {true, 0, 106 - 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "game2d " << c.game2d << " y " << c.y);
        MatchOptions options;
        options.game2d = c.game2d;
        PlayMatch m(options);
        ASSERT_TRUE(m.dropped);
        m.ClearTheIce();
        Skater* p = PlayMatch::Home(0);
        ASSERT_TRUE(p->AttacksPlusY());
        PlayMatch::Place(p, 0, c.y, 256);
        PlayMatch::GiveTo(p);
        p->shotKind = kShotRimForehand;
        p->ReleaseShot();
        EXPECT_EQ(g_Puck->speed, ToFixed(c.speed));
        EXPECT_EQ(g_Puck->carrier, nullptr);
    }
}

TEST_F(Shots, TheSlapShotWindowByDistance) {
    struct Case {
        int32_t distance;
    };
    for (int32_t d : {2999, 3350, 3701, 11000, 12000}) {
        PlayMatch::Place(p, 0, 8600 - d, 256);
        PlayMatch::GiveTo(p);
        // Drops the shooting flag left by the case before, which would otherwise satisfy the last
        // check by itself.
        p->flags = kSkaterNormal;
        // Must be read before the call, which uses the number up. It puts the near limit between
        // 3000 and 3700, so 2999 is never a slap shot and 3701 is one for every roll, while 3350
        // is one for rolls 0 to 3 only.
        uint32_t r = PeekRandom() & 7;
        Skater::StartShotOrDump(p);
        bool slap = d > 3000 + 100 * static_cast<int32_t>(r) && d < 12000;
        EXPECT_EQ(p->shotKind == kShotSlap, slap) << d << " r " << r;
        EXPECT_TRUE(p->flags & kSkaterShooting);
    }
}

TEST_F(Shots, ForehandOrBackhandByTheFacing) {
    struct Case {
        bool handed;
        int32_t facingOff; // facing - direction to the net
        int32_t kind;
        const MotionSequence* sequence;
        int16_t offset;
    };
    // From x 0 the net lies at angle 256. A turn to +300 is a forehand for handedness 1 and a
    // backhand for 0, and -300 swaps them; the backhand's aim offset takes the sign of the turn. A
    // turn of just 20 to the backhand side still counts as a forehand.
    const Case cases[] = {
        {true, 300, kShotWristForehand, &Sequences::WristForehand, 0},
        {true, -300, kShotWristBackhand, &Sequences::WristBackhand, -170},
        {false, -300, kShotWristForehand, &Sequences::WristForehand, 0},
        {false, 300, kShotWristBackhand, &Sequences::WristBackhand, 170},
        {false, 20, kShotWristForehand, &Sequences::WristForehand, 0},
    };
    for (const Case& c : cases) {
        PlayMatch::Place(p, 0, 6000, 256);
        PlayMatch::GiveTo(p);
        p->entry->handedness = c.handed ? 1 : 0;
        p->facing = Wrap(256 + c.facingOff);
        p->StartShot();
        EXPECT_EQ(p->shotKind, c.kind) << c.handed << " " << c.facingOff;
        EXPECT_EQ(p->anim.sequence, c.sequence) << c.handed << " " << c.facingOff;
        EXPECT_EQ(p->aimOffset, c.offset) << c.handed << " " << c.facingOff;
    }
}

TEST_F(Shots, AHumanHoldingTheWindUpTooLongLosesTheShot) {
    ScriptedPads pads;
    g_HomeTeam->AddController(0, 1, 0x80);
    g_HomeTeam->MoveController(0, 0);
    PlayMatch::Place(p, 0, 4000, 256);
    PlayMatch::GiveTo(p);
    p->StartSlapShot();
    pads.pads[1].held = ScriptedPads::Button(0);
    int frames = 0;
    while ((p->flags & kSkaterShooting) && frames < 100) {
        Skater::ShootHandler(p);
        ++frames;
    }
    // 1844 counts of 34 a tick.
    EXPECT_EQ(frames, (1844 + 33) / 34);
    EXPECT_TRUE(p->CarriesPuck());
    EXPECT_EQ(p->anim.sequence, &Sequences::Stride);
}

TEST_F(Shots, AnEmptyNetIsShotAtFromPastTheCentreLine) {
    m.h.Setup().SetGoaliePulled(1, 3);
    struct Case {
        uint8_t icing;
        int32_t y;
        bool shoots;
    };
    // With icing on, the shot is refused at 100 and taken at 300, beyond centre. With it off, the
    // skater already shoots from -2000 in its own half, but not from -3000.
    for (const Case& c :
         {Case{1, 100, false}, Case{1, 300, true}, Case{0, -2000, true}, Case{0, -3000, false}}) {
        m.h.Setup().SetIcingRule(c.icing);
        PlayMatch::Place(p, 0, c.y, 256);
        PlayMatch::GiveTo(p);
        p->flags = kSkaterNormal;
        EXPECT_EQ(p->WantsToShoot(), c.shoots) << int(c.icing) << " " << c.y;
    }
}

TEST_F(Shots, APokeWithinReachKnocksThePuckLoose) {
    Skater* carrier = PlayMatch::Away(0);
    carrier->rating74 = 0;
    p->rating74 = 99;
    int lost = 0;
    for (int attempt = 0; attempt < 40; ++attempt) {
        PlayMatch::Place(carrier, 0, 1150, 768); // the puck on its stick, 600 in front of the poker
        PlayMatch::GiveTo(carrier);
        carrier->recovery = 0;
        PlayMatch::Place(p, 0, 0, 256);
        p->recovery = 0;
        p->anim.SetAt(&Sequences::Poke, 3); // the full reach
        // The target lies between 99 and 162. A first roll of 40 makes it 139, and the carrier
        // then keeps the puck on a second roll of 119 or more.
        uint32_t g = (PeekRandom(0) & 63) + 99;
        bool keeps = (PeekRandom(1) & 255) + 20 >= g;
        bool squirts = (PeekRandom(2) & 31) < 9;
        // The third roll, for where the puck goes, is made only when the carrier loses it, so a
        // kept puck uses up two numbers and a lost one three.
        uint32_t afterDraws = PeekRandom(keeps ? 2 : 3);
        p->PokeCheckHit(false);
        EXPECT_EQ(PeekRandom(), afterDraws); // the rolls were made, in their order
        if (keeps) {
            EXPECT_EQ(g_Puck->carrier, carrier);
            continue;
        }
        ++lost;
        EXPECT_EQ(carrier->recovery, 1024);
        if (squirts) {
            EXPECT_EQ(g_Puck->carrier, nullptr);
            EXPECT_EQ(g_Puck->speed, Profile().pokeKnockSpeed);
        } else {
            EXPECT_EQ(g_Puck->carrier, p);
        }
    }
    // Makes sure the forty attempts did reach the losing branch, or its checks would have proved
    // nothing.
    EXPECT_GT(lost, 0);
    // Out of reach nothing happens.
    PlayMatch::Place(carrier, 0, 1500, 768);
    PlayMatch::GiveTo(carrier);
    PlayMatch::Place(p, 0, 0, 256);
    p->anim.SetAt(&Sequences::Poke, 3);
    // The same number must still be next afterwards, which shows that a poke out of reach makes no
    // roll.
    uint32_t next = PeekRandom();
    p->PokeCheckHit(false);
    EXPECT_EQ(g_Puck->carrier, carrier);
    EXPECT_EQ(PeekRandom(), next);
}

TEST_F(Shots, TheBurstBuildsForTwentyCallsThenFades) {
    p->burstSpeed = 0;
    p->burstCount = 0;
    p->burstCap = ToFixed(100);
    for (int i = 0; i < 20; ++i)
        p->Burst();
    EXPECT_EQ(p->burstSpeed, std::min(ToFixed(100), 20 * Profile().burstStep));
    // The twenty-first call no longer builds: it brings the speed to 50 and leaves the count at
    // 20.
    p->Burst();
    EXPECT_EQ(p->burstSpeed, ToFixed(50));
    EXPECT_EQ(p->burstCount, 20);
    p->DecayBurst();
    EXPECT_EQ(p->burstSpeed, 0);
}

TEST_F(Shots, TakingALoosePuck) {
    struct Case {
        int32_t distance, off, height;
        int16_t lockout;
        bool takes;
    };
    // Each refused case breaks one limit of the first: too far at 800, too wide at 200 off the
    // facing, too high at 250, or still locked out by a recovery of 300.
    const Case cases[] = {{500, 0, 0, 0, true},   {800, 0, 0, 0, false},   {500, 200, 0, 0, false},
                          {500, 100, 0, 0, true}, {500, 0, 250, 0, false}, {500, 0, 0, 300, false}};
    for (const Case& c : cases) {
        PlayMatch::Place(p, 0, 0, 256);
        p->recovery = c.lockout;
        // A case that took the puck leaves the skater as its carrier, so it has to be set loose
        // again first.
        g_Puck->SetCarrier(nullptr, nullptr);
        int32_t dx, dy;
        AngleToVector(&dx, &dy, 256 + c.off, ToFixed(c.distance));
        g_Puck->SetPosition(dx, dy, ToFixed(c.height));
        EXPECT_EQ(p->TryTakeLoosePuck(), c.takes) << c.distance << " " << c.off << " " << c.height;
        EXPECT_EQ(p->CarriesPuck(), c.takes);
    }
}

} // namespace
