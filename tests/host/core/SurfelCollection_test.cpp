#include "SurfelCollection.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

TEST(SurfelCollection, EmptyIterationEndsAtOnce)
{
    SurfelCollection c;
    EXPECT_EQ(c.getNofSurfels(), 0u);
    EXPECT_EQ(c.getFirstSurfel(), nullptr);
    EXPECT_EQ(c.getNextSurfel(), nullptr);
}

TEST(SurfelCollection, IterationAndIndexVisitEverySurfelOnceAndAddressesStayPut)
{
    // Room reserved before the first surfel: none (the collection picks its own), less than a chunk, a chunk
    // and more; the surfels run past it into further storage.
    for (unsigned reserved : {0u, 1u, 2120u, 16384u, 20000u}) {
        SurfelCollection c;
        c.reserve(reserved);
        EXPECT_EQ(c.getCapacity(), reserved);
        const unsigned n = 40000;
        std::vector<SurfelInterface*> added;
        for (unsigned i = 0; i < n; ++i) {
            SurfelInterface* s = c.addSurfel(false);
            s->setRadius(float(i));
            added.push_back(s);
        }
        ASSERT_EQ(c.getNofSurfels(), n) << reserved;
        EXPECT_GE(c.getCapacity(), n) << reserved;
        EXPECT_LT(c.getCapacity(), n + n / 2) << reserved;
        unsigned i = 0;
        for (SurfelInterface* s = c.getFirstSurfel(); s; s = c.getNextSurfel(), ++i) {
            ASSERT_LT(i, n);
            ASSERT_EQ(s, added[i]) << reserved << " at " << i;
            ASSERT_EQ(s->getRadius(), float(i)) << reserved << " at " << i;
            ASSERT_EQ(c.getSurfel(i), s) << reserved << " at " << i;
        }
        EXPECT_EQ(i, n);
        EXPECT_EQ(c.getNextSurfel(), nullptr);
        // A new walk starts over.
        EXPECT_EQ(c.getFirstSurfel(), added[0]);
    }
}

TEST(SurfelCollection, ReserveBeforeTheFirstSurfelGivesExactlyThatRoom)
{
    SurfelCollection c;
    c.reserve(300);
    c.reserve(100);
    EXPECT_EQ(c.getCapacity(), 300u);
    std::vector<SurfelInterface*> added;
    for (int i = 0; i < 300; ++i)
        added.push_back(c.addSurfel(false));
    EXPECT_EQ(c.getCapacity(), 300u);
    for (int i = 1; i < 300; ++i)
        ASSERT_EQ(added[i], added[i - 1] + 1) << "one block, surfel " << i;

    // Room asked for once surfels are there comes on top of what they hold, and moves none of them.
    c.reserve(50000);
    EXPECT_GE(c.getCapacity(), 50000u);
    const std::size_t room = c.getCapacity();
    for (unsigned i = 300; i < 50000; ++i)
        c.addSurfel(false);
    EXPECT_EQ(c.getCapacity(), room);
    for (unsigned i = 0; i < 300; ++i)
        ASSERT_EQ(c.getSurfel(i), added[i]) << i;
}

// Surfels added many at once, mixed with single ones, from part-filled chunks and from full ones, and across
// the end of room reserved before the first, are default surfels that keep their places and their order.
TEST(SurfelCollection, AddingManyAtOnceMixesWithAddingOne)
{
    for (unsigned reserved : {0u, 300u}) {
        SCOPED_TRACE(reserved);
        SurfelCollection c;
        c.reserve(reserved);
        std::vector<SurfelInterface*> seen;
        const auto add = [&](unsigned many) {
            const unsigned before = c.getNofSurfels();
            // Each new surfel is handed to fill once, a default one, and fill's runs are its storage.
            std::vector<SurfelInterface*> filled(many, nullptr);
            if (many == 0)
                c.addSurfel(false)->setRadius(float(before));
            else
                c.addSurfels(many, [&](std::size_t first, SurfelInterface* surfels, std::size_t n) {
                    for (std::size_t i = 0; i < n; ++i) {
                        filled[first - before + i] = surfels + i;
                        if (surfels[i].getDiffuseColor() == 0xFFFFFFFFu && surfels[i].getRadius() == 1.0f)
                            surfels[i].setRadius(float(first + i));
                    }
                });
            for (unsigned i = before; i < c.getNofSurfels(); ++i) {
                SurfelInterface* s = c.getSurfel(i);
                if (many > 0) {
                    EXPECT_EQ(filled[i - before], s) << i;
                }
                seen.push_back(s);
            }
        };
        // 16384 surfels fill a chunk: 40000 and 5 are added to full chunks, 100, 9151 and the single ones to
        // part-filled ones.
        for (unsigned many : {0u, 100u, 16283u, 40000u, 0u, 9151u, 5u, 0u})
            add(many);
        ASSERT_EQ(c.getNofSurfels(), seen.size());
        for (unsigned i = 0; i < c.getNofSurfels(); ++i) {
            EXPECT_EQ(c.getSurfel(i), seen[i]) << i;
            EXPECT_EQ(c.getSurfel(i)->getRadius(), float(i)) << i;
        }
    }
}

// A span of addresses meets a collection's storage when it reaches into its first block or any chunk, used
// or not; spans beside the storage do not.
TEST(SurfelCollection, StorageMeetsASpanThatReachesIntoAnyOfItsBlocks)
{
    SurfelCollection c;
    c.reserve(3);
    for (int i = 0; i < 3 + 20000; ++i)
        c.addSurfel(false);
    const auto at = [&](unsigned i) { return reinterpret_cast<std::uintptr_t>(c.getSurfel(i)); };
    const std::uintptr_t size = sizeof(SurfelInterface);
    SurfelCollection empty;
    EXPECT_FALSE(empty.storageMeets(0, UINTPTR_MAX));

    struct Case
    {
        const char* name;
        std::uintptr_t low, high;
        bool meets;
    };
    const Case cases[] = {
        {"one surfel of the first block", at(1), at(1), true},
        {"the last byte of the first block", at(2) + size - 1, at(2) + size - 1, true},
        {"the byte after the first block", at(2) + size, at(2) + size, false},
        {"a surfel of a chunk", at(3 + 9000), at(3 + 9000), true},
        {"everything", 0, UINTPTR_MAX, true},
        {"the byte before the first block", at(0) - 1, at(0) - 1, false},
    };
    for (const Case& k : cases) {
        // A byte beside a block may lie in another of the collection's blocks.
        const bool inAChunk = k.meets || [&] {
            for (unsigned i = 3; i < c.getNofSurfels(); ++i) {
                if (at(i) <= k.high && k.low < at(i) + size)
                    return true;
            }
            return false;
        }();
        EXPECT_EQ(c.storageMeets(k.low, k.high), inAChunk) << k.name;
    }
}

} // namespace
