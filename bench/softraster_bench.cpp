// softraster's fill rate: pixels per second for each span mode, and a whole 640x480 frame of about 5,000
// textured triangles with an overdraw near 3. The baseline, measured in the same run, is a plain memset of
// the same frame buffer: compare each figure with BM_MemsetFrame.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "render/soft/raster_tables.h"
#include "render/soft/testing/raster_test_util.h"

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

// The whole frame as two triangles, coloured and textured, with a depth slope for the perspective modes.
std::vector<std::vector<TestVertex>> FullScreen() {
    const TestVertex a{0, 0, 0xFFFF0000, 0, 0, 0.3f}, b{0, kHeight, 0xFF00FF00, 0, 4, 1.0f},
        c{kWidth, kHeight, 0xFF0000FF, 4, 4, 1.0f}, d{kWidth, 0, 0xFFFFFFFF, 4, 0, 0.3f};
    return {{a, b, c}, {a, c, d}};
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
    const auto polygons = FullScreen();
    for (auto _ : state) {
        for (const auto& p : polygons)
            DrawPolygon(handler, p);
        benchmark::ClobberMemory();
    }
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

// About 5,000 textured triangles of some 180 pixels each over the frame: overdraw near 3.
std::vector<std::vector<TestVertex>> Scene() {
    std::mt19937 rng(5000);
    std::uniform_real_distribution<float> cx(-5.0f, kWidth + 5.0f), cy(-5.0f, kHeight + 5.0f);
    std::uniform_real_distribution<float> angle(0.0f, 6.2831853f), uv(0.0f, 2.0f), depth(0.2f, 1.0f);
    std::vector<std::vector<TestVertex>> tris;
    for (int i = 0; i < 5000; ++i) {
        const float x = cx(rng), y = cy(rng), a = angle(rng), r = 12.0f;
        std::vector<TestVertex> tri;
        for (int k = 0; k < 3; ++k) {
            // Angles decreasing: the winding that draws.
            const float t = a - 2.0943951f * float(k);
            const float px = std::min(std::max(x + r * std::cos(t), 0.0f), float(kWidth));
            const float py = std::min(std::max(y + r * std::sin(t), 0.0f), float(kHeight));
            tri.push_back({px, py, 0xFFFFFFFF, uv(rng), uv(rng), depth(rng)});
        }
        tris.push_back(tri);
    }
    return tris;
}

void SceneFrame(benchmark::State& state, RasterHandler handler) {
    MemoryFrame& frame = Frame();
    frame.Bind();
    Texture(2).Bind(kTex);
    static const auto scene = Scene();
    for (auto _ : state) {
        std::memset(g_RasterState.frameBuffer, 0, size_t(kWidth) * kHeight * 2);
        for (const auto& tri : scene)
            DrawPolygon(handler, tri);
        benchmark::ClobberMemory();
    }
    state.counters["frames"] = benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK_CAPTURE(SceneFrame, perspective, FillPerspectiveTextured)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SceneFrame, perspective_mmx, FillPerspectiveTexturedMmx)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SceneFrame, affine, FillAffineTextured)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
