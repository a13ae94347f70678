// The drivers' test scene, about 2,000 textured triangles and a few large quads on a 640x480 16-bit
// display, through softraster and through d3draster (its execute buffers drawn by the stand-in's reference
// rasterizer): a frame's time each, in one run. Compare BM_D3DRasterFrame with BM_SoftRasterFrame.
#include <benchmark/benchmark.h>

#include "engine/testing/driver_scene.h"

namespace {

constexpr int kTriangles = 2000;

void Frame(benchmark::State& state, const char* driver) {
    drivertest::Host host(driver);
    if (!host.opened) {
        state.SkipWithError("the driver did not open");
        return;
    }
    drivertest::Scene scene(host, kTriangles);
    for (auto _ : state)
        scene.Draw();
    state.counters["frames"] = benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_SoftRasterFrame(benchmark::State& state) {
    Frame(state, SOFTRASTER_PATH);
}
BENCHMARK(BM_SoftRasterFrame)->Unit(benchmark::kMillisecond);

void BM_D3DRasterFrame(benchmark::State& state) {
    Frame(state, D3DRASTER_PATH);
}
BENCHMARK(BM_D3DRasterFrame)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
