/*
 * Pins down a one-slot exchange: a caller puts a value in and gets back whatever the slot held
 * before. The tests use move-only pointers and buffer addresses to show that values are moved
 * through it, then hammer one slot from several threads.
 */
#include "SpareStorage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <thread>
#include <vector>

namespace {

TEST(SpareStorage, HandsBackWhatTheLastUserLeftWithItsCapacity)
{
    SpareStorage<std::vector<int>> spare;
    EXPECT_TRUE(spare.exchange({}).empty()) << "a default value at first";
    std::vector<int> buffer;
    buffer.reserve(1000);
    // The address is noted before the move, because moving a vector hands over its allocation and
    // leaves buffer without it.
    const int* storage = buffer.data();
    EXPECT_TRUE(spare.exchange(std::move(buffer)).empty());
    const std::vector<int> taken = spare.exchange({});
    EXPECT_EQ(taken.data(), storage) << "the same allocation, not a copy";
    EXPECT_GE(taken.capacity(), 1000u);
}

TEST(SpareStorage, OneSparePerTypeForTheProcess)
{
    auto& a = SpareStorage<std::unique_ptr<int>>::getInstance();
    EXPECT_EQ(&a, &SpareStorage<std::unique_ptr<int>>::getInstance());
    EXPECT_NE(static_cast<void*>(&a),
              static_cast<void*>(&SpareStorage<std::unique_ptr<double>>::getInstance()));
    // The instance outlives this test, so the 7 put in here is taken out again by exchanging it
    // for null.
    a.exchange(std::make_unique<int>(7));
    const std::unique_ptr<int> back = SpareStorage<std::unique_ptr<int>>::getInstance().exchange(nullptr);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(*back, 7);
}

TEST(SpareStorage, ExchangesFromManyThreadsLoseNothing)
{
    // Each thread leaves values of its own and keeps what it gets back; in the end every value is somewhere,
    // once.
    SpareStorage<std::unique_ptr<int>> spare;
    // Thread t leaves t * 2000 + r, so thread 1 covers 2000 to 3999 and no two values are equal.
    // Each thread appends to its own vector in kept, which therefore needs no lock.
    constexpr int threads = 4;
    constexpr int rounds = 2000;
    std::vector<std::vector<int>> kept(threads);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&, t] {
            for (int r = 0; r < rounds; ++r)
                if (std::unique_ptr<int> got = spare.exchange(std::make_unique<int>(t * rounds + r)))
                    kept[t].push_back(*got);
        });
    for (std::thread& w : workers)
        w.join();
    std::vector<int> all;
    for (const std::vector<int>& k : kept)
        all.insert(all.end(), k.begin(), k.end());
    // The first exchange gets null and the last value stays in the slot, so the threads keep 7999
    // values and this one makes 8000.
    const std::unique_ptr<int> last = spare.exchange(nullptr);
    ASSERT_NE(last, nullptr);
    all.push_back(*last);
    std::sort(all.begin(), all.end());
    ASSERT_EQ(all.size(), std::size_t(threads * rounds));
    for (int v = 0; v < threads * rounds; ++v)
        ASSERT_EQ(all[std::size_t(v)], v);
}

} // namespace
