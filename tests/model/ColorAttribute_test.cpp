/*
 * Checks how a colour attribute packs its colour and hands it to a surfel, where the last argument
 * of apply decides whether the scene emits renderFrame.
 */
#include "ColorAttribute.h"
#include "Object.h"
#include "Scene.h"

#include <gtest/gtest.h>

namespace {

TEST(ColorAttribute, PacksOpaqueArgb)
{
    EXPECT_EQ(ColorAttribute(12, 34, 56).getArgb(), 0xFF0C2238u);
    // Whatever alpha the colour holds, the host always gets 255.
    EXPECT_EQ(ColorAttribute(QColor(1, 2, 3, 0)).getArgb(), 0xFF010203u);
}

TEST(ColorAttribute, ApplySetsTheSurfelColourThroughTheScene)
{
    Object object("o");
    SurfelInterface* s = object.getSurfelCollection()->addSurfel(false);
    Scene* scene = Scene::getInstance();
    int frames = 0;
    const auto c = QObject::connect(scene, &Scene::renderFrame, [&] { ++frames; });
    ColorAttribute attribute(12, 34, 56);
    attribute.apply(s, scene, false);
    EXPECT_EQ(s->getDiffuseColor(), 0xFF0C2238u);
    EXPECT_EQ(frames, 0);
    attribute.setColor(QColor(255, 255, 255));
    attribute.apply(s, scene, true);
    EXPECT_EQ(s->getDiffuseColor(), 0xFFFFFFFFu);
    EXPECT_EQ(frames, 1);
    // The scene is a shared instance that outlives this test, while the lambda refers to the local
    // counter.
    QObject::disconnect(c);
}

} // namespace
