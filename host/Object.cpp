#include "Object.h"

#include "Scene.h"

Object::Object(const QString& name) : name(name) {}

void Object::setPosition(const Vector3D& newPosition, bool notify)
{
    position = newPosition;
    if (notify)
        Scene::getInstance()->emitRenderFrameSignal();
}
