#include "Scene.h"

#include "GeometryWatch.h"
#include "Object.h"
#include "SurfelInterface.h"

Scene* Scene::getInstance()
{
    static Scene scene;
    return &scene;
}

Scene::~Scene()
{
    qDeleteAll(objects);
}

void Scene::setActiveObject(Object* object)
{
    if (object == activeObject || (object && !objects.contains(object)))
        return;
    emit activeObjectAboutToChange();
    // A slot of activeObjectAboutToChange may have taken object out of the scene; an object outside the
    // scene is never active.
    activeObject = objects.contains(object) ? object : nullptr;
    emit activeObjectChanged();
    emit contentsChanged();
}

Object* Scene::getFirstObject()
{
    cursor = 0;
    return getNextObject();
}

Object* Scene::getNextObject()
{
    if (cursor >= objects.size())
        return nullptr;
    return objects[cursor++];
}

QString Scene::addObject(Object* object, bool makeActive, bool emitSignals)
{
    if (!object)
        return QString();
    if (!objects.contains(object)) {
        objects.append(object);
        if (emitSignals)
            emit objectAdded();
        emit contentsChanged();
    }
    if (makeActive)
        setActiveObject(object);
    return object->getName();
}

void Scene::removeObject(Object* object, bool emitSignals)
{
    takeOut(object, emitSignals);
    // Read after the signals: their slots may have changed the setting.
    if (autoDelete)
        delete object;
}

void Scene::removeObject(Object* object, bool emitSignals, Disposal disposal)
{
    takeOut(object, emitSignals);
    if (disposal == Disposal::destroy)
        delete object;
}

void Scene::takeOut(Object* object, bool emitSignals)
{
    const qsizetype index = objects.indexOf(object);
    if (index >= 0) {
        const bool wasActive = object == activeObject;
        if (wasActive && emitSignals)
            emit activeObjectAboutToChange();
        objects.removeAt(index);
        if (index < cursor)
            --cursor;
        // While objectRemoved is handled no object is active: the old one is gone, the next not yet chosen.
        if (wasActive)
            activeObject = nullptr;
        if (emitSignals)
            emit objectRemoved();
        if (wasActive) {
            activeObject = objects.isEmpty() ? nullptr : objects[index < objects.size() ? index : 0];
            if (emitSignals)
                emit activeObjectChanged();
        }
        emit contentsChanged();
    }
}

QString Scene::getUniqueName(const QString& base) const
{
    const auto taken = [this](const QString& name) {
        for (const Object* o : objects)
            if (o->getName() == name)
                return true;
        return false;
    };
    if (!taken(base))
        return base;
    for (unsigned n = 1;; ++n) {
        const QString name = base + QString::number(n);
        if (!taken(name))
            return name;
    }
}

void Scene::emitRenderFrameSignal()
{
    emit renderFrame();
}

void Scene::setSurfelDiffuseColor(SurfelInterface* surfel, unsigned argb, bool notify)
{
    surfel->setDiffuseColor(argb);
    if (notify)
        emit renderFrame();
}

void Scene::setSurfelPosition(SurfelInterface* surfel, const Vector3D& position, bool notify)
{
    surfel->setPosition(position);
    noteGeometryChange(surfel);
    if (notify)
        emit renderFrame();
}

void Scene::setSurfelNormal(SurfelInterface* surfel, const Vector3D& normal, bool notify)
{
    surfel->setNormal(normal);
    noteGeometryChange(surfel);
    if (notify)
        emit renderFrame();
}

void Scene::setSurfelRadius(SurfelInterface* surfel, float radius, bool notify)
{
    surfel->setRadius(radius);
    noteGeometryChange(surfel);
    if (notify)
        emit renderFrame();
}

void Scene::watchGeometry(GeometryWatch* watch, bool on)
{
    if (on)
        watches.append(watch);
    else
        watches.removeOne(watch);
}

void Scene::noteGeometryChange(const SurfelInterface* surfel)
{
    for (GeometryWatch* watch : watches)
        watch->note(surfel);
}
