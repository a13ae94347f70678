// The drivers' test scene, a few large quads and a field of small textured triangles (2,000, and 5,000) on a
// 640x480 16-bit display, through softraster and through d3draster: d3draster on the Direct3D hardware
// device, which draws on the graphics card (Mesa's software GL on a machine without one), and on the
// software RGB device, which the reference rasterizer draws. A frame ends with its pixels in the back
// surface's memory, where the head-up display is blitted next. Each figure's x_softraster counter is its
// steady frame time over softraster's on the same scene, in wall-clock time (GL draws on threads of its
// own): batches of the two, each on a host opened afresh and warmed alike, taken in turn just before the
// figure's own loop, and the median of the pairs' ratios; a batch of one driver taken long after the
// other's would carry the machine's load of another moment. Runs without a display.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>

#include "bench/bench_main.h"
#include "bench/bench_timing.h"
#include "engine/testing/driver_scene.h"
#include "shim/machine/d3d.h"

namespace {

double Now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// One frame, and its pixels back in memory.
void Frame(drivertest::Scene& scene) {
    scene.Draw();
    tDDSurface* back = tPort::display->GetBackSurface();
    if (back->Lock(0))
        back->Unlock();
}

// One batch of a driver's frames on a host opened afresh, in seconds a frame, after frames enough to warm its
// caches and the card's programs; 0 when the driver does not open.
double BatchSeconds(const char* driver, bool hardware, int triangles) {
    constexpr int kWarmUp = 10, kFrames = 15;
    drivertest::Host host(driver, hardware);
    if (!host.opened)
        return 0;
    drivertest::Scene scene(host, triangles);
    for (int i = 0; i < kWarmUp; ++i)
        Frame(scene);
    const double start = Now();
    for (int i = 0; i < kFrames; ++i)
        Frame(scene);
    return (Now() - start) / kFrames;
}

// A driver's steady frame over softraster's: a batch of each in turn, so that the load of a shared machine
// weighs on both alike, and the median of the pairs' ratios, so that one disturbed pair does not set it; 0
// when either driver does not open.
double RatioToSoftraster(const char* driver, bool hardware, int triangles) {
    return bench::MedianRatioOfPairs([&] { return BatchSeconds(driver, hardware, triangles); },
                                     [&] { return BatchSeconds(SOFTRASTER_PATH, false, triangles); });
}

void Measure(benchmark::State& state, const char* driver, bool hardware) {
    const int triangles = static_cast<int>(state.range(0));
    const double ratio = RatioToSoftraster(driver, hardware, triangles);
    drivertest::Host host(driver, hardware);
    if (!host.opened || ratio <= 0) {
        state.SkipWithError("the driver did not open");
        return;
    }
    drivertest::Scene scene(host, triangles);
    // The loop below gives the benchmark's own time.
    state.counters["x_softraster"] = ratio;
    for (auto _ : state)
        Frame(scene);
    state.counters["frames"] = benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_SoftRasterFrame(benchmark::State& state) {
    Measure(state, SOFTRASTER_PATH, false);
}
BENCHMARK(BM_SoftRasterFrame)->Arg(2000)->Arg(5000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_D3DRasterCardFrame(benchmark::State& state) {
    if (!shim::d3d::hardware_on_card()) {
        state.SkipWithError("no OpenGL ES 3 context");
        return;
    }
    Measure(state, D3DRASTER_PATH, true);
}
BENCHMARK(BM_D3DRasterCardFrame)->Arg(2000)->Arg(5000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_D3DRasterReferenceFrame(benchmark::State& state) {
    Measure(state, D3DRASTER_PATH, false);
}
BENCHMARK(BM_D3DRasterReferenceFrame)->Arg(2000)->Arg(5000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    setenv("SHIM_HEADLESS", "1", 0);
    return bench::RunBenchmarks(argc, argv);
}
