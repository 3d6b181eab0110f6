#include "SphereManager.h"

#include "ManagerFixtures.h"
#include "SpherePrimitive.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

struct SphereKind : DragKind<SphereManager>
{
    static constexpr const char* primitiveBase = "Sphere";
    static constexpr const char* objectBase = "VomexSphere";
    static Vector3D startOf(VomexPrimitive* primitive)
    {
        const auto* sphere = dynamic_cast<SpherePrimitive*>(primitive);
        return sphere ? sphere->getCenter() : Vector3D();
    }
    static void expectDefaults(VomexPrimitive* primitive)
    {
        auto* sphere = dynamic_cast<SpherePrimitive*>(primitive);
        ASSERT_NE(sphere, nullptr);
        EXPECT_EQ(sphere->getCenter(), Vector3D(0, 0, 0));
        EXPECT_EQ(sphere->getRadius(), 0.0f);
    }
};

INSTANTIATE_TYPED_TEST_SUITE_P(Sphere, ManagerContract, SphereKind);
INSTANTIATE_TYPED_TEST_SUITE_P(Sphere, DragStart, SphereKind);

using SphereManagerTest = ManagerTest;

TEST_F(SphereManagerTest, ACircleWithoutRadiusIsTooSmall)
{
    struct Case
    {
        const char* name;
        std::vector<QPoint> moves;
    };
    const QPoint at = onModel(1, 1);
    const Case cases[] = {{"no move", {}}, {"moved back", {onModel(4, 1), at}}};
    SphereManager* manager = SphereManager::getInstance();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectRefusedDrag(manager, at, c.moves, onModel(4, 1), "Too Small Radius");
    }
}

TEST_F(SphereManagerTest, CentersTheSphereOnThePickedSurfelWithTheRadiusOfTheLastMove)
{
    SphereManager* manager = SphereManager::getInstance();
    const Vector3D picked(-1, 2, 0);
    // Over the background: both ends are unprojected at the depth under the press, in the model's plane.
    const Vector3D last(-1, 13, 0);
    press(manager, onModel(picked.x(), picked.y()));
    move(manager, onModel(4, 1));
    move(manager, onModel(last.x(), last.y()));
    release(manager, onModel(-3, -3));
    Made made(manager);
    auto* sphere = made.as<SpherePrimitive>();
    ASSERT_NE(sphere, nullptr);
    EXPECT_EQ(sphere->getCenter(), picked);
    // A pixel is about 1/16 of a unit here, and either end may be a pixel off on each axis.
    EXPECT_NEAR(sphere->getRadius(), picked.distance(last), 0.2f);
    EXPECT_EQ(sphere->getTexture(), settings->panel.currentTexture());

    expectGeneratedObject(made, "VomexSphere", picked + modelPosition, 255);
    ASSERT_NE(made.object, nullptr);
    SurfelCollection* surfels = made.object->getSurfelCollection();
    ASSERT_EQ(surfels->getNofSurfels(), 255u);
    for (unsigned i = 0; i < surfels->getNofSurfels(); i += 17)
        EXPECT_NEAR(surfels->getSurfel(i)->getPosition().distance(Vector3D()), sphere->getRadius(), 1e-4f);
}

TEST_F(SphereManagerTest, PreviewIsTheCircleOfTheLastMoveAlone)
{
    SphereManager* manager = SphereManager::getInstance();
    const QPoint from = onModel(-2, -1);
    const QPoint via = onModel(3, 2);
    const QPoint to = onModel(1, 3);
    const std::vector<QPoint> direct = previewOfTheLastMoveAlone(manager, from, via, to);

    // A circle about the press pixel through the pointer; its box is truncated to whole pixels, which can
    // shift it by a pixel, and its outline is a pixel wide.
    const double radius = std::hypot(to.x() - from.x(), to.y() - from.y());
    EXPECT_GT(double(direct.size()), 4 * radius);
    for (const QPoint& p : direct)
        EXPECT_NEAR(std::hypot(p.x() - from.x(), p.y() - from.y()), radius, 2.0) << p.x() << " " << p.y();
    EXPECT_FALSE(Made(manager).empty());
}

} // namespace
