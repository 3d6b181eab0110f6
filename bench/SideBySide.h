#pragma once

#include <benchmark/benchmark.h>

#include <chrono>

// Seconds spent in each side of a side-by-side comparison.
struct SideBySideTimes
{
    double ours = 0.0;
    double reference = 0.0;
};

// Runs ours() then reference() once in every iteration of state, reports our time as the iteration's (the
// benchmark uses manual time) and sets the counter ratio to our time over the reference's.
template <typename Ours, typename Reference>
SideBySideTimes timeSideBySide(benchmark::State& state, const Ours& ours, const Reference& reference)
{
    using Clock = std::chrono::steady_clock;
    SideBySideTimes times;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        ours();
        const auto t1 = Clock::now();
        reference();
        const auto t2 = Clock::now();
        const double a = std::chrono::duration<double>(t1 - t0).count();
        times.ours += a;
        times.reference += std::chrono::duration<double>(t2 - t1).count();
        state.SetIterationTime(a);
    }
    state.counters["ratio"] = times.ours / times.reference;
    return times;
}
