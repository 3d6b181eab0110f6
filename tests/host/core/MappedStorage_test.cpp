#include "MappedStorage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

namespace {

const std::size_t page = std::size_t(sysconf(_SC_PAGESIZE));

// Whether each page of storage is in memory, as the kernel says.
std::vector<bool> residentPages(const MappedStorage& storage)
{
    std::vector<unsigned char> pages(storage.capacity() / page);
    EXPECT_EQ(mincore(storage.data(), storage.capacity(), pages.data()), 0);
    std::vector<bool> resident;
    for (unsigned char p : pages)
        resident.push_back(p & 1);
    return resident;
}

// Writes a byte that tells its place into each of the first n bytes.
void fill(MappedStorage& storage, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i)
        storage.data()[i] = char(i * 7 + 1);
}

bool holdsFill(const MappedStorage& storage, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i)
        if (storage.data()[i] != char(i * 7 + 1))
            return false;
    return true;
}

TEST(MappedStorage, GrowingKeepsTheBytesAndAtLeastDoublesInWholePages)
{
    MappedStorage storage;
    EXPECT_EQ(storage.data(), nullptr);
    EXPECT_EQ(storage.capacity(), 0u);
    std::size_t written = 0;
    for (std::size_t needed :
         {std::size_t(1), std::size_t(100000), std::size_t(100001), std::size_t(5000000)}) {
        const std::size_t before = storage.capacity();
        storage.grow(needed);
        EXPECT_GE(storage.capacity(), needed);
        EXPECT_GE(storage.capacity(), needed > before ? 2 * before : before) << needed;
        EXPECT_EQ(storage.capacity() % page, 0u);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(storage.data()) % page, 0u);
        EXPECT_TRUE(holdsFill(storage, written)) << needed;
        written = storage.capacity();
        fill(storage, written);
    }
    const char* at = storage.data();
    const std::size_t capacity = storage.capacity();
    storage.grow(capacity);
    EXPECT_EQ(storage.data(), at) << "room enough already";
    EXPECT_EQ(storage.capacity(), capacity);
}

TEST(MappedStorage, EndingAFillGivesBackThePagesPastWhatItUsedAndAnEighthMore)
{
    // An earlier fill reached some way into the storage, the last one used bytes from the start.
    struct Case
    {
        std::size_t earlier;
        std::size_t used;
        std::size_t keptPages; // from the start
    };
    const std::size_t pages = 256;
    const Case cases[] = {
        {pages * page, pages * page, pages}, // all used: nothing given back
        {pages * page, 64 * page, 72},       // an eighth more than used stays
        {pages * page, 64 * page + 1, 73},   // in whole pages
        {pages * page, 0, 0},                // nothing used: all given back
        {100 * page, 128 * page, 128},       // the last fill reached farthest: nothing to give back
        {100 * page, 96 * page, 100},        // nor where the earlier one reached less than the eighth more
    };
    for (const Case& c : cases) {
        MappedStorage storage;
        storage.grow(pages * page);
        ASSERT_EQ(storage.capacity(), pages * page);
        fill(storage, c.earlier);
        storage.endFill(c.earlier);
        fill(storage, c.used);
        storage.endFill(c.used);
        const std::vector<bool> resident = residentPages(storage);
        for (std::size_t p = 0; p < pages; ++p)
            ASSERT_EQ(resident[p], p < c.keptPages) << c.used << " page " << p;
        EXPECT_EQ(storage.reachedBytes(), c.keptPages * page) << c.used;
        EXPECT_TRUE(holdsFill(storage, c.used)) << c.used;
        for (std::size_t i = c.used; i < c.earlier; ++i)
            ASSERT_EQ(storage.data()[i], i < c.keptPages * page ? char(i * 7 + 1) : 0)
                << c.used << " byte " << i;
    }
}

TEST(MappedStorage, AMoveHandsTheMappingOver)
{
    MappedStorage first;
    first.grow(3 * page);
    fill(first, 3 * page);
    const char* at = first.data();
    const std::size_t capacity = first.capacity();
    MappedStorage second(std::move(first));
    EXPECT_EQ(first.data(), nullptr);
    EXPECT_EQ(first.capacity(), 0u);
    EXPECT_EQ(second.data(), at);
    EXPECT_TRUE(holdsFill(second, 3 * page));
    MappedStorage third;
    third.grow(page);
    third = std::move(second);
    EXPECT_EQ(third.data(), at);
    EXPECT_EQ(third.capacity(), capacity);
    EXPECT_TRUE(holdsFill(third, 3 * page));
}

} // namespace
