// softraster's fill rate: pixels per second for each span mode, and a whole 640x480 frame of about 5,000
// textured triangles with an overdraw near 3. The baseline, measured in the same run, is a plain memset of
// the same frame buffer: BM_MemsetFrame, and each figure's x_memset counter, its time per iteration over the
// memset's in processor time measured just before it.
//
// TriangleSizes draws the scene's triangles at radii of 3, 6, 12 and 24 pixels and fits a line through their
// times: fixed_ns is what a triangle costs before its first pixel, pixel_ns each pixel after. A triangle's
// scanlines grow with its radius and its pixels with the square, so the line folds the per-scanline work into
// both; a second fit over scanlines and pixels together splits it out: fit_fixed_ns, scanline_ns and
// fit_pixel_ns. SdlPeer draws the scene's triangles with SDL's own software renderer (affine, the same
// texels, 640x480 RGB565): x_softraster is its frame's time over softraster's perspective frame, the median
// of batches taken in turn.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "bench/bench_main.h"
#include "bench/bench_timing.h"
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

using bench::ThreadSeconds;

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
    state.counters["x_memset"] =
        (ThreadSeconds() - start) / double(std::max<int64_t>(state.iterations(), 1)) / baseline;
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
    AgainstMemset(state, [&] { DrawPolygons(handler, polygons); });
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
        DrawPolygons(handler, scene);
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

struct Coverage {
    double pixels = 0, scanlines = 0;
};

// Pixels and scanlines with pixels a triangle covers on average: each drawn flat on its own onto a clear
// frame and counted there.
Coverage CoverageOf(const Polygons& triangles) {
    MemoryFrame counting(kWidth, kHeight, PixelFormat::Rgb565, 0);
    counting.Fill(0);
    counting.Bind();
    size_t pixels = 0, scanlines = 0;
    for (const auto& tri : triangles) {
        DrawPolygon(FillFlat, tri);
        // Every pixel drawn lies within a pixel of the triangle's bounds.
        float left = float(kWidth), right = 0, top = float(kHeight), bottom = 0;
        for (const TestVertex& v : tri) {
            left = std::min(left, v.x);
            right = std::max(right, v.x);
            top = std::min(top, v.y);
            bottom = std::max(bottom, v.y);
        }
        for (int y = std::max(int(top) - 1, 0); y < std::min(int(bottom) + 2, kHeight); ++y) {
            const size_t before = pixels;
            for (int x = std::max(int(left) - 1, 0); x < std::min(int(right) + 2, kWidth); ++x)
                if (counting.At(x, y) != 0) {
                    ++pixels;
                    counting.At(x, y) = 0;
                }
            scanlines += pixels != before ? 1 : 0;
        }
    }
    Frame().Bind();
    const double n = double(triangles.size());
    return {double(pixels) / n, double(scanlines) / n};
}

// The least-squares c of y = c[0] + c[1] x1 + c[2] x2 over the points, by the normal equations.
std::array<double, 3> FitPlane(const std::vector<std::array<double, 3>>& points) {
    double m[3][4] = {};
    for (const auto& [x1, x2, y] : points) {
        const double row[3] = {1.0, x1, x2};
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j)
                m[i][j] += row[i] * row[j];
            m[i][3] += row[i] * y;
        }
    }
    for (int i = 0; i < 3; ++i)
        for (int k = i + 1; k < 3; ++k) {
            const double f = m[k][i] / m[i][i];
            for (int j = i; j < 4; ++j)
                m[k][j] -= f * m[i][j];
        }
    std::array<double, 3> c{};
    for (int i = 2; i >= 0; --i) {
        double sum = m[i][3];
        for (int j = i + 1; j < 3; ++j)
            sum -= m[i][j] * c[size_t(j)];
        c[size_t(i)] = sum / m[i][i];
    }
    return c;
}

void TriangleSizes(benchmark::State& state) {
    constexpr std::array<float, 4> kRadii = {3.0f, 6.0f, 12.0f, 24.0f};
    struct Size {
        Polygons triangles;
        Coverage covered;
        double seconds = 0;
    };
    static std::array<Size, kRadii.size()> sizes = [&] {
        std::array<Size, kRadii.size()> made;
        for (size_t i = 0; i < kRadii.size(); ++i) {
            made[i].triangles = ScatteredTriangles(5000, kWidth, kHeight, kRadii[i]);
            made[i].covered = CoverageOf(made[i].triangles);
        }
        return made;
    }();
    MemoryFrame& frame = Frame();
    frame.Bind();
    Texture(2).Bind(kTex);
    for (Size& size : sizes)
        size.seconds = 0;
    for (auto _ : state) {
        for (Size& size : sizes) {
            const double start = ThreadSeconds();
            DrawPolygons(FillPerspectiveTextured, size.triangles);
            benchmark::ClobberMemory();
            size.seconds += ThreadSeconds() - start;
        }
    }
    // Least squares of nanoseconds per triangle over pixels per triangle.
    const double iterations = double(std::max<int64_t>(state.iterations(), 1));
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    std::vector<std::array<double, 3>> points;
    for (size_t i = 0; i < sizes.size(); ++i) {
        const double x = sizes[i].covered.pixels;
        const double y = sizes[i].seconds / iterations / double(sizes[i].triangles.size()) * 1e9;
        sx += x;
        sy += y;
        sxx += x * x;
        sxy += x * y;
        const std::string radius = "r" + std::to_string(int(kRadii[i]));
        state.counters[radius + "_ns"] = y;
        state.counters[radius + "_px"] = x;
        state.counters[radius + "_rows"] = sizes[i].covered.scanlines;
        points.push_back({sizes[i].covered.scanlines, x, y});
    }
    const double n = double(sizes.size());
    const double slope = (n * sxy - sx * sy) / (n * sxx - sx * sx);
    state.counters["pixel_ns"] = slope;
    state.counters["fixed_ns"] = (sy - slope * sx) / n;
    const std::array<double, 3> plane = FitPlane(points);
    state.counters["fit_fixed_ns"] = plane[0];
    state.counters["scanline_ns"] = plane[1];
    state.counters["fit_pixel_ns"] = plane[2];
}
BENCHMARK(TriangleSizes)->Unit(benchmark::kMillisecond);

// The peer: SDL's software renderer on a 640x480 RGB565 surface. Its texture coordinates do not wrap, so its
// texture holds softraster's 64x64 texels twice across and twice down, and the scene's coordinates in
// [0, 2) texture widths are halved: every pixel samples the texels softraster's would, but affinely.
// SDL's renderer on one surface, with the scene's triangles and the tiled texture uploaded once.
class SdlScene {
public:
    SdlScene(const TestTexture& texture, const Polygons& scene) {
        surface_ = SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 16, SDL_PIXELFORMAT_RGB565);
        renderer_ = surface_ ? SDL_CreateSoftwareRenderer(surface_) : nullptr;
        const int side = texture.width();
        tiles_ = renderer_ ? SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB565, SDL_TEXTUREACCESS_STATIC,
                                               2 * side, 2 * texture.height())
                           : nullptr;
        if (!tiles_)
            return;
        std::vector<uint16_t> texels(size_t(4 * side * texture.height()));
        for (int y = 0; y < 2 * texture.height(); ++y)
            for (int x = 0; x < 2 * side; ++x)
                texels[size_t(y * 2 * side + x)] = texture.Texel16(x % side, y % texture.height());
        SDL_UpdateTexture(tiles_, nullptr, texels.data(), 2 * side * 2);
        SDL_SetTextureBlendMode(tiles_, SDL_BLENDMODE_NONE);
        for (const auto& tri : scene)
            for (const TestVertex& v : tri)
                vertices_.push_back({{v.x, v.y}, {255, 255, 255, 255}, {v.u * 0.5f, v.v * 0.5f}});
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    }
    SdlScene(const SdlScene&) = delete;
    SdlScene& operator=(const SdlScene&) = delete;
    ~SdlScene() {
        if (tiles_)
            SDL_DestroyTexture(tiles_);
        if (renderer_)
            SDL_DestroyRenderer(renderer_);
        if (surface_)
            SDL_FreeSurface(surface_);
    }

    bool opened() const { return tiles_ != nullptr; }

    void Draw() {
        SDL_RenderClear(renderer_);
        SDL_RenderGeometry(renderer_, tiles_, vertices_.data(), int(vertices_.size()), nullptr, 0);
        SDL_RenderFlush(renderer_);
        benchmark::ClobberMemory();
    }

private:
    SDL_Surface* surface_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* tiles_ = nullptr;
    std::vector<SDL_Vertex> vertices_;
};

void DrawSoftraster(const Polygons& scene) {
    std::memset(g_RasterState.frameBuffer, 0, size_t(kWidth) * kHeight * 2);
    DrawPolygons(FillPerspectiveTextured, scene);
    benchmark::ClobberMemory();
}

// A batch's processor time a frame, after a frame that warms the caches.
template <typename Draw> double BatchSeconds(Draw draw) {
    constexpr int kFrames = 8;
    draw();
    const double start = ThreadSeconds();
    for (int i = 0; i < kFrames; ++i)
        draw();
    return (ThreadSeconds() - start) / kFrames;
}

void SdlPeer(benchmark::State& state) {
    MemoryFrame& frame = Frame();
    frame.Bind();
    const TestTexture& texture = Texture(2);
    texture.Bind(kTex);
    static const Polygons scene = ScatteredTriangles(5000, kWidth, kHeight);
    SdlScene sdl(texture, scene);
    if (!sdl.opened()) {
        state.SkipWithError(SDL_GetError());
        return;
    }
    state.counters["x_softraster"] =
        bench::MedianRatioOfPairs([&] { return BatchSeconds([&] { sdl.Draw(); }); },
                                  [&] { return BatchSeconds([&] { DrawSoftraster(scene); }); });
    // The loop below gives SDL's own frame time.
    for (auto _ : state)
        sdl.Draw();
    state.counters["frames"] = benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(SdlPeer)->Unit(benchmark::kMillisecond);

} // namespace

FL_BENCHMARK_MAIN();
