// Goalies: saves chosen by the puck's height and side, the misread, positions when the puck is behind the
// net, freezing the puck under pressure or for a tired team's change, and the save tables.
#include "match/game_data.h"
#include "match/goalie_saves.h"
#include "match/skater_anims.h"
#include "match/testing/play_fixture.h"

namespace {

class Goalie : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m.dropped);
        m.ClearTheIce();
        g = PlayMatch::Away(5); // defends the +y net
        ASSERT_TRUE(g->IsGoalie());
        PlayMatch::Place(g, 0, 8200, 768);
        g->flags = kSkaterNormal;
        g->anim.Set(&Sequences::GoalieStance);
        shooter = PlayMatch::Home(0);
    }
    // A shot from the slot at the goalie: the puck heading for a point beside him at some height.
    void Shoot(int32_t aimX, int32_t loft) {
        PlayMatch::Place(shooter, 0, 5000, 256);
        PlayMatch::GiveTo(shooter);
        g_Puck->Launch(ToFixed(aimX), ToFixed(8600), ToFixed(loft), ToFixed(150), 99, 256, 0);
        g_Puck->SetCarrier(nullptr, nullptr);
        // The save is chosen when the puck comes within 1800.
        while (PolarTo(g, g_Puck).Whole() >= 1790)
            g_Puck->StepForward();
        g_Puck->z = 0;
    }
    PlayMatch m;
    Skater* g = nullptr;
    Skater* shooter = nullptr;
};

TEST_F(Goalie, ALoftedShotOverTheNetDrawsNoSave) {
    Shoot(300, 0);
    g_Puck->verticalSpeed = ToFixed(60);
    EXPECT_FALSE(g->GoalieSave(0));
    EXPECT_FALSE(g->flags & kSkaterDiveSave);
    Shoot(300, 0);
    g_Puck->verticalSpeed = 0;
    EXPECT_TRUE(g->GoalieSave(0));
    EXPECT_EQ(g->flags, kSkaterDiveSave);
    EXPECT_EQ(g->holdTimer, 819);
}

TEST_F(Goalie, ASureGoalieNeverMisreadsASlowShot) {
    for (int r = 76; r <= 81; ++r)
        g->entry->info.ratings[r - 63] = 0;
    g->entry->info.ratings[82 - 63] = 0;
    g->entry->info.ratings[74 - 63] = 100;
    for (int i = 0; i < 20; ++i) {
        g->flags = kSkaterNormal;
        Shoot(i & 1 ? 350 : -350, 0);
        g_Puck->speed = ToFixed(120);
        g_Puck->verticalSpeed = 0;
        ASSERT_TRUE(g->GoalieSave(0)) << i;
        // Along the ice: a low save (height 2), whatever the draws.
        int index = g->diveIndex;
        int height = (index % 9) / 3;
        EXPECT_EQ(height, 2) << i << " index " << index;
    }
}

TEST_F(Goalie, ASavedShotIsCountedAndThePuckHeldOrKickedOut) {
    int saves = 0;
    for (int i = 0; i < 10; ++i) {
        g->flags = kSkaterNormal;
        PlayMatch::Place(g, 0, 8200, 768);
        g->anim.Set(&Sequences::GoalieStance);
        Shoot(250, 0);
        g_Puck->verticalSpeed = 0;
        if (!g->GoalieSave(0))
            continue;
        uint16_t shotsBefore = m.h.data->teamStats.Get(0, kStatShots);
        for (int t = 0; t < 12 && g->diveIndex >= 0 && !g->CarriesPuck(); ++t) {
            g_Puck->movement(g_Puck);
            Skater::GoalieDiveSave(g);
        }
        if (g->diveIndex < 0 || g->CarriesPuck()) {
            ++saves;
            EXPECT_EQ(m.h.data->teamStats.Get(0, kStatShots), shotsBefore + 1);
            EXPECT_EQ(g_Puck->shotCountdown, 0);
        }
    }
    EXPECT_GT(saves, 0);
    EXPECT_EQ(m.h.sound.Count(kSoundSave), saves);
}

// The save a goalie picks for a shot reaches as far out as the shots it is picked for: a puck crossing his
// line just inside the close or the middle reach meets his body or pad, whatever height he read it at; a
// misread height (every shot here is misread) costs a goal only on a long stretch.
TEST_F(Goalie, TheSaveChosenMeetsAPuckAnywhereInItsReach) {
    for (int r = 76; r <= 82; ++r)
        g->entry->info.ratings[r - 63] = 6; // always misreads
    struct Case {
        int32_t aimX; // where at the goal line the shot is aimed: it crosses the goalie's line short of that
        int32_t height;
    } cases[] = {{190, 0}, {-190, 0}, {190, 400}, {430, 0}, {-380, 0}, {430, 400}, {-380, 400}};
    for (const Case& c : cases) {
        g->flags = kSkaterNormal;
        PlayMatch::Place(g, 0, 8200, 768);
        g->anim.Set(&Sequences::GoalieStance);
        Shoot(c.aimX, 0);
        g_Puck->z = ToFixed(c.height);
        g_Puck->verticalSpeed = 0;
        ASSERT_TRUE(g->GoalieSave(0)) << c.aimX << " at " << c.height;
        for (int t = 0; t < 16 && g->diveIndex >= 0 && !g->CarriesPuck(); ++t) {
            g_Puck->movement(g_Puck);
            g_Puck->z = ToFixed(c.height);
            g_Puck->verticalSpeed = 0;
            Skater::GoalieDiveSave(g);
        }
        EXPECT_TRUE(g->diveIndex < 0 || g->CarriesPuck()) << c.aimX << " at " << c.height;
    }
}

// A save that kicks the puck out sends it away on the side it was made, for a goalie of either hand and
// every save of the table: a rebound turned the other way crosses behind him, along the mouth of his own net.
TEST_F(Goalie, AReboundLeavesOnTheSideOfTheSave) {
    g->entry->info.ratings[70 - 63] = 0; // no rebound control: a fast puck always comes off
    for (uint8_t hand : {uint8_t(0), uint8_t(1)}) {
        g->entry->handedness = hand;
        for (int index = 0; index < GoalieSaves::kSaveIndices; ++index) {
            const GoalieSaves::Reach& reach = GoalieSaves::ReachOf(index);
            // Facing 768, the goalie's facing + 256 side is +x.
            const bool plusX = (reach.length >= 0) != g->Handed();
            PlayMatch::Place(g, 0, 8200, 768);
            g->anim.Set(&Sequences::GoalieStance);
            g->flags = kSkaterDiveSave;
            g->diveIndex = static_cast<int16_t>(index);
            g_Puck->SetCarrier(nullptr, nullptr);
            g_Puck->SetPosition(ToFixed(plusX ? 150 : -150), ToFixed(7900), ToFixed(reach.height));
            g_Puck->SetHeading(256);
            g_Puck->speed = g_Puck->targetSpeed = ToFixed(250);
            g_Puck->verticalSpeed = 0;
            Skater::GoalieDiveSave(g);
            ASSERT_LT(g->diveIndex, 0) << "hand " << int(hand) << ", save " << index;
            ASSERT_FALSE(g->CarriesPuck()) << "hand " << int(hand) << ", save " << index;
            const int turn = AngleDiff(g->facing, g_Puck->heading);
            if (plusX)
                EXPECT_GE(turn, 0) << "hand " << int(hand) << ", save " << index;
            else
                EXPECT_LE(turn, 0) << "hand " << int(hand) << ", save " << index;
        }
    }
}

TEST_F(Goalie, BehindTheNetTheGoalieHugsThePostOnThePucksSide) {
    g_Puck->SetCarrier(nullptr, nullptr);
    g_Puck->SetPosition(ToFixed(1500), ToFixed(9300), 0);
    g_Puck->speed = ToFixed(20);
    g_Puck->SetHeading(0);
    PlayMatch::Place(g, 0, 8400, 768);
    g->GoalieChoosePosition();
    EXPECT_EQ(WholeUnits(g->targetX), 450);
    // Close to the post: he hugs it.
    PlayMatch::Place(g, 420, 8600, 768);
    g->GoalieChoosePosition();
    EXPECT_TRUE(g->flags & kSkaterCheckingRun);
    EXPECT_TRUE(g->anim.Playing(&Sequences::PostLeft) || g->anim.Playing(&Sequences::PostRight));
    // The puck on the other side: the target moves across.
    g->flags = kSkaterNormal;
    g_Puck->SetPosition(ToFixed(-1500), ToFixed(9300), 0);
    g->GoalieChoosePosition();
    EXPECT_EQ(WholeUnits(g->targetX), -450);
}

// Pucks coming at a goalie who faces along the goal line, from behind the net or across the post: the
// dives that reach towards his own net meet the puck only on the ice side of the frame, and a rebound never
// lands inside it, so the puck does not pass through the net.
TEST_F(Goalie, ADiveTowardsHisOwnNetPutsNoPuckInsideTheFrame) {
    struct Case {
        const char* what;
        int32_t goalieX, goalieY, puckX, puckY, puckZ, heading, speed;
        bool reached; // the goalie gets to the puck, on the ice side
    };
    const Case cases[] = {
        {"a wrap-around from behind the net", 285, 8442, 541, 8990, 68, 654, 155, false},
        {"a shot across the post", 454, 8381, 827, 8734, 68, 551, 145, true},
    };
    for (const Case& c : cases) {
        int dives = 0, saves = 0;
        for (int index = 0; index < 18; ++index) {
            const GoalieSaves::Reach& reach = GoalieSaves::ReachOf(index);
            if ((reach.length >= 0) == g->Handed())
                continue; // a dive away from the net
            for (int attempt = 0; attempt < 4; ++attempt) {
                ++dives;
                PlayMatch::Place(g, c.goalieX, c.goalieY, 1008);
                g->flags = kSkaterDiveSave;
                g->diveIndex = static_cast<int16_t>(index);
                g_Puck->SetCarrier(nullptr, nullptr);
                g_Puck->SetPosition(ToFixed(c.puckX), ToFixed(c.puckY), ToFixed(c.puckZ));
                g_Puck->SetHeading(c.heading);
                g_Puck->speed = g_Puck->targetSpeed = ToFixed(c.speed);
                g_Puck->verticalSpeed = 0;
                Skater::GoalieDiveSave(g);
                saves += g->diveIndex < 0;
                for (int t = 0; t < 20 && !g->CarriesPuck(); ++t) {
                    ASSERT_FALSE(InsideNetFrame(WholeUnits(g_Puck->x), WholeUnits(g_Puck->y)) &&
                                 g_Puck->insideNet < 0 && !g_Puck->carrier)
                        << c.what << ", dive " << index << ", frame " << t;
                    m.h.Frame();
                }
            }
        }
        EXPECT_GT(dives, 0) << c.what;
        EXPECT_EQ(saves > 0, c.reached) << c.what;
    }
}

TEST_F(Goalie, TwoAttackersNearMakeTheGoalieCoverThePuck) {
    PlayMatch::GiveTo(g);
    PlayMatch::Place(PlayMatch::Home(1), 400, 7800, 256);
    PlayMatch::Place(PlayMatch::Home(2), -400, 7700, 256);
    PlayMatch::RefreshPairs();
    g->GoalieFreezeCheck();
    EXPECT_TRUE(g->flags & kSkaterGoalieCover);
    EXPECT_EQ(m.h.match->frozenCount, 3072);
    // Covered, the whistle follows.
    ASSERT_TRUE(m.h.RunUntil([&] { return m.h.match->playState == kPlayFrozen; }, 200));
}

// A tired team's goalie who may wait for a line change keeps a caught puck only for his pass's moment and
// then covers it: the whistle stops play and the clock about two seconds after the catch in either game,
// however long each game's covering motion is.
TEST(GoalieHold, ATiredTeamsGoalieCoversOnceHeMayPassAndTheWhistleFollows) {
    for (bool game2d : {false, true}) {
        SCOPED_TRACE(game2d ? "game2d" : "game3d");
        MatchOptions options;
        options.game2d = game2d;
        PlayMatch m(options);
        ASSERT_TRUE(m.dropped);
        m.ClearTheIce();
        m.h.data->setup.SetLineChangeRule(1);
        for (Skater* p : g_AwayTeam->slots)
            if (p && p->entry)
                p->entry->fatigue = 8191;
        Skater* g = PlayMatch::Away(5);
        PlayMatch::Place(g, 0, 8200, 768);
        g->anim.Set(&Sequences::GoalieStance);
        g_Puck->SetPosition(g->x, g->y, 0);
        g->GoalieCatchPuck();
        ASSERT_TRUE(g->CarriesPuck());

        int frames = 0, coveredAt = -1;
        while (m.h.match->playState == kPlayInPlay && frames < 400) {
            m.h.Frame();
            ++frames;
            if (coveredAt < 0 && (g->flags & kSkaterGoalieCover))
                coveredAt = frames;
        }
        EXPECT_EQ(m.h.match->playState, kPlayFrozen);
        m.h.Frame(); // the stoppage begins on the frame after the whistle
        EXPECT_NE(m.h.match->gameClock.GetState(), ClockTimer::kRunning);
        // Not before his pass's moment is over (2048 at 34 a frame), and at once when it is.
        EXPECT_GE(coveredAt, 2048 / 34);
        EXPECT_LE(coveredAt, 2048 / 34 + 2);
        // Well short of the three seconds an uncovered hold runs to.
        EXPECT_LE(frames, 130);
    }
}

TEST(GoalieSaveTables, ConsistentAndBetterForBetterGoalies) {
    using namespace GoalieSaves;
    for (int i = 0; i < kSaveIndices; ++i) {
        const Reach& r = ReachOf(i);
        int side = i / 9, height = (i % 9) / 3, reach = i % 3;
        EXPECT_EQ(r.length > 0, side == 0) << i;
        if (reach > 0) {
            EXPECT_GT(std::abs(r.length), std::abs(ReachOf(i - 1).length)) << i;
        }
        if (height > 0) {
            EXPECT_LT(r.height, ReachOf(i - 3).height) << i;
        }
        for (int row = 0; row < kRows; ++row) {
            ASSERT_LT(RowEntry(row, i), SaveCount());
            ASSERT_NE(SaveFor(row, i).sequence, nullptr);
            if (row > 0) {
                EXPECT_GE(SaveFor(row, i).rebound, SaveFor(row - 1, i).rebound) << row << " " << i;
            }
        }
        // The mirror for the other hand swaps the sides.
        EXPECT_EQ(Index(side, height, reach, true), Index(1 - side, height, reach, false));
    }
    EXPECT_EQ(DiveSpeed(0), 0);
    EXPECT_LT(DiveSpeed(1), DiveSpeed(2));
}

} // namespace
