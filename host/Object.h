#pragma once

#include "SurfelCollection.h"
#include "Vector3D.h"

#include <QString>

// A scene object: a name, a position and the surfels it owns.
class Object final
{
public:
    explicit Object(const QString& name);
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    QString getName() const { return name; }
    void setName(const QString& newName) { name = newName; }

    // With notify the scene is asked to redraw.
    void setPosition(const Vector3D& position, bool notify);
    Vector3D getPosition() const { return position; }

    // Owned by the object, valid for its lifetime.
    SurfelCollection* getSurfelCollection() { return &surfels; }
    const SurfelCollection* getSurfelCollection() const { return &surfels; }

private:
    QString name;
    Vector3D position;
    SurfelCollection surfels;
};
