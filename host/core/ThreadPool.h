#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <thread>
#include <vector>

// The worker threads behind parallelFor: started once, asleep between jobs, joined when the pool ends. The
// pool runs one job at a time, and the thread that hands a job over works on it too.
class ThreadPool final
{
public:
    // Starts up to workers threads; fewer when the system refuses more.
    explicit ThreadPool(std::size_t workers);
    // Wakes the workers and joins them. No job may be running.
    ~ThreadPool();
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    // The process's pool, made on first use with one worker less than availableCores(), since the calling
    // thread takes part in every job. It belongs to the host library, so it outlives the plug-ins, and ends
    // with the other statics when the process exits.
    static ThreadPool& getInstance();

    std::size_t getWorkerCount() const { return workers.size(); }

    // Runs body(begin, end) over [0, count) in blocks of grain indices (at least 1), handed out one by one to
    // the calling thread and as many workers as there are blocks beyond the first; returns when every block
    // is done. While the pool runs another job (this call comes from a job's body, or from a second thread at
    // the same time) the calling thread runs all blocks alone, in order. body must not throw.
    template <typename Body> void forEachBlock(std::size_t count, std::size_t grain, const Body& body)
    {
        Job job(count, grain, &body, [](const void* b, std::size_t begin, std::size_t end) {
            (*static_cast<const Body*>(b))(begin, end);
        });
        execute(job);
    }

private:
    using BlockFunction = void (*)(const void* body, std::size_t begin, std::size_t end);

    // A job lives on the stack of the thread that hands it over; workers reach it through `current`.
    struct Job
    {
        Job(std::size_t count, std::size_t grain, const void* body, BlockFunction run);
        // Takes blocks until none is left.
        void work();

        const void* body;
        BlockFunction run;
        std::size_t count;
        std::size_t grain;
        std::size_t blocks;
        std::atomic<std::size_t> nextBlock{0};
    };

    void execute(Job& job);
    void serve();

    std::vector<std::thread> workers;
    // Held by the thread whose job the workers serve.
    std::atomic<bool> busy{false};
    // The job being handed out, null between jobs. A worker counts itself in `joined` before it reads this,
    // and the owner of a job clears this before it waits for `joined` to fall to 0, so that no worker can
    // still reach a job whose call has returned.
    alignas(64) std::atomic<Job*> current{nullptr};
    alignas(64) std::atomic<std::uint32_t> joined{0};
    // Advanced for every job and once at the end; the workers sleep on it.
    alignas(64) std::atomic<std::uint32_t> epoch{0};
    std::atomic<bool> stopping{false};
};
