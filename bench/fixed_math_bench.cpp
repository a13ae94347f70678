// Per-call cost of the fixed-point routines the simulation and the cameras use every tick, each against a
// plain loop of the same length and the same argument pattern measured in the same run; the division, length
// and arctangent also beside their rules' step-by-step forms (shift loops), which answer the same.
#include <benchmark/benchmark.h>

#include <random>

#include "base/fixed_math.h"
#include "base/testing/fixed_math_reference.h"
#include "bench/bench_main.h"

namespace {

constexpr int kCalls = 4096;

// Calls `call` kCalls times on the shared argument pattern, summing what it returns into an Acc so the
// calls cannot be dropped. The call is a lambda, inlined here just as the plain loop is.
template <typename Acc, typename Call> void RunCalls(benchmark::State& state, Call call) {
    for (auto _ : state) {
        Acc acc = 0;
        for (int i = 0; i < kCalls; ++i) {
            int32_t v = i * 40961;
            benchmark::DoNotOptimize(v);
            acc += call(v);
        }
        benchmark::DoNotOptimize(acc);
    }
    state.SetItemsProcessed(state.iterations() * kCalls);
}

// Vectors of every size and direction: each component a random word shifted down by a random count. The sizes
// follow no pattern, as those of the vectors between players and the puck do not: sizes that came round
// with a short period would let a branch predictor learn the step-by-step forms' shift loops and credit them
// with a speed no match gives them.
struct Vectors {
    int32_t x[kCalls];
    int32_t y[kCalls];
};

const Vectors& RandomVectors() {
    static const Vectors vectors = [] {
        Vectors v{};
        std::mt19937 random(20261215);
        const auto draw = [&] { return static_cast<int32_t>(random()) >> (random() % 32); };
        for (int i = 0; i < kCalls; ++i) {
            v.x[i] = draw();
            v.y[i] = draw();
        }
        return v;
    }();
    return vectors;
}

// Calls `call` on each of the random vectors, summing what it returns.
template <typename Call> void RunOnVectors(benchmark::State& state, Call call) {
    const Vectors& v = RandomVectors();
    for (auto _ : state) {
        int32_t acc = 0;
        for (int i = 0; i < kCalls; ++i)
            acc += call(v.x[i], v.y[i]);
        benchmark::DoNotOptimize(acc);
    }
    state.SetItemsProcessed(state.iterations() * kCalls);
}

void BM_Baseline_PlainLoop(benchmark::State& state) {
    RunCalls<int32_t>(state, [](int32_t v) { return v; });
}
BENCHMARK(BM_Baseline_PlainLoop);

void BM_FixedAtan(benchmark::State& state) {
    RunCalls<int32_t>(state, [](int32_t v) { return FixedAtan(v); });
}
BENCHMARK(BM_FixedAtan);

void BM_FixedSin(benchmark::State& state) {
    RunCalls<float>(state, [](int32_t v) { return FixedSin(v); });
}
BENCHMARK(BM_FixedSin);

void BM_ApproxDistance(benchmark::State& state) {
    RunCalls<int32_t>(state, [](int32_t v) { return ApproxDistance(v, v >> 3); });
}
BENCHMARK(BM_ApproxDistance);

void BM_FixedLength(benchmark::State& state) {
    RunCalls<int32_t>(state, [](int32_t v) { return FixedLength(v, v >> 3); });
}
BENCHMARK(BM_FixedLength);

void BM_FixedLength_StepByStep(benchmark::State& state) {
    RunCalls<int32_t>(state, [](int32_t v) { return fixed_reference::Length(v, v >> 3); });
}
BENCHMARK(BM_FixedLength_StepByStep);

void BM_Baseline_PlainLoopOverVectors(benchmark::State& state) {
    RunOnVectors(state, [](int32_t x, int32_t y) { return x ^ y; });
}
BENCHMARK(BM_Baseline_PlainLoopOverVectors);

void BM_FixedAtan2(benchmark::State& state) {
    RunOnVectors(state, [](int32_t x, int32_t y) { return FixedAtan2(x, y); });
}
BENCHMARK(BM_FixedAtan2);

void BM_FixedAtan2_StepByStep(benchmark::State& state) {
    RunOnVectors(state, [](int32_t x, int32_t y) { return fixed_reference::Atan2(x, y); });
}
BENCHMARK(BM_FixedAtan2_StepByStep);

void BM_FixedDiv(benchmark::State& state) {
    RunOnVectors(state, [](int32_t x, int32_t y) { return FixedDiv(y, x); });
}
BENCHMARK(BM_FixedDiv);

void BM_FixedDiv_StepByStep(benchmark::State& state) {
    RunOnVectors(state, [](int32_t x, int32_t y) { return fixed_reference::Div(y, x); });
}
BENCHMARK(BM_FixedDiv_StepByStep);

} // namespace

FL_BENCHMARK_MAIN();
