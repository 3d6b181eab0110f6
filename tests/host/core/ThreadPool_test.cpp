#include "ParallelFor.h"
#include "ThreadPool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

// Every index of [0, count) as often as the blocks visited it, and whether every block had the length its
// place in the range gives it.
struct Visits
{
    explicit Visits(std::size_t count) : counts(count) {}

    void visit(std::size_t begin, std::size_t end, std::size_t grain)
    {
        const bool wellFormed = begin < end && end <= counts.size() && begin % grain == 0 &&
                                (end - begin == grain || end == counts.size());
        if (!wellFormed)
            badBlocks.fetch_add(1);
        for (std::size_t i = begin; i < std::min(end, counts.size()); ++i)
            counts[i].fetch_add(1);
    }
    // The first index not visited exactly once, or counts.size().
    std::size_t firstMiss() const
    {
        for (std::size_t i = 0; i < counts.size(); ++i) {
            if (counts[i].load() != 1)
                return i;
        }
        return counts.size();
    }

    std::vector<std::atomic<int>> counts;
    std::atomic<int> badBlocks{0};
};

struct Case
{
    std::size_t count;
    std::size_t grain;
};

TEST(ParallelFor, VisitsEveryIndexOnceInWellFormedBlocks)
{
    const Case cases[] = {{0, 1},     {1, 1},        {2, 1},      {3, 2},     {7, 7},     {8, 7},
                          {100, 1},   {100, 3},      {100, 99},   {100, 100}, {100, 101}, {1000, 16},
                          {4097, 64}, {65536, 2048}, {100000, 1}, {12345, 0}};
    for (const Case& c : cases) {
        Visits visits(c.count);
        const std::size_t grain = std::max<std::size_t>(c.grain, 1);
        parallelFor(c.count, c.grain,
                    [&](std::size_t begin, std::size_t end) { visits.visit(begin, end, grain); });
        const std::string name = "count " + std::to_string(c.count) + ", grain " + std::to_string(c.grain);
        EXPECT_EQ(visits.firstMiss(), c.count) << name;
        EXPECT_EQ(visits.badBlocks.load(), 0) << name;
    }
}

TEST(ParallelFor, OneBlockRunsOnTheCallingThreadAlone)
{
    for (const Case& c : {Case{1, 1}, Case{5, 5}, Case{5, 100}, Case{2048, 2048}}) {
        std::vector<std::pair<std::size_t, std::size_t>> blocks;
        std::set<std::thread::id> threads;
        parallelFor(c.count, c.grain, [&](std::size_t begin, std::size_t end) {
            // Only one thread runs the body, so the containers need no lock.
            blocks.emplace_back(begin, end);
            threads.insert(std::this_thread::get_id());
        });
        ASSERT_EQ(blocks.size(), 1u) << c.count << " by " << c.grain;
        EXPECT_EQ(blocks[0], std::make_pair(std::size_t{0}, c.count));
        EXPECT_EQ(threads, std::set{std::this_thread::get_id()});
    }
    bool called = false;
    parallelFor(0, 1, [&](std::size_t, std::size_t) { called = true; });
    EXPECT_FALSE(called);
}

// Holds every block until `expected` threads hold one. With as many blocks as threads, no thread can take a
// second block, so every thread must come. The time limit only keeps a broken pool from hanging the test.
class Rendezvous
{
public:
    explicit Rendezvous(std::size_t expected_) : expected(expected_) {}
    void arrive()
    {
        std::unique_lock lock(mutex);
        ++arrived;
        changed.notify_all();
        changed.wait_for(lock, std::chrono::seconds(60), [this] { return arrived >= expected; });
    }

private:
    std::size_t expected;
    std::size_t arrived = 0;
    std::mutex mutex;
    std::condition_variable changed;
};

TEST(ParallelFor, TheCallingThreadTakesPartAndTheWorkersHelp)
{
    const std::size_t threads = ThreadPool::getInstance().getWorkerCount() + 1;
    Rendezvous rendezvous(threads);
    std::mutex mutex;
    std::set<std::thread::id> seen;
    parallelFor(threads, 1, [&](std::size_t, std::size_t) {
        {
            std::lock_guard lock(mutex);
            seen.insert(std::this_thread::get_id());
        }
        rendezvous.arrive();
    });
    EXPECT_TRUE(seen.count(std::this_thread::get_id()));
    EXPECT_EQ(seen.size(), threads);
}

TEST(ParallelFor, NestedCallsRunInsideTheOuterBlock)
{
    constexpr std::size_t outer = 64;
    constexpr std::size_t inner = 1000;
    Visits visits(outer * inner);
    std::atomic<int> innerOnOtherThreads{0};
    parallelFor(outer, 1, [&](std::size_t o, std::size_t) {
        const std::thread::id self = std::this_thread::get_id();
        parallelFor(inner, 10, [&](std::size_t begin, std::size_t end) {
            if (std::this_thread::get_id() != self)
                innerOnOtherThreads.fetch_add(1);
            visits.visit(o * inner + begin, o * inner + end, 1);
        });
    });
    EXPECT_EQ(visits.firstMiss(), outer * inner);
    EXPECT_EQ(innerOnOtherThreads.load(), 0);
}

TEST(ParallelFor, CallsFromTwoThreadsAtOnceBothComplete)
{
    constexpr std::size_t count = 200000;
    constexpr int rounds = 50;
    Visits first(count * rounds);
    Visits second(count * rounds);
    const auto caller = [](Visits& visits) {
        for (int r = 0; r < rounds; ++r) {
            const std::size_t base = std::size_t(r) * count;
            parallelFor(count, 97, [&](std::size_t begin, std::size_t end) {
                visits.visit(base + begin, base + end, 1);
            });
        }
    };
    std::thread other(caller, std::ref(second));
    caller(first);
    other.join();
    EXPECT_EQ(first.firstMiss(), count * rounds);
    EXPECT_EQ(second.firstMiss(), count * rounds);
}

TEST(ThreadPool, APoolOfItsOwnServesAndJoinsItsWorkers)
{
    for (std::size_t workers : {0, 1, 3}) {
        ThreadPool pool(workers);
        EXPECT_EQ(pool.getWorkerCount(), workers);
        for (int round = 0; round < 20; ++round) {
            Visits visits(1000);
            pool.forEachBlock(1000, 7,
                              [&](std::size_t begin, std::size_t end) { visits.visit(begin, end, 7); });
            ASSERT_EQ(visits.firstMiss(), 1000u) << workers << " workers, round " << round;
            ASSERT_EQ(visits.badBlocks.load(), 0);
        }
    }
}

TEST(ThreadPool, ServesAsManyThreadsAsTheProcessHasCores)
{
    EXPECT_EQ(ThreadPool::getInstance().getWorkerCount() + 1, availableCores());
}

// A cap narrows the cores the process may use, never widens them beyond its affinity, and lifts again.
TEST(ParallelFor, ACoreLimitCapsTheAvailableCores)
{
    const std::size_t cores = availableCores();
    const std::pair<std::size_t, std::size_t> limits[] = {
        {1, 1}, {2, std::min<std::size_t>(2, cores)}, {cores + 5, cores}, {0, cores}};
    for (const auto& [limit, expected] : limits) {
        limitCores(limit);
        EXPECT_EQ(availableCores(), expected) << "limit " << limit;
    }
    limitCores(0);
}

} // namespace
