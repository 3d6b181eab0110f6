#include "PointFieldPrimitive.h"
#include "PointList.h"
#include "SimpleColorTexture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The field x - 0.5, evaluated only through its blocks, which it records: the size of each and every point
// it was asked for.
class PlaneField final : public PointFieldPrimitive
{
public:
    explicit PlaneField(VomexTexture* paint) : PointFieldPrimitive("Plane", paint) {}
    double getValue(const Vector3D& p) const override { return p.x() - 0.5; }
    BoundingBox getBoundingBox() override { return {0, 0, 0, 0, 0, 0}; }
    void writeHyperFunDeclarations(QTextStream&) override {}
    void writeHyperFunBody(QTextStream&) override {}
    void save(QTextStream&) override {}
    void load(QTextStream&) override {}

    mutable std::vector<std::size_t> blockSizes;
    mutable std::vector<float> evaluatedX;
    mutable bool padsAtOrigin = true;

private:
    void blockValues(const PointBlock& block, double* values) const override
    {
        blockSizes.push_back(block.count);
        for (std::size_t k = block.count; k < block.padded(); ++k)
            padsAtOrigin = padsAtOrigin && block.x[k] == 0.0 && block.y[k] == 0.0 && block.z[k] == 0.0;
        for (std::size_t k = 0; k < block.count; ++k) {
            evaluatedX.push_back(float(block.x[k]));
            values[k] = block.x[k] - 0.5;
        }
    }
};

// Points along x at 0, 1, -2, 3, -4, ...: the odd ones inside the plane field.
std::vector<Vector3D> row(std::size_t count)
{
    std::vector<Vector3D> points;
    for (std::size_t i = 0; i < count; ++i)
        points.emplace_back(i % 2 ? float(i) : -float(i), 1.0f, 2.0f);
    return points;
}

TEST(PointFieldPrimitive, ValuesAtGoesThroughFullPaddedBlocksInOrder)
{
    SimpleColorTexture red("red", {255, 0, 0});
    for (const std::size_t count :
         {std::size_t(0), std::size_t(1), PointBlock::capacity, PointBlock::capacity + 3}) {
        SCOPED_TRACE(testing::Message() << count << " points");
        PlaneField field(&red);
        const std::vector<Vector3D> points = row(count);
        std::vector<double> values(count, -99.0);
        field.valuesAt(points.data(), count, values.data());
        std::vector<std::size_t> expected;
        for (std::size_t left = count; left > 0; left -= std::min(left, PointBlock::capacity))
            expected.push_back(std::min(left, PointBlock::capacity));
        EXPECT_EQ(field.blockSizes, expected);
        EXPECT_TRUE(field.padsAtOrigin);
        for (std::size_t i = 0; i < count; ++i)
            EXPECT_EQ(values[i], double(points[i].x()) - 0.5) << "point " << i;
    }
}

TEST(PointFieldPrimitive, ColorsAtEvaluatesOnlyUnclaimedPointsAndPaintsThoseInside)
{
    SimpleColorTexture red("red", {255, 0, 0});
    PlaneField field(&red);
    const std::size_t count = PointBlock::capacity * 2 + 10;
    const std::vector<Vector3D> points = row(count);
    constexpr QRgb claimed = 0xFF00FF00u;
    std::vector<QRgb> colors(count, VomexNode::noColor);
    for (std::size_t i = 0; i < count; i += 3)
        colors[i] = claimed;
    field.colorsAt(points.data(), count, colors.data());
    std::vector<float> unclaimed;
    for (std::size_t i = 0; i < count; ++i) {
        if (i % 3 == 0) {
            EXPECT_EQ(colors[i], claimed) << "point " << i;
            continue;
        }
        unclaimed.push_back(points[i].x());
        EXPECT_EQ(colors[i], i % 2 ? red.colorAt(points[i]) : VomexNode::noColor) << "point " << i;
    }
    EXPECT_EQ(field.evaluatedX, unclaimed) << "each unclaimed point once, in order, and no other";
    for (const std::size_t size : field.blockSizes)
        EXPECT_LE(size, PointBlock::capacity);
}

} // namespace
