// A match frame on the stand-in's 3D board beside the same frame through softraster, in one run: the arena of
// the stand-in data with the twelve players, the referee and the puck at 640 x 480 x 16, the match's tick
// included, the card's pixels back in the back surface's memory. Each driver's frame is taken as processor
// time of the whole process (the card's GL threads included) over that of a plain memset of a frame buffer,
// the two in turn (bench::MedianRatioOfPairs); x_software is the card's figure over softraster's. The two
// views are opened one after the other, as a process holds one render port. Runs without a display.
#include <benchmark/benchmark.h>

#include <cstring>
#include <ctime>
#include <memory>
#include <vector>

#include "bench/bench_main.h"
#include "bench/bench_timing.h"
#include "bench/match_view_setup.h"
#include "engine/render_port.h"
#include "present/testing/match_view.h"
#include "shim/machine/d3d.h"

namespace {

// The processor time of `times` runs of the body, the whole process's (std::clock): GL's threads too.
template <class Body> double ProcessSecondsOf(Body body, int times) {
    const std::clock_t start = std::clock();
    for (int i = 0; i < times; ++i)
        body();
    return double(std::clock() - start) / CLOCKS_PER_SEC;
}

// A driver's frame over a memset's; 0 when its view could not be opened.
double FrameOverMemset(const char* driverPath, bool hardware) {
    std::unique_ptr<MatchView> view = bench::OpenOpeningFaceoff(driverPath, hardware);
    if (!view->ok)
        return 0;
    std::vector<uint8_t> buffer(640 * 480 * 2);
    int value = 0;
    const auto frame = [&] {
        view->Frame(1);
        tDDSurface* back = tPort::display->GetBackSurface();
        if (back->Lock(0))
            back->Unlock();
    };
    const auto memset = [&] {
        std::memset(buffer.data(), ++value & 0xFF, buffer.size());
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
    };
    return bench::MedianRatioOfPairs([&] { return ProcessSecondsOf(frame, 10); },
                                     [&] { return ProcessSecondsOf(memset, 10); });
}

void BM_CardBesideSoftware(benchmark::State& state) {
    if (!shim::d3d::hardware_on_card()) {
        state.SkipWithError("no OpenGL ES 3 context");
        return;
    }
    const double software = FrameOverMemset(nullptr, false);
    const double card = FrameOverMemset(D3DRASTER_PATH, true);
    if (software <= 0 || card <= 0) {
        state.SkipWithError("the match art could not be loaded");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(card);
    state.counters["x_memset_software"] = software;
    state.counters["x_memset_card"] = card;
    state.counters["x_software"] = card / software;
}
BENCHMARK(BM_CardBesideSoftware)->Iterations(1);

} // namespace

FL_BENCHMARK_MAIN();
