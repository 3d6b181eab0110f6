#include "ConvPointPrimitive.h"
#include "ModelFixtures.h"
#include "PointFieldFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

ConvPointPrimitive* blobs(const QVector<Vector3D>& points, double s = 1.0, double t = 0.5,
                          VomexTexture* texture = defaultTexture())
{
    return new ConvPointPrimitive("C", s, new QVector<Vector3D>(points), texture, t);
}

// Loads the record fields words into c and returns what is left of the input.
QString loadFrom(ConvPointPrimitive& c, QString words)
{
    QTextStream in(&words);
    c.load(in);
    return in.readAll();
}

TEST(ConvPointPrimitive, FieldIsTheKernelSumMinusTheThreshold)
{
    std::unique_ptr<ConvPointPrimitive> c(blobs({{0, 0, 0}}));
    const float surface = float(std::sqrt(std::sqrt(2.0) - 1.0));
    EXPECT_DOUBLE_EQ(c->getValue({0, 0, 0}), 0.5);
    EXPECT_DOUBLE_EQ(c->getValue({1, 0, 0}), -0.25);
    EXPECT_DOUBLE_EQ(c->getValue({0, 0, -1}), -0.25);
    EXPECT_NEAR(c->getValue({surface, 0, 0}), 0.0, 1e-7);
    EXPECT_NEAR(c->getValue({0, surface, 0}), 0.0, 1e-7);
    EXPECT_GT(c->getValue({surface * 0.999f, 0, 0}), 0.0);
    EXPECT_LT(c->getValue({surface * 1.001f, 0, 0}), 0.0);

    std::unique_ptr<ConvPointPrimitive> wide(blobs({{1, 2, 3}}, 2.0, 0.0));
    EXPECT_DOUBLE_EQ(wide->getValue({1, 3, 3}), 1.0 / 25.0);
}

TEST(ConvPointPrimitive, KernelsOfNearPointsAddUp)
{
    // Each point alone reaches 0.37 at 0.8 from it, under the threshold 0.5; two points 1.6 apart reach 0.74
    // between them and form one body. Ten apart they stay two blobs with a gap between.
    std::unique_ptr<ConvPointPrimitive> alone(blobs({{-0.8f, 0, 0}}));
    EXPECT_LT(alone->getValue({0, 0, 0}), 0.0);
    std::unique_ptr<ConvPointPrimitive> joined(blobs({{-0.8f, 0, 0}, {0.8f, 0, 0}}));
    EXPECT_GT(joined->getValue({0, 0, 0}), 0.0);
    std::unique_ptr<ConvPointPrimitive> apart(blobs({{-5, 0, 0}, {5, 0, 0}}));
    EXPECT_GT(apart->getValue({-5, 0, 0}), 0.0);
    EXPECT_GT(apart->getValue({5, 0, 0}), 0.0);
    EXPECT_LT(apart->getValue({0, 0, 0}), 0.0);
    EXPECT_EQ(apart->problem(), QString());

    // Colouring paints exactly where the field is not negative.
    SimpleColorTexture red("red", {255, 0, 0});
    std::unique_ptr<ConvPointPrimitive> painted(blobs({{-5, 0, 0}, {5, 0, 0}}, 1.0, 0.5, &red));
    const Vector3D probes[] = {{-5, 0, 0}, {0, 0, 0}, {5, 0.5f, 0}, {5, 0, 3}};
    QRgb colors[4] = {VomexNode::noColor, VomexNode::noColor, VomexNode::noColor, VomexNode::noColor};
    painted->colorsAt(probes, 4, colors);
    for (int i = 0; i < 4; ++i) {
        const QRgb expected = painted->getValue(probes[i]) >= 0.0 ? 0xFFFF0000u : VomexNode::noColor;
        EXPECT_EQ(colors[i], expected) << i;
        EXPECT_EQ(painted->colorAt(probes[i]), expected) << i;
    }
}

TEST(ConvPointPrimitive, BoundingBoxOfThePointsWidenedAndDoubled)
{
    std::unique_ptr<ConvPointPrimitive> one(blobs({{1, 2, 3}}));
    EXPECT_EQ(one->getBoundingBox(), BoundingBox({-59, -58, -57, 61, 62, 63}));

    // Before scaling (-31, -28, -30, 31, 35, 33): every extent doubles about its centre.
    std::unique_ptr<ConvPointPrimitive> two(blobs({{1, 2, 3}, {-1, 5, 0}}));
    EXPECT_EQ(two->getBoundingBox(), BoundingBox({-62, -59.5, -61.5, 62, 66.5, 64.5}));
}

TEST(ConvPointPrimitive, WithoutPointsItClaimsNothingAndSaysSo)
{
    std::unique_ptr<ConvPointPrimitive> empty(blobs({}, 1.0, 0.25));
    EXPECT_EQ(empty->getValue({0, 0, 0}), -0.25);
    EXPECT_EQ(empty->getBoundingBox(), BoundingBox(6, 0.0));
    EXPECT_EQ(empty->problem(), "C: no points");
    EXPECT_EQ(hyperFunText([&](QTextStream& s) { empty->writeHyperFunDeclarations(s); }),
              "array vect_C[0];\narray S_C[0];\narray color_C[3];\n\n");
    EXPECT_TRUE(hyperFunText([&](QTextStream& s) {
                    empty->writeHyperFunBody(s);
                }).startsWith("vect_C = [];\nS_C = [];\n"));

    ConvPointPrimitive fromNull("N", 1.0, nullptr, defaultTexture(), 0.5);
    EXPECT_EQ(fromNull.getValue({1, 1, 1}), -0.5);
    EXPECT_EQ(fromNull.problem(), "N: no points");
}

TEST(ConvPointPrimitive, RecordRoundTrip)
{
    SimpleColorTexture red("red", {255, 0, 0});
    std::unique_ptr<ConvPointPrimitive> c(blobs({{0, 0, 0}, {1, 2.5f, -3}}, 1.0, 0.5, &red));
    const QString record = recordText([&](QTextStream& s) { c->save(s); });
    EXPECT_EQ(record, "primitive convpoint C 1 0.5 2 0 0 0 1 2.5 -3 red");

    ConvPointPrimitive loaded("ConvPoint0001", 1.0, new QVector<Vector3D>{{9, 9, 9}}, defaultTexture(), 0.1);
    EXPECT_EQ(loadFrom(loaded, "Blob 2 0.25 1 1 2 3 red"), " red");
    EXPECT_EQ(loaded.getName(), "Blob");
    EXPECT_EQ(loaded.getSFactor(), 2.0);
    EXPECT_EQ(loaded.getThreshold(), 0.25);
    EXPECT_EQ(loaded.getPoints(), QVector<Vector3D>({{1, 2, 3}}));
    EXPECT_EQ(loaded.problem(), QString());
    // S = 2 is squared at once: one unit from the point the kernel is 1 / 25.
    EXPECT_DOUBLE_EQ(loaded.getValue({1, 2, 4}), 1.0 / 25.0 - 0.25);
    EXPECT_DOUBLE_EQ(loaded.getValue({1, 2, 3}), 0.75);

    EXPECT_EQ(loadFrom(loaded, record.mid(QString("primitive convpoint ").size())), " red");
    EXPECT_EQ(loaded.getPoints(), c->getPoints());
    loaded.setTexture(&red);
    EXPECT_EQ(recordText([&](QTextStream& s) { loaded.save(s); }), record);
}

TEST(ConvPointPrimitive, LoadStopsAtABadRecordAndLeavesAProblem)
{
    struct Case
    {
        const char* words;
        const char* problem;
    };
    const Case cases[] = {
        {"Blob 1 0.5 -1 0 0 0 red", "Blob: the point list could not be read"},
        {"Blob 1 0.5 2000000000 0 0 0 1 1 1", "Blob: the point list could not be read"},
        {"Blob 1 0.5 2 0 0 0 1 red 1 red", "Blob: the point list could not be read"},
        {"Blob 1 0.5 many 0 0 0", "Blob: the point list could not be read"},
        {"Blob one 0.5 1 0 0 0 red", "Blob: the point list could not be read"},
        {"", "ConvPoint0001: the point list could not be read"},
        {"Blob 1 0.5 0 red", "Blob: no points"},
    };
    for (const Case& c : cases) {
        ConvPointPrimitive p("ConvPoint0001", 1.0, new QVector<Vector3D>{{9, 9, 9}}, defaultTexture(), 0.5);
        loadFrom(p, c.words);
        EXPECT_EQ(p.problem(), c.problem) << c.words;
        EXPECT_TRUE(p.getPoints().isEmpty()) << c.words;
        EXPECT_EQ(p.getValue({0, 0, 0}), -0.5) << c.words;
        EXPECT_EQ(p.getBoundingBox(), BoundingBox(6, 0.0)) << c.words;
    }

    // A good load after a bad one clears the problem.
    ConvPointPrimitive p("ConvPoint0001", 1.0, nullptr, defaultTexture(), 0.5);
    loadFrom(p, "Blob 1 0.5 -3");
    loadFrom(p, "Blob 1 0.5 1 0 0 0 red");
    EXPECT_EQ(p.problem(), QString());
    EXPECT_EQ(p.getValue({0, 0, 0}), 0.5);
}

TEST(ConvPointPrimitive, HyperFunTexts)
{
    SimpleColorTexture red("red", {255, 0, 0});
    std::unique_ptr<ConvPointPrimitive> one(blobs({{1, 2, 3}}, 1.5, 0.5, &red));
    EXPECT_EQ(hyperFunText([&](QTextStream& s) { one->writeHyperFunDeclarations(s); }),
              "array vect_C[3];\narray S_C[1];\narray color_C[3];\n\n");
    EXPECT_EQ(hyperFunText([&](QTextStream& s) { one->writeHyperFunBody(s); }),
              "vect_C = [1.000000, 2.000000, 3.000000];\n"
              "S_C = [1.500000];\n"
              "threshold_C = 0.500000;\n"
              "s = [1.000000, 0.000000, 0.000000];\n"
              "C = hfConvPoint (x,vect_C,S_C,threshold_C);\n\n");

    auto* two = blobs({{1, 2, 3}, {-4, 0.5f, 6}}, 2.0, 0.25, &red);
    UnionOperator join;
    two->setParent(&join);
    EXPECT_EQ(hyperFunText([&](QTextStream& s) { two->writeHyperFunDeclarations(s); }),
              "array vect_C[6];\narray S_C[2];\narray color_C[3];\n\n");
    EXPECT_EQ(hyperFunText([&](QTextStream& s) { two->writeHyperFunBody(s); }),
              "vect_C = [1.000000, 2.000000, 3.000000, \n"
              "-4.000000, 0.500000, 6.000000];\n"
              "S_C = [2.000000, 2.000000];\n"
              "threshold_C = 0.250000;\n"
              "color_C = [1.000000, 0.000000, 0.000000];\n"
              "C = hfConvPoint (x,vect_C,S_C,threshold_C);\n\n");
    delete two;
}

// n points at random in the cube from -1 to 1.
QVector<Vector3D> randomCenters(int n, std::mt19937& random)
{
    std::uniform_real_distribution<float> coordinate(-1.0f, 1.0f);
    QVector<Vector3D> points;
    for (int i = 0; i < n; ++i)
        points.append({coordinate(random), coordinate(random), coordinate(random)});
    return points;
}

TEST(ConvPointPrimitive, ValuesAtIsGetValueExactlyWhateverTheBlock)
{
    std::mt19937 random(7);
    // Without a threshold to subtract, the last bits of the tiny kernels far away stay in the values.
    for (const int pointCount : {0, 1, 3, 50, 200}) {
        std::unique_ptr<ConvPointPrimitive> c(blobs(randomCenters(pointCount, random), 1.5, 0.0));
        for (const ProbeSet& probes : probeSets) {
            SCOPED_TRACE(testing::Message() << pointCount << " points, " << probes.name);
            expectValuesAtIsGetValue(*c, probePoints(probes.kind, c->getPoints(), 1.5f, 2100, random));
        }
    }
}

using ConvPointPrimitiveColors = PointFieldColors;

TEST_F(ConvPointPrimitiveColors, ColorsAtPaintsTheUnclaimedPointsAsColorAt)
{
    // Sharper kernels for more points, so that the probes find both blobs and gaps.
    const struct
    {
        int pointCount;
        double s;
    } primitives[] = {{1, 1.5}, {3, 1.5}, {50, 4.0}, {200, 8.0}};
    std::mt19937 random(11);
    for (const auto [pointCount, s] : primitives) {
        SCOPED_TRACE(testing::Message() << pointCount << " points");
        std::unique_ptr<ConvPointPrimitive> c(blobs(randomCenters(pointCount, random), s, 0.5, &marble));
        expectColorsAtIsColorAt(*c,
                                probePoints(ProbeKind::AroundThePoints, c->getPoints(), 1.5f, 5000, random));
    }
}

} // namespace
