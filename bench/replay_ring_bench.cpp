// Recording one match frame into the replay ring (its start, every drawn object, its end), against the
// least a recorder can do with the same objects (copying their 20 recorded bytes into a flat buffer) and
// beside the match frame itself (the tick that moves and submits those objects).
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "bench/bench_main.h"
#include "match/testing/match_harness.h"
#include "present/replay_ring.h"

namespace {

// A match in play and the objects its last frame drew.
std::unique_ptr<MatchHarness> PlayingMatch() {
    MatchOptions options;
    options.periodMinutes = 20;
    auto h = std::make_unique<MatchHarness>(options);
    h->RunToDrop();
    h->Frame();
    return h;
}

void BM_Baseline_CopyRecordedBytes(benchmark::State& state) {
    auto h = PlayingMatch();
    const std::vector<SceneObject*> drawn = h->scene.drawnThisFrame;
    std::vector<uint8_t> buffer(drawn.size() * 20);
    for (auto _ : state) {
        uint8_t* out = buffer.data();
        for (const SceneObject* o : drawn) {
            std::memcpy(out, &o->x, 16);
            std::memcpy(out + 16, o->payload, 4);
            out += 20;
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Baseline_CopyRecordedBytes);

void BM_RecordFrameIntoRing(benchmark::State& state) {
    auto h = PlayingMatch();
    const std::vector<SceneObject*> drawn = h->scene.drawnThisFrame;
    auto ring = std::make_unique<ReplayRing>();
    const uint8_t placement[18] = {};
    uint64_t entries = 0, frames = 0;
    for (auto _ : state) {
        const uint32_t before = ring->write;
        ring->BeginFrame(placement, sizeof placement);
        for (const SceneObject* o : drawn)
            ring->RecordObject(*o);
        ring->EndFrame();
        entries += (ring->write + ReplayRing::kEntries - before) % ReplayRing::kEntries;
        ++frames;
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
    const double perFrame = frames ? double(entries) / double(frames) : 0.0;
    state.counters["entries_per_frame"] = perFrame;
    state.counters["bytes_per_frame"] = perFrame * sizeof(ReplayEntry);
    state.counters["frames_held"] = perFrame > 0 ? double(ReplayRing::kEntries) / perFrame : 0.0;
}
BENCHMARK(BM_RecordFrameIntoRing);

void BM_MatchFrame(benchmark::State& state) {
    auto h = PlayingMatch();
    int frames = 0;
    for (auto _ : state) {
        if ((++frames & 1023) == 0) {
            state.PauseTiming();
            h.reset();
            h = PlayingMatch();
            state.ResumeTiming();
        }
        benchmark::DoNotOptimize(h->Frame());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MatchFrame);

} // namespace

FL_BENCHMARK_MAIN();
