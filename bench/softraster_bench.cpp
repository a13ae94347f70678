// softraster's fill rate: pixels per second for each span mode, and a whole 640x480 frame of about 5,000
// textured triangles with an overdraw near 3. The baseline, measured in the same run, is a plain memset of
// the same frame buffer: BM_MemsetFrame, and each figure's x_memset counter, its time per iteration over the
// memset's in processor time measured just before it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <vector>

#include "render/soft/raster_modes.h"
#include "render/soft/raster_tables.h"
#include "render/soft/testing/raster_scenes.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;

MemoryFrame& Frame() {
    static MemoryFrame frame(kWidth, kHeight, PixelFormat::Rgb565, 0);
    return frame;
}

const TestTexture& Texture(int bytes) {
    static const TestTexture t16 = RandomTexture(6, 6, 2, 1);
    static const TestTexture t8 = RandomTexture(6, 6, 1, 2);
    return bytes == 1 ? t8 : t16;
}

double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// The best of a few hundred memsets of the frame, in seconds.
double MemsetSeconds() {
    Frame().Bind();
    double best = 1.0;
    for (int i = 0; i < 300; ++i) {
        const double start = ThreadSeconds();
        std::memset(g_RasterState.frameBuffer, i & 0xFF, size_t(kWidth) * kHeight * 2);
        benchmark::ClobberMemory();
        best = std::min(best, ThreadSeconds() - start);
    }
    return best;
}

// Runs the benchmark's loop and reports its time per iteration against the memset, in processor time.
template <typename Body> void AgainstMemset(benchmark::State& state, Body body) {
    const double baseline = MemsetSeconds();
    const double start = ThreadSeconds();
    for (auto _ : state) {
        body();
        benchmark::ClobberMemory();
    }
    state.counters["x_memset"] = (ThreadSeconds() - start) / double(std::max<int64_t>(state.iterations(), 1)) / baseline;
}

void BM_MemsetFrame(benchmark::State& state) {
    MemoryFrame& frame = Frame();
    frame.Bind();
    for (auto _ : state) {
        std::memset(g_RasterState.frameBuffer, int(state.iterations() & 0xFF), size_t(kWidth) * kHeight * 2);
        benchmark::ClobberMemory();
    }
    state.counters["pixels"] =
        benchmark::Counter(double(kWidth) * kHeight, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_MemsetFrame);

void SpanMode(benchmark::State& state, RasterHandler handler, uint32_t flags, int bytes) {
    MemoryFrame& frame = Frame();
    frame.Bind();
    Texture(bytes).Bind(flags);
    const Polygons polygons = FullFrame(kWidth, kHeight);
    AgainstMemset(state, [&] {
        for (const auto& p : polygons)
            DrawPolygon(handler, p);
    });
    state.counters["pixels"] =
        benchmark::Counter(double(kWidth) * kHeight, benchmark::Counter::kIsIterationInvariantRate);
}

constexpr uint32_t kTex = kMaterialTextured;
constexpr uint32_t kKeyed = kMaterialTextured | kMaterialKey;

BENCHMARK_CAPTURE(SpanMode, flat, FillFlat, 0u, 2);
BENCHMARK_CAPTURE(SpanMode, gouraud, FillGouraud, 0u, 2);
BENCHMARK_CAPTURE(SpanMode, translucent, FillTranslucent, 0u, 2);
BENCHMARK_CAPTURE(SpanMode, screen_door, FillScreenDoor, 0u, 2);
BENCHMARK_CAPTURE(SpanMode, affine16, FillAffineTextured, kTex, 2);
BENCHMARK_CAPTURE(SpanMode, affine16_mmx, FillAffineTexturedMmx, kTex, 2);
BENCHMARK_CAPTURE(SpanMode, affine8, FillAffineTextured, kTex, 1);
BENCHMARK_CAPTURE(SpanMode, affine8_mmx, FillAffineTexturedMmx, kTex, 1);
BENCHMARK_CAPTURE(SpanMode, perspective16, FillPerspectiveTextured, kTex, 2);
BENCHMARK_CAPTURE(SpanMode, perspective16_mmx, FillPerspectiveTexturedMmx, kTex, 2);
BENCHMARK_CAPTURE(SpanMode, keyed16, FillAffineTextured, kKeyed, 2);
BENCHMARK_CAPTURE(SpanMode, keyed16_mmx, FillAffineTexturedMmx, kKeyed, 2);
BENCHMARK_CAPTURE(SpanMode, keyed8_perspective, FillPerspectiveTextured, kKeyed, 1);
BENCHMARK_CAPTURE(SpanMode, keyed8_perspective_mmx, FillPerspectiveTexturedMmx, kKeyed, 1);

void SceneFrame(benchmark::State& state, RasterHandler handler) {
    MemoryFrame& frame = Frame();
    frame.Bind();
    Texture(2).Bind(kTex);
    static const Polygons scene = ScatteredTriangles(5000, kWidth, kHeight);
    AgainstMemset(state, [&] {
        std::memset(g_RasterState.frameBuffer, 0, size_t(kWidth) * kHeight * 2);
        for (const auto& tri : scene)
            DrawPolygon(handler, tri);
    });
    state.counters["frames"] = benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK_CAPTURE(SceneFrame, perspective, FillPerspectiveTextured)->Unit(benchmark::kMillisecond);

// The perspective frame as a processor without the eight-lane instructions draws it.
void SceneFrameNarrow(benchmark::State& state) {
    UseWidePieces(false);
    SceneFrame(state, FillPerspectiveTextured);
    UseWidePieces(true);
}
BENCHMARK(SceneFrameNarrow)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SceneFrame, perspective_mmx, FillPerspectiveTexturedMmx)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SceneFrame, affine, FillAffineTextured)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SceneFrame, affine_mmx, FillAffineTexturedMmx)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
