#include "SurfelSubsets.h"

#include "Object.h"
#include "ParallelFor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int side = 300; // a plane of side x side surfels, one unit apart

// The plane z = 0 of side x side surfels at whole coordinates, stored in the order of cells.
std::unique_ptr<Object> plane(const std::vector<int>& cells)
{
    auto object = std::make_unique<Object>("plane");
    for (int c : cells) {
        SurfelInterface* s = object->getSurfelCollection()->addSurfel(false);
        s->setPosition({float(c % side), float(c / side), 0.0f});
        s->setRadius(0.8f);
        s->setDiffuseColor(0xFF000000u | unsigned(c));
    }
    return object;
}

// count surfels at random in a cube 100 units wide; hostile ones have every seventh position not finite or at
// one point.
std::unique_ptr<Object> scattered(std::uint32_t count, bool hostile, std::mt19937& random)
{
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();
    auto object = std::make_unique<Object>("o");
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uniform_real_distribution<float> coordinate(-50.0f, 50.0f);
        Vector3D p(coordinate(random), coordinate(random), coordinate(random));
        if (hostile && i % 7 == 0)
            p = i % 3 == 0 ? Vector3D(nan, 0, 0) : i % 3 == 1 ? Vector3D(0, -inf, 0) : Vector3D(1, 1, 1);
        object->getSurfelCollection()->addSurfel(false)->setPosition(p);
    }
    return object;
}

std::vector<int> rowOrder()
{
    std::vector<int> cells(side * side);
    std::iota(cells.begin(), cells.end(), 0);
    return cells;
}

// The largest distance from a surfel of object to the nearest surfel of its subset.
double largestGap(const Object& object, const std::vector<std::uint32_t>& subset)
{
    std::vector<bool> picked(side * side, false);
    const SurfelCollection& surfels = *object.getSurfelCollection();
    for (std::uint32_t i : subset) {
        const Vector3D p = surfels.getSurfel(i)->getPosition();
        picked[std::size_t(p.y()) * side + std::size_t(p.x())] = true;
    }
    double largest = 0.0;
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            double nearest = std::numeric_limits<double>::infinity();
            for (int r = 0; r < side && nearest > r; ++r) {
                for (int dy = -r; dy <= r; ++dy) {
                    for (int dx = -r; dx <= r; ++dx) {
                        const int px = x + dx, py = y + dy;
                        if (px >= 0 && py >= 0 && px < side && py < side && picked[py * side + px])
                            nearest = std::min(nearest, std::hypot(dx, dy));
                    }
                }
            }
            largest = std::max(largest, nearest);
        }
    }
    return largest;
}

TEST(SurfelSubsets, ASubsetIsSpreadEvenlyWhateverOrderTheSurfelsAreStoredIn)
{
    std::vector<int> shuffled = rowOrder();
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(20));
    std::vector<int> columns;
    for (int x = 0; x < side; ++x)
        for (int y = 0; y < side; ++y)
            columns.push_back(y * side + x);
    struct Case
    {
        const char* name;
        std::vector<int> cells;
    };
    const Case cases[] = {{"scan lines", rowOrder()}, {"columns", columns}, {"shuffled", shuffled}};
    for (const Case& c : cases) {
        for (const std::uint32_t stride : {4u, 16u, 64u}) {
            SCOPED_TRACE(std::string(c.name) + ", one in " + std::to_string(stride));
            const std::unique_ptr<Object> object = plane(c.cells);
            const std::uint32_t n = side * side, m = n / stride;
            const std::vector<std::uint32_t> subset =
                SurfelSubsets::spreadSubset(*object->getSurfelCollection(), n, m);
            ASSERT_EQ(subset.size(), m);
            // Picks in a regular grid would leave gaps of half its diagonal, sqrt(stride / 2), picks along
            // the curve leave up to twice that; every stride-th surfel of the scan lines leaves stride / 2.
            EXPECT_LE(largestGap(*object, subset), 2.0 * std::sqrt(stride / 2.0) + 0.5);
        }
    }
}

TEST(SurfelSubsets, ASubsetHasItsSizeInCollectionOrderAndDoesNotDependOnTheThreads)
{
    struct Case
    {
        const char* name;
        std::uint32_t surfels, count;
        bool hostile = false; // some positions not finite, many at one point
    };
    const Case cases[] = {
        {"one of two", 2, 1},
        {"all but one", 1000, 999},
        {"one of many", 1000, 1},
        {"a tenth, over many chunks", 400000, 40000},
        {"a tenth, with NaNs, infinities and a crowded point", 400000, 40000, true},
    };
    std::mt19937 random(7);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<Object> object = scattered(c.surfels, c.hostile, random);
        const SurfelCollection& surfels = *object->getSurfelCollection();
        const std::vector<std::uint32_t> subset = SurfelSubsets::spreadSubset(surfels, c.surfels, c.count);
        ASSERT_EQ(subset.size(), c.count);
        EXPECT_TRUE(std::is_sorted(subset.begin(), subset.end()));
        EXPECT_EQ(std::adjacent_find(subset.begin(), subset.end()), subset.end()) << "no surfel twice";
        EXPECT_LT(subset.back(), c.surfels);
        // Called while the pool is busy, every block runs on this one thread.
        std::vector<std::uint32_t> alone;
        parallelFor(2, 1, [&](std::size_t begin, std::size_t) {
            if (begin == 0)
                alone = SurfelSubsets::spreadSubset(surfels, c.surfels, c.count);
        });
        EXPECT_EQ(alone, subset);
    }
}

TEST(SurfelSubsets, SubsetsAreKeptUntilTheirNumbersChangeAndCopiesFollowSurfelsChanged)
{
    const std::unique_ptr<Object> object = plane(rowOrder());
    SurfelCollection& surfels = *object->getSurfelCollection();
    const std::uint32_t n = surfels.getNofSurfels();
    SurfelSubsets subsets;
    const SurfelSubsets::Subset tenth = subsets.subset(*object, n, n / 10);
    ASSERT_EQ(tenth.count, n / 10);
    const std::vector<std::uint32_t> tenthIndices(tenth.indices, tenth.indices + tenth.count);
    EXPECT_EQ(tenthIndices, SurfelSubsets::spreadSubset(surfels, n, n / 10));
    // The copies are the surfels, their discs grown to cover ten times their area and a little more.
    for (std::uint32_t k = 0; k < tenth.count; ++k) {
        const SurfelInterface& original = *surfels.getSurfel(tenth.indices[k]);
        const SurfelInterface& copy = tenth.surfels[k];
        ASSERT_EQ(copy.getPosition(), original.getPosition());
        ASSERT_EQ(copy.getNormal(), original.getNormal());
        ASSERT_EQ(copy.getDiffuseColor(), original.getDiffuseColor());
        ASSERT_GE(copy.getRadius(), std::sqrt(10.0f) * original.getRadius());
        ASSERT_LE(copy.getRadius(), 1.5f * std::sqrt(10.0f) * original.getRadius());
    }

    // Asked again: the same subset and copies, even when the surfels changed meanwhile.
    SurfelInterface* first = surfels.getSurfel(tenth.indices[0]);
    const unsigned oldColour = first->getDiffuseColor();
    first->setDiffuseColor(0xFF123456u);
    SurfelSubsets::Subset again = subsets.subset(*object, n, n / 10);
    EXPECT_EQ(again.indices, tenth.indices);
    EXPECT_EQ(again.surfels, tenth.surfels);
    EXPECT_EQ(again.surfels[0].getDiffuseColor(), oldColour);
    subsets.surfelsChanged();
    again = subsets.subset(*object, n, n / 10);
    EXPECT_EQ(again.surfels[0].getDiffuseColor(), 0xFF123456u);

    // Other numbers pick again.
    const SurfelSubsets::Subset fifth = subsets.subset(*object, n, n / 5);
    EXPECT_EQ(fifth.count, n / 5);
    const SurfelSubsets::Subset ofFewer = subsets.subset(*object, n / 2, n / 20);
    EXPECT_LT(*std::max_element(ofFewer.indices, ofFewer.indices + ofFewer.count), n / 2);

    // Forgotten, then made again.
    subsets.keepOnly({object->getId() + 1});
    const SurfelSubsets::Subset remade = subsets.subset(*object, n, n / 10);
    EXPECT_EQ(std::vector<std::uint32_t>(remade.indices, remade.indices + remade.count), tenthIndices);
}

// A subset picked ahead, in the background, is the one picked on this thread, bit for bit.
TEST(SurfelSubsets, ASubsetPickedAheadIsTheOnePickedOnThisThread)
{
    struct Case
    {
        const char* name;
        std::uint32_t surfels, surfelCount, count;
        bool hostile;
    };
    const Case cases[] = {
        {"a tenth, over many chunks", 400000, 400000, 40000, false},
        {"with NaNs, infinities and a crowded point", 400000, 400000, 40000, true},
        {"of the first half", 200000, 100000, 3000, false},
        {"one of two", 2, 2, 1, false},
    };
    std::mt19937 random(11);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<Object> object = scattered(c.surfels, c.hostile, random);
        SurfelSubsets subsets;
        EXPECT_FALSE(subsets.ready(*object, c.surfelCount, c.count));
        EXPECT_FALSE(subsets.pickAhead({{object.get(), c.surfelCount, c.count}}));
        subsets.waitForPicks();
        EXPECT_FALSE(subsets.picking());
        EXPECT_TRUE(subsets.ready(*object, c.surfelCount, c.count));
        EXPECT_TRUE(subsets.pickAhead({{object.get(), c.surfelCount, c.count}})) << "nothing left to pick";
        const SurfelSubsets::Subset subset = subsets.subset(*object, c.surfelCount, c.count);
        EXPECT_EQ(std::vector<std::uint32_t>(subset.indices, subset.indices + subset.count),
                  SurfelSubsets::spreadSubset(*object->getSurfelCollection(), c.surfelCount, c.count));
    }
}

// Whatever becomes of an object while its subset is picked ahead, the pick reads only its own copy of the
// positions; a result that no longer matches what is asked for is dropped and picked anew on this thread.
TEST(SurfelSubsets, APickAheadSurvivesItsObjectAndIsUsedOnlyForTheNumbersItWasPickedFor)
{
    struct Case
    {
        const char* name;
        // Done while the pick is held, before it hands its results over.
        std::function<void(std::unique_ptr<Object>&, SurfelSubsets&)> meanwhile;
        std::uint32_t surfelCount, count; // asked for afterwards
        bool used;
    };
    constexpr std::uint32_t n = side * side;
    const Case cases[] = {
        {"colours changed",
         [](std::unique_ptr<Object>& o, SurfelSubsets&) {
             for (unsigned i = 0; i < n; ++i)
                 o->getSurfelCollection()->getSurfel(i)->setDiffuseColor(0xFF00FF00u);
         },
         n, n / 10, true},
        {"surfels added",
         [](std::unique_ptr<Object>& o, SurfelSubsets&) {
             for (int i = 0; i < 1000; ++i)
                 o->getSurfelCollection()->addSurfel(false)->setPosition({-1.0f, float(i), 0.0f});
         },
         n + 1000, (n + 1000) / 10, false},
        {"another share asked for", [](std::unique_ptr<Object>&, SurfelSubsets&) {}, n, n / 5, false},
        {"the object deleted",
         [](std::unique_ptr<Object>& o, SurfelSubsets& subsets) {
             subsets.keepOnly({});
             o.reset();
         },
         0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<Object> object = plane(rowOrder());
        const std::uint64_t id = object->getId();
        SurfelSubsets subsets;
        subsets.holdPicks(true);
        EXPECT_FALSE(subsets.pickAhead({{object.get(), n, n / 10}}));
        EXPECT_TRUE(subsets.picking());
        c.meanwhile(object, subsets);
        // Another pick waits for the one that runs.
        const std::unique_ptr<Object> other = plane(rowOrder());
        EXPECT_FALSE(subsets.pickAhead({{other.get(), n, n / 4}}));
        EXPECT_FALSE(subsets.ready(*other, n, n / 4));
        subsets.holdPicks(false);
        subsets.waitForPicks();
        EXPECT_FALSE(subsets.ready(*other, n, n / 4)) << "never started";
        if (!object) {
            EXPECT_FALSE(subsets.picking());
            continue;
        }
        ASSERT_EQ(object->getId(), id);
        EXPECT_EQ(subsets.ready(*object, c.surfelCount, c.count), c.used);
        const SurfelSubsets::Subset subset = subsets.subset(*object, c.surfelCount, c.count);
        EXPECT_EQ(std::vector<std::uint32_t>(subset.indices, subset.indices + subset.count),
                  SurfelSubsets::spreadSubset(*object->getSurfelCollection(), c.surfelCount, c.count));
        if (c.used) {
            EXPECT_EQ(subset.surfels[0].getDiffuseColor(), 0xFF00FF00u) << "copies made from the surfels now";
        }
    }
}

// Subsets destroyed while a pick runs, or waits to hand its results over, stop it and wait for its thread.
TEST(SurfelSubsets, SubsetsDestroyedWhilePickingStopThePick)
{
    std::mt19937 random(5);
    const std::unique_ptr<Object> object = scattered(400000, false, random);
    for (const bool held : {false, true}) {
        SCOPED_TRACE(held ? "held" : "running");
        SurfelSubsets subsets;
        subsets.holdPicks(held);
        EXPECT_FALSE(subsets.pickAhead({{object.get(), 400000, 4000}}));
    }
}

} // namespace
