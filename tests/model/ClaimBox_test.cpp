#include "ClaimBox.h"

#include "BlockPrimitive.h"
#include "ConvPointPrimitive.h"
#include "RbfPrimitive.h"
#include "SimpleColorTexture.h"
#include "SpherePrimitive.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>
#include <string>

namespace {

struct ClaimCase
{
    const char* name;
    std::function<VomexPrimitive*()> make; // the caller owns the primitive
};

void PrintTo(const ClaimCase& c, std::ostream* os)
{
    *os << c.name;
}

class PrimitiveClaimBox : public ::testing::TestWithParam<ClaimCase>
{
};

// Points just outside the box, on every side, and far outside it: none of them is claimed. Points are drawn
// in a shell from the box's surface out to a tenth of its size, where a box that is too tight would fail
// first.
TEST_P(PrimitiveClaimBox, NoPointOutsideTheBoxIsClaimed)
{
    std::unique_ptr<VomexPrimitive> primitive(GetParam().make());
    const std::optional<ClaimBox> box = primitive->claimBox();
    ASSERT_TRUE(box.has_value());
    std::mt19937 random(11);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    int claimedInside = 0;
    for (int i = 0; i < 200000; ++i) {
        Vector3D p;
        for (int a = 0; a < 3; ++a) {
            const double size = box->high[a] - box->low[a];
            p[a] = float(box->low[a] - 0.1 * size + 1.2 * size * unit(random));
        }
        // Push one coordinate out past the box, by up to a tenth of its size, every other point.
        if (i % 2 == 0) {
            const int a = i / 2 % 3;
            const double size = box->high[a] - box->low[a];
            const double out = 1e-6 * size + 0.1 * size * unit(random) * unit(random);
            p[a] = float(i / 6 % 2 ? box->high[a] + out : box->low[a] - out);
        }
        const double value = primitive->getValue(p);
        if (!box->contains(p))
            ASSERT_LT(value, 0.0) << "at " << p.x() << ", " << p.y() << ", " << p.z();
        else if (value >= 0.0)
            ++claimedInside;
    }
    EXPECT_GT(claimedInside, 0) << "the sampling reached the claimed region";
}

std::vector<ClaimCase> claimCases()
{
    return {
        {"UnitSphere",
         [] {
             return new SpherePrimitive("S", {0, 0, 0}, 1.0f, nullptr);
         }},
        {"FarSmallSphere",
         [] {
             return new SpherePrimitive("S", {1e4f, -3e3f, 7e2f}, 0.01f, nullptr);
         }},
        {"LargeSphere",
         [] {
             return new SpherePrimitive("S", {100, 50, -20}, 250.0f, nullptr);
         }},
        {"Block",
         [] {
             return new BlockPrimitive("B", {-1, 2, 3}, 2, 0.5f, 7, nullptr);
         }},
        {"BlockWithNegativeEdges",
         [] {
             return new BlockPrimitive("B", {4, 4, 4}, -3, 2, -0.25f, nullptr);
         }},
        {"FarThinBlock",
         [] {
             return new BlockPrimitive("B", {5e3f, 5e3f, -5e3f}, 0.001f, 40, 3, nullptr);
         }},
        {"ConvOnePoint",
         [] {
             return new ConvPointPrimitive("C", 1.0, new QVector<Vector3D>{{0, 0, 0}}, nullptr, 0.5);
         }},
        // The tool's defaults: S from 0.5 to 10, threshold 0.00001, points 10 / S apart along a stroke.
        {"ConvStrokeS1",
         [] {
             auto* points = new QVector<Vector3D>;
             for (int i = 0; i < 12; ++i)
                 points->append({10.5f * float(i), 0.3f * float(i * i % 5), 2.0f});
             return new ConvPointPrimitive("C", 1.0, points, nullptr, 0.00001);
         }},
        {"ConvStrokeS10",
         [] {
             auto* points = new QVector<Vector3D>;
             for (int i = 0; i < 40; ++i)
                 points->append({1.05f * float(i), 20.0f, -5.0f + 0.1f * float(i % 3)});
             return new ConvPointPrimitive("C", 10.0, points, nullptr, 0.00001);
         }},
        {"ConvS05HighThreshold",
         [] {
             return new ConvPointPrimitive("C", 0.5, new QVector<Vector3D>{{0, 0, 0}, {3, 0, 0}, {0, 4, 1}},
                                           nullptr, 0.1);
         }},
    };
}

INSTANTIATE_TEST_SUITE_P(Primitives, PrimitiveClaimBox, ::testing::ValuesIn(claimCases()),
                         [](const ::testing::TestParamInfo<ClaimCase>& test) {
                             return std::string(test.param.name);
                         });

// A field that may be zero or more anywhere gives no box: it is evaluated everywhere.
TEST(ClaimBox, FieldsWithoutABoundGiveNone)
{
    EXPECT_FALSE(ConvPointPrimitive("C", 1.0, new QVector<Vector3D>{{0, 0, 0}}, nullptr, 0.0).claimBox());
    EXPECT_FALSE(ConvPointPrimitive("C", 1.0, new QVector<Vector3D>{{0, 0, 0}}, nullptr, -1.0).claimBox());
    EXPECT_FALSE(ConvPointPrimitive("C", 0.0, new QVector<Vector3D>{{0, 0, 0}}, nullptr, 0.5).claimBox());
    EXPECT_FALSE(
        RbfPrimitive("R", new QVector<Vector3D>{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, nullptr).claimBox());
}

} // namespace
