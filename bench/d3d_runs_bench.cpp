// The reference rasterizer's opaque 16-bit runs, drawn a pixel at a time and by the widest loop the processor
// offers (four pixels with AVX2, eight with AVX-512): a 640x480 frame of 400 perspective-textured, Gouraud
// shaded, depth-tested triangles of 4 to 60 pixels' reach over a 128x128 16-bit texture, as a lost card's
// match frame mostly is. x_one is the wide frame's processor time over the pixel loop's, the two taken in
// turn (bench::MedianRatioOfPairs); both draw the same pixels.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "bench/bench_main.h"
#include "bench/bench_timing.h"
#include "d3d/d3d_raster.h"

namespace {

using shim::d3d::RunWidth;

// The frame's buffers and what is drawn into them. texture and target hold raw pointers into the
// vectors here, so a copied Scene would still draw into the first one's memory.
struct Scene {
    static constexpr int kWidth = 640, kHeight = 480;
    std::vector<uint16_t> texels = std::vector<uint16_t>(128 * 128);
    std::vector<uint16_t> pixels = std::vector<uint16_t>(kWidth * kHeight);
    std::vector<uint16_t> depth = std::vector<uint16_t>(kWidth * kHeight);
    std::vector<D3DTLVERTEX> vertices = std::vector<D3DTLVERTEX>(3 * 400);
    shim::d3d::TextureView texture;
    shim::d3d::ExecuteState state;
    shim::d3d::TargetView target;

    Scene() {
        // A fixed seed gives the same texels and triangles in every run. The shift drops the low 8
        // bits, so next() stays below 2^24.
        uint32_t seed = 5;
        auto next = [&seed] {
            seed = seed * 1664525u + 1013904223u;
            return seed >> 8;
        };
        // Dividing by 2^24 gives a fraction from 0 up to but not including 1: for uniform(4, 60),
        // a next() of 2^23 gives 4 + 56 * 0.5 = 32.
        auto uniform = [&next](double lo, double hi) {
            return lo + (hi - lo) * double(next()) / double(1u << 24);
        };
        for (uint16_t& t : texels)
            t = uint16_t(next());
        texture = {reinterpret_cast<uint8_t*>(texels.data()), 256,   128, 128,
                   {16, 0xF800, 0x07E0, 0x001F, 0, nullptr},  false, 0,   0};
        // The handle must be the one that the lookup in Frame answers to.
        state.render[D3DRENDERSTATE_TEXTUREHANDLE] = 1;
        state.render[D3DRENDERSTATE_TEXTUREPERSPECTIVE] = 1;
        state.render[D3DRENDERSTATE_ZENABLE] = 1;
        // The random corners wind either way, so culling one side would drop part of the
        // triangles.
        state.render[D3DRENDERSTATE_CULLMODE] = D3DCULL_NONE;
        for (size_t i = 0; i < vertices.size(); i += 3) {
            const double x = uniform(0, kWidth), y = uniform(0, kHeight), reach = uniform(4, 60);
            for (size_t k = i; k < i + 3; ++k) {
                D3DTLVERTEX& v = vertices[k];
                // Corners may lie outside the target: x near 640 with a reach of 60 can give
                // almost 700.
                v.sx = D3DVALUE(x + uniform(-reach, reach));
                v.sy = D3DVALUE(y + uniform(-reach, reach));
                v.sz = D3DVALUE(uniform(0, 1));
                v.rhw = D3DVALUE(uniform(0.2, 1));
                v.tu = D3DVALUE(uniform(0, 3));
                v.tv = D3DVALUE(uniform(0, 3));
                // The OR keeps alpha at 0xFF and each colour channel at 128 or more: a next() of
                // 0x123456 gives 0xFF92B4D6.
                v.color = 0xFF808080u | next();
            }
        }
        target.pixels = reinterpret_cast<uint8_t*>(pixels.data());
        target.pitch = kWidth * 2;
        target.width = kWidth;
        target.height = kHeight;
        target.layout = shim::d3d::PixelLayout{16, 0xF800, 0x07E0, 0x001F, 0, nullptr};
        target.depth = reinterpret_cast<uint8_t*>(depth.data());
        target.depthPitch = kWidth * 2;
    }

    void Frame() {
        // Depth starts afresh so that each frame does the same work; otherwise the last frame's
        // depths would decide which pixels are drawn.
        std::fill(depth.begin(), depth.end(), uint16_t(0xFFFF));
        auto lookup = [](DWORD handle, void* context) -> const shim::d3d::TextureView* {
            return handle == 1 ? static_cast<shim::d3d::TextureView*>(context) : nullptr;
        };
        shim::d3d::Rasterizer raster(target, {0, 0, kWidth, kHeight}, state.render, lookup, &texture);
        for (size_t i = 0; i < vertices.size(); i += 3)
            raster.Fill(vertices[i], vertices[i + 1], vertices[i + 2]);
        benchmark::DoNotOptimize(pixels.data());
        benchmark::ClobberMemory();
    }
};

void BM_ReferenceRuns(benchmark::State& state) {
    Scene scene;
    // Asks for eight pixels and goes by the width that comes back, which may be smaller.
    const RunWidth widest = shim::d3d::UseRunWidth(RunWidth::Eight);
    if (widest == RunWidth::One) {
        state.SkipWithError("the processor has neither AVX2 nor AVX-512");
        return;
    }
    const auto frames = [&](RunWidth width) {
        // Both sides draw the same scene and take turns, so each batch of five frames must set its
        // own width first.
        shim::d3d::UseRunWidth(width);
        return bench::SecondsOf([&] { scene.Frame(); }, 5);
    };
    const double overOne =
        bench::MedianRatioOfPairs([&] { return frames(widest); }, [&] { return frames(RunWidth::One); });
    // The timed loop draws at the widest width, whichever one the pairs left set.
    shim::d3d::UseRunWidth(widest);
    for (auto _ : state)
        scene.Frame();
    state.counters["lanes"] = widest == RunWidth::Eight ? 8 : 4;
    // Below 1 the wide loop is faster: 0.5 means half the pixel loop's time.
    state.counters["x_one"] = overOne;
}
BENCHMARK(BM_ReferenceRuns)->Unit(benchmark::kMillisecond);

} // namespace

FL_BENCHMARK_MAIN();
