/*
 * Exercises a sphere whose field is positive inside, zero on the surface and negative outside.
 * That sign decides whether a position gets the texture's attribute and colour or none. The record
 * and HyperFun tests pin the exact text, which for HyperFun also depends on whether the sphere has
 * a parent. Textures are passed as raw pointers, so the local ones are declared before the spheres
 * that use them.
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

TEST(SpherePrimitive, FieldIsRadiusMinusDistance)
{
    SpherePrimitive s("S", {0, 0, 0}, 2.0f, defaultTexture());
    // For example, (3, 0, 0) lies 3 from the centre, giving 2 - 3 = -1, and (0, -1, 0) gives 2 - 1
    // = 1.
    for (const ValueCase& c : {ValueCase{{0, 0, 0}, 2.0}, ValueCase{{2, 0, 0}, 0.0},
                               ValueCase{{3, 0, 0}, -1.0}, ValueCase{{0, -1, 0}, 1.0}})
        EXPECT_DOUBLE_EQ(s.getValue(c.p), c.value) << c.p.x() << " " << c.p.y() << " " << c.p.z();
}

TEST(SpherePrimitive, BoundingBoxIsTheCubeGrownByOnePointTwo)
{
    SpherePrimitive s("S", {0, 0, 0}, 2.0f, defaultTexture());
    const BoundingBox box = s.getBoundingBox();
    ASSERT_EQ(box.size(), 6);
    for (int i = 0; i < 3; ++i) {
        // The box lists the three minima, then the three maxima. Radius 2 times 1.2 gives 2.4 on
        // each side of the centre, compared with a tolerance because 1.2 has no exact binary form.
        EXPECT_NEAR(box[i], -2.4, 1e-6);
        EXPECT_NEAR(box[3 + i], 2.4, 1e-6);
    }
}

TEST(SpherePrimitive, AttributeOnlyWhereTheFieldIsNotNegative)
{
    SimpleColorTexture red("red", {255, 0, 0});
    SpherePrimitive s("S", {0, 0, 0}, 2.0f, &red);
    EXPECT_EQ(s.getAttribute({2, 0, 0}), red.getAttribute({})); // on the surface: value exactly 0
    // Just outside, the value is about -0.000001, so this fails if the sign test gains a
    // tolerance.
    EXPECT_EQ(s.getAttribute({2.000001f, 0, 0}), nullptr);
    EXPECT_EQ(s.colorAt({2, 0, 0}), 0xFFFF0000u);
    EXPECT_EQ(s.colorAt({3, 0, 0}), VomexNode::noColor);

    // A radius of 0 claims the centre alone; a NaN position claims nothing.
    SpherePrimitive point("P", {1, 1, 1}, 0.0f, &red);
    EXPECT_NE(point.getAttribute({1, 1, 1}), nullptr);
    EXPECT_EQ(point.getAttribute({1, 1, 1.001f}), nullptr);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Comparisons with NaN are false, so the claim has to hinge on value >= 0 being true;
    // rejecting only value < 0 would let NaN through.
    EXPECT_EQ(s.getAttribute({nan, 0, 0}), nullptr);
    EXPECT_EQ(s.colorAt({nan, 0, 0}), VomexNode::noColor);
}

// A primitive given no texture paints, saves and exports with the default texture.
TEST(SpherePrimitive, WithoutATextureItPaintsWithTheDefaultTexture)
{
    SpherePrimitive s("S", {0, 0, 0}, 1.0f, nullptr);
    EXPECT_EQ(s.getTexture(), defaultTexture());
    EXPECT_EQ(s.colorAt({0, 0, 0}), defaultTexture()->colorAt({}));
    s.setTexture(nullptr);
    EXPECT_EQ(s.getTexture(), defaultTexture());
    EXPECT_TRUE(recordText([&](QTextStream& t) { s.save(t); }).endsWith(" default"));
}

TEST(SpherePrimitive, IsCompleteAsALeaf)
{
    SpherePrimitive s("S", {0, 0, 0}, 1.0f, defaultTexture());
    EXPECT_TRUE(s.isComplete());
    SpherePrimitive child("C", {0, 0, 0}, 1.0f, defaultTexture());
    s.setLeft(&child);
    EXPECT_FALSE(s.isComplete());
    // Locals are destroyed in reverse order, so child goes before s; detaching it keeps s from
    // holding a pointer to a destroyed object.
    s.setLeft(nullptr);
}

TEST(SpherePrimitive, RecordRoundTrip)
{
    SimpleColorTexture red("red", {255, 0, 0});
    SpherePrimitive s("Ball", {1, 2, 3}, 0.5f, &red);
    const QString record = recordText([&](QTextStream& out) { s.save(out); });
    EXPECT_EQ(record, "primitive sphere Ball 1 2 3 0.5 red");

    // The reader consumes the kind words and the trailing texture name itself.
    QString fields = record.mid(QString("primitive sphere ").size());
    QTextStream in(&fields);
    SpherePrimitive loaded("Sphere0000", {0, 0, 0}, 1.0f, defaultTexture());
    // load takes the name, centre and radius and stops there, leaving the texture name as the next
    // word in the stream.
    loaded.load(in);
    QString textureName;
    in >> textureName;
    EXPECT_EQ(loaded.getName(), "Ball");
    EXPECT_EQ(loaded.getCenter(), Vector3D(1, 2, 3));
    EXPECT_EQ(loaded.getRadius(), 0.5f);
    EXPECT_EQ(textureName, "red");
}

TEST(SpherePrimitive, RecordRoundsToSixSignificantDigits)
{
    // Small and large magnitudes switch to exponent form: 1234567 becomes 1.23457e+06, so saving
    // and loading again can lose digits.
    SpherePrimitive s("S", {1.23456789f, -0.000012345678f, 1234567.0f}, 2.0f, defaultTexture());
    EXPECT_EQ(recordText([&](QTextStream& out) { s.save(out); }),
              "primitive sphere S 1.23457 -1.23457e-05 1.23457e+06 2 default");
}

TEST(SpherePrimitive, HyperFunAsRootAndAsChild)
{
    SimpleColorTexture red("red", {255, 0, 0});
    auto* ball = new SpherePrimitive("Ball", {1, 2, 3}, 0.5f, &red);
    EXPECT_EQ(hyperFunText([&](QTextStream& s) { ball->writeHyperFunDeclarations(s); }),
              "array center_Ball[3];\narray color_Ball[3];\n\n");
    // The %1 stands for the variable that receives the colour: the output parameter s for a root,
    // or the sphere's own color_Ball once it has a parent.
    const QString body = "center_Ball = [1.000000, 2.000000, 3.000000];\n"
                         "radius_Ball = 0.500000;\n"
                         "%1 = [1.000000, 0.000000, 0.000000];\n"
                         "Ball = hfSphere (x,center_Ball, radius_Ball);\n\n";
    EXPECT_EQ(hyperFunText([&](QTextStream& s) { ball->writeHyperFunBody(s); }), body.arg("s"));
    EXPECT_EQ(hyperFunText([&](QTextStream& s) { ball->writeHyperFunModel(s); }),
              "my_model(x[3],a[1],s[3])\n{\narray center_Ball[3];\narray color_Ball[3];\n\n" + body.arg("s") +
                  "\n}\n");

    UnionOperator join;
    // Only the parent link is set, with no call making ball a child of join, so the test deletes
    // ball itself while join still exists.
    ball->setParent(&join);
    EXPECT_EQ(hyperFunText([&](QTextStream& s) { ball->writeHyperFunBody(s); }), body.arg("color_Ball"));
    delete ball;
}

} // namespace
