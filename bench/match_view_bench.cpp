// The match picture's cost: a frame of the stand-in arena with the twelve players, the referee and the puck
// drawn through softraster at 640 x 480 x 16 (the match's tick included), against a plain memset of a frame
// buffer of the same size in the same run: compare BM_MatchFrame with BM_MemsetFrame.
//
// ShadowDecode decodes every frame of the skaters' shadow store of the stand-in data into a 16-bit texture,
// as the match does for each player's shadow every frame; x_copy is its time over copying the same frames
// whole from memory, the two taken in turn.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <memory>
#include <vector>

#include "bench/bench_main.h"
#include "bench/bench_timing.h"
#include "bench/match_view_setup.h"
#include "present/shadow_sprites.h"
#include "present/testing/match_view.h"

namespace {

// The match at its opening faceoff, seen from the side stands.
MatchView& View() {
    static std::unique_ptr<MatchView> view = bench::OpenOpeningFaceoff();
    return *view;
}

void BM_MemsetFrame(benchmark::State& state) {
    std::vector<uint8_t> frame(640 * 480 * 2);
    int value = 0;
    for (auto _ : state) {
        std::memset(frame.data(), ++value & 0xFF, frame.size());
        benchmark::DoNotOptimize(frame.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MemsetFrame);

void BM_MatchFrame(benchmark::State& state) {
    MatchView& view = View();
    if (!view.ok) {
        state.SkipWithError("the match art could not be loaded");
        return;
    }
    for (auto _ : state)
        view.Frame(1);
}
BENCHMARK(BM_MatchFrame)->Unit(benchmark::kMicrosecond);

void BM_ShadowDecode(benchmark::State& state) {
    if (!View().ok) {
        state.SkipWithError("the match art could not be loaded");
        return;
    }
    const ShadowFamily& skaters = g_ShadowSprites.Family(2);
    std::vector<uint16_t> words;
    for (size_t set = 0; set < skaters.sets.size(); ++set)
        for (uint32_t frame = 0; frame < skaters.sets[set].frameCount; ++frame)
            words.push_back(uint16_t(set << 8 | frame));
    if (words.empty()) {
        state.SkipWithError("the skaters' shadow store is empty");
        return;
    }
    constexpr int kPitch = kShadowSide * 2;
    std::vector<uint8_t> texture(size_t(kPitch) * kShadowSide);
    std::vector<uint8_t> decoded(texture.size() * words.size());
    const auto decodeAll = [&] {
        for (uint16_t word : words)
            DecodeShadowFrame(skaters, word, texture.data(), kPitch, 1, g_ShadowSprites.Colours());
        benchmark::ClobberMemory();
    };
    const auto copyAll = [&] {
        for (size_t i = 0; i < words.size(); ++i)
            std::memcpy(texture.data(), decoded.data() + i * texture.size(), texture.size());
        benchmark::ClobberMemory();
    };
    const double overCopy = bench::MedianRatioOfPairs([&] { return bench::SecondsOf(decodeAll, 20); },
                                                      [&] { return bench::SecondsOf(copyAll, 20); });
    for (auto _ : state)
        decodeAll();
    state.counters["x_copy"] = overCopy;
    state.counters["frames"] =
        benchmark::Counter(double(words.size()), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ShadowDecode);

} // namespace

FL_BENCHMARK_MAIN();
