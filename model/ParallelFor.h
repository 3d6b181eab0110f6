#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <thread>
#include <vector>

// Runs body(begin, end) over [0, count) in blocks of grain indices, on as many threads as the machine has
// cores (the calling thread among them). Blocks are handed out one by one, so uneven work still spreads
// evenly. body must not throw. Small ranges run on the calling thread alone.
template <typename Body>
void parallelFor(std::size_t count, std::size_t grain, const Body& body)
{
    const std::size_t blocks = (count + grain - 1) / grain;
    const std::size_t threads = std::min<std::size_t>(std::max(1u, std::thread::hardware_concurrency()), blocks);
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
