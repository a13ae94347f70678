// The benchmarks' main. Google Benchmark's own answers success even when a benchmark ended in an error (no
// driver, no data, a failed lock): its figures are missing, so the run fails here, after every benchmark has
// had its turn.
#pragma once

#include <benchmark/benchmark.h>

#include <vector>

namespace bench {

// Passes everything on to the display the command line chose (the library's own, which it keeps), noting any
// run that ended in an error.
class ErrorNotingReporter final : public benchmark::BenchmarkReporter {
public:
    explicit ErrorNotingReporter(benchmark::BenchmarkReporter* shown) : shown_(shown) {}

    bool ReportContext(const Context& context) override { return shown_->ReportContext(context); }
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            failed_ = failed_ || run.error_occurred;
        shown_->ReportRuns(runs);
    }
    void Finalize() override { shown_->Finalize(); }

    bool failed() const { return failed_; }

private:
    benchmark::BenchmarkReporter* shown_;
    bool failed_ = false;
};

// Runs the benchmarks the command line selects: 1 when an argument is not known or any benchmark ended in an
// error, else 0.
inline int RunBenchmarks(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    ErrorNotingReporter reporter(benchmark::CreateDefaultDisplayReporter());
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return reporter.failed() ? 1 : 0;
}

} // namespace bench

#define FL_BENCHMARK_MAIN()                                                                                  \
    int main(int argc, char** argv) {                                                                        \
        return bench::RunBenchmarks(argc, argv);                                                             \
    }                                                                                                        \
    int main(int, char**)
