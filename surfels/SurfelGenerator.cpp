#include "SurfelGenerator.h"

#include "ConvPointPrimitive.h"
#include "Object.h"
#include "Polygonizer.h"
#include "Scene.h"
#include "Vector3D.h"
#include "VomexPrimitive.h"
#include "VomexTexture.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace SurfelGenerator {

namespace {

VomexPrimitive* currentPrimitive = nullptr;
double currentScale = 1.0;

const ColorAttribute& whiteAttribute()
{
    static const ColorAttribute white(255, 255, 255);
    return white;
}

// What the primitive's field is divided by for polygonizing: its threshold for a convolution, 1 otherwise.
// The Polygonizer moves grid values within a fixed 0.00001 of zero outside the surface. A convolution's field
// is its kernel sum minus its threshold, so at a threshold near 0.00001 it stays that close to zero over a
// band inside its surface wider than a cell, and the shown surface shrinks; in units of its threshold it
// keeps its zero set and changes near the surface by some tenths to a few units per cell whatever the
// threshold is. A sphere's or block's field changes by a unit per unit of distance, and an RBF's runs from 0
// at its points to -1 at the corners of the very box it is polygonized in, so near a surface that spans
// cells it changes by hundredths of a unit per cell however large the model is: both are left as they are.
double polygonizingScale(const VomexPrimitive* primitive)
{
    if (const auto* convolution = dynamic_cast<const ConvPointPrimitive*>(primitive)) {
        const double threshold = convolution->getThreshold();
        if (threshold > 0.0 && std::isfinite(threshold))
            return threshold;
    }
    return 1.0;
}

} // namespace

double evaluateCurrentPrimitive(const QVector<double>& point, double*)
{
    const double* p = point.constData();
    return -currentPrimitive->getValue(
               Vector3D(static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2]))) /
           currentScale;
}

void setCurrentPrimitive(VomexPrimitive* primitive)
{
    currentPrimitive = primitive;
    currentScale = primitive ? polygonizingScale(primitive) : 1.0;
}

void generateSurfels(VomexPrimitive* primitive, Object* object, const BoundingBox& box, QColor color)
{
    // A box with a value that is not a number comes from a primitive whose own values are not (a damaged
    // file): its field means nothing and its surfels would all be at NaN.
    if (!std::all_of(box.begin(), box.end(), [](double v) { return std::isfinite(v); }))
        return;
    SurfelCollection* surfels = object->getSurfelCollection();
    setCurrentPrimitive(primitive);
    Polygonizer polygonizer(evaluateCurrentPrimitive);
    polygonizer.setBoundingBox(box);
    polygonizer.setResolution({gridResolution, gridResolution, gridResolution});
    polygonizer.setComputeNormals(true);
    // The primitives' fields are thread-safe and evaluateCurrentPrimitive only reads the current primitive.
    polygonizer.setParallelEvaluation(true);
    polygonizer.run();

    // The radius follows the box as given, also when the Polygonizer found it invalid and used its default; a
    // box too short to have a diagonal is measured as the box the Polygonizer used instead.
    Vector3D low;
    Vector3D high;
    for (int a = 0; a < 3; ++a) {
        low[a] = static_cast<float>(box.size() >= 6 ? box[a] : polygonizer.getBoxMinimum()[a]);
        high[a] = static_cast<float>(box.size() >= 6 ? box[3 + a] : polygonizer.getBoxMaximum()[a]);
    }
    const float radius = low.distance(high) / 1000.0f;
    const unsigned argb = color.rgb() | 0xFF000000u;

    Scene* scene = Scene::getInstance();
    const PolygonMesh& mesh = polygonizer.getMesh();
    surfels->reserve(surfels->getNofSurfels() + static_cast<unsigned>(mesh.triangleCount()));
    for (int t = 0; t < mesh.triangleCount(); ++t) {
        Vector3D position;
        Vector3D normal;
        for (int corner = 0; corner < 3; ++corner) {
            const int v = mesh.triangleVertex(t, corner);
            position += Vector3D(static_cast<float>(mesh.vertexCoordinate(v, 0)),
                                 static_cast<float>(mesh.vertexCoordinate(v, 1)),
                                 static_cast<float>(mesh.vertexCoordinate(v, 2)));
            // The Polygonizer's normals point into the primitive; the surfels face out of it.
            normal += Vector3D(static_cast<float>(-mesh.vertexNormal(v, 0)),
                               static_cast<float>(-mesh.vertexNormal(v, 1)),
                               static_cast<float>(-mesh.vertexNormal(v, 2)));
        }
        SurfelInterface* surfel = surfels->addSurfel(false);
        scene->setSurfelPosition(surfel, position / 3.0f, false);
        scene->setSurfelNormal(surfel, normal / 3.0f, false);
        scene->setSurfelRadius(surfel, radius, false);
        scene->setSurfelDiffuseColor(surfel, argb, false);
    }
}

void generateSphereSurfels(Object* object, float radius, const ColorAttribute& attribute, int longitudeSteps,
                           int latitudeSteps)
{
    // A negative step count would wrap to billions of rings or surfels; it adds nothing, like 0 and 1, and
    // so does a radius that is not a finite number.
    if (latitudeSteps <= 1 || longitudeSteps < 0 || !std::isfinite(radius))
        return;
    constexpr float pi = 3.1415927f;
    constexpr float halfPi = 1.5707964f;
    constexpr float twoPi = 6.2831855f;
    const float surfelRadius = radius / 50.0f;
    const float thetaStep = pi / static_cast<float>(latitudeSteps);
    const float phiStep = twoPi / static_cast<float>(longitudeSteps);
    const unsigned argb = attribute.getArgb();

    SurfelCollection* surfels = object->getSurfelCollection();
    // Room for all rings at once; a count no collection can index is left to fail as it grows.
    const std::uint64_t total =
        surfels->getNofSurfels() +
        static_cast<std::uint64_t>(latitudeSteps - 1) * (static_cast<std::uint64_t>(longitudeSteps) + 1);
    if (total <= UINT32_MAX)
        surfels->reserve(static_cast<unsigned>(total));
    Scene* scene = Scene::getInstance();
    float theta = halfPi - thetaStep;
    for (int ring = 0; ring < latitudeSteps - 1; ++ring, theta -= thetaStep) {
        float phi = 0.0f;
        for (int step = 0; step <= longitudeSteps; ++step, phi += phiStep) {
            const Vector3D n(std::sin(phi) * std::cos(theta), std::sin(theta),
                             std::cos(phi) * std::cos(theta));
            SurfelInterface* surfel = surfels->addSurfel(false);
            scene->setSurfelPosition(surfel, n * radius, false);
            scene->setSurfelNormal(surfel, n, false);
            scene->setSurfelRadius(surfel, surfelRadius, false);
            scene->setSurfelDiffuseColor(surfel, argb, false);
        }
    }
}

Object* createPrimitiveObject(VomexPrimitive* primitive, Object* owner)
{
    auto* object = new Object(Scene::getInstance()->getUniqueName("Vomex" + primitive->getName()));
    object->setPosition(owner->getPosition(), true);
    const ColorAttribute attribute = previewColor(primitive->getTexture(), Vector3D(0, 0, 0));
    generateSurfels(primitive, object, primitive->getBoundingBox(), attribute.getColor());
    return object;
}

ColorAttribute previewColor(VomexTexture* texture, const Vector3D& point)
{
    if (texture) {
        if (const auto* color = dynamic_cast<const ColorAttribute*>(texture->getAttribute(point)))
            return *color;
    }
    return whiteAttribute();
}

} // namespace SurfelGenerator
