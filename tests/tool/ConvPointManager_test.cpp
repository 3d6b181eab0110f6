/*
 * Checks the drag that picks a chain of points: the press picks the first, and a move picks
 * another once it is farther than 10 / S from the point picked last. The release makes the
 * primitive, or refuses it when the chain has a single point. S and the threshold are read from
 * the settings panel, which the fixture's setters change before a drag. ConvPointKind runs a whole
 * drag for the shared suites, split into begin and end so that they can look at the state before
 * the release.
 */
#include "ConvPointManager.h"

#include "ConvConfigurationWidget.h"
#include "ConvPointPrimitive.h"
#include "DoubleSpinBox.h"
#include "ManagerFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// A drag along the model's x axis from its surfel at (-5, 0) to (6, 0), one surfel at a time; with the
// panel's S of 1 it picks (-5, 0) and (5.5, 0).
struct ConvPointKind
{
    using Manager = ConvPointManager;
    static constexpr const char* primitiveBase = "ConvPoint";
    static constexpr const char* objectBase = "VomexConvPoint";
    static void begin(ManagerTest& t)
    {
        t.press(Manager::getInstance(), t.onModel(-5, 0));
        // Steps of half a unit add up without rounding in a float, so x reaches 6.0 exactly and
        // the last move is made.
        for (float x = -4.5f; x <= 6.0f; x += ManagerTest::gridStep)
            t.move(Manager::getInstance(), t.onModel(x, 0));
    }
    static void end(ManagerTest& t) { t.release(Manager::getInstance(), t.onModel(6, 0)); }
    // Three placeholder points for a file's record to replace.
    static Vector3D startOf(VomexPrimitive* primitive)
    {
        // value(0) gives a default point for an empty list, where indexing would be out of range.
        const auto* convolution = dynamic_cast<ConvPointPrimitive*>(primitive);
        return convolution ? convolution->getPoints().value(0) : Vector3D();
    }
    static void expectDefaults(VomexPrimitive* primitive)
    {
        auto* convolution = dynamic_cast<ConvPointPrimitive*>(primitive);
        ASSERT_NE(convolution, nullptr);
        EXPECT_EQ(convolution->getPoints(), QVector<Vector3D>(3, Vector3D(0, 0, 0)));
        EXPECT_DOUBLE_EQ(convolution->getSFactor(), 1.0);
        EXPECT_DOUBLE_EQ(convolution->getThreshold(), 0.00001);
    }
};

INSTANTIATE_TYPED_TEST_SUITE_P(ConvPoint, ManagerContract, ConvPointKind);
INSTANTIATE_TYPED_TEST_SUITE_P(ConvPoint, DragStart, ConvPointKind);

class ConvPointManagerTest : public ManagerTest
{
protected:
    // The fields of the panel's convolution page (the RBF page has a threshold field of its own).
    void setSValue(double s) { field("sBox")->setValue(s); }
    void setThreshold(double t) { field("thresholdBox")->setValue(t); }
    DoubleSpinBox* field(const char* name) const
    {
        return childNamed<DoubleSpinBox>(settings->panel.convConfigurationWidget(), name);
    }
};

TEST_F(ConvPointManagerTest, ADragThatPicksOnePointIsTooSmall)
{
    struct Case
    {
        const char* name;
        Vector3D from;
        std::vector<QPoint> moves;
    };
    // With S at 1 the limit is 10, and a point at the limit is not yet picked: (5, 0) is exactly
    // 10 from (-5, 0), and (1, 3) is 6 across and 8 up from (-5, -5), again 10.
    const Case cases[] = {
        {"no move", {-5, 0, 0}, {}},
        {"moves on the press pixel", {-5, 0, 0}, {onModel(-5, 0), onModel(-5, 0)}},
        // The other object lies farther than 10 from the press point.
        {"moves off the active object", {-5, 0, 0}, {onOther(), onBackground()}},
        {"moves up to 10 / S along a row", {-5, 0, 0}, {onModel(4.5f, 0), onModel(5, 0)}},
        {"a move exactly 10 / S away on a diagonal", {-5, -5, 0}, {onModel(1, 3)}},
    };
    ConvPointManager* manager = ConvPointManager::getInstance();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The release is farther than 10 from either press point, so the refusal also shows that a
        // release picks nothing.
        expectRefusedDrag(manager, onModel(c.from.x(), c.from.y()), c.moves, onModel(6, 0),
                          "Too small Convolution");
    }
}

TEST_F(ConvPointManagerTest, PointsFollowEachOtherFartherThanTenOverS)
{
    struct Case
    {
        const char* name;
        double s;
        float to; // the drag runs along the model's x axis from -5 to here, surfel by surfel
        QVector<Vector3D> points;
    };
    // The distance is counted from the point picked last, not from the press. With S 2 the limit
    // is 5: from -5, x = 0 is exactly 5 away and is passed over, 0.5 is picked, then 5.5 is passed
    // over and 6 is picked.
    const Case cases[] = {
        {"just beyond 10", 1.0, 5.5f, {{-5, 0, 0}, {5.5f, 0, 0}}},
        {"S 2", 2.0, 6.0f, {{-5, 0, 0}, {0.5f, 0, 0}, {6, 0, 0}}},
        {"S 2.5", 2.5, 6.0f, {{-5, 0, 0}, {-0.5f, 0, 0}, {4, 0, 0}}},
        {"S 10", 10.0, -2.0f, {{-5, 0, 0}, {-3.5f, 0, 0}, {-2, 0, 0}}},
    };
    ConvPointManager* manager = ConvPointManager::getInstance();
    setThreshold(0.001);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setSValue(c.s);
        press(manager, onModel(-5, 0));
        for (float x = -4.5f; x <= c.to; x += gridStep)
            move(manager, onModel(x, 0));
        release(manager, onModel(c.to, 0));
        Made made(manager);
        auto* convolution = made.as<ConvPointPrimitive>();
        ASSERT_NE(convolution, nullptr);
        EXPECT_EQ(convolution->getPoints(), c.points);
        EXPECT_DOUBLE_EQ(convolution->getSFactor(), c.s);
        // The field may round what it is given, so the primitive must match the field exactly but
        // 0.001 only nearly.
        EXPECT_DOUBLE_EQ(convolution->getThreshold(), field("thresholdBox")->value());
        EXPECT_NEAR(convolution->getThreshold(), 0.001, 2e-6);
        EXPECT_EQ(convolution->getTexture(), settings->panel.currentTexture());
        expectGeneratedObject(made, "VomexConvPoint", modelPosition, 1);
    }
}

TEST_F(ConvPointManagerTest, EachMoveOverTheActiveObjectLeavesADot)
{
    ConvPointManager* manager = ConvPointManager::getInstance();
    // One unit from the press, too near to be picked as a point, yet it still gets a dot.
    const QPoint near = onModel(-4, 0);
    const QPoint far = onModel(6, 0);
    press(manager, onModel(-5, 0));
    move(manager, near);
    move(manager, onBackground());
    move(manager, onOther());
    move(manager, far);
    release(manager, far);
    std::vector<QPoint> dots{near, far};
    // Row by row, then left to right, because the comparison with drawnPixels depends on order.
    std::sort(dots.begin(), dots.end(),
              [](QPoint a, QPoint b) { return a.y() != b.y() ? a.y() < b.y() : a.x() < b.x(); });
    EXPECT_EQ(drawnPixels(), dots);
    // The XOR flips red, green and blue and leaves alpha alone: 0xFF102030 becomes 0xFFEFDFCF.
    for (const QPoint& p : dots)
        EXPECT_EQ(canvas().pixel(p), frameImage().pixel(p) ^ 0x00FFFFFFu) << "drawn in XOR with white";
    EXPECT_FALSE(Made(manager).empty());
}

} // namespace
