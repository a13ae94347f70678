// A headless match tick with every actor on the ice (twelve players, the puck, both nets, the referee and
// the scoreclock), against a plain loop that only copies each actor's position into its scene object: the
// least a frame can do with the same objects.
#include <chrono>
#include <memory>

#include <benchmark/benchmark.h>

#include "bench/bench_main.h"
#include "match/puck.h"
#include "match/scene_interface.h"
#include "match/team.h"
#include "match/testing/match_harness.h"
#include "match/testing/teams_fixture.h"

namespace {

// A match in play: the puck dropped, the game clock running.
std::unique_ptr<MatchHarness> PlayingMatch() {
    MatchOptions options;
    options.periodMinutes = 20;
    auto h = std::make_unique<MatchHarness>(options);
    h->RunToDrop();
    return h;
}

void BM_Baseline_CopyActorsToScene(benchmark::State& state) {
    auto h = PlayingMatch();
    for (auto _ : state) {
        for (ActorNode* n = h->match->actorList; n; n = n->next) {
            Actor* a = n->actor;
            if (a->scene) {
                a->scene->x = static_cast<int16_t>(WholeUnits(a->x));
                a->scene->y = static_cast<int16_t>(WholeUnits(a->y));
            }
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Baseline_CopyActorsToScene);

// Sets the play going again in place: the puck loose in the neutral zone, skaters crossing the ice.
void KeepPlayGoing() {
    for (int s = 0; s < 5; ++s) {
        g_HomeTeam->slots[s]->speed = ToFixed(20);
        g_AwayTeam->slots[s]->speed = ToFixed(20);
    }
    g_Puck->SetCarrier(nullptr, nullptr);
    g_Puck->speed = ToFixed(40);
    g_Puck->SetHeading(100);
}

void BM_MatchTick(benchmark::State& state) {
    auto h = PlayingMatch();
    KeepPlayGoing();
    int frames = 0;
    int rebuilds = 0;
    for (auto _ : state) {
        // The play is set going again in place every 256 frames; only a match that has left play (a whistle,
        // the end of the period) is made anew, outside the timing: making one runs hundreds of ticks to the
        // drop, which would otherwise be most of the benchmark's time.
        if ((++frames & 255) == 0) {
            if (h->match->playState != kPlayInPlay) {
                state.PauseTiming();
                h.reset();
                h = PlayingMatch();
                ++rebuilds;
                state.ResumeTiming();
            }
            KeepPlayGoing();
        }
        benchmark::DoNotOptimize(h->Frame());
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["ticks_per_second"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["rebuilt_per_1000_ticks"] =
        1000.0 * rebuilds / double(std::max<int64_t>(state.iterations(), 1));
}
BENCHMARK(BM_MatchTick);

// The whole game in play: the stand-in teams 8 and 17 under their play scripts, with line changes, skating,
// passes, shots, checks, saves and stoppages as they come. A new match replaces one whose period ends.
void BM_MatchTick_FullPlay(benchmark::State& state) {
    MatchOptions options;
    options.periodMinutes = 20;
    auto m = std::make_unique<TeamsMatch>(/*lineChanges=*/1, options);
    m->h.RunToDrop();
    for (auto _ : state) {
        if (m->h.Frame() != kPhasePlaying) {
            state.PauseTiming();
            m.reset();
            m = std::make_unique<TeamsMatch>(1, options);
            m->h.RunToDrop();
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["ticks_per_second"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MatchTick_FullPlay);

// game2d's build of the simulation beside game3d's: the same seeded play, 600 frames of each in turn, with
// the rate of each and game2d's rate as a ratio of game3d's (its larger constants, its sprite sequences and
// its puck callback run once a frame are all that differ).
void BM_MatchTick_Game2dBesideGame3d(benchmark::State& state) {
    double seconds[2] = {};
    double frames[2] = {};
    for (auto _ : state) {
        for (int game = 0; game < 2; ++game) {
            state.PauseTiming();
            MatchOptions options;
            options.periodMinutes = 20;
            options.game2d = game == 1;
            auto m = std::make_unique<TeamsMatch>(/*lineChanges=*/1, options);
            m->h.RunToDrop();
            state.ResumeTiming();
            auto start = std::chrono::steady_clock::now();
            int n = 0;
            while (n < 600 && m->h.Frame() == kPhasePlaying)
                ++n;
            seconds[game] += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            frames[game] += n;
        }
    }
    double game3d = seconds[0] > 0 ? frames[0] / seconds[0] : 0;
    double game2d = seconds[1] > 0 ? frames[1] / seconds[1] : 0;
    state.counters["game3d_ticks_per_second"] = game3d;
    state.counters["game2d_ticks_per_second"] = game2d;
    state.counters["game2d_over_game3d"] = game3d > 0 ? game2d / game3d : 0;
}
BENCHMARK(BM_MatchTick_Game2dBesideGame3d)->Unit(benchmark::kMillisecond);

} // namespace

FL_BENCHMARK_MAIN();
