#pragma once

#include "SurfelCollection.h"
#include "Vector3D.h"

#include <QString>

#include <cstdint>

// A scene object: a name, a position and the surfels it owns.
class Object final
{
public:
    explicit Object(const QString& name);
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // A number no other object of this process has had, so that a record of an object can tell it from a
    // later object that happens to get the same address.
    std::uint64_t getId() const { return id; }

    QString getName() const { return name; }
    void setName(const QString& newName) { name = newName; }

    // With notify the scene is asked to redraw.
    void setPosition(const Vector3D& position, bool notify);
    Vector3D getPosition() const { return position; }

    // Owned by the object, valid for its lifetime.
    SurfelCollection* getSurfelCollection() { return &surfels; }
    const SurfelCollection* getSurfelCollection() const { return &surfels; }

private:
    std::uint64_t id;
    QString name;
    Vector3D position;
    SurfelCollection surfels;
};
