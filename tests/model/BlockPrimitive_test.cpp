/*
 * Checks a block, given by a corner and three signed edge lengths, through its field, bounding
 * box, validity report, scene file record and HyperFun text. The field is above zero inside and
 * below zero outside. Expected values are worked by hand, so a change of formula, field order or
 * number format shows up here.
 */
#include "ModelFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

struct ValueCase
{
    Vector3D p;
    double value;
};

// Each axis gives (p - corner) * (corner + edge - p) and the smallest product is the value: x =
// 0.5 with edge 2 gives 0.5 * 1.5 = 0.75, the face at x = 2 gives 0, and x = 3 gives 3 * -1 = -3.
TEST(BlockPrimitive, FieldIsTheSmallestAxisProduct)
{
    BlockPrimitive b("B", {0, 0, 0}, 2, 2, 2, defaultTexture());
    for (const ValueCase& c :
         {ValueCase{{1, 1, 1}, 1.0}, ValueCase{{0.5f, 1, 1}, 0.75}, ValueCase{{2, 1, 1}, 0.0},
          ValueCase{{3, 1, 1}, -3.0}, ValueCase{{1, 1, -1}, -3.0}})
        EXPECT_DOUBLE_EQ(b.getValue(c.p), c.value) << c.p.x() << " " << c.p.y() << " " << c.p.z();
}

// With edge -2 both factors are negative between -2 and 0, so x = -1 gives -1 * -1 = 1.
TEST(BlockPrimitive, NegativeEdgeLiesOnTheOtherSideOfTheCorner)
{
    BlockPrimitive b("B", {0, 0, 0}, -2, 2, 2, defaultTexture());
    EXPECT_GT(b.getValue({-1, 1, 1}), 0.0);
    EXPECT_LT(b.getValue({1, 1, 1}), 0.0);
}

// Edge 2 plus one reaches 3 to either side of the corner, and 3 * 1.5 = 4.5. Edge -3 counts by its
// length: (3 + 1) * 1.5 = 6.
TEST(BlockPrimitive, BoundingBoxReachesAnEdgePlusOneAndGrowsByOnePointFive)
{
    BlockPrimitive b("B", {0, 0, 0}, 2, 2, 2, defaultTexture());
    EXPECT_EQ(b.getBoundingBox(), BoundingBox({-4.5, -4.5, -4.5, 4.5, 4.5, 4.5}));
    // A negative edge claims the other side of the corner; the box still spans it, low below high.
    BlockPrimitive negative("N", {0, 0, 0}, -2, 2, -3, defaultTexture());
    const BoundingBox box = negative.getBoundingBox();
    EXPECT_EQ(box, BoundingBox({-4.5, -4.5, -6, 4.5, 4.5, 6}));
    EXPECT_GT(negative.getValue({-1, 1, -1.5f}), 0.0);
}

TEST(BlockPrimitive, ValuesThatAreNotFiniteAreAProblem)
{
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_TRUE(BlockPrimitive("B", {0, 0, 0}, 1, 1, 1, defaultTexture()).problem().isNull());
    EXPECT_EQ(BlockPrimitive("B", {0, inf, 0}, 1, 1, 1, defaultTexture()).problem(),
              "B: the corner and the edge lengths must be finite numbers");
    EXPECT_FALSE(BlockPrimitive("B", {0, 0, 0}, 1, std::nanf(""), 1, defaultTexture()).problem().isNull());
}

TEST(BlockPrimitive, RecordRoundTrip)
{
    SimpleColorTexture t("N&Bnoise", {0, 0, 0});
    BlockPrimitive b("Box", {0, 0, 0}, 2, 2, 2, &t);
    const QString record = recordText([&](QTextStream& out) { b.save(out); });
    EXPECT_EQ(record, "primitive block Box 0 0 0 2 2 2 N&Bnoise");

    // load() starts after the words "primitive block" that save() writes, and leaves the texture
    // name in the stream for its caller.
    QString fields = "Box2 -1 0.5 3 4 5.25 6 tex";
    QTextStream in(&fields);
    BlockPrimitive loaded("Block0000", {0, 0, 0}, 1, 1, 1, defaultTexture());
    loaded.load(in);
    QString textureName;
    in >> textureName;
    EXPECT_EQ(loaded.getName(), "Box2");
    EXPECT_EQ(loaded.getCorner(), Vector3D(-1, 0.5f, 3));
    EXPECT_EQ(loaded.getSize(), Vector3D(4, 5.25f, 6));
    EXPECT_EQ(textureName, "tex");
}

TEST(BlockPrimitive, HyperFunHoldsTheCornerInCenter)
{
    SimpleColorTexture red("red", {255, 0, 0});
    BlockPrimitive b("Box", {0, -1, 0.5f}, 2, 3, 4, &red);
    EXPECT_EQ(hyperFunText([&](QTextStream& s) { b.writeHyperFunDeclarations(s); }),
              "array center_Box[3];\narray color_Box[3];\n\n");
    EXPECT_EQ(hyperFunText([&](QTextStream& s) { b.writeHyperFunBody(s); }),
              "center_Box = [0.000000, -1.000000, 0.500000];\n"
              "s = [1.000000, 0.000000, 0.000000];\n"
              "Box = hfBlock (x,center_Box, 2.000000, 3.000000, 4.000000);\n\n");
}

} // namespace
