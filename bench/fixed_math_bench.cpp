// Per-call cost of the fixed-point routines the simulation and the cameras use every tick, each against a
// plain loop of the same length and the same argument pattern measured in the same run.
#include "platform/fixed_math.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int kCalls = 4096;

void BM_Baseline_PlainLoop(benchmark::State& state) {
    for (auto _ : state) {
        int32_t acc = 0;
        for (int i = 0; i < kCalls; ++i) {
            int32_t v = i * 40961;
            benchmark::DoNotOptimize(v);
            acc += v;
        }
        benchmark::DoNotOptimize(acc);
    }
    state.SetItemsProcessed(state.iterations() * kCalls);
}
BENCHMARK(BM_Baseline_PlainLoop);

void BM_FixedAtan(benchmark::State& state) {
    for (auto _ : state) {
        int32_t acc = 0;
        for (int i = 0; i < kCalls; ++i) {
            int32_t v = i * 40961;
            benchmark::DoNotOptimize(v);
            acc += FixedAtan(v);
        }
        benchmark::DoNotOptimize(acc);
    }
    state.SetItemsProcessed(state.iterations() * kCalls);
}
BENCHMARK(BM_FixedAtan);

void BM_FixedSin(benchmark::State& state) {
    for (auto _ : state) {
        float acc = 0;
        for (int i = 0; i < kCalls; ++i) {
            int32_t v = i * 40961;
            benchmark::DoNotOptimize(v);
            acc += FixedSin(v);
        }
        benchmark::DoNotOptimize(acc);
    }
    state.SetItemsProcessed(state.iterations() * kCalls);
}
BENCHMARK(BM_FixedSin);

void BM_ApproxDistance(benchmark::State& state) {
    for (auto _ : state) {
        int32_t acc = 0;
        for (int i = 0; i < kCalls; ++i) {
            int32_t v = i * 40961;
            benchmark::DoNotOptimize(v);
            acc += ApproxDistance(v, v >> 3);
        }
        benchmark::DoNotOptimize(acc);
    }
    state.SetItemsProcessed(state.iterations() * kCalls);
}
BENCHMARK(BM_ApproxDistance);

void BM_FixedLength(benchmark::State& state) {
    for (auto _ : state) {
        int32_t acc = 0;
        for (int i = 0; i < kCalls; ++i) {
            int32_t v = i * 40961;
            benchmark::DoNotOptimize(v);
            acc += FixedLength(v, v >> 3);
        }
        benchmark::DoNotOptimize(acc);
    }
    state.SetItemsProcessed(state.iterations() * kCalls);
}
BENCHMARK(BM_FixedLength);

} // namespace

BENCHMARK_MAIN();
