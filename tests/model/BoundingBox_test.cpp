/*
 * Checks that scaleBox moves the low and high corners about their midpoint: -1 to 3 doubled has
 * centre 1 and half-width 4, giving -3 to 5.
 */
#include "BoundingBox.h"

#include <gtest/gtest.h>

namespace {

TEST(ScaleBox, GrowsEachExtentAboutTheCenter)
{
    BoundingBox box{0, 0, 0, 2, 2, 2};
    scaleBox(box, 1.5);
    EXPECT_EQ(box, BoundingBox({-0.5, -0.5, -0.5, 2.5, 2.5, 2.5}));

    BoundingBox uneven{-1, 10, 0, 3, 20, 1};
    scaleBox(uneven, 2.0);
    EXPECT_EQ(uneven, BoundingBox({-3, 5, -0.5, 5, 25, 1.5}));
}

TEST(ScaleBox, ValuesPassThroughSinglePrecision)
{
    BoundingBox box{0, 0, 0, 0.1, 0.1, 0.1};
    scaleBox(box, 1.0);
    EXPECT_EQ(box[3], double(0.1f));
    EXPECT_NE(box[3], 0.1);
}

} // namespace
