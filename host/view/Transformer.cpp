#include "Transformer.h"

#include "Object.h"
#include "Renderer.h"
#include "RendererManager.h"
#include "Scene.h"

namespace {
Vector3D activeOffset()
{
    const Object* active = Scene::getInstance()->getActiveObject();
    return active ? active->getPosition() : Vector3D();
}
} // namespace

Transformer* Transformer::getSceneTransformer()
{
    static Transformer transformer;
    return &transformer;
}

Vector3D Transformer::viewPortToObject(const Vector2D& pixel, float depth) const
{
    const Renderer* renderer = RendererManager::getInstance()->mainRenderer();
    if (!renderer)
        return {pixel.x(), pixel.y(), depth};
    const Camera& camera = renderer->frameCamera();
    return camera.unproject(pixel.x(), pixel.y(), depth) - activeOffset();
}

Vector2D Transformer::objectToViewPort(const Vector3D& point) const
{
    const Renderer* renderer = RendererManager::getInstance()->mainRenderer();
    if (!renderer)
        return {point.x(), point.y()};
    const Camera& camera = renderer->frameCamera();
    const Vector3D p = camera.project(point + activeOffset());
    return {p.x(), p.y()};
}
