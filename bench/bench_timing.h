// What the benchmarks weigh their figures with: the calling thread's processor time, and a ratio of two
// measures taken in turn.
#pragma once

#include <algorithm>
#include <ctime>

namespace bench {

// The calling thread's processor time, in seconds: what a shared machine's other work does not add to.
inline double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// The processor time of `times` calls of body, in seconds.
template <typename Body> double SecondsOf(Body body, int times) {
    const double start = ThreadSeconds();
    for (int i = 0; i < times; ++i)
        body();
    return ThreadSeconds() - start;
}

// measure() over baseline(), each a time in seconds (0: it could not be measured): a baseline and a measure
// in turn, so that a shared machine's load weighs on both alike, and the median of seven such pairs' ratios,
// so that one disturbed pair does not set it. 0 when either side could not be measured.
template <typename Measure, typename Baseline> double MedianRatioOfPairs(Measure measure, Baseline baseline) {
    constexpr int kPairs = 7;
    double ratios[kPairs];
    for (double& ratio : ratios) {
        const double base = baseline();
        const double own = measure();
        if (base <= 0 || own <= 0)
            return 0;
        ratio = own / base;
    }
    std::nth_element(ratios, ratios + kPairs / 2, ratios + kPairs);
    return ratios[kPairs / 2];
}

} // namespace bench
