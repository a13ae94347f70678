// How skaters move: braking into a reversal, turning the body, steering to a target, staying out of the
// nets, dekes and the skating animation.
#include <algorithm>
#include <cstdlib>

#include "match/skater_anims.h"
#include "match/testing/play_fixture.h"

namespace {

MatchOptions OfGame(bool game2d) {
    MatchOptions options;
    options.game2d = game2d;
    return options;
}

// One game's match with the puck dropped and the ice cleared, for a test to place the players it needs.
struct ClearIce {
    explicit ClearIce(bool game2d) : match(OfGame(game2d)) {
        if (match.dropped)
            match.ClearTheIce();
    }
    PlayMatch match;
};

class Locomotion : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m.dropped);
        m.ClearTheIce();
        p = PlayMatch::Home(1);
    }
    PlayMatch m;
    Skater* p = nullptr;
};

TEST_F(Locomotion, AReversalBrakesThenTurnsAtOnceAndAcceleratesBack) {
    PlayMatch::Place(p, 0, 0, 256, 20);
    p->heading2 = 768;
    p->targetSpeed = ToFixed(30);
    int braking = 0;
    while (p->heading == 256 && braking < 20) {
        Skater::SkateLocomotion(p, 1);
        ++braking;
    }
    // 20 units at 2.83 a tick: seven ticks of braking, the turn on the eighth.
    EXPECT_EQ(braking, 8);
    EXPECT_EQ(p->heading, 768);
    EXPECT_EQ(p->speed, 0);
    Skater::SkateLocomotion(p, 1);
    EXPECT_NEAR(p->speed, p->thrust, ToFixed(1));
    EXPECT_EQ(p->heading, 768);
}

// Thrust carries a skater up to the speed his behaviour asks for and no further (a trot stays a trot);
// asked for less than he skates, he glides down to it by the ice's friction; never past top speed and
// burst.
TEST_F(Locomotion, ThrustStopsAtTheTargetSpeed) {
    const int32_t top = p->currentTopSpeed;
    struct Case {
        int32_t speed, target;
        int32_t expected; // after five seconds
    };
    const Case cases[] = {{0, top / 3, top / 3}, {top, top / 3, top / 3}, {0, 2 * top, top}};
    for (const Case& c : cases) {
        PlayMatch::Place(p, 0, 0, 0);
        p->speed = c.speed;
        p->burstSpeed = 0;
        int32_t before = p->speed;
        for (int t = 0; t < 300; ++t) {
            p->heading2 = 0;
            p->targetSpeed = c.target;
            Skater::SkateLocomotion(p, 1);
            if (c.speed > c.target) {
                ASSERT_GE(p->speed, before - Profile().actorFriction) << t;
            }
            before = p->speed;
        }
        EXPECT_EQ(p->speed, c.expected) << c.speed << " " << c.target;
    }
}

TEST_F(Locomotion, TheBodyTurnsAtMost22ATick) {
    p->facing = 0;
    p->heading3 = 512;
    p->angularSpeed = 0;
    int ticks = 0;
    int32_t before = p->facing;
    // The turn settles within 5 of its target (finer steps round to nothing).
    while (AngleApart(p->facing, 512) > 5 && ticks < 100) {
        p->Turn(1);
        EXPECT_LE(std::abs(AngleDiff(before, p->facing)), 22);
        before = p->facing;
        ++ticks;
    }
    EXPECT_GE(ticks, 24);
    EXPECT_LT(ticks, 100);
}

TEST_F(Locomotion, SteeringToATarget) {
    // Far behind: the desired heading turns at most a quarter turn from the heading.
    PlayMatch::Place(p, 0, 0, 256);
    p->targetX = 0;
    p->targetY = ToFixed(-2500);
    p->SteerToTarget();
    EXPECT_EQ(AngleApart(p->heading2, 256), 256);
    // Near: straight at it, at half the distance as speed.
    p->targetX = ToFixed(1000);
    p->targetY = 0;
    int32_t speed = p->SteerToTarget();
    EXPECT_EQ(p->heading2, 0);
    EXPECT_NEAR(speed, ToFixed(500), ToFixed(8));
}

// The bench lies behind the boards. A player sent there from along the boards, facing away from it, turns
// into the ice and comes round; were he to turn towards the boards he would only press into them and
// slide on along them, and the faceoff would wait for him for good.
TEST(LocomotionAlongTheBoards, APlayerComesRoundToTheBench) {
    struct Case {
        int32_t x, y, heading;
    };
    const Case cases[] = {
        {-4506, 6900, 259},  // on the bench side, facing up the ice away from the bench
        {-4506, 3000, 250},  // the same, turned a little off the boards
        {-4506, -6000, 768}, // at the other end, facing down the ice away from it
        {-2000, 6000, 256},  // in the open ice
    };
    for (bool game2d : {false, true}) {
        for (int ticksAFrame : {1, 3}) { // a frame of game2d's runs several ticks
            for (const Case& c : cases) {
                const ClearIce ice(game2d);
                ASSERT_TRUE(ice.match.dropped);
                Skater* p = PlayMatch::Home(3);
                PlayMatch::Place(p, c.x, c.y, c.heading, 4);
                p->flags = kSkaterNormal | kSkaterToBench;
                p->locomotion = Skater::SkateLocomotion;
                FrameTicks = static_cast<uint16_t>(ticksAFrame);
                for (int frame = 0; frame < 1200 && !(p->flags & kSkaterAtBench); ++frame) {
                    Skater::SkateToBench(p);
                    g_HomeTeam->MovePlayers();
                    g_HomeTeam->ResolveCollisions();
                }
                FrameTicks = 1;
                EXPECT_TRUE(p->flags & kSkaterAtBench)
                    << (game2d ? "game2d " : "game3d ") << ticksAFrame << " ticks: from " << c.x << "," << c.y
                    << " stuck at " << WholeUnits(p->x) << "," << WholeUnits(p->y);
            }
        }
    }
}

// A player behind or beside a net, sent to his faceoff place in front of it, comes round the net. Where the
// way to his place runs square across a side of the net's frame, either way round is as short; a choice
// that swung with every step would walk him to and fro on the spot, and the faceoff would wait for him for
// good.
TEST(LocomotionRoundTheNet, APlayerComesRoundToHisFaceoffPlace) {
    struct Case {
        bool goalie;
        bool away; // the away side defends the +y net
        int32_t x, y, heading;
        int32_t placeX, placeY;
    };
    const Case cases[] = {
        {true, true, 958, 9053, 384, 150, 8200},       // behind the corner of his own net
        {true, true, -958, 9053, 640, -150, 8200},     // the same on the other side
        {true, false, 958, -9053, 640, 150, -8200},    // at the other net
        {true, true, 0, 9300, 256, 0, 8200},           // square behind it
        {true, true, 700, 8700, 256, -150, 8200},      // beside it, to the far side of the crease
        {false, true, 958, -9053, 640, -2400, -6000},  // a skater behind the net he attacks
        {false, false, -500, -9300, 768, 2200, -7400}, // a skater behind his own net
    };
    for (bool game2d : {false, true}) {
        for (int ticksAFrame : {1, 3}) {
            for (const Case& c : cases) {
                const ClearIce ice(game2d);
                ASSERT_TRUE(ice.match.dropped);
                Skater* p = c.away ? PlayMatch::Away(c.goalie ? 5 : 3) : PlayMatch::Home(c.goalie ? 5 : 3);
                ASSERT_EQ(p->IsGoalie(), c.goalie);
                PlayMatch::Place(p, c.x, c.y, c.heading, 10);
                p->flags = kSkaterToFaceoff;
                p->faceoffX = ToFixed(c.placeX);
                p->faceoffY = ToFixed(c.placeY);
                p->locomotion = c.goalie ? Skater::GoalieLocomotion : Skater::SkateLocomotion;
                FrameTicks = static_cast<uint16_t>(ticksAFrame);
                for (int frame = 0; frame < 600 && !(p->flags & kSkaterFaceoff); ++frame) {
                    Skater::ReturnToPlay(p);
                    p->team->MovePlayers();
                }
                FrameTicks = 1;
                EXPECT_TRUE(p->flags & kSkaterFaceoff)
                    << (game2d ? "game2d " : "game3d ") << ticksAFrame << " ticks: from " << c.x << "," << c.y
                    << " stuck at " << WholeUnits(p->x) << "," << WholeUnits(p->y);
            }
        }
    }
}

// A player who turns slowly, trotting past his faceoff place with it off to one side, comes onto it: his
// turning circle at a trot (about 1200 for the least thrust, a rating 68 of 0) is wider than the way left,
// and he circled the place until the faceoff's time ran out. A normal turner comes onto it as before.
TEST(LocomotionToTheFaceoff, ASlowTurnerComesOntoHisPlace) {
    struct Case {
        const char* name;
        int32_t x, y, heading; // trotting square past the place
        int32_t placeX, placeY;
    };
    const Case cases[] = {
        {"beside the centre dot", 850, 0, 256, 0, 0},
        {"below the centre dot", 0, -850, 0, 0, 0},
        {"wide of a place by an end dot", -1410, 5728, 756, -600, 5700},
    };
    for (bool game2d : {false, true})
        for (int ticksAFrame : {1, 3})
            for (int rating68 : {0, 40, 80})
                for (const Case& c : cases) {
                    const ClearIce ice(game2d);
                    ASSERT_TRUE(ice.match.dropped);
                    Skater* p = PlayMatch::Home(0);
                    PlayerInfo info = p->entry->info;
                    info.ratings[68 - 63] = static_cast<uint8_t>(rating68);
                    p->thrust = Profile().skaterSpeeds(info, false).turnRate;
                    PlayMatch::Place(p, c.x, c.y, c.heading, 21);
                    p->flags = kSkaterToFaceoff;
                    p->faceoffX = ToFixed(c.placeX);
                    p->faceoffY = ToFixed(c.placeY);
                    p->locomotion = Skater::SkateLocomotion;
                    FrameTicks = static_cast<uint16_t>(ticksAFrame);
                    int frames = 0;
                    for (; frames < 3600 && !(p->flags & kSkaterFaceoff); ++frames) {
                        Skater::ReturnToPlay(p);
                        p->team->MovePlayers();
                    }
                    FrameTicks = 1;
                    // Ten seconds is more than a trot round a circle of the place's distance.
                    EXPECT_LT(frames, 600)
                        << (game2d ? "game2d " : "game3d ") << ticksAFrame << " ticks, rating " << rating68
                        << ", " << c.name << ": at " << WholeUnits(p->x) << "," << WholeUnits(p->y);
                }
}

// A chaser with a goalie standing between him and a loose puck behind the net goes round the goalie. His
// way runs along the rink there, and the half of the turns round a goalie that it points into swung with
// each step he took across the line to the puck: he stood pressing the goalie, turning to and fro. With
// the goalie at a post he went to and fro where that rule met the target's side of the goalie, and from
// the mouth the net's way round led him into the goalie, who bounced him off the net: two chasers pressed
// there for minutes with the puck still behind the net.
TEST(LocomotionRoundTheGoalie, AChaserGoesRoundTheGoalieToThePuckBehindTheNet) {
    struct Case {
        bool away;           // the away side defends the +y net; its chaser meets his own goalie there
        bool homeGoalieAway; // the home chaser meets the other side's goalie, at the net he attacks
        int32_t x, y, goalieX, goalieY, puckX, puckY;
    };
    const Case cases[] = {
        {false, false, -391, -7936, -394, -8434, -396, -9667}, // his own goalie, the puck a step to -x
        {false, false, 391, -7936, 394, -8434, 396, -9667},    // the same to +x
        {true, false, 391, 7936, 394, 8434, 396, 9667},        // at the other end
        {false, true, -405, 7886, -400, 8390, -326, 9831},     // the goalie of the net he attacks
        // The goalie at one post, the puck straight behind him: the shorter way round the net passes him.
        {true, false, 725, 7151, 445, 8377, 442, 9294},      // his own goalie, from out wide
        {true, false, -38, 8368, 445, 8377, 442, 9294},      // from the mouth
        {true, false, -100, 8000, 445, 8377, 442, 9294},     // from the slot
        {false, true, 42, 7987, 445, 8377, 442, 9294},       // the other side's goalie, from straight below
        {false, true, 340, 6227, 445, 8377, 442, 9294},      // from the top of the zone
        {false, false, 38, -8368, -445, -8377, -442, -9294}, // at the other end, the other post
    };
    for (bool game2d : {false, true}) {
        for (int ticksAFrame : {1, 3}) {
            for (const Case& c : cases) {
                const ClearIce ice(game2d);
                ASSERT_TRUE(ice.match.dropped);
                Skater* p = c.away ? PlayMatch::Away(3) : PlayMatch::Home(3);
                Skater* g = c.away || c.homeGoalieAway ? PlayMatch::Away(5) : PlayMatch::Home(5);
                ASSERT_TRUE(g->IsGoalie());
                PlayMatch::Place(p, c.x, c.y, c.y < 0 ? 768 : 256, 5);
                PlayMatch::Place(g, c.goalieX, c.goalieY, c.y < 0 ? 256 : 768);
                g_Puck->SetPosition(ToFixed(c.puckX), ToFixed(c.puckY), 0);
                p->locomotion = Skater::SkateLocomotion;
                PlayMatch::RefreshPairs();
                FrameTicks = static_cast<uint16_t>(ticksAFrame);
                int32_t nearest = 1 << 30;
                for (int frame = 0; frame < 300 && nearest > 500; ++frame) {
                    g_OnIceSlots->Update(false);
                    Skater::Defend(p);
                    p->team->MovePlayers();
                    p->team->ResolveCollisions();
                    p->ApplyImpulse();
                    int32_t d = 0;
                    VecLength(&d, p->x, p->y, ToFixed(c.puckX), ToFixed(c.puckY));
                    nearest = std::min(nearest, WholeUnits(d));
                }
                FrameTicks = 1;
                EXPECT_LE(nearest, 500)
                    << (game2d ? "game2d " : "game3d ") << ticksAFrame << " ticks: from " << c.x << "," << c.y
                    << " stuck at " << WholeUnits(p->x) << "," << WholeUnits(p->y);
            }
        }
    }
}

TEST_F(Locomotion, SkatersStayOutOfTheNetAndSlideAlongIt) {
    // Into the back of the net at -y, and from either side into its frame.
    struct Case {
        int32_t x, y, heading;
    };
    const Case cases[] = {{0, -9500, 256}, {-1050, -8900, 0}, {1050, -8800, 512}};
    for (const Case& c : cases) {
        PlayMatch::Place(p, c.x, c.y, c.heading, 20);
        p->heading2 = c.heading;
        p->locomotion = Skater::SkateLocomotion;
        for (int t = 0; t < 60; ++t) {
            g_HomeTeam->MovePlayers();
            int32_t wx = WholeUnits(p->x), wy = WholeUnits(p->y);
            EXPECT_FALSE(std::abs(wx) < 540 && wy > -9160 && wy < -8610)
                << c.x << "," << c.y << " tick " << t;
        }
    }
    // Crossing the back of the frame: put back outside it, sliding along it at speed 8.
    PlayMatch::Place(p, 100, -9350, 256, 20);
    p->prevX = p->x;
    p->prevY = p->y;
    p->y = ToFixed(-9150);
    p->CollideWithNet();
    EXPECT_LT(WholeUnits(p->y), -9300);
    EXPECT_EQ(AngleApart(p->heading, 0) == 0 || AngleApart(p->heading, 512) == 0, true) << p->heading;
    EXPECT_EQ(p->speed, Profile().netSlideSpeed);
}

TEST_F(Locomotion, SkatingAnimationByTurnAndSpeed) {
    struct Case {
        bool backwards;
        int32_t turn;          // desired heading - heading
        int32_t speed, target; // whole units
        bool burst, handed;
        const MotionSequence* expected;
    };
    const Case cases[] = {
        {false, 0, 10, 30, false, false, &Sequences::Stride},
        {false, 20, 10, 30, true, false, &Sequences::Sprint},
        {false, 100, 10, 30, false, false, &Sequences::Stride}, // a gentle turn is skated in stride
        {false, 200, 10, 30, false, false, &Sequences::CrossLeft},
        {false, -200, 10, 30, false, false, &Sequences::CrossRight},
        {false, -200, 10, 30, false, true, &Sequences::CrossLeft}, // the other hand turns the other way
        {false, 300, 10, 30, false, false, &Sequences::TightLeft},
        {false, 500, 20, 30, false, false, &Sequences::StopLeft}, // a hard turn at speed: a hockey stop
        {false, 500, 5, 30, false, false, &Sequences::Stride},    // too slow to stop
        {false, 0, 10, 0, false, false, &Sequences::Stand},
        {true, 0, 10, 30, false, false, &Sequences::BackStride},
        {true, 0, 5, 0, false, false, &Sequences::Stand},
        {true, 0, 20, 0, false, false, &Sequences::BackStop},
    };
    for (const Case& c : cases) {
        PlayMatch::Place(p, 0, 0, 256, c.speed);
        p->targetSpeed = ToFixed(c.target);
        p->heading2 = Wrap(256 + c.turn);
        p->facing = 256;
        p->burstSpeed = c.burst ? ToFixed(5) : 0;
        p->backwards = c.backwards;
        p->entry->handedness = c.handed ? 1 : 0;
        p->anim.Set(&Sequences::Glide);
        p->ChooseSkatingAnim();
        EXPECT_EQ(p->anim.sequence, c.expected) << c.turn << " " << c.speed << " " << c.backwards;
    }
}

TEST_F(Locomotion, ACarrierDekesAroundAnOpponentInFront) {
    Skater* o = PlayMatch::Away(0);
    PlayMatch::Place(p, 0, 0, 256, 20);
    PlayMatch::Place(o, 100, 700, 768); // close in front, a little to the right
    PlayMatch::GiveTo(p);
    PlayMatch::RefreshPairs();
    p->entry->info.ratings[68 - 63] = 60;
    uint32_t r = PeekRandom() & 31;
    p->PickDeke();
    EXPECT_EQ(p->dekeCount, 60 < 50 + static_cast<int>(r) ? 2 : 8);
    // Away from the opponent on its right: a quarter turn to the left.
    EXPECT_EQ(p->dekeHeading, 256 + 256);
    // Nobody in front: no deke.
    p->dekeCount = 0;
    PlayMatch::Place(o, 3000, -3000, 768);
    PlayMatch::RefreshPairs();
    p->PickDeke();
    EXPECT_EQ(p->dekeCount, 0);
}

// A carrier pressed against the boards with an opponent close in front on the ice side: the deke away from
// the opponent would be a deke into the boards, and picked again and again it pins him there at a crawl.
// He makes no deke there, and keeps to his way; in the open ice the same opponent still draws the deke.
TEST_F(Locomotion, ACarrierOnTheBoardsDoesNotDekeIntoThem) {
    struct Case {
        int32_t x, y, heading; // the carrier, along the boards
        int32_t ox, oy;        // the opponent, close in front on the ice side
    };
    const Case cases[] = {
        {2700, -9600, 0, 3300, -9350},     // along the end boards in his own corner
        {4504, 1000, 256, 4250, 1600},     // up the side boards
        {-4504, -1000, 768, -4250, -1600}, // down the other side
    };
    for (const Case& c : cases) {
        for (bool onBoards : {true, false}) {
            Skater* o = PlayMatch::Away(0);
            PlayMatch::Place(o, c.ox, c.oy, c.heading + 512);
            PlayMatch::Place(p, c.x, c.y, c.heading, 4);
            PlayMatch::GiveTo(p);
            PlayMatch::RefreshPairs();
            p->board.hit = onBoards;
            p->dekeCount = 0;
            p->dekeHeading = static_cast<int16_t>(c.heading);
            p->PickDeke();
            const int32_t intoIce = PolarTo(p->x, p->y, 0, 0).angle;
            if (onBoards)
                EXPECT_TRUE(p->dekeCount == 0 || AngleApart(p->dekeHeading, intoIce) < 256)
                    << "from " << c.x << "," << c.y << ": a deke to " << p->dekeHeading;
            else
                EXPECT_GT(p->dekeCount, 0) << "from " << c.x << "," << c.y << " in the open";
        }
    }
}

TEST_F(Locomotion, TheNetMeetsAPlayerBeforeHeMoves) {
    // Pushed into the frame since the last tick (by a check, say): the net puts him back out first.
    PlayMatch::Place(p, 100, -9350, 768, 0);
    p->prevX = p->x;
    p->prevY = p->y;
    p->y = ToFixed(-9150);
    p->locomotion = Skater::SkateLocomotion;
    p->heading2 = 768;
    p->targetSpeed = 0;
    g_HomeTeam->MovePlayers();
    EXPECT_LT(WholeUnits(p->y), -9300);
}

TEST_F(Locomotion, APlayerThrownIntoTheBoardsIsHeard) {
    SoundArg heard[2] = {};
    for (bool hardCheck : {true, false}) {
        PlayMatch::Place(p, 4504, 0, 0, 20);
        p->flags = kSkaterNormal | kSkaterFalling;
        p->boardCooldown = 0;
        p->anim.Set(hardCheck ? Sequences::HardCheckFall : &Sequences::Falls[4]);
        p->board.contactX = 4504;
        p->board.contactY = 0;
        p->board.boardsAngle = 256;
        int before = m.h.sound.Count(kSoundPlayerBoards);
        p->BounceOffBoards();
        ASSERT_EQ(m.h.sound.Count(kSoundPlayerBoards), before + 1);
        heard[hardCheck] = m.h.sound.WithCode(kSoundPlayerBoards).back().a;
        EXPECT_EQ(p->boardCooldown, 1638);
    }
    // Off the boards the event carries the level as a loudness (x 256), into them half the level so.
    EXPECT_GE(heard[false], 100 * 256);
    EXPECT_EQ(heard[true], heard[false] / 256 / 2 * 256);
}

} // namespace
