#include "SampleObject.h"

#include "Object.h"

#include <cmath>
#include <numbers>

Object* SampleObject::create(const QString& name, unsigned surfelCount)
{
    auto* object = new Object(name);
    SurfelCollection* surfels = object->getSurfelCollection();
    const double goldenAngle = std::numbers::pi * (3.0 - std::sqrt(5.0));
    // Each surfel covers an equal share of the sphere's area 4π; a disc of twice that area leaves no holes.
    const float radius = float(std::sqrt(8.0 / std::max(1u, surfelCount)));
    for (unsigned i = 0; i < surfelCount; ++i) {
        const double z = 1.0 - (2.0 * i + 1.0) / surfelCount;
        const double ring = std::sqrt(1.0 - z * z);
        const double angle = goldenAngle * i;
        const Vector3D p(float(ring * std::cos(angle)), float(ring * std::sin(angle)), float(z));
        SurfelInterface* surfel = surfels->addSurfel(false);
        surfel->setPosition(p);
        surfel->setNormal(p);
        surfel->setRadius(radius);
    }
    return object;
}
