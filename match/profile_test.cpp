// The two games' builds of one simulation: the same seeded match under game3d's and game2d's profiles,
// with each difference where the sprite game has it and the rest alike.
#include <cstdlib>
#include <vector>

#include "match/referee.h"
#include "match/scoreclock.h"
#include "match/skater_anims.h"
#include "match/testing/play_fixture.h"

namespace {

MatchOptions OptionsFor(bool game2d) {
    MatchOptions o;
    o.game2d = game2d;
    o.seed = 7;
    return o;
}

struct Start {
    int32_t x, y, heading, topSpeed, turnRate;
    uint32_t flags;
    uint16_t anim;
};

// Every player as the period starts: where he stands, his speeds and the frame he shows.
std::vector<Start> StartOfPlay(bool game2d) {
    TeamsMatch m(0, OptionsFor(game2d));
    m.h.match->StartGame();
    std::vector<Start> out;
    for (Team* t : {g_HomeTeam, g_AwayTeam})
        for (Skater* p : t->slots)
            if (p)
                out.push_back({p->x, p->y, p->heading, p->topSpeed, p->thrust, p->flags, p->anim.Frame()});
    return out;
}

TEST(Profiles, TheSameStartWithTheSpritesSpeedsAndFrames) {
    std::vector<Start> g3 = StartOfPlay(false), g2 = StartOfPlay(true);
    ASSERT_EQ(g3.size(), g2.size());
    ASSERT_FALSE(g3.empty());
    for (size_t i = 0; i < g3.size(); ++i) {
        EXPECT_EQ(g2[i].x, g3[i].x) << i;
        EXPECT_EQ(g2[i].y, g3[i].y) << i;
        EXPECT_EQ(g2[i].heading, g3[i].heading) << i;
        EXPECT_EQ(g2[i].flags, g3[i].flags) << i;
        // Faster and quicker to turn on the sprite rink; frames from the sprite animations (5-96).
        EXPECT_GT(g2[i].topSpeed, g3[i].topSpeed) << i;
        EXPECT_GT(g2[i].turnRate, g3[i].turnRate) << i;
        EXPECT_LT(g3[i].anim >> 8, AnimTables::kSkaterRows) << i;
        EXPECT_GE(g2[i].anim >> 8, 5) << i;
        EXPECT_LE(g2[i].anim >> 8, 96) << i;
    }
}

// A whole stretch of play: every sprite drawn is a frame the art has, facing one of 64 directions, with no
// lean; game3d's camera counts every tick, game2d has none.
TEST(Profiles, APlayedStretchDrawsOnlySpriteFramesInSixtyFourDirections) {
    for (bool game2d : {false, true}) {
        TeamsMatch m(1, OptionsFor(game2d));
        ASSERT_TRUE(m.h.RunToDrop()) << game2d;
        int players = 0;
        for (int f = 0; f < 1500 && m.h.match->phase == kPhasePlaying; ++f) {
            m.h.Frame();
            for (SceneObject* o : m.h.scene.drawnThisFrame) {
                uint32_t kind = o->Kind();
                if (kind > kScenePuck)
                    continue;
                int set = o->anim >> 8, frame = o->anim & 0xFF;
                if (!game2d) {
                    if (kind == kScenePlayer) {
                        EXPECT_LT(set, AnimTables::kSkaterRows);
                    }
                    continue;
                }
                ASSERT_GE(set, 5) << kind;
                ASSERT_LT(frame, SkaterAnims::Game2dFrameCount(set)) << std::hex << o->anim;
                if (kind == kScenePlayer) {
                    ++players;
                    EXPECT_EQ(o->heading % 16, 0);
                    EXPECT_EQ(o->lean, 0);
                }
            }
        }
        EXPECT_EQ(m.h.match->Camera() != nullptr, !game2d);
        if (game2d) {
            EXPECT_GT(players, 1000);
        }
    }
}

TEST(Profiles, SpriteSpeedsFromTheRatings) {
    struct Case {
        int r67, r68, r72, r73, r74, r75;
        bool goalie;
        SkaterSpeeds want;
    };
    const Case cases[] = {
        // The formula's cruising speed of 0 is raised to a unit a tick: with none a skater never moves the
        // puck.
        {0, 0, 5, 0, 0, 0, false, {386662, ToFixed(1), 0, 0, ToFixed(50), 0, 0}},
        {99,
         60,
         60,
         40,
         50,
         60,
         false,
         {4214620, ToFixed((50 / 6 + 84) * 99 / 100 * 59 / 100), ToFixed(129), 121680, ToFixed(120),
          99 * 8893, 149 * 2964}},
        {0, 0, 5, 0, 0, 0, true, {773324, 0, 0, 0, ToFixed(50), 0, 0}},
        {60,
         50,
         66,
         80,
         0,
         0,
         true,
         {3093299, ToFixed((66 / 6 + 74) * 60 / 100 * 59 / 100), ToFixed(143), 60 * 2094, ToFixed(144), 0,
          0}},
    };
    for (const Case& c : cases) {
        PlayerInfo info;
        info.ratings[67 - 63] = static_cast<uint8_t>(c.r67);
        info.ratings[68 - 63] = static_cast<uint8_t>(c.r68);
        info.ratings[72 - 63] = static_cast<uint8_t>(c.r72);
        info.ratings[73 - 63] = static_cast<uint8_t>(c.r73);
        info.ratings[74 - 63] = static_cast<uint8_t>(c.r74);
        info.ratings[75 - 63] = static_cast<uint8_t>(c.r75);
        SkaterSpeeds v = Game2dSkaterSpeeds(info, c.goalie);
        EXPECT_EQ(v.topSpeed, c.want.topSpeed) << c.r67;
        EXPECT_EQ(v.cruiseSpeed, c.want.cruiseSpeed) << c.r67;
        EXPECT_EQ(v.acceleration, c.want.acceleration) << c.r67;
        EXPECT_EQ(v.turnRate, c.want.turnRate) << c.r67;
        EXPECT_EQ(v.passSpeed, c.want.passSpeed) << c.r67;
        EXPECT_EQ(v.burstCapBase, c.want.burstCapBase) << c.r67;
        EXPECT_EQ(v.burstCapBasePuck, c.want.burstCapBasePuck) << c.r67;
    }
}

// The shot speed is added to a shot's power and is the whole speed of a dump: from the lowest ratings it
// is none, never a backwards one, and the formula holds from a rating of 5 up.
TEST(Profiles, TheShotSpeedIsNeverBackwards) {
    struct Case {
        bool game2d;
        int r72;
        int32_t want; // whole units
    };
    const Case cases[] = {
        {false, 0, 0}, {false, 4, 0}, {false, 5, 0}, {false, 6, 2}, {false, 80, 162},
        {true, 0, 0},  {true, 4, 0},  {true, 5, 0},  {true, 6, 2},  {true, 80, 177},
    };
    for (const Case& c : cases) {
        PlayerInfo info;
        info.ratings[72 - 63] = static_cast<uint8_t>(c.r72);
        for (bool goalie : {false, true}) {
            SkaterSpeeds v = c.game2d ? Game2dSkaterSpeeds(info, goalie) : Game3dSkaterSpeeds(info, goalie);
            EXPECT_EQ(v.acceleration, ToFixed(c.want)) << "game2d " << c.game2d << " rating " << c.r72;
        }
    }
}

// game2d's frame waits for two calls of its 7 ms timer, and goes on when the timer has stopped counting.
TEST(Profiles, TheSpriteFrameWaitsForTheMatchTimerButNotForever) {
    MatchHarness h(OptionsFor(true));
    ASSERT_TRUE(h.RunToDrop());
    int waits = 0;
    bool counting = true;
    h.match->env.waitForMatchTimer = [&] {
        ++waits;
        if (counting)
            ++g_MatchTimerCount;
        return counting;
    };
    g_MatchTimerCount = 0;
    EXPECT_EQ(h.match->Tick(), kPhasePlaying);
    EXPECT_EQ(waits, 2);
    EXPECT_EQ(FrameTicks, 1);
    counting = false;
    waits = 0;
    EXPECT_EQ(h.match->Tick(), kPhasePlaying);
    EXPECT_EQ(waits, 1);
    EXPECT_EQ(FrameTicks, 1);
}

// The behaviours that differ, each set up alike under both profiles.
class ProfileDiff : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        m = std::make_unique<PlayMatch>(OptionsFor(GetParam()));
        ASSERT_TRUE(m->dropped);
        m->ClearTheIce();
        p = PlayMatch::Home(1);
    }
    bool Game2d() const { return GetParam(); }
    // Two players quick to fight, face to face 600 apart, set to fighting (the draws permitting).
    bool StartFight(Skater* a, Skater* b) {
        PlayMatch::Place(a, -300, 0, 256);
        PlayMatch::Place(b, 300, 0, 768);
        for (Skater* f : {a, b}) {
            f->entry->info.ratings[79 - 63] = 99;
            f->entry->temper = 127;
        }
        m->h.match->fightsAllowed = 1;
        for (int i = 0; i < 20 && !(a->flags & kSkaterFighting); ++i)
            a->TryStartFight(b);
        return (a->flags & kSkaterFighting) != 0;
    }
    std::unique_ptr<PlayMatch> m;
    Skater* p = nullptr;
};

TEST_P(ProfileDiff, ShownDirection) {
    p->visible = 1;
    struct Case {
        int32_t facing;
        int16_t shown2d; // the heading drawn in game2d, with direction 0 shown before
    };
    const Case cases[] = {{9, 0}, {25, 32}, {1010, 0}, {40, 32}, {1000, 992}};
    for (const Case& c : cases) {
        p->shownDirection = 0;
        p->facing = c.facing;
        p->UpdateScene();
        EXPECT_EQ(p->scene->heading, Game2d() ? c.shown2d : c.facing) << c.facing;
    }
}

TEST_P(ProfileDiff, AFastTurnUsesTheSharpTurnOnlyInGame3d) {
    PlayMatch::Place(p, 0, 0, 0, 20);
    p->heading2 = 300;
    p->facing = 0;
    p->targetSpeed = ToFixed(20);
    p->burstSpeed = 0;
    p->ChooseSkatingAnim();
    bool sharp = p->anim.Playing(&Sequences::TightLeft) || p->anim.Playing(&Sequences::TightRight);
    bool gentle = p->anim.Playing(&Sequences::CrossLeft) || p->anim.Playing(&Sequences::CrossRight);
    EXPECT_EQ(sharp, !Game2d());
    EXPECT_EQ(gentle, Game2d());
}

TEST_P(ProfileDiff, ADumpFacesTheTargetWithoutTheHandednessOffset) {
    PlayMatch::Place(p, 1000, 3000, 100);
    PlayMatch::GiveTo(p);
    Skater::StartDump(p);
    int32_t angle = PolarTo(p->x, p->y, 0, ToFixed(p->AttackedNetY())).angle;
    EXPECT_EQ(std::abs(p->aimOffset), 128);
    EXPECT_EQ(p->heading3, Game2d() ? angle : Wrap(angle + p->aimOffset));
}

TEST_P(ProfileDiff, QuickOneTimerByTheAngleOfThePass) {
    PlayMatch::Place(p, 1000, 6000, 0);
    g_Puck->SetPosition(ToFixed(-1500), ToFixed(6000), 0);
    int32_t receive = p->ReceiveHeading();
    int sign = p->Handed() ? -1 : 1;
    struct Case {
        int32_t m;
        int sequence;
    };
    const Case cases[] = {{-342, 0}, {-341, 1}, {-129, 1}, {-128, 2}, {127, 2}, {128, 3}, {340, 3}, {341, 4}};
    for (const Case& c : cases) {
        p->flags = kSkaterNormal;
        p->anim.Set(&Sequences::Stand);
        p->facing = Wrap(receive + sign * c.m);
        p->SetUpOneTimer(true);
        if (Game2d())
            EXPECT_EQ(p->anim.sequence, &Sequences::QuickOneTimers[c.sequence]) << c.m;
        else
            EXPECT_EQ(p->anim.sequence, &Sequences::Receive) << c.m;
    }
}

TEST_P(ProfileDiff, StickCheckTurnsAQuarterAtOnceInTheSpriteGame) {
    Skater* c = PlayMatch::Away(1);
    PlayMatch::Place(c, 0, -4000, 512);
    PlayMatch::GiveTo(c);
    int32_t line = PolarTo(0, ToFixed(p->OwnNetY()), g_Puck->x, g_Puck->y).angle;
    PlayMatch::Place(p, 800, -5000, Wrap(line + 256));
    p->facing = p->heading3 = Wrap(line + 256);
    m->RefreshPairs();
    int32_t g = AngleDiff(p->heading, PolarTo(p, g_Puck).angle);
    ASSERT_NE(g, 0);
    ASSERT_TRUE(p->TryIntercept());
    // game2d reads the angle for the other hand.
    bool second = (p->Handed() != Game2d()) ? g > 0 : g < 0;
    EXPECT_EQ(p->anim.sequence, second ? &Sequences::SprawlRight : &Sequences::SprawlLeft);
    int32_t o = p->Handed() ? -256 : 256;
    int32_t turned = Game2d() ? (second ? o : -o) : 0;
    EXPECT_EQ(p->facing, Wrap(line + 256 + turned));
    // At its end game3d turns the player round; game2d leaves him as he is.
    int32_t before = p->facing;
    while (p->anim.Playing(&Sequences::SprawlLeft) || p->anim.Playing(&Sequences::SprawlRight))
        p->anim.advance(&p->anim);
    EXPECT_EQ(p->facing, Game2d() ? before : Wrap(before + 512));
}

TEST_P(ProfileDiff, AThrownPlayerTurnsRoundAsHeLandsOrAsHeGetsUp) {
    p->facing = p->heading3 = 100;
    p->fallTimer = 0;
    p->flags = kSkaterFalling;
    p->anim.Set(&Sequences::Falls[0]);
    p->anim.frameIndex = static_cast<int16_t>(p->anim.frameCount - 1);
    Skater::FallFrame(&p->anim);
    if (!Game2d()) {
        EXPECT_EQ(p->facing, 612);
        EXPECT_EQ(p->anim.sequence, &Sequences::GetUp);
        return;
    }
    EXPECT_EQ(p->facing, 100);
    ASSERT_EQ(p->anim.sequence, &Sequences::GetUpTurning);
    EXPECT_EQ(p->anim.frameCount, 15);
    EXPECT_EQ(Sequences::GetUp.count, 13);
    for (int i = 1; i < Sequences::kGetUpTurnFrame; ++i)
        Skater::GetUpFrame(&p->anim);
    EXPECT_EQ(p->facing, 100);
    Skater::GetUpFrame(&p->anim);
    EXPECT_EQ(p->facing, 612);
}

TEST_P(ProfileDiff, ClimbingOverTheBoardsMirrorsBySide) {
    for (int side : {-1, 1}) {
        p->scene->flags &= ~kSceneFlagMirrored;
        if (side > 0)
            p->scene->flags |= kSceneFlagMirrored;
        PlayMatch::Place(p, side * 5000, 0, 0);
        p->anim.Set(&Sequences::Climb);
        Skater::EnterFromBench(p);
        bool mirrored = p->scene->flags & kSceneFlagMirrored;
        EXPECT_EQ(mirrored, Game2d() ? side < 0 : side > 0) << side;
    }
}

// The climb ends with the player on the ice inside the boards, where the next frame leaves him be.
TEST_P(ProfileDiff, ClimbingOverTheBoardsEndsClearOfThem) {
    for (int side : {-1, 1}) {
        PlayMatch::Place(p, side * 5000, 0, 0);
        p->flags = kSkaterOverBoards;
        p->anim.SetAt(&Sequences::Climb, Sequences::Climb.count - 1);
        Skater::EnterFromBench(p);
        ASSERT_FALSE(p->flags & kSkaterOverBoards) << side;
        EXPECT_EQ(p->x, ToFixed(side * 4484)) << side;
        const int32_t heading = p->heading;
        p->CollideBoards(p->radius);
        EXPECT_EQ(p->x, ToFixed(side * 4484)) << side;
        EXPECT_EQ(p->heading, heading) << side;
    }
}

TEST_P(ProfileDiff, ShotsReleaseAtTheirOwnFrames) {
    struct Case {
        const MotionSequence* seq;
        int game3d, game2d;
    };
    const Case cases[] = {{&Sequences::WristForehand, 4, 2},
                          {&Sequences::WristBackhand, 5, 2},
                          {&Sequences::SlapRelease, 6, 3}};
    for (const Case& c : cases) {
        PlayMatch::Place(p, 0, 4000, 0);
        PlayMatch::GiveTo(p);
        p->flags |= kSkaterShooting;
        p->anim.Set(c.seq);
        int released = -1;
        while (p->anim.Playing(c.seq) && released < 0) {
            Skater::ShotFrame(&p->anim);
            if (!p->CarriesPuck())
                released = p->anim.frameIndex;
        }
        EXPECT_EQ(released, Game2d() ? c.game2d : c.game3d);
    }
}

TEST_P(ProfileDiff, GoalieTurnLimitAndBurstDecay) {
    Skater* g = g_HomeTeam->Goalie();
    ASSERT_NE(g, nullptr);
    g->locomotion = Skater::GoalieLocomotion;
    g->facing = 0;
    g->heading3 = 100;
    Skater::GoalieLocomotion(g, 1);
    EXPECT_EQ(g->facing, Game2d() ? 47 : 43);

    const int32_t decay = Game2d() ? 0x970A : 0x8A3D;
    for (int32_t burst : {decay, decay + 1}) {
        p->burstSpeed = burst;
        p->burstCount = 0;
        p->DecayBurst();
        EXPECT_EQ(p->burstSpeed, burst - decay);
    }
}

TEST_P(ProfileDiff, AfterAGoalTheScorerCelebratesWithTheOthersInTheSpriteGame) {
    Skater* scorer = PlayMatch::Home(2);
    g_HomeTeam->assist[0] = static_cast<uint8_t>(scorer->rosterIndex);
    g_HomeTeam->ScoreGoal(0);
    for (Skater* s : g_HomeTeam->slots) {
        if (!s || s->IsGoalie())
            continue;
        int want = (s == scorer && !Game2d()) ? 12 : 11;
        EXPECT_EQ(s->substate, want) << int(s->slot);
    }
    EXPECT_EQ(m->h.camera != nullptr && !m->h.camera->queued.empty(), !Game2d());
}

TEST_P(ProfileDiff, TheCupCelebrationLeavesThePuckAloneInTheSpriteGame) {
    g_HomeTeam->Celebrate(true);
    Skater* first = nullptr;
    for (Skater* s : g_HomeTeam->slots)
        if (s && !s->IsGoalie() && !first)
            first = s;
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->substate, 10);
    if (Game2d()) {
        EXPECT_EQ(g_Puck->carrier, nullptr);
        EXPECT_NE(g_Puck->state, kPuckHeld);
    } else {
        EXPECT_EQ(g_Puck->carrier, first);
        EXPECT_EQ(g_Puck->state, kPuckHeld);
    }
    g_Puck->SelectCallback();
    g_Puck->UpdateScene();
    EXPECT_EQ((g_Puck->scene->flags & kSceneFlagCup) != 0, !Game2d());
}

TEST_P(ProfileDiff, TheFaceoffDrawAndTheFightsWinner) {
    Skater* taker = PlayMatch::Home(0);
    PlayMatch::Place(taker, 0, 0, 0);
    g_HomeTeam->WinFaceoff(taker);
    EXPECT_EQ(g_Puck->speed, Game2d() ? 0x5E6666 : 0x566666);

    Skater* a = PlayMatch::Home(1);
    Skater* b = PlayMatch::Away(1);
    ASSERT_TRUE(StartFight(a, b));
    a->fightSubstate = kFightExchanging;
    b->fightSubstate = kFightDown;
    a->FightExchange();
    EXPECT_EQ(a->anim.sequence, &Sequences::Victory);
    EXPECT_EQ((a->flags & kSkaterFighting) != 0, !Game2d());
}

// In both games the burst halves once he trots.
TEST_P(ProfileDiff, SkatingBackToTheFaceoffTheBurstHalvesOnceHeTrots) {
    p->faceoffX = 0;
    p->faceoffY = 0;
    struct Case {
        int32_t distance; // whole units from the faceoff place
        int32_t burst3d, burst2d;
    };
    const Case cases[] = {{3000, 0xC6B85, 0xD91EB}, {1000, 0x635C2, 0x6C8F5}};
    for (const Case& c : cases) {
        PlayMatch::Place(p, c.distance, 0, 0, 10);
        p->flags = kSkaterToFaceoff;
        Skater::ReturnToPlay(p);
        EXPECT_EQ(p->burstSpeed, Game2d() ? c.burst2d : c.burst3d) << c.distance;
        const int32_t full = p->currentTopSpeed + (Game2d() ? 0xD91EB : 0xC6B85);
        EXPECT_EQ(p->targetSpeed, c.distance > 1200 ? full : std::min(full, p->currentTopSpeed / 2));
    }
}

// A backward skater asked to reverse brakes in the backward stop; game2d's, standing still, strides off.
TEST_P(ProfileDiff, ABackwardSkaterStandingStillStridesOffOnlyInTheSpriteGame) {
    struct Case {
        int32_t turn, speed; // the desired heading off the heading; whole units
        bool stride3d, stride2d;
    };
    const Case cases[] = {{0, 0, true, true}, {500, 0, false, true}, {500, 5, false, false}};
    for (const Case& c : cases) {
        PlayMatch::Place(p, 0, 0, 256, c.speed);
        p->targetSpeed = ToFixed(20);
        p->heading2 = Wrap(256 + c.turn);
        p->backwards = true;
        p->anim.Set(&Sequences::Glide);
        p->ChooseSkatingAnim();
        const bool stride = Game2d() ? c.stride2d : c.stride3d;
        EXPECT_EQ(p->anim.sequence, stride ? &Sequences::BackStride : &Sequences::BackStop)
            << c.turn << " " << c.speed;
    }
}

// Skating to the fight spot game2d's fighter turns only 16 off the line to his opponent (game3d 90); squared
// up and trading punches both face 90 off it.
TEST_P(ProfileDiff, FightersFaceTheirOpponentByTheStepOfTheFight) {
    Skater* a = PlayMatch::Home(1);
    Skater* b = PlayMatch::Away(1);
    ASSERT_TRUE(StartFight(a, b));
    const int32_t toB = PolarTo(a, b).angle;
    a->FightApproach();
    EXPECT_EQ(a->heading3, Wrap(toB - (Game2d() ? 16 : 90)));
    a->FightFaceOpponent();
    EXPECT_EQ(a->heading3, Wrap(PolarTo(a, b).angle - 90));
    EXPECT_EQ(a->facing, a->heading3);
    a->fightSubstate = kFightExchanging;
    b->fightSubstate = kFightSquaring;
    a->FightExchange();
    EXPECT_EQ(a->heading3, Wrap(PolarTo(a, b).angle - 90));
}

// A carrier who skates into the net's frame faster than 10.1 (game2d 11.06) loses the puck, however fast
// the puck itself moved along his stick this frame.
TEST_P(ProfileDiff, TheNetFrameKnocksThePuckOffAFastCarrier) {
    struct Case {
        int32_t carrierSpeed; // sixteenths of a unit per tick
        int32_t fromX;        // the puck's start, beside the -y net; it ends at x -450 inside the side
        bool loose3d, loose2d;
    };
    const Case cases[] = {
        {5 * 16, -700, false, false}, // slow, though the puck moved 250 this frame
        {161, -600, false, false},    // just below 10.1
        {163, -600, true, false},     // just above 10.1, below 11.06
        {178, -600, true, true},      // above 11.06
        {15 * 16, -600, true, true},
    };
    const uint16_t ticks = FrameTicks;
    FrameTicks = 1;
    for (const Case& c : cases) {
        Skater* carrier = PlayMatch::Home(2);
        PlayMatch::Place(carrier, -900, -8000, 256);
        carrier->speed = carrier->targetSpeed = c.carrierSpeed << 12;
        g_Puck->SetCarrier(carrier, g_HomeTeam);
        g_Puck->SetPosition(ToFixed(c.fromX), ToFixed(-8880), 0);
        g_Puck->x = ToFixed(-450);
        g_Puck->Physics();
        EXPECT_EQ(g_Puck->carrier == nullptr, Game2d() ? c.loose2d : c.loose3d) << c.carrierSpeed;
        if (!g_Puck->carrier) {
            EXPECT_EQ(carrier->recovery, 675);
        }
        g_Puck->SetCarrier(nullptr, nullptr);
    }
    FrameTicks = ticks;
}

// The goalie playing an iced puck holds it at frame K of his sequence; when the icing is waved off game2d's
// leaves before the hold, hurries past it at the hold, or lets the sequence end after it; game3d's leaves.
TEST_P(ProfileDiff, TheGoalieLeavesTheIcedPuckByTheFrameOfHisHold) {
    Skater* g = g_HomeTeam->Goalie();
    ASSERT_NE(g, nullptr);
    const int k = Game2d() ? 2 : 7;
    m->h.match->zoneFlags &= static_cast<uint16_t>(~kZoneIcing);
    struct Case {
        int frame;
        bool leaves; // the flag cleared and the stance set
        int frameAfter;
        int rateAfter; // -1: unchanged
    };
    const Case cases[] = {
        {k - 2, true, 0, -1}, {k - 1, false, k + 1, 64}, {k, false, k + 1, 64}, {k + 1, false, k + 1, -1}};
    for (const Case& c : cases) {
        g->flags = kSkaterPlayIcedPuck;
        g->substate = kSubstateGoalieIcing;
        g->anim.SetAt(&Sequences::GoalieIcing, c.frame);
        g->anim.framesPerTick = 40;
        Skater::GoalieStoppage(g);
        const bool leaves = c.leaves || !Game2d();
        EXPECT_EQ((g->flags & kSkaterPlayIcedPuck) == 0, leaves) << c.frame;
        EXPECT_EQ(g->anim.Playing(&Sequences::GoalieStance), leaves) << c.frame;
        if (!leaves) {
            EXPECT_EQ(g->anim.frameIndex, c.frameAfter) << c.frame;
            EXPECT_EQ(g->anim.framesPerTick, c.rateAfter < 0 ? 40 : c.rateAfter) << c.frame;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(BothGames, ProfileDiff, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "game2d" : "game3d"; });

} // namespace
