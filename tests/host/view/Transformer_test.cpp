/*
 * Checks that the scene transformer's mapping between object coordinates and the viewport can be
 * reversed, for objects placed away from the origin. One test takes depth from the camera's
 * projection, the other from the rendered frame buffer; both render before they ask for pixels.
 */
#include "Transformer.h"

#include "FrameBuffer.h"
#include "SampleObject.h"
#include "ViewFixtures.h"

#include <gtest/gtest.h>

namespace {

using TransformerTest = ViewTest;

TEST_F(TransformerTest, ViewPortToObjectUndoesObjectToViewPortForAnObjectAwayFromTheOrigin)
{
    const Vector3D position(350, -120, 80);
    Object* object = SampleObject::create("knot", 20000);
    object->setPosition(position, false);
    scene->addObject(object, true, false);
    renderer->fitAll();
    renderer->camera().orbit(40, -25);
    renderer->renderNow();

    const Camera& camera = renderer->frameCamera();
    Transformer* transformer = Transformer::getSceneTransformer();
    // Only scales the tolerance below: 1e-4 * 200 allows an error of 0.02 units.
    const float size = 200.0f;
    const Vector3D points[] = {{0, 0, 0}, {60, 20, -10}, {-90, 75, 12}, {30, -80, 40}};
    for (const Vector3D& p : points) {
        const Vector2D pixel = transformer->objectToViewPort(p);
        // The camera projects world coordinates, so position is added here, while objectToViewPort
        // takes p in the object's own frame.
        const float depth = camera.project(p + position).z();
        const Vector3D back = transformer->viewPortToObject(pixel, depth);
        EXPECT_LT(back.distance(p), 1e-4f * size) << p.x() << " " << p.y() << " " << p.z();
    }
}

TEST_F(TransformerTest, APickedDepthUnprojectsOntoThePickedSurfelInTheActiveObjectsFrame)
{
    const Vector3D position(-40, 25, 10);
    addObject("a", position, {{0, 0, 0}, {12, 0, 0}, {0, 9, 0}}, 1.5f, true);
    lookFromFront(position, 60);
    renderer->renderNow();
    Transformer* transformer = Transformer::getSceneTransformer();
    FrameBuffer* frame = renderer->getFrameBuffer();
    for (const Vector3D& p : {Vector3D(0, 0, 0), Vector3D(12, 0, 0), Vector3D(0, 9, 0)}) {
        const Vector2D pixel = transformer->objectToViewPort(p);
        const int x = int(pixel.x()), y = int(pixel.y());
        SurfelInterface* surfel = frame->getSurfelAt(x, y);
        ASSERT_NE(surfel, nullptr);
        EXPECT_EQ(surfel->getPosition(), p);
        // Unprojects the whole pixel that was read, not the exact projection. Truncation moves it
        // by up to a pixel each way, so the result need only lie within the surfel's radius of p.
        const Vector3D picked =
            transformer->viewPortToObject(Vector2D(float(x), float(y)), frame->getDepth(x, y));
        EXPECT_LT(picked.distance(p), surfel->getRadius());
    }
}

} // namespace
