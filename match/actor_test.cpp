#include "match/actor.h"

#include <cmath>

#include <gtest/gtest.h>

#include "match/puck.h"
#include "match/referee.h"
#include "match/team.h"
#include "match/testing/match_harness.h"

namespace {

// A round actor that records its board hits.
class Probe : public Actor {
public:
    explicit Probe(uint8_t type) : Actor(type) {}
    void BounceOffBoards() override { ++hits; }
    int hits = 0;
};

TEST(ActorBoards, SidesEndsCornersAndGlass) {
    MatchHarness h;
    struct Case {
        uint8_t type;
        int32_t x, y, z, radius, heading;
        bool hit;
        bool overGlass;
    };
    const Case cases[] = {
        {kActorSkater, 4600, 0, 0, 400, 0, true, false},
        {kActorSkater, 4500, 0, 0, 400, 0, false, false},
        {kActorSkater, -4600, 0, 500, 400, 512, true, false},   // a player always meets the low -x glass
        {kActorPuck, -4900, 3000, 400, 80, 512, false, true},   // a high puck clears the 336 glass
        {kActorPuck, 4900, 3000, 400, 80, 0, true, false},      // the +x glass is 800 there
        {kActorPuck, 0, 9950, 0, 80, 256, true, false},         // the end boards
        {kActorPuck, 0, 9950, 1300, 80, 256, false, true},      // over the end glass
        {kActorSkater, 4400, 9200, 0, 400, 128, true, false},   // deep in the +x/+y corner
        {kActorSkater, 4400, 9200, 0, 400, 600, false, false},  // heading out of the corner
        {kActorSkater, 3000, 8000, 0, 400, 128, false, false},  // inside the corner circle
        {kActorSkater, -4400, -9200, 0, 400, 640, true, false}, // the -x/-y corner
    };
    for (const Case& c : cases) {
        Probe p(c.type);
        p.SetPosition(ToFixed(c.x), ToFixed(c.y), ToFixed(c.z));
        p.SetHeading(c.heading);
        p.CollideBoards(c.radius);
        EXPECT_EQ(p.hits, c.hit ? 1 : 0) << c.x << "," << c.y;
        EXPECT_EQ(p.board.overGlass, c.overGlass) << c.x << "," << c.y;
        if (c.hit && std::abs(c.y) < 7700) {
            EXPECT_EQ(std::abs(p.board.contactX), 4904 - c.radius);
        }
        if (c.hit && std::abs(c.y) >= 7700 && std::abs(c.x) >= 2604) {
            // The contact point lies on the corner's arc.
            int32_t dx = std::abs(p.board.contactX) - 2604, dy = std::abs(p.board.contactY) - 7700;
            EXPECT_NEAR(std::sqrt(double(dx) * dx + double(dy) * dy), 1900.0, 2.0);
        }
    }
}

TEST(ActorBoards, PuckOverTheGlassGoesOutOfPlayWhenItComesDown) {
    MatchHarness h;
    ASSERT_TRUE(h.RunToDrop());
    Puck* puck = g_Puck;
    puck->SetCarrier(nullptr, nullptr);
    puck->SetPosition(ToFixed(-4900), ToFixed(3000), ToFixed(400));
    puck->CollideBoards(80);
    ASSERT_TRUE(puck->board.overGlass);
    EXPECT_EQ(h.match->playState, kPlayInPlay);
    puck->z = ToFixed(350);
    puck->x = ToFixed(-5500);
    puck->CollideBoards(80);
    EXPECT_EQ(h.match->playState, kPlayInPlay); // still above 300 inside the arena
    puck->z = ToFixed(250);
    puck->CollideBoards(80);
    EXPECT_EQ(h.match->playState, kPlayOutOfPlay);
    EXPECT_EQ(h.sound.WithCode(kSoundStoppage).back().a, 0);
}

TEST(ActorMotion, FrictionGravityAndLanding) {
    MatchHarness h;
    Probe p(kActorSkater);
    p.speed = 20000;
    p.ApplyFriction(1);
    EXPECT_EQ(p.speed, 20000 - 17141);
    p.ApplyFriction(1);
    EXPECT_EQ(p.speed, 0); // never below 0
    p.speed = 100000;
    p.z = ToFixed(10);
    p.ApplyFriction(3);
    EXPECT_EQ(p.speed, 100000); // in the air the speed is kept
    p.SetPosition(0, 0, 0);
    p.verticalSpeed = ToFixed(3);
    p.SetHeading(0);
    p.speed = ToFixed(10);
    int lands = 0;
    for (int i = 0; i < 100 && lands == 0; ++i) {
        size_t before = h.sound.events.size();
        p.MoveTicks(1);
        lands += static_cast<int>(h.sound.events.size() - before);
    }
    EXPECT_EQ(lands, 1);
    EXPECT_EQ(p.z, 0);
    EXPECT_EQ(p.verticalSpeed, 0);
    EXPECT_EQ(h.sound.events.back().code, 113);
    EXPECT_EQ(h.sound.events.back().a, 200 * 256);
}

TEST(ActorAnim, StepsSwitchesAndStrideRule) {
    MatchHarness h;
    Probe p(kActorSkater);
    p.anim.Bind(&Sequences::SkaterStride);
    FrameTicks = 4;
    p.anim.Step(); // rate 128: 64/256 frame per tick, 4 ticks: one frame
    EXPECT_EQ(p.anim.frameIndex, 1);
    FrameTicks = 1;
    // Within 10 counts of the tick counter a stride switch is refused.
    h.match->tickCounter = 100;
    p.anim.lastSwitchTick = 95;
    p.anim.Set(&Sequences::SkaterStrideFast);
    EXPECT_EQ(p.anim.sequence, &Sequences::SkaterStride);
    h.match->tickCounter = 105;
    p.anim.frameIndex = 5;
    p.anim.Set(&Sequences::SkaterStrideFast);
    EXPECT_EQ(p.anim.sequence, &Sequences::SkaterStrideFast);
    // The frame is rescaled: new count x (frame + 1) / old count - 1.
    EXPECT_EQ(p.anim.frameIndex, Sequences::SkaterStrideFast.count * 6 / Sequences::SkaterStride.count - 1);
    // Any other switch starts at frame 0.
    p.anim.Set(&Sequences::SkaterStand);
    EXPECT_EQ(p.anim.frameIndex, 0);
    // Advance stops at the last frame and reports it.
    p.anim.Bind(&Sequences::PuckFaceoff);
    FrameTicks = 15;
    for (int i = 0; i < 10; ++i)
        p.anim.Step();
    FrameTicks = 1;
    EXPECT_TRUE(p.anim.finished);
    EXPECT_EQ(p.anim.frameIndex, Sequences::PuckFaceoff.count - 1);
}

TEST(MotionTable, RowsAndNames) {
    EXPECT_EQ(AnimTables::Find(AnimTables::kSkaterMotions, "celb01", AnimTables::kSkaterRows), 0);
    EXPECT_EQ(AnimTables::Find(AnimTables::kSkaterMotions, "skat33", AnimTables::kSkaterRows), 69);
    EXPECT_EQ(AnimTables::Find(AnimTables::kSkaterMotions, "skat02", AnimTables::kSkaterRows), -1);
    int skat01 = AnimTables::Find(AnimTables::kSkaterMotions, "skat01", AnimTables::kSkaterRows);
    EXPECT_STREQ(AnimTables::kSkaterMotions[skat01].animationName, "SKAT01AF");
    int chek13 = AnimTables::Find(AnimTables::kSkaterMotions, "chek13", AnimTables::kSkaterRows);
    EXPECT_STREQ(AnimTables::kSkaterMotions[chek13].animationName, "CHEK13AA");
    // The frame numbers the simulation fixes fit the stand-in art.
    EXPECT_GE(AnimTables::MotionFrameCount(AnimTables::Find(AnimTables::kSkaterMotions, "shot02", 70)), 26);
    EXPECT_EQ(AnimTables::MotionFrameCount(AnimTables::Find(AnimTables::kSkaterMotions, "celb15", 70)), 15);
    AnimTables::Init();
    int chek01 = AnimTables::Find(AnimTables::kSkaterMotions, "chek01", 70);
    ASSERT_EQ(Sequences::Chek01Hit.count, 5);
    EXPECT_EQ(Sequences::Chek01Hit.frames[0], (chek01 << 8) | 8);
    EXPECT_EQ(Sequences::Chek01Hit.frames[4], (chek01 << 8) | 12);
    ASSERT_EQ(Sequences::Shot02Late.count, 17);
    EXPECT_EQ(Sequences::Shot02Late.frames[16] & 0xFF, 25);
    EXPECT_EQ(Sequences::WholeMotion(69)->frames[0], 69 << 8);
    EXPECT_EQ(Sequences::WholeMotion(70), nullptr);
}

TEST(Referee, SkatesInFromTheSideAndStopsShortOfTheSpot) {
    MatchHarness h;
    Referee r(h.match.get(), ToFixed(2400), ToFixed(6000));
    EXPECT_EQ(r.x, ToFixed(3900));
    EXPECT_EQ(r.heading, 512);
    EXPECT_EQ(r.stopX, ToFixed(2600));
    Referee l(h.match.get(), ToFixed(-2400), ToFixed(6000));
    EXPECT_EQ(l.x, ToFixed(-3900));
    EXPECT_EQ(l.heading, 0);
    // Once a team is in place it skates in (sound 171 with 1), glides and stops near the stop point.
    r.refState = Referee::kWaiting;
    FrameTicks = 1;
    int frames = 0;
    while (r.refState != Referee::kAtSpot && frames < 2000) {
        r.Move();
        r.anim.Step();
        r.Think();
        ++frames;
    }
    EXPECT_EQ(r.refState, Referee::kAtSpot);
    EXPECT_NEAR(WholeUnits(r.x), 2600, 450);
    EXPECT_EQ(r.speed, 0);
    EXPECT_GE(h.sound.Count(kSoundMatchEvent), 1);
}

} // namespace
