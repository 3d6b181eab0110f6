#include "Object.h"

#include "Scene.h"

#include <atomic>

namespace {
std::uint64_t nextObjectId()
{
    static std::atomic<std::uint64_t> next{1};
    return next++;
}
} // namespace

Object::Object(const QString& name_) : id(nextObjectId()), name(name_) {}

void Object::setPosition(const Vector3D& newPosition, bool notify)
{
    position = newPosition;
    if (notify)
        Scene::getInstance()->emitRenderFrameSignal();
}
