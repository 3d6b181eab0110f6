#include "FrameBuffer.h"

#include "SampleObject.h"
#include "Transformer.h"
#include "ViewFixtures.h"

#include <gtest/gtest.h>

namespace {

using FrameBufferTest = ViewTest;

// The pixel of the surfel at position (in the object's frame) of the active object.
QPoint pixelOf(const Vector3D& position)
{
    const Vector2D p = Transformer::getSceneTransformer()->objectToViewPort(position);
    return {int(p.x()), int(p.y())};
}

TEST_F(FrameBufferTest, AnObjectThatLeftTheSceneIsNeverReturned)
{
    Object* a = addObject("a", {0, 0, 0}, {{0, 0, 0}}, 3.0f, true);
    Object* b = addObject("b", {15, 0, 0}, {{0, 0, 0}}, 3.0f);
    lookFromFront({7, 0, 0}, 80);
    renderer->renderNow();
    const QPoint onA = pixelOf({0, 0, 0});
    const QPoint onB = pixelOf({15, 0, 0});
    FrameBuffer* frame = renderer->getFrameBuffer();
    ASSERT_EQ(frame->getObjectAt(onA.x(), onA.y()), a);
    ASSERT_EQ(frame->getObjectAt(onB.x(), onB.y()), b);

    // Taken out (and kept): no longer answered, though the frame still shows it.
    scene->setAutoDelete(false);
    scene->removeObject(b, false);
    EXPECT_EQ(frame->getObjectAt(onB.x(), onB.y()), nullptr);
    EXPECT_EQ(frame->getSurfelAt(onB.x(), onB.y()), nullptr);
    delete b;
    // Deleted, and a new object put into the scene, possibly at the same address: still not answered.
    for (int i = 0; i < 8; ++i) {
        auto* newer = new Object("newer");
        newer->getSurfelCollection()->addSurfel(false);
        scene->addObject(newer, false, false);
    }
    EXPECT_EQ(frame->getObjectAt(onB.x(), onB.y()), nullptr);
    EXPECT_EQ(frame->getSurfelAt(onB.x(), onB.y()), nullptr);
    EXPECT_EQ(frame->getObjectAt(onA.x(), onA.y()), a);
}

// On the sample knot, every pixel that shows a surfel unprojects, at its depth, onto that surfel's disc.
TEST_F(FrameBufferTest, APickOnTheSampleLiesWithinOneRadiusOfThePickedSurfel)
{
    Object* knot = SampleObject::create("knot", 60000);
    knot->setPosition({-300, 20, 50}, false);
    scene->addObject(knot, true, false);
    renderer->fitAll();
    renderer->camera().orbit(70, 30);
    renderer->renderNow();
    FrameBuffer* frame = renderer->getFrameBuffer();
    const Camera& camera = renderer->frameCamera();
    int picked = 0;
    for (int y = 0; y < height; y += 7) {
        for (int x = 0; x < width; x += 7) {
            SurfelInterface* surfel = frame->getSurfelAt(x, y);
            if (!surfel)
                continue;
            ++picked;
            const float depth = frame->getDepth(x, y);
            const Vector3D point =
                Transformer::getSceneTransformer()->viewPortToObject(Vector2D(x + 0.5f, y + 0.5f), depth);
            const float halfPixel = 0.5f * depth / float(camera.focalLength());
            ASSERT_LE(point.distance(surfel->getPosition()), surfel->getRadius() + halfPixel)
                << x << ", " << y;
        }
    }
    EXPECT_GT(picked, 500);
}

} // namespace
