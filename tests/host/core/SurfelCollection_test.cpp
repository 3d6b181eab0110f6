#include "SurfelCollection.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(SurfelCollection, EmptyIterationEndsAtOnce)
{
    SurfelCollection c;
    EXPECT_EQ(c.getNofSurfels(), 0u);
    EXPECT_EQ(c.getFirstSurfel(), nullptr);
    EXPECT_EQ(c.getNextSurfel(), nullptr);
}

TEST(SurfelCollection, IterationVisitsEverySurfelOnceAcrossChunksAndAddressesStayPut)
{
    SurfelCollection c;
    const unsigned n = 40000; // spans several storage chunks
    std::vector<SurfelInterface*> added;
    for (unsigned i = 0; i < n; ++i) {
        SurfelInterface* s = c.addSurfel(false);
        s->setRadius(float(i));
        added.push_back(s);
    }
    ASSERT_EQ(c.getNofSurfels(), n);
    unsigned i = 0;
    for (SurfelInterface* s = c.getFirstSurfel(); s; s = c.getNextSurfel(), ++i) {
        ASSERT_LT(i, n);
        EXPECT_EQ(s, added[i]);
        EXPECT_EQ(s->getRadius(), float(i));
    }
    EXPECT_EQ(i, n);
    EXPECT_EQ(c.getNextSurfel(), nullptr);
    // A new walk starts over.
    EXPECT_EQ(c.getFirstSurfel(), added[0]);
}

} // namespace
