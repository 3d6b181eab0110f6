#include "Camera.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// The eye frame is worked out in double precision: a scene point far from the origin still maps to a
// pixel and back without losing the digits a float keeps.
struct Frame
{
    double eye[3];
    double right[3];
    double up[3];
    double forward[3];
};

constexpr double maxPitch = std::numbers::pi / 2.0 - 1e-3;
// Each wheel step (or zoom step) changes the distance by this factor.
constexpr double zoomFactor = 1.15;

Frame eyeFrame(const Vector3D& target, double distance, double yaw, double pitch)
{
    Frame f;
    // forward points from the eye to the target.
    f.forward[0] = -std::cos(pitch) * std::sin(yaw);
    f.forward[1] = -std::sin(pitch);
    f.forward[2] = -std::cos(pitch) * std::cos(yaw);
    // right = forward x (0, 1, 0), normalised; up = right x forward.
    f.right[0] = std::cos(yaw);
    f.right[1] = 0.0;
    f.right[2] = -std::sin(yaw);
    f.up[0] = f.right[1] * f.forward[2] - f.right[2] * f.forward[1];
    f.up[1] = f.right[2] * f.forward[0] - f.right[0] * f.forward[2];
    f.up[2] = f.right[0] * f.forward[1] - f.right[1] * f.forward[0];
    for (int i = 0; i < 3; ++i)
        f.eye[i] = target[i] - distance * f.forward[i];
    return f;
}

Vector3D toVector(const double v[3])
{
    return {float(v[0]), float(v[1]), float(v[2])};
}

} // namespace

Camera::Camera() = default;

void Camera::setViewport(int width, int height)
{
    viewWidth = std::max(1, width);
    viewHeight = std::max(1, height);
}

void Camera::setFieldOfView(double degrees)
{
    fovDegrees = std::clamp(degrees, 1.0, 170.0);
}

void Camera::setDistance(double d)
{
    if (std::isfinite(d) && d > 0.0)
        distance = d;
}

void Camera::setAngles(double newYaw, double newPitch)
{
    yaw = std::remainder(newYaw, 2.0 * std::numbers::pi);
    pitch = std::clamp(newPitch, -maxPitch, maxPitch);
}

Vector3D Camera::eye() const
{
    return toVector(eyeFrame(target, distance, yaw, pitch).eye);
}

Vector3D Camera::right() const
{
    return toVector(eyeFrame(target, distance, yaw, pitch).right);
}

Vector3D Camera::up() const
{
    return toVector(eyeFrame(target, distance, yaw, pitch).up);
}

Vector3D Camera::forward() const
{
    return toVector(eyeFrame(target, distance, yaw, pitch).forward);
}

double Camera::focalLength() const
{
    return 0.5 * viewHeight / std::tan(fovDegrees * std::numbers::pi / 360.0);
}

double Camera::nearDepth() const
{
    return distance * 1e-3;
}

Vector3D Camera::project(const Vector3D& p) const
{
    const Frame f = eyeFrame(target, distance, yaw, pitch);
    double v[3];
    for (int i = 0; i < 3; ++i)
        v[i] = double(p[i]) - f.eye[i];
    const double x = v[0] * f.right[0] + v[1] * f.right[1] + v[2] * f.right[2];
    const double y = v[0] * f.up[0] + v[1] * f.up[1] + v[2] * f.up[2];
    const double z = v[0] * f.forward[0] + v[1] * f.forward[1] + v[2] * f.forward[2];
    const double focal = focalLength();
    return {float(0.5 * viewWidth + focal * x / z), float(0.5 * viewHeight - focal * y / z), float(z)};
}

Vector3D Camera::unproject(double px, double py, double depth) const
{
    const Frame f = eyeFrame(target, distance, yaw, pitch);
    const double focal = focalLength();
    const double x = (px - 0.5 * viewWidth) * depth / focal;
    const double y = (0.5 * viewHeight - py) * depth / focal;
    double p[3];
    for (int i = 0; i < 3; ++i)
        p[i] = f.eye[i] + x * f.right[i] + y * f.up[i] + depth * f.forward[i];
    return toVector(p);
}

void Camera::orbit(double dx, double dy)
{
    // A drag across the whole height of the view turns the scene by 180 degrees.
    const double perPixel = std::numbers::pi / viewHeight;
    setAngles(yaw - dx * perPixel, pitch + dy * perPixel);
}

void Camera::pan(double dx, double dy)
{
    const Frame f = eyeFrame(target, distance, yaw, pitch);
    const double perPixel = distance / focalLength();
    for (int i = 0; i < 3; ++i)
        target[i] = float(target[i] + (-dx * f.right[i] + dy * f.up[i]) * perPixel);
}

void Camera::zoom(double steps, double px, double py)
{
    if (!std::isfinite(steps) || steps == 0.0)
        return;
    // The point under the pixel on the target's depth plane stays where it is: the target moves towards it
    // by the share the distance shrinks.
    const Vector3D anchor = unproject(px, py, distance);
    const double newDistance = distance * std::pow(zoomFactor, -steps);
    const double share = 1.0 - newDistance / distance;
    for (int i = 0; i < 3; ++i)
        target[i] = float(target[i] + (anchor[i] - target[i]) * share);
    distance = newDistance;
}

void Camera::fit(const Vector3D& center, double radius)
{
    if (!std::isfinite(radius) || radius <= 0.0)
        radius = 1.0;
    target = center;
    const double halfHeight = fovDegrees * std::numbers::pi / 360.0;
    const double halfWidth = std::atan(std::tan(halfHeight) * viewWidth / viewHeight);
    const double half = std::min(halfHeight, halfWidth);
    // A ball seen from distance d fills the half-angle asin(radius / d); a little margin around it.
    distance = 1.1 * radius / std::sin(half);
}
