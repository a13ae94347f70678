// The match picture's cost: a frame of the stand-in arena with the twelve players, the referee and the puck
// drawn through softraster at 640 x 480 x 16 (the match's tick included), against a plain memset of a frame
// buffer of the same size in the same run: compare BM_MatchFrame with BM_MemsetFrame.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <unistd.h>
#include <vector>

#include "present/testing/match_view.h"

namespace {

// The match at its opening faceoff, seen from the side stands.
MatchView& View() {
    static std::unique_ptr<MatchView> view = [] {
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        setenv("SHIM_HEADLESS", "1", 0);
        setenv("SHIM_DRIVES", "C=" FL_INSTALL_DIR ";D=" FL_CD_DIR ":cdrom", 0);
        if (chdir(FL_INSTALL_DIR) != 0)
            std::abort();
        auto v = std::make_unique<MatchView>(7);
        for (int frame = 0; frame < 440; ++frame)
            v->Frame(2);
        v->Look(-6500, 0, 3200, 0, 0);
        return v;
    }();
    return *view;
}

void BM_MemsetFrame(benchmark::State& state) {
    std::vector<uint8_t> frame(640 * 480 * 2);
    int value = 0;
    for (auto _ : state) {
        std::memset(frame.data(), ++value & 0xFF, frame.size());
        benchmark::DoNotOptimize(frame.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MemsetFrame);

void BM_MatchFrame(benchmark::State& state) {
    MatchView& view = View();
    if (!view.ok) {
        state.SkipWithError("the match art could not be loaded");
        return;
    }
    for (auto _ : state)
        view.Frame(1);
}
BENCHMARK(BM_MatchFrame)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
