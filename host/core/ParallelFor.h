#pragma once

#include "ThreadPool.h"

#include <cstddef>

// The number of cores this process may run on (its CPU affinity, which a container or taskset may narrow),
// at least 1.
std::size_t availableCores();

// Runs body(begin, end) over [0, count) in blocks of grain indices, on the process's ThreadPool: the calling
// thread and as many workers as there are blocks beyond the first, one thread per core at most. Blocks are
// handed out one by one, so uneven work still spreads evenly. body must not throw. A range of one block runs
// on the calling thread alone, and so does every block of a call made while the pool is busy: from within
// a body (nested use) or from a second thread during another call.
template <typename Body> void parallelFor(std::size_t count, std::size_t grain, const Body& body)
{
    if (grain == 0)
        grain = 1;
    if (count <= grain) {
        if (count > 0)
            body(std::size_t{0}, count);
        return;
    }
    ThreadPool::getInstance().forEachBlock(count, grain, body);
}
