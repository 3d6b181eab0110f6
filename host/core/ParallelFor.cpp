#include "ParallelFor.h"

#include <algorithm>
#include <atomic>
#include <thread>

#include <sched.h>

namespace {

std::atomic<std::size_t>& coreLimit()
{
    static std::atomic<std::size_t> limit{0};
    return limit;
}

} // namespace

std::size_t availableCores()
{
    cpu_set_t set;
    const std::size_t cores = sched_getaffinity(0, sizeof(set), &set) == 0
                                  ? static_cast<std::size_t>(std::max(1, CPU_COUNT(&set)))
                                  : std::max(1u, std::thread::hardware_concurrency());
    const std::size_t limit = coreLimit().load(std::memory_order_relaxed);
    return limit == 0 ? cores : std::min(cores, limit);
}

void limitCores(std::size_t cores)
{
    coreLimit().store(cores, std::memory_order_relaxed);
}
