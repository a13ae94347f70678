// Whole periods between the stand-in teams as a watcher of hockey would judge them: the players check and
// the referee whistles about as often as in a real game, and the puck spends its time all over the ice.
#include <algorithm>
#include <cstdio>
#include <vector>

#include <gtest/gtest.h>

#include "match/testing/period_figures.h"
#include "match/testing/teams_fixture.h"

namespace {

PeriodFigures PlayStandInPeriod(uint32_t seed, int minutes, bool game2d, PlayWatch* watch = nullptr,
                                int ticksPerFrame = 1) {
    TeamsMatch m(/*lineChanges=*/1, WholePeriodOptions(seed, game2d, minutes));
    return PlayPeriodFigures(m.h, minutes * 60 * 60 * 3, watch, ticksPerFrame);
}

// Several periods' counts added up, as one long period.
PeriodFigures Pool(const std::vector<PeriodFigures>& periods) {
    PeriodFigures sum;
    sum.finished = true;
    for (const PeriodFigures& p : periods)
        sum += p;
    return sum;
}

void PrintRow(const char* label, const PeriodFigures& f) {
    std::printf("%-8s %7.0f %6.0f %5.0f %6.1f %5.1f %5.1f %6.1f %5.1f %5.0f%% %5.1f %5.1f %5.1f %7d\n", label,
                f.Per20(f.checks), f.Per20(f.hits), f.Per20(f.hardHits), f.Per20(f.penalties),
                f.Per20(f.icings), f.Per20(f.offsides), f.Per20(f.faceoffs), f.Per20(f.fights),
                100 * f.NeutralShare(), f.Per20(f.goals[0] + f.goals[1]), f.Per20(f.shots[0]),
                f.Per20(f.shots[1]), static_cast<int>(f.Per20(f.frames)));
}

struct GameCase {
    const char* name;
    bool game2d;
    int ticksPerFrame = 1;
};

class HockeyPeriod : public ::testing::TestWithParam<GameCase> {};

// Whole periods of several seeds added up, held to a real game's figures per 20 minutes. (A short period
// changes lines sooner and stops play differently, so the periods are whole ones. Ten of them: a rare event
// such as a fight brings penalties with it, and one unlucky period among five can carry the pool past a
// bound.)
TEST_P(HockeyPeriod, PlaysLikeHockey) {
    std::vector<PeriodFigures> periods;
    for (uint32_t seed = 1; seed <= 10; ++seed) {
        PlayWatch watch;
        periods.push_back(PlayStandInPeriod(seed, 20, GetParam().game2d, &watch));
        ASSERT_TRUE(periods.back().finished) << "seed " << seed;
        // What no period may show at all: the puck or a player through the boards or a net's frame, a
        // faceoff away from where and why play stopped, the clock running in a stoppage, a penalised
        // player in play, a carrier standing still with the puck.
        for (Oddity never :
             {Oddity::PuckOffRink, Oddity::SkaterOffRink, Oddity::PuckInNetFrame, Oddity::FaceoffSpot,
              Oddity::ClockInDeadPlay, Oddity::PenalisedOnIce, Oddity::ParkedCarrier})
            for (const Sighting& s : watch.Sightings())
                EXPECT_NE(s.kind, never) << "seed " << seed << " frame " << s.frame << ": "
                                         << OddityName(never) << " at " << s.x << "," << s.y;
    }
    const PeriodFigures f = Pool(periods);
    PrintRow(GetParam().name, f);
    EXPECT_GE(f.Per20(f.penalties), 1);
    EXPECT_LE(f.Per20(f.penalties), 6);
    // Hard-hitting hockey, not pinball: a skater knocked down every half minute or so, some of it hard,
    // not one every twenty seconds.
    EXPECT_GE(f.Per20(f.hits), 15);
    EXPECT_LE(f.Per20(f.hits), 45);
    EXPECT_GE(f.Per20(f.hardHits), 2);
    EXPECT_LE(f.Per20(f.hardHits), 20);
    EXPECT_GE(f.Per20(f.icings), 1);
    EXPECT_LE(f.Per20(f.icings), 8);
    EXPECT_LE(f.Per20(f.offsides), 10);
    EXPECT_GE(f.Per20(f.faceoffs), 12);
    EXPECT_LE(f.Per20(f.faceoffs), 35);
    EXPECT_LE(f.Per20(f.fights), 1);
    EXPECT_GE(f.NeutralShare(), 0.20);
    // Goals and shots as a real game has them: a few goals, a shot on goal every couple of minutes a team.
    const double goals = f.Per20(f.goals[0] + f.goals[1]);
    EXPECT_GT(goals, 0);
    EXPECT_LE(goals, 8);
    for (int side = 0; side < 2; ++side) {
        EXPECT_GE(f.Per20(f.shots[side]), 4) << side;
        EXPECT_LE(f.Per20(f.shots[side]), 15) << side;
    }
    // Most shots come from in close: a team that fires from the points and the top of the zone through
    // the traffic piles up shots that seldom go in. (Bands: under 20 ft, 20-35, 35-55, farther, behind.)
    const int far = f.shotsFrom[2] + f.shotsFrom[3];
    int all = 0;
    for (int band = 0; band < PeriodFigures::kShotBands; ++band)
        all += f.shotsFrom[band];
    EXPECT_LE(3 * far, all) << far << " of " << all << " shots from 35 ft or farther";
}

INSTANTIATE_TEST_SUITE_P(BothGames, HockeyPeriod,
                         ::testing::Values(GameCase{"game3d", false}, GameCase{"game2d", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The full measure, by hand (--gtest_also_run_disabled_tests): ten whole 20-minute periods of each game,
// one row per seed, figures per 20 minutes. game3d holds each frame to at least 30 ms, so the game itself
// moves its players two ticks a frame and thinks for them once; game2d's frames take one tick. The last
// table is game3d as it plays.
TEST(HockeyPeriodMeasure, DISABLED_TenWholePeriodsOfEachGame) {
    for (const GameCase& game : {GameCase{"game3d", false}, GameCase{"game2d", true},
                                 GameCase{"game3d, two ticks a frame", false, 2}}) {
        std::printf("%s\nseed      checks   hits  hard   pens icing  offs  faceoff fight neutral goals shots "
                    "shots frames\n",
                    game.name);
        std::vector<PeriodFigures> periods;
        for (uint32_t seed = 1; seed <= 10; ++seed) {
            periods.push_back(PlayStandInPeriod(seed, 20, game.game2d, nullptr, game.ticksPerFrame));
            EXPECT_TRUE(periods.back().finished) << seed;
            PrintRow(std::to_string(seed).c_str(), periods.back());
        }
        const PeriodFigures pooled = Pool(periods);
        PrintRow("mean", pooled);
        std::printf("shots (goals) by where they were let go: under 20 ft, 20-35, 35-55, farther, behind the "
                    "goal line\n        ");
        for (int band = 0; band < PeriodFigures::kShotBands; ++band)
            std::printf(" %4d (%2d)", pooled.shotsFrom[band], pooled.goalsFrom[band]);
        std::printf("\n");
    }
}

// What the watch sees over many whole periods of each game, by hand (--gtest_also_run_disabled_tests):
// the count of each oddity and the first few sightings, by seed and frame, to look at.
TEST(HockeyPeriodMeasure, DISABLED_OdditiesOfEachGame) {
    for (const GameCase& game : {GameCase{"game3d", false}, GameCase{"game2d", true}}) {
        int counts[static_cast<int>(Oddity::Count)] = {};
        std::vector<std::string> examples[static_cast<int>(Oddity::Count)];
        for (uint32_t seed = 1; seed <= 40; ++seed) {
            PlayWatch watch;
            PlayStandInPeriod(seed, 20, game.game2d, &watch);
            for (const Sighting& s : watch.Sightings()) {
                const int k = static_cast<int>(s.kind);
                ++counts[k];
                if (examples[k].size() < 6)
                    examples[k].push_back("seed " + std::to_string(seed) + " " + DescribeSighting(s));
            }
        }
        std::printf("%s, 40 periods\n", game.name);
        for (int k = 0; k < static_cast<int>(Oddity::Count); ++k) {
            std::printf("  %-18s %5d\n", OddityName(static_cast<Oddity>(k)), counts[k]);
            for (const std::string& e : examples[k])
                std::printf("      %s\n", e.c_str());
        }
    }
}

// Power plays, by hand (--gtest_also_run_disabled_tests): over forty whole periods of each game, what a
// side with the extra man did with it. Time counts from the call to the end of the advantage; "in their
// zone" is the puck in play beyond the blue line the power play attacks, and a spell there ends with the
// puck out of the zone (last touched by either side) or with a whistle.
struct PowerPlayFigures {
    int advantages = 0, goals = 0, shortHandedGoals = 0, shots = 0, frames = 0, framesInPlay = 0;
    int framesInZone = 0, framesHeld = 0, framesTakenAway = 0, entries = 0;
    int passesInZone = 0, passesReceivedInZone = 0;
    int outByPowerPlay = 0, outByKillers = 0, whistles = 0;
    int shotsFrom[PeriodFigures::kShotBands] = {};
};

bool InAttackedZone(const Team* team, int32_t puckY) {
    return team->attackDirection ? puckY < -kRinkBlueLine : puckY > kRinkBlueLine;
}

void AddPowerPlays(uint32_t seed, bool game2d, PowerPlayFigures& f) {
    TeamsMatch m(/*lineChanges=*/1, WholePeriodOptions(seed, game2d));
    MatchHarness& h = m.h;
    int side = -1; // the side with the extra man
    bool inZone = false;
    int32_t shotX = 0, shotY = 0;
    size_t seen = 0;
    for (int frame = 0; frame < 20 * 60 * 60 * 3; ++frame) {
        int shotsBefore[2], goalsBefore[2];
        for (int s = 0; s < 2; ++s) {
            shotsBefore[s] = h.data->teamStats.Get(s, kStatShots);
            goalsBefore[s] = h.data->teamStats.Get(s, kStatGoals);
        }
        const MatchPhase phase = h.Frame();
        const Match& match = *h.match;
        for (; seen < h.sound.events.size(); ++seen) {
            const RecordingSoundSink::Entry& e = h.sound.events[seen];
            if (!g_Puck)
                continue;
            if (e.code == kSoundSlapShot || e.code == kSoundWristShot || e.code == kSoundWristShotAlt) {
                shotX = WholeUnits(g_Puck->x);
                shotY = WholeUnits(g_Puck->y);
            }
            if (side >= 0 && e.b == side && InAttackedZone(TeamOfSide(side), WholeUnits(g_Puck->y))) {
                f.passesInZone += e.code == kSoundPass;
                f.passesReceivedInZone += e.code == kSoundPassReceived;
            }
        }
        if (side >= 0) {
            const Team* team = TeamOfSide(side);
            const int newShots = h.data->teamStats.Get(side, kStatShots) - shotsBefore[side];
            f.shots += newShots;
            if (newShots > 0)
                f.shotsFrom[PeriodFigures::ShotBand(
                    shotX, shotY, team->attackDirection ? -kRinkGoalLine : kRinkGoalLine)] += newShots;
            f.goals += h.data->teamStats.Get(side, kStatGoals) - goalsBefore[side];
            f.shortHandedGoals += h.data->teamStats.Get(side ^ 1, kStatGoals) - goalsBefore[side ^ 1];
            ++f.frames;
            if (match.playState == kPlayInPlay && g_Puck) {
                ++f.framesInPlay;
                const bool z = InAttackedZone(team, WholeUnits(g_Puck->y));
                if (z) {
                    ++f.framesInZone;
                    f.framesHeld += g_Puck->possessionTeam == team;
                    f.framesTakenAway += g_Puck->possessionTeam && g_Puck->possessionTeam != team;
                    f.entries += !inZone;
                } else if (inZone) {
                    ++(g_Puck->lastTouchSide == side ? f.outByPowerPlay : f.outByKillers);
                }
                inZone = z;
            } else if (inZone) {
                ++f.whistles;
                inZone = false;
            }
        }
        const int now = match.manpower > 0 ? 0 : match.manpower < 0 ? 1 : -1;
        if (now != side) {
            f.advantages += now >= 0;
            side = now;
            inZone = false;
        }
        if (phase != kPhasePlaying)
            break;
    }
}

TEST(HockeyPeriodMeasure, DISABLED_PowerPlaysOfEachGame) {
    for (const GameCase& game : {GameCase{"game3d", false}, GameCase{"game2d", true}}) {
        PowerPlayFigures f;
        for (uint32_t seed = 1; seed <= 40; ++seed)
            AddPowerPlays(seed, game.game2d, f);
        const double n = std::max(f.advantages, 1) * 60.0; // frames to seconds per advantage
        std::printf("%s, 40 periods: %d advantages, %d goals (%d short-handed against), %d shots\n",
                    game.name, f.advantages, f.goals, f.shortHandedGoals, f.shots);
        std::printf("  seconds an advantage: %.1f, in play %.1f, in their zone %.1f (held %.1f, taken away "
                    "%.1f)\n",
                    f.frames / n, f.framesInPlay / n, f.framesInZone / n, f.framesHeld / n,
                    f.framesTakenAway / n);
        std::printf("  an advantage: %.2f entries, %.2f shots; passes in their zone %d, received %d\n",
                    f.entries * 60.0 / n, f.shots * 60.0 / n, f.passesInZone, f.passesReceivedInZone);
        std::printf("  spells in their zone ended: cleared by the killers %d, out by the power play %d, "
                    "whistle %d\n",
                    f.outByKillers, f.outByPowerPlay, f.whistles);
        std::printf("  shots by where they were let go:");
        for (int band = 0; band < PeriodFigures::kShotBands; ++band)
            std::printf(" %d", f.shotsFrom[band]);
        std::printf("\n");
    }
}

} // namespace
