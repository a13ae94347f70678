// The frame's geometry pipeline: transform, light and clip a 1,000-triangle geometry per frame, straight to
// the rasterizer or through the depth sort, against a baseline of the bare matrix transform of the same
// vertices measured in the same run.
#include <chrono>
#include <cmath>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/bench_main.h"
#include "render/geometry.h"
#include "render/light.h"
#include "render/material.h"
#include "render/render_context.h"

namespace {

constexpr int kCellsX = 25, kCellsY = 20; // 500 quads, 1,000 triangles
constexpr float kIdentity[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};

// A rasterizer that only counts what reaches it.
class tCountingContext : public tRenderContext {
public:
    intptr_t DriverOption(int32_t id, intptr_t value) override { return FrameOption(id, value); }
    int32_t DrawPrimitive(gfxiMat*, gfxiVertex** v, int32_t n) override {
        ++primitives;
        corners += n;
        benchmark::DoNotOptimize(v[0]->x);
        return 1;
    }
    gfxiDevice* GetDevice() override { return nullptr; }
    int64_t primitives = 0, corners = 0;

protected:
    int32_t DisplayWidth() override { return 640; }
    int32_t DisplayHeight() override { return 480; }
    tDDSurface* FetchBackSurface() override { return nullptr; }
};

struct tGrid {
    std::vector<float> vertices, normals;
    std::vector<gfxiPolygon> polygons;

    // A grid in the plane z = z0 + slope x, spanning [-extent, extent] in x and y.
    tGrid(float extent, float z0, float slope) {
        const float n = 1.0f / std::sqrt(1.0f + slope * slope);
        for (int j = 0; j <= kCellsY; ++j) {
            for (int i = 0; i <= kCellsX; ++i) {
                const float x = -extent + 2 * extent * float(i) / kCellsX;
                const float y = -extent + 2 * extent * float(j) / kCellsY;
                vertices.insert(vertices.end(), {x, y, z0 + slope * x});
                normals.insert(normals.end(), {-slope * n, 0.0f, n});
            }
        }
        auto at = [](int i, int j) { return uint32_t(j * (kCellsX + 1) + i); };
        for (int j = 0; j < kCellsY; ++j) {
            for (int i = 0; i < kCellsX; ++i) {
                gfxiPolygon a{}, b{};
                a.vertexCount = b.vertexCount = 3;
                const uint32_t ta[3] = {at(i, j), at(i + 1, j), at(i, j + 1)};
                const uint32_t tb[3] = {at(i + 1, j), at(i + 1, j + 1), at(i, j + 1)};
                for (int k = 0; k < 3; ++k) {
                    a.vertex[k] = ta[k];
                    b.vertex[k] = tb[k];
                }
                polygons.push_back(a);
                polygons.push_back(b);
            }
        }
    }

    tGeometry* Build(gfxiMat* material) const {
        gfxiMeshDesc d{};
        d.vertexCount = int32_t(vertices.size() / 3);
        d.vertices = vertices.data();
        d.polygonCount = int32_t(polygons.size());
        d.polygons = polygons.data();
        d.normalCount = d.vertexCount;
        d.normals = normals.data();
        d.materialCount = 1;
        d.materials = &material;
        auto* g = new tGeometry;
        g->Build(&d);
        return g;
    }
};

// The bare work every frame must do: each vertex through the 3x4 matrix.
double BaselineNanosPerFrame(const tGrid& grid) {
    const size_t count = grid.vertices.size() / 3;
    std::vector<float> out(grid.vertices.size());
    const float* m = kIdentity;
    constexpr int kRounds = 2000;
    const auto start = std::chrono::steady_clock::now();
    for (int r = 0; r < kRounds; ++r) {
        const float* p = grid.vertices.data();
        for (size_t i = 0; i < count; ++i, p += 3) {
            out[3 * i] = p[0] * m[0] + p[1] * m[3] + p[2] * m[6] + m[9];
            out[3 * i + 1] = p[0] * m[1] + p[1] * m[4] + p[2] * m[7] + m[10];
            out[3 * i + 2] = p[0] * m[2] + p[1] * m[5] + p[2] * m[8] + m[11];
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    const auto elapsed = std::chrono::steady_clock::now() - start;
    return std::chrono::duration<double, std::nano>(elapsed).count() / kRounds;
}

void RunFrame(benchmark::State& state, const tGrid& grid, bool depthSorted = false) {
    tCountingContext rc;
    rc.SetProjectionScale(2, 2);
    rc.SetViewport(0, 0, 1, 1);
    rc.SetState(GFXI_STATE_GOURAUD, 1);
    rc.SetState(GFXI_STATE_DEPTH_SORT, depthSorted ? 1 : 0);
    tFrameLight light;
    const float direction[3] = {0.3f, -0.4f, 0.866f};
    light.SetDirection(direction);
    rc.AddLight(&light);
    tFrameMaterial material;
    material.SetFlags(GFXI_MAT_FACE_LIT | GFXI_MAT_VERTEX_LIT, 1); // lit per vertex
    tGeometry* g = grid.Build(&material);

    const double baseline = BaselineNanosPerFrame(grid);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        rc.BeginView();
        rc.BeginBatch(0, 0);
        rc.LoadMatrix(kIdentity);
        rc.DrawGeometry(g);
        rc.EndBatch();
    }
    const auto elapsed = std::chrono::steady_clock::now() - start;
    const double perFrame =
        std::chrono::duration<double, std::nano>(elapsed).count() / double(state.iterations());
    state.counters["triangles_per_s"] = benchmark::Counter(
        double(g->GetPolygonCount()) * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["drawn_per_frame"] = double(rc.primitives) / double(state.iterations());
    state.counters["x_baseline"] = perFrame / baseline;
    g->Release();
}

void BM_FrameTransformBaseline(benchmark::State& state) {
    const tGrid grid(40, 50, 0);
    for (auto _ : state)
        benchmark::DoNotOptimize(BaselineNanosPerFrame(grid));
}

// Every triangle inside the frustum: transform, per-vertex lighting, back faces, no clipping.
void BM_FrameGeometryInside(benchmark::State& state) {
    RunFrame(state, tGrid(40, 50, 0));
}

// A slanted grid through the near plane and past the sides: many faces clipped.
void BM_FrameGeometryClipped(benchmark::State& state) {
    RunFrame(state, tGrid(100, 40, 0.5f));
}

// The same inside grid kept, sorted by depth and replayed at the end of the batch.
void BM_FrameGeometryDepthSorted(benchmark::State& state) {
    RunFrame(state, tGrid(40, 50, 0), true);
}

BENCHMARK(BM_FrameTransformBaseline)->Unit(benchmark::kMicrosecond)->Iterations(3);
BENCHMARK(BM_FrameGeometryInside)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameGeometryClipped)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameGeometryDepthSorted)->Unit(benchmark::kMicrosecond);

} // namespace

FL_BENCHMARK_MAIN();
