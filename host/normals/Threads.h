#pragma once

#include "ParallelFor.h"

#include <algorithm>
#include <cstddef>

// Where an estimate runs: on all cores through parallelFor, or on the calling thread alone (for a caller that
// already spreads its own work over the cores, and for checking that results do not depend on threads).
enum class Threads
{
    AllCores,
    CallingThread
};

// parallelFor with the given threads: the same blocks of grain indices, on the calling thread in order where
// threads says so.
template <typename Body>
void forBlocks(Threads threads, std::size_t count, std::size_t grain, const Body& body)
{
    if (threads == Threads::AllCores) {
        parallelFor(count, grain, body);
        return;
    }
    for (std::size_t begin = 0; begin < count; begin += grain)
        body(begin, std::min(count, begin + grain));
}
