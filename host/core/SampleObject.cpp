#include "SampleObject.h"

#include "Object.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace {

using Point = std::array<double, 3>;

Point operator+(const Point& a, const Point& b)
{
    return {a[0] + b[0], a[1] + b[1], a[2] + b[2]};
}
Point operator-(const Point& a, const Point& b)
{
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}
Point operator*(const Point& a, double s)
{
    return {a[0] * s, a[1] * s, a[2] * s};
}
double dot(const Point& a, const Point& b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
Point cross(const Point& a, const Point& b)
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
Point normalized(const Point& a)
{
    const double length = std::sqrt(dot(a, a));
    return length > 0.0 ? a * (1.0 / length) : a;
}

// A trefoil knot scaled to about 200 units across.
constexpr double knotScale = 33.0;
constexpr double tubeRadius = 0.45 * knotScale;

Point knot(double t)
{
    return Point{std::sin(t) + 2.0 * std::sin(2.0 * t), std::cos(t) - 2.0 * std::cos(2.0 * t),
                 -std::sin(3.0 * t)} *
           knotScale;
}

Point knotTangent(double t)
{
    return normalized({std::cos(t) + 4.0 * std::cos(2.0 * t), -std::sin(t) + 4.0 * std::sin(2.0 * t),
                       -3.0 * std::cos(3.0 * t)});
}

// The skin at curve parameter t and angle phi about the tube. The tube's frame takes its first axis across
// the z axis: the knot's tangent is never parallel to z, so the frame turns smoothly all along.
Point skin(double t, double phi)
{
    const Point tangent = knotTangent(t);
    const Point across = normalized(cross({0.0, 0.0, 1.0}, tangent));
    const Point other = cross(tangent, across);
    const double bumps = 1.0 + 0.12 * std::sin(7.0 * phi + 3.0 * t) * std::sin(31.0 * t);
    return knot(t) + (across * std::cos(phi) + other * std::sin(phi)) * (tubeRadius * bumps);
}

} // namespace

Object* SampleObject::create(const QString& name, unsigned surfelCount)
{
    auto* object = new Object(name);
    SurfelCollection* surfels = object->getSurfelCollection();
    // The knot is about 16.6 scale units long; the rings around the tube are spaced about as far apart as
    // the surfels on a ring.
    const double length = 16.6 * knotScale;
    const double circumference = 2.0 * std::numbers::pi * tubeRadius;
    const unsigned around =
        std::max(8u, unsigned(std::lround(std::sqrt(surfelCount * circumference / length))));
    const unsigned along = std::max(8u, surfelCount / around);
    const double dt = 2.0 * std::numbers::pi / along;
    const double dphi = 2.0 * std::numbers::pi / around;
    const double h = 1e-4;
    // The knot's box is not centred on the origin; its centre is taken off every position.
    Point low{1e30, 1e30, 1e30}, high{-1e30, -1e30, -1e30};
    for (unsigned i = 0; i < along; ++i)
        for (unsigned j = 0; j < around; ++j) {
            const Point p = skin(i * dt, j * dphi);
            for (int a = 0; a < 3; ++a) {
                low[a] = std::min(low[a], p[a]);
                high[a] = std::max(high[a], p[a]);
            }
        }
    const Point center = (low + high) * 0.5;
    for (unsigned i = 0; i < along; ++i) {
        const double t = i * dt;
        for (unsigned j = 0; j < around; ++j) {
            const double phi = j * dphi;
            const Point onSkin = skin(t, phi);
            const Point p = onSkin - center;
            const Point dpdt = (skin(t + h, phi) - skin(t - h, phi)) * (0.5 / h);
            const Point dpdphi = (skin(t, phi + h) - skin(t, phi - h)) * (0.5 / h);
            Point n = normalized(cross(dpdt, dpdphi));
            if (dot(n, onSkin - knot(t)) < 0.0)
                n = n * -1.0;
            // Discs at the four corners of a grid cell cover it when their radius reaches half its diagonal;
            // a tenth more keeps the view closed where the skin bends.
            const double a = std::sqrt(dot(dpdt, dpdt)) * dt;
            const double b = std::sqrt(dot(dpdphi, dpdphi)) * dphi;
            SurfelInterface* surfel = surfels->addSurfel(false);
            surfel->setPosition({float(p[0]), float(p[1]), float(p[2])});
            surfel->setNormal({float(n[0]), float(n[1]), float(n[2])});
            surfel->setRadius(float(0.55 * std::sqrt(a * a + b * b)));
        }
    }
    return object;
}

Object* SampleObject::createSphere(const QString& name, unsigned surfelCount, float sphereRadius)
{
    auto* object = new Object(name);
    SurfelCollection* surfels = object->getSurfelCollection();
    const double goldenAngle = std::numbers::pi * (3.0 - std::sqrt(5.0));
    // Each surfel covers an equal share of the sphere's area 4πr²; a disc of twice that area leaves no holes.
    const float radius = sphereRadius * float(std::sqrt(8.0 / std::max(1u, surfelCount)));
    for (unsigned i = 0; i < surfelCount; ++i) {
        const double z = 1.0 - (2.0 * i + 1.0) / surfelCount;
        const double ring = std::sqrt(1.0 - z * z);
        const double angle = goldenAngle * i;
        const Vector3D n(float(ring * std::cos(angle)), float(ring * std::sin(angle)), float(z));
        SurfelInterface* surfel = surfels->addSurfel(false);
        surfel->setPosition(n * sphereRadius);
        surfel->setNormal(n);
        surfel->setRadius(radius);
    }
    return object;
}
