// Advancing a timer wheel with 1,000 live timers, against a plain loop that makes the same callback calls
// over an array, in the same run.
#include <vector>

#include <benchmark/benchmark.h>

#include "base/timer_wheel.h"
#include "bench/bench_main.h"

namespace {

constexpr int kTimers = 1000;

// Each timer re-arms with the period kept in its data; the periods 1..32 spread the timers over the wheel,
// and a few long ones go through the overflow list.
int Rearm(TimerNode* node) {
    benchmark::DoNotOptimize(node->data[1].word);
    return static_cast<int>(node->data[0].word);
}

uint32_t PeriodOf(int i) {
    return i % 10 == 0 ? 40 + i % 50 : 1 + i % 32;
}

void BM_TimerWheelAdvance(benchmark::State& state) {
    if (!g_TimerPool)
        CreateTimerPool(40);
    TimerWheel wheel;
    for (int i = 0; i < kTimers; ++i) {
        TimerNode* node = wheel.Add(Rearm, static_cast<int32_t>(PeriodOf(i)));
        node->data[0].word = PeriodOf(i);
        node->data[1].word = static_cast<uint32_t>(i);
    }
    uint32_t tick = 0;
    int64_t calls = 0;
    for (auto _ : state) {
        wheel.AdvanceTo(++tick);
        ++calls;
    }
    state.SetItemsProcessed(calls);
    state.counters["live_timers"] = kTimers;
}
BENCHMARK(BM_TimerWheelAdvance);

// The baseline: the same 1,000 timers in an array, every one checked each tick and called when due.
void BM_PlainLoopBaseline(benchmark::State& state) {
    std::vector<TimerNode> nodes(kTimers);
    for (int i = 0; i < kTimers; ++i) {
        nodes[i].due = PeriodOf(i);
        nodes[i].callback = Rearm;
        nodes[i].data[0].word = PeriodOf(i);
        nodes[i].data[1].word = static_cast<uint32_t>(i);
    }
    uint32_t tick = 0;
    int64_t calls = 0;
    for (auto _ : state) {
        ++tick;
        for (TimerNode& n : nodes) {
            if (n.due <= tick)
                n.due += static_cast<uint32_t>(n.callback(&n));
        }
        ++calls;
    }
    state.SetItemsProcessed(calls);
}
BENCHMARK(BM_PlainLoopBaseline);

} // namespace

FL_BENCHMARK_MAIN();
