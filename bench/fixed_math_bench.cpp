// Per-call cost of the fixed-point routines the simulation and the cameras use every tick, each against a
// plain loop of the same length and the same argument pattern measured in the same run; the division, length
// and arctangent also beside their rules' step-by-step forms (shift loops), which answer the same.
#include <benchmark/benchmark.h>

#include "base/fixed_math.h"
#include "base/testing/fixed_math_reference.h"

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

// Vectors of every size and direction: the second component a shifted, bit-mixed copy of the first.
int32_t Other(int32_t v) {
    return (v ^ 0x5A5A5A5A) >> (v & 15);
}

void BM_FixedAtan2(benchmark::State& state) {
    RunCalls<int32_t>(state, [](int32_t v) { return FixedAtan2(v >> (v & 7), Other(v)); });
}
BENCHMARK(BM_FixedAtan2);

void BM_FixedAtan2_StepByStep(benchmark::State& state) {
    RunCalls<int32_t>(state, [](int32_t v) { return fixed_reference::Atan2(v >> (v & 7), Other(v)); });
}
BENCHMARK(BM_FixedAtan2_StepByStep);

void BM_FixedDiv(benchmark::State& state) {
    RunCalls<int32_t>(state, [](int32_t v) { return FixedDiv(Other(v), v >> (v & 7)); });
}
BENCHMARK(BM_FixedDiv);

void BM_FixedDiv_StepByStep(benchmark::State& state) {
    RunCalls<int32_t>(state, [](int32_t v) { return fixed_reference::Div(Other(v), v >> (v & 7)); });
}
BENCHMARK(BM_FixedDiv_StepByStep);

} // namespace

BENCHMARK_MAIN();
