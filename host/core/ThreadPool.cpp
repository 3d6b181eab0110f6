#include "ThreadPool.h"

#include "ParallelFor.h"

#include <algorithm>
#include <system_error>

ThreadPool::Job::Job(std::size_t count_, std::size_t grain_, const void* body_, BlockFunction run_)
    : body(body_), run(run_), count(count_), grain(std::max<std::size_t>(grain_, 1)),
      blocks((count_ + this->grain - 1) / this->grain)
{
}

void ThreadPool::Job::work()
{
    for (std::size_t b = nextBlock.fetch_add(1, std::memory_order_relaxed); b < blocks;
         b = nextBlock.fetch_add(1, std::memory_order_relaxed))
        run(body, b * grain, std::min(count, (b + 1) * grain));
}

ThreadPool::ThreadPool(std::size_t workerCount)
{
    workers.reserve(workerCount);
    for (std::size_t w = 0; w < workerCount; ++w) {
        try {
            workers.emplace_back([this] { serve(); });
        } catch (const std::system_error&) {
            // The threads already started serve on their own.
            break;
        }
    }
}

ThreadPool::~ThreadPool()
{
    stopping.store(true, std::memory_order_relaxed);
    epoch.fetch_add(1, std::memory_order_release);
    epoch.notify_all();
    for (std::thread& worker : workers)
        worker.join();
}

ThreadPool& ThreadPool::getInstance()
{
    static ThreadPool pool(availableCores() - 1);
    return pool;
}

void ThreadPool::execute(Job& job)
{
    if (job.blocks <= 1 || workers.empty() || busy.exchange(true, std::memory_order_acquire)) {
        job.work();
        return;
    }
    current.store(&job);
    epoch.fetch_add(1, std::memory_order_release);
    // Wake only the workers the blocks can use; one that was still awake joins as well and finds little or
    // nothing left.
    const std::size_t helpers = std::min(workers.size(), job.blocks - 1);
    if (helpers == workers.size()) {
        epoch.notify_all();
    } else {
        for (std::size_t h = 0; h < helpers; ++h)
            epoch.notify_one();
    }
    job.work();
    current.store(nullptr);
    for (std::uint32_t n = joined.load(); n != 0; n = joined.load())
        joined.wait(n);
    busy.store(false, std::memory_order_release);
}

void ThreadPool::serve()
{
    std::uint32_t seen = 0;
    for (;;) {
        epoch.wait(seen, std::memory_order_acquire);
        seen = epoch.load(std::memory_order_acquire);
        if (stopping.load(std::memory_order_relaxed))
            return;
        // Sequentially consistent with the owner's clearing of current and reading of joined: either the
        // owner sees this worker counted and waits for it, or this worker sees the job gone.
        joined.fetch_add(1);
        if (Job* job = current.load())
            job->work();
        if (joined.fetch_sub(1) == 1)
            joined.notify_all();
    }
}
