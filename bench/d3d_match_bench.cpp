// A match frame through d3draster on the stand-in's 3D board: the arena of the stand-in data with the twelve
// players, the referee and the puck at 640 x 480 x 16, drawn on the card (Mesa's software GL on a machine
// without one, its threads on the cores the run is given), and its pixels back in the back surface's memory,
// where the head-up display is blitted next. The match's tick is included, as in a game's frame.
// x_memset is the frame's processor time, the GL threads' included, over that of a plain memset of a frame
// buffer of the same size, the two taken in turn (bench::MedianRatioOfPairs): the load of a shared machine
// adds nothing to either. Runs without a display.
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

// The processor time of the whole process, in seconds: the frame's own thread and GL's.
double ProcessSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// The match at its opening faceoff, seen from the side stands, drawn on the card.
MatchView* View() {
    static std::unique_ptr<MatchView> view =
        shim::d3d::hardware_on_card() ? bench::OpenOpeningFaceoff(D3DRASTER_PATH, true) : nullptr;
    return view && view->ok ? view.get() : nullptr;
}

// One frame, its pixels back in memory.
void Frame(MatchView& view) {
    view.Frame(1);
    tDDSurface* back = tPort::display->GetBackSurface();
    if (back->Lock(0))
        back->Unlock();
}

void BM_D3DMatchFrame(benchmark::State& state) {
    MatchView* view = View();
    if (!view) {
        state.SkipWithError("no OpenGL ES 3 context, or the match art could not be loaded");
        return;
    }
    std::vector<uint8_t> buffer(640 * 480 * 2);
    int value = 0;
    const auto seconds = [](auto body, int times) {
        const double start = ProcessSeconds();
        for (int i = 0; i < times; ++i)
            body();
        return ProcessSeconds() - start;
    };
    const double overMemset =
        bench::MedianRatioOfPairs([&] { return seconds([&] { Frame(*view); }, 10); },
                                  [&] {
                                      return seconds(
                                          [&] {
                                              std::memset(buffer.data(), ++value & 0xFF, buffer.size());
                                              benchmark::DoNotOptimize(buffer.data());
                                              benchmark::ClobberMemory();
                                          },
                                          10);
                                  });
    for (auto _ : state)
        Frame(*view);
    state.counters["x_memset"] = overMemset;
}
BENCHMARK(BM_D3DMatchFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

FL_BENCHMARK_MAIN();
