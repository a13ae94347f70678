/*
 * Runs two small benchmarks, one that measures and one that ends in an error, through
 * bench::RunBenchmarks and checks the status returned for each command line.
 */
#include "bench/bench_main.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

void Measured(benchmark::State& state) {
    int sum = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(sum += 1);
}
BENCHMARK(Measured)->Iterations(1);

void FailsToMeasure(benchmark::State& state) {
    state.SkipWithError("nothing to measure");
}
BENCHMARK(FailsToMeasure)->Iterations(1);

int RunWith(std::vector<std::string> args) {
    args.insert(args.begin(), "bench_main_test");
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    // The closing null is not counted in argc, which comes from args.
    argv.push_back(nullptr);
    return bench::RunBenchmarks(static_cast<int>(args.size()), argv.data());
}

TEST(BenchMainTest, ARunFailsWhenABenchmarkEndsInAnError) {
    struct Case {
        const char* filter;
        int status;
    };
    // The filter "." matches both benchmarks, so one error fails the run although the other
    // succeeds.
    for (const Case& c : {Case{"Measured", 0}, Case{"FailsToMeasure", 1}, Case{".", 1}})
        EXPECT_EQ(RunWith({std::string("--benchmark_filter=") + c.filter}), c.status) << c.filter;
    EXPECT_EQ(RunWith({"--no_such_flag"}), 1);
}

} // namespace
