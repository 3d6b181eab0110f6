#pragma once

#include "ThreadPool.h"

#include <cstddef>

// The number of cores this process may run on (its CPU affinity, which a container or taskset may narrow),
// at most the limit limitCores set, at least 1.
std::size_t availableCores();

// Caps availableCores() at cores for the rest of the process (0 lifts the cap): for a process given fewer
// cores than its affinity allows, as a batch scheduler that does not bind tasks to cores gives a task its
// share of a machine. The process's ThreadPool keeps the size it was made with, so a cap narrows it only
// when set before the first parallelFor.
void limitCores(std::size_t cores);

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
