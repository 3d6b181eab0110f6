#include "Camera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <ostream>
#include <string>

namespace {

// A 800 x 600 view looking at a target off the origin from an oblique direction.
Camera obliqueCamera()
{
    Camera camera;
    camera.setViewport(800, 600);
    camera.setTarget({40, -10, 25});
    camera.setDistance(300);
    camera.setAngles(0.7, 0.35);
    return camera;
}

TEST(Camera, UnprojectUndoesProjectAndDepthIsTheDistanceAlongTheView)
{
    const Camera camera = obliqueCamera();
    const Vector3D points[] = {{40, -10, 25}, {140, 60, -80}, {-60, 5, 90}, {500, 500, 500}};
    for (const Vector3D& p : points) {
        const Vector3D q = camera.project(p);
        EXPECT_NEAR(q.z(), (p - camera.eye()).dotProduct(camera.forward()), 1e-3);
        const Vector3D back = camera.unproject(q.x(), q.y(), q.z());
        EXPECT_LT(back.distance(p), 1e-3f) << p.x() << " " << p.y() << " " << p.z();
    }
    // The target is at the centre of the view, at the camera's distance.
    const Vector3D center = camera.project(camera.getTarget());
    EXPECT_NEAR(center.x(), 400.0f, 1e-3);
    EXPECT_NEAR(center.y(), 300.0f, 1e-3);
    EXPECT_NEAR(center.z(), 300.0f, 1e-3);
}

TEST(Camera, FrameIsOrthonormalWithUpTowardsSceneY)
{
    const Camera camera = obliqueCamera();
    const Vector3D r = camera.right(), u = camera.up(), f = camera.forward();
    EXPECT_NEAR(r.dotProduct(r), 1.0, 1e-6);
    EXPECT_NEAR(u.dotProduct(u), 1.0, 1e-6);
    EXPECT_NEAR(f.dotProduct(f), 1.0, 1e-6);
    EXPECT_NEAR(r.dotProduct(u), 0.0, 1e-6);
    EXPECT_NEAR(r.dotProduct(f), 0.0, 1e-6);
    EXPECT_GT(u.y(), 0.0f);
    // A point above the target is drawn above it (pixel y grows downwards).
    EXPECT_LT(camera.project(camera.getTarget() + Vector3D(0, 10, 0)).y(), 300.0f);
}

struct MoveCase
{
    const char* name;
    std::function<void(Camera&)> move;
    // What the move does to the pixel and depth of the probe point, the target moved towards the eye.
    std::function<void(const Vector3D& before, const Vector3D& after)> check;
};

void PrintTo(const MoveCase& c, std::ostream* os)
{
    *os << c.name;
}

class CameraMove : public ::testing::TestWithParam<MoveCase>
{
};

TEST_P(CameraMove, MovesTheProbeTheExpectedWay)
{
    Camera camera = obliqueCamera();
    const Vector3D probe = camera.getTarget() - camera.forward() * 50.0f;
    const Vector3D before = camera.project(probe);
    GetParam().move(camera);
    GetParam().check(before, camera.project(probe));
}

INSTANTIATE_TEST_SUITE_P(
    Navigation, CameraMove,
    ::testing::Values(
        // The probe is in front of the target: turning the scene right moves it right.
        MoveCase{"OrbitRight", [](Camera& c) { c.orbit(60, 0); },
                 [](const Vector3D& b, const Vector3D& a) {
                     EXPECT_GT(a.x(), b.x() + 5);
                     EXPECT_LT(std::abs(a.y() - b.y()), 0.25f * (a.x() - b.x()));
                 }},
        MoveCase{"OrbitLeft", [](Camera& c) { c.orbit(-60, 0); },
                 [](const Vector3D& b, const Vector3D& a) { EXPECT_LT(a.x(), b.x() - 5); }},
        // Dragging down tilts the front of the scene downwards.
        MoveCase{"OrbitDown", [](Camera& c) { c.orbit(0, 60); },
                 [](const Vector3D& b, const Vector3D& a) { EXPECT_GT(a.y(), b.y() + 5); }},
        // Panning moves a point on the target's depth plane by exactly the pixels dragged; the probe is
        // nearer, so it moves more, in the same direction.
        MoveCase{"PanRightDown", [](Camera& c) { c.pan(30, 20); },
                 [](const Vector3D& b, const Vector3D& a) {
                     EXPECT_GT(a.x() - b.x(), 30.0f);
                     EXPECT_GT(a.y() - b.y(), 20.0f);
                     EXPECT_NEAR(a.z(), b.z(), 1e-3);
                 }},
        // Zooming in at the centre brings the probe nearer and spreads pixels away from the centre.
        MoveCase{"ZoomIn", [](Camera& c) { c.zoom(2, 400, 300); },
                 [](const Vector3D& b, const Vector3D& a) { EXPECT_LT(a.z(), b.z()); }},
        MoveCase{"ZoomOut", [](Camera& c) { c.zoom(-2, 400, 300); },
                 [](const Vector3D& b, const Vector3D& a) { EXPECT_GT(a.z(), b.z()); }}),
    [](const ::testing::TestParamInfo<MoveCase>& test) { return std::string(test.param.name); });

TEST(Camera, PanMovesTheTargetPlaneByThePixelsDragged)
{
    Camera camera = obliqueCamera();
    const Vector3D onPlane = camera.unproject(250, 410, camera.getDistance());
    camera.pan(-35, 12);
    const Vector3D after = camera.project(onPlane);
    EXPECT_NEAR(after.x(), 250 - 35, 1e-2);
    EXPECT_NEAR(after.y(), 410 + 12, 1e-2);
}

TEST(Camera, ZoomKeepsThePointUnderThePointer)
{
    for (double steps : {1.0, 3.0, -2.0}) {
        Camera camera = obliqueCamera();
        const Vector3D anchor = camera.unproject(620, 150, camera.getDistance());
        const Vector3D other = camera.unproject(400, 300, camera.getDistance());
        const double before = camera.project(other).x() - 620;
        camera.zoom(steps, 620, 150);
        const Vector3D a = camera.project(anchor);
        EXPECT_NEAR(a.x(), 620, 1e-2) << steps;
        EXPECT_NEAR(a.y(), 150, 1e-2) << steps;
        // Other points move away from the pointer when zooming in, towards it when zooming out.
        const double after = camera.project(other).x() - 620;
        if (steps > 0)
            EXPECT_GT(std::abs(after), std::abs(before)) << steps;
        else
            EXPECT_LT(std::abs(after), std::abs(before)) << steps;
    }
}

TEST(Camera, FitShowsTheWholeBallInBothDirections)
{
    for (const auto& [w, h] : {std::pair{1024, 768}, std::pair{300, 900}}) {
        Camera camera;
        camera.setViewport(w, h);
        camera.setAngles(-1.2, -0.5);
        const Vector3D center(500, -20, 7);
        const float radius = 80;
        camera.fit(center, radius);
        const Vector3D axes[] = {camera.right(), camera.up(), camera.right() * -1.0f, camera.up() * -1.0f};
        for (const Vector3D& axis : axes) {
            const Vector3D p = camera.project(center + axis * radius);
            EXPECT_GT(p.x(), 0.0f);
            EXPECT_LT(p.x(), float(w));
            EXPECT_GT(p.y(), 0.0f);
            EXPECT_LT(p.y(), float(h));
        }
        // The ball fills most of the narrower direction.
        const float span = camera.project(center + camera.right() * radius).x() -
                           camera.project(center - camera.right() * radius).x();
        EXPECT_GT(span, 0.7f * float(std::min(w, h)));
    }
}

TEST(Camera, PitchStaysShortOfTheVertical)
{
    Camera camera = obliqueCamera();
    camera.orbit(0, -100000);
    EXPECT_LT(std::abs(camera.getPitch()), 1.5708);
    EXPECT_GT(camera.up().y(), 0.0f);
}

} // namespace
