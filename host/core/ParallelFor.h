#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <thread>
#include <vector>

// The number of cores this process may run on (its CPU affinity, which a container or taskset may narrow),
// at least 1.
std::size_t availableCores();

// Runs body(begin, end) over [0, count) in blocks of grain indices, on as many threads as the process has
// cores (the calling thread among them). Blocks are handed out one by one, so uneven work still spreads
// evenly. body must not throw. Small ranges run on the calling thread alone.
template <typename Body> void parallelFor(std::size_t count, std::size_t grain, const Body& body)
{
    const std::size_t blocks = (count + grain - 1) / grain;
    const std::size_t threads = std::min(availableCores(), blocks);
    if (threads <= 1) {
        if (count > 0)
            body(std::size_t{0}, count);
        return;
    }
    std::atomic<std::size_t> nextBlock{0};
    const auto work = [&] {
        for (std::size_t b = nextBlock++; b < blocks; b = nextBlock++)
            body(b * grain, std::min(count, (b + 1) * grain));
    };
    std::vector<std::jthread> helpers;
    helpers.reserve(threads - 1);
    for (std::size_t t = 1; t < threads; ++t)
        helpers.emplace_back(work);
    work();
}
