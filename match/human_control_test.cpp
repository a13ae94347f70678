// A human's pad and buttons: pad directions that follow the camera, a pad steering a skater, switching
// players, the pass a check follows, the drop pass and the goalie's buttons.
#include "match/skater_anims.h"
#include "match/testing/play_fixture.h"

namespace {

constexpr uint32_t kUp = 1u << kInputUp, kDown = 1u << kInputDown, kLeft = 1u << kInputLeft,
                   kRight = 1u << kInputRight;

TEST(PadDirections, FollowTheCamerasOctant) {
    struct Case {
        int32_t cameraHeading;
        uint32_t held;
        int32_t angle;
    };
    const Case cases[] = {
        {0, kUp, 256},         {16384, kUp, 0}, // a quarter turn of the camera
        {0, kUp | kLeft, 384}, {0, kUp | kDown | kRight, -1},
        {61440, kUp, 256},     {8192, kUp, 128}, // 15/16 of a turn rounds to octant 0; octant 1
        {0, kRight, 0},        {0, kDown | kLeft, 640},
        {32768, kUp, 768},     {0, 0, -1},
    };
    for (const Case& c : cases) {
        SetPadOctant(c.cameraHeading);
        ControllerReading r;
        r.held = c.held;
        EXPECT_EQ(PadDirectionAngle(PadToRinkDirection(r)), c.angle) << c.cameraHeading << " " << c.held;
    }
    // Each octant turns the pad by an eighth of a turn the other way.
    for (int octant = 0; octant < 8; ++octant) {
        SetPadOctant(octant * 8192);
        ControllerReading r;
        r.held = kRight;
        EXPECT_EQ(PadDirectionAngle(PadToRinkDirection(r)), (1024 - 128 * octant) & 1023) << octant;
    }
    SetPadOctant(0);
}

class HumanControl : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m.dropped);
        m.ClearTheIce();
        SetPadOctant(0);
        g_HomeTeam->AddController(0, 1, 0x80);
        int slot = g_HomeTeam->controllers[0].player;
        ASSERT_LT(slot, 5);
        p = PlayMatch::Home(slot);
        p->locomotion = Skater::SkateLocomotion;
    }
    int Run() {
        p->CheckHumanControl();
        return p->handler(p);
    }
    PlayMatch m;
    ScriptedPads pads;
    Skater* p = nullptr;
};

TEST_F(HumanControl, ThePadSteersTheSkaterAwayFromTheCamera) {
    PlayMatch::Place(p, 0, -2000, 0);
    pads.pads[1].held = kUp;
    for (int i = 0; i < 60; ++i)
        m.h.Frame();
    EXPECT_GT(WholeUnits(p->y), -2000 + 1000);
    EXPECT_LT(std::abs(WholeUnits(p->x)), 300);
    EXPECT_LE(AngleApart(p->heading, 256), 16);
    // The camera turned a quarter: up on the pad is now +x.
    SetPadOctant(16384);
    int32_t x0 = WholeUnits(p->x);
    for (int i = 0; i < 90; ++i)
        m.h.Frame();
    EXPECT_GT(WholeUnits(p->x), x0 + 800);
    EXPECT_LE(AngleApart(p->heading, 0), 16);
}

TEST_F(HumanControl, SwitchButtons) {
    PlayMatch::Place(p, 0, 0, 256);
    struct Case {
        int button;
        uint8_t option;
        int result;
    };
    const Case cases[] = {{2, 0x80, 22}, {2, 0, 22}, {5, 0x80, 24}, {5, 0, 1}};
    for (const Case& c : cases) {
        g_HomeTeam->controllers[0].flags = c.option;
        pads.pads[1].pressed = ScriptedPads::Button(c.button);
        EXPECT_EQ(Run(), c.result) << c.button << " " << int(c.option);
    }
}

TEST_F(HumanControl, TheDropPassLeavesThePuckBehind) {
    PlayMatch::Place(p, 0, 0, 256, 10);
    PlayMatch::GiveTo(p);
    pads.pads[1].pressed = ScriptedPads::Button(5);
    EXPECT_EQ(Run(), 1);
    EXPECT_EQ(g_Puck->carrier, nullptr);
    EXPECT_EQ(g_Puck->heading, 768);
    EXPECT_EQ(g_Puck->speed, Profile().dropPassSpeed);
    EXPECT_EQ(p->recovery, 1350);
}

// Check pressed while the player's own pass is on its way, during the pass motion or after it: the
// controller goes with the puck to the receiver, who gets ready to shoot it first time.
TEST_F(HumanControl, CheckWhileThePassTravelsTakesOverTheReceiver) {
    for (int checkFrame : {2, 20}) {
        SCOPED_TRACE(checkFrame);
        m.ClearTheIce();
        g_HomeTeam->MoveController(0, p->slot);
        Skater* r = PlayMatch::Home(p->slot == 1 ? 2 : 1);
        r->locomotion = Skater::SkateLocomotion;
        // The receiver out of the slot, where he would not get ready for a one-timer by himself.
        PlayMatch::Place(p, -1500, 0, 256, 20);
        PlayMatch::Place(r, 1500, 2000, 256, 20);
        PlayMatch::GiveTo(p);
        PlayMatch::RefreshPairs();
        pads.pads[1].held = kUp | kRight;
        bool passing = false, stillInFlight = false;
        for (int f = 0; f <= checkFrame; ++f) {
            pads.pads[1].pressed = f == 0            ? ScriptedPads::Button(2)
                                   : f == checkFrame ? ScriptedPads::Button(0)
                                                     : 0;
            if (f == checkFrame) {
                passing = p->flags & kSkaterFollowThrough;
                stillInFlight = g_Puck->passTarget == r;
            }
            m.h.Frame();
        }
        pads.pads[1].pressed = 0;
        ASSERT_TRUE(stillInFlight);
        EXPECT_EQ(passing, checkFrame == 2);
        EXPECT_EQ(g_HomeTeam->controllers[0].player, r->slot);
        EXPECT_EQ(r->controller, 1);
        EXPECT_EQ(p->controller, 0);
        EXPECT_TRUE(r->flags & kSkaterOneTimer);
    }
}

// A team-mate on a checking run picks up the puck and the controller moves onto him. An idle player leaves
// the check to run its course exactly as the computer would: the same hit on its target, the same length,
// no human handler while it runs; then the pad steers him, and with the pad idle he stops with the puck.
TEST_F(HumanControl, ACheckTheComputerBeganRunsOnUnderTheHumansControl) {
    struct Outcome {
        int checkFrames = 0;
        bool targetHit = false;
    };
    Skater* q = PlayMatch::Home(p->slot == 1 ? 2 : 1);
    auto runCheck = [&](bool humanTakesOver) {
        m.ClearTheIce();
        Skater* t = PlayMatch::Away(0);
        q->locomotion = Skater::SkateLocomotion;
        PlayMatch::Place(q, 0, 0, 256, 20);
        PlayMatch::Place(t, 0, 1200, 256, 0);
        PlayMatch::RefreshPairs();
        q->StartCheck(t);
        PlayMatch::GiveTo(q);
        if (humanTakesOver)
            g_HomeTeam->GiveControlToSlot(q->slot);
        EXPECT_EQ(q->controller, humanTakesOver ? 1 : 0);
        Outcome o;
        for (int f = 0; f < 400 && (q->flags & kSkaterCheckingRun); ++f) {
            m.h.Frame();
            ++o.checkFrames;
            o.targetHit = o.targetHit || (t->flags & kSkaterFalling);
            if (q->flags & kSkaterCheckingRun) {
                EXPECT_FALSE(q->flags & kSkaterHuman) << f;
                EXPECT_EQ(q->handler, &Skater::CheckingRun) << f;
            }
        }
        EXPECT_FALSE(q->flags & kSkaterCheckingRun) << "the check never ended";
        EXPECT_EQ(q->checkTarget, nullptr);
        return o;
    };
    const Outcome computer = runCheck(false);
    g_HomeTeam->MoveController(0, p->slot);
    const Outcome human = runCheck(true);
    EXPECT_TRUE(computer.targetHit);
    EXPECT_EQ(human.targetHit, computer.targetHit);
    EXPECT_EQ(human.checkFrames, computer.checkFrames);
    for (int f = 0; f < 120; ++f)
        m.h.Frame();
    EXPECT_TRUE(q->flags & kSkaterHuman);
    EXPECT_EQ(q->handler, &Skater::UserControl);
    EXPECT_EQ(q->speed, 0);
}

TEST_F(HumanControl, TheGoaliesButtons) {
    g_HomeTeam->MoveController(0, 5);
    Skater* g = PlayMatch::Home(5);
    ASSERT_EQ(g->controller, 1);
    p = g;
    PlayMatch::Place(g, 0, -8300, 256);
    // A save button with no direction: neither a save nor a dive.
    pads.pads[1].pressed = ScriptedPads::Button(1);
    Run();
    EXPECT_FALSE(g->flags & kSkaterDiveSave);
    // With a direction the goalie dives.
    pads.pads[1].held = kLeft;
    pads.pads[1].pressed = ScriptedPads::Button(1);
    Run();
    EXPECT_TRUE(g->flags & kSkaterDiveSave);
    EXPECT_EQ(AngleApart(g->heading, 512), 0);
    // Holding the puck, the same button covers it.
    g->flags = kSkaterNormal;
    g->anim.Set(&Sequences::GoalieStance);
    pads.pads[1].held = 0;
    PlayMatch::GiveTo(g);
    pads.pads[1].pressed = ScriptedPads::Button(1);
    Run();
    EXPECT_TRUE(g->flags & kSkaterGoalieCover);
    EXPECT_EQ(m.h.match->frozenCount, 3072);
}

// The switch button, pressed again and again within half a second, steps through the three team-mates nearest
// the puck and round again; after a pause it starts from the nearest, passing over the player already
// steered.
TEST_F(HumanControl, SwitchStepsThroughTheThreeNearestThePuck) {
    Team* t = g_HomeTeam;
    int mates[4], n = 0;
    for (int s = 0; s < 5; ++s)
        if (s != p->slot)
            mates[n++] = s;
    // Nearest the still puck first; the steered player farthest. None near enough to take the puck.
    PlayMatch::Place(PlayMatch::Home(mates[0]), 800, 0, 0);
    PlayMatch::Place(PlayMatch::Home(mates[1]), -1600, 0, 0);
    PlayMatch::Place(PlayMatch::Home(mates[2]), 0, 2400, 0);
    PlayMatch::Place(PlayMatch::Home(mates[3]), 0, -3200, 0);
    PlayMatch::Place(p, 3000, 3000, 0);
    PlayMatch::RefreshPairs();
    ASSERT_EQ(m.h.match->playState, kPlayInPlay);
    struct Press {
        int waitFrames;
        int steered; // index into mates
    };
    const Press presses[] = {{40, 0}, {10, 1}, {10, 2}, {10, 0}, {60, 1}};
    for (const Press& press : presses) {
        for (int f = 0; f < press.waitFrames; ++f)
            m.h.Frame();
        pads.pads[1].pressed = ScriptedPads::Button(2);
        m.h.Frame();
        pads.pads[1].pressed = 0;
        m.h.Frame();
        EXPECT_EQ(t->controllers[0].player, mates[press.steered])
            << "after " << press.waitFrames << " frames";
    }
}

// A goalie steered without the puck dives to the side the pad points across the ice, at either end of the
// rink and with the camera turned round; a direction along the ice, towards either end, neither saves nor
// dives.
TEST_F(HumanControl, TheGoalieDivesToTheSideThePadPoints) {
    g_HomeTeam->MoveController(0, 5);
    Skater* g = PlayMatch::Home(5);
    ASSERT_EQ(g->controller, 1);
    p = g;
    struct Case {
        int32_t y, facing, cameraHeading;
        uint32_t held;
        int button;
        int32_t dive; // -1: no dive
    };
    const Case cases[] = {
        {-8300, 256, 0, kLeft, 1, 512},       {-8300, 256, 0, kRight, 0, 0},
        {8300, 768, 0, kLeft, 0, 512},        {8300, 768, 0, kRight, 1, 0},
        {-8300, 256, 0, kUp | kLeft, 1, 512}, {8300, 768, 0, kDown | kRight, 0, 0},
        {-8300, 256, 32768, kLeft, 1, 0},     {8300, 768, 32768, kLeft, 0, 0},   // the camera turned round
        {-8300, 256, 16384, kUp, 1, 0},       {8300, 768, 16384, kDown, 0, 512}, // up is +x
        {-8300, 256, 16384, kLeft, 1, -1},    {8300, 768, 0, kUp, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "y " << c.y << " camera " << c.cameraHeading << " held " << c.held
                                        << " button " << c.button);
        SetPadOctant(c.cameraHeading);
        g->flags = kSkaterNormal;
        g->anim.Set(&Sequences::GoalieStance);
        PlayMatch::Place(g, 0, c.y, c.facing);
        pads.pads[1].held = c.held;
        pads.pads[1].pressed = ScriptedPads::Button(c.button);
        EXPECT_EQ(Run(), 1);
        if (c.dive < 0) {
            EXPECT_FALSE(g->flags & kSkaterDiveSave);
        } else {
            EXPECT_TRUE(g->flags & kSkaterDiveSave);
            EXPECT_EQ(AngleApart(g->heading, c.dive), 0);
        }
    }
    SetPadOctant(0);
}

// Where the setup does not pull the goalie on a delayed penalty, a device with fewer than eight buttons (a
// keyboard player, a small pad) may be switched to its goalie; a full pad never is. Here the goalie stands
// nearest the loose puck, in front of his net.
TEST(HumanSwitch, OnlyAControllerOfFewButtonsTakesItsGoalie) {
    for (uint8_t actions : {2, 4, 8}) {
        SCOPED_TRACE(int(actions));
        PlayMatch m;
        ASSERT_TRUE(m.dropped);
        ScriptedPads pads;
        pads.pads[1].actions = actions;
        g_GameData->setup.SetPullGoalieOnDelayedPenalty(0, 0);
        Team* t = g_HomeTeam;
        t->AddController(0, 1, 0x80);
        EXPECT_EQ(t->controllers[0].actions, actions);
        m.ClearTheIce();
        const int32_t end = t->OwnNetY() > 0 ? 1 : -1;
        for (int s = 0; s < 5; ++s)
            PlayMatch::Place(PlayMatch::Home(s), -3000 + 1500 * s, 0, 0);
        PlayMatch::Place(PlayMatch::Home(5), 0, end * 9500, 0);
        g_Puck->SetPosition(0, ToFixed(end * 8500), 0);
        PlayMatch::RefreshPairs();
        // Past the half second in which a second press steps on from the nearest.
        for (int f = 0; f < 40; ++f)
            m.h.Frame();
        EXPECT_EQ(t->PickControlledPlayer(0) == 5, actions < 8);
        g_GameData->setup.SetPullGoalieOnDelayedPenalty(0, 1);
    }
}

} // namespace
