#pragma once

#include "Object.h"
#include "QtPrinters.h"
#include "Renderer.h"
#include "RendererManager.h"
#include "RendererWidget.h"
#include "Scene.h"

#include <gtest/gtest.h>

#include <memory>

// A main renderer with its view widget, registered with RendererManager, drawing a view of width x height
// pixels, and a scene that the test fills and that is emptied (objects deleted) afterwards.
class ViewTest : public ::testing::Test
{
protected:
    static constexpr int width = 640;
    static constexpr int height = 480;

    void SetUp() override
    {
        scene = Scene::getInstance();
        ASSERT_EQ(scene->getNofObjects(), 0u) << "a previous test left objects in the scene";
        scene->setAutoDelete(true);
        renderer = std::make_unique<Renderer>();
        view = std::make_unique<RendererWidget>(renderer.get());
        view->resize(width, height);
        renderer->setViewportSize(width, height);
        RendererManager::getInstance()->setMainRenderer(renderer.get());
    }

    void TearDown() override
    {
        RendererManager::getInstance()->setMainRenderer(nullptr);
        view.reset();
        renderer.reset();
        scene->setAutoDelete(true);
        while (Object* o = scene->getFirstObject())
            scene->removeObject(o, false);
    }

    // An object named name at position, with one surfel per entry of positions (normal towards +z, the given
    // radius), added to the scene; active if asked.
    Object* addObject(const QString& name, const Vector3D& position,
                      std::initializer_list<Vector3D> positions, float radius, bool active = false)
    {
        auto* object = new Object(name);
        object->setPosition(position, false);
        for (const Vector3D& p : positions) {
            SurfelInterface* s = object->getSurfelCollection()->addSurfel(false);
            s->setPosition(p);
            s->setNormal({0, 0, 1});
            s->setRadius(radius);
        }
        scene->addObject(object, active, false);
        return object;
    }

    // Looks at the scene from +z (yaw 0, no pitch), the target at target and the eye distance away.
    void lookFromFront(const Vector3D& target, double distance)
    {
        Camera& camera = renderer->camera();
        camera.setTarget(target);
        camera.setAngles(0.0, 0.0);
        camera.setDistance(distance);
    }

    Scene* scene = nullptr;
    std::unique_ptr<Renderer> renderer;
    std::unique_ptr<RendererWidget> view;
};
