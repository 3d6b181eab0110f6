#pragma once

#include "Vector3D.h"

// The view's perspective camera: an eye that looks at a target point from a distance, in the direction set
// by a yaw about the scene's y axis and a pitch above the horizontal plane, with the scene's y axis up on
// the screen. It maps scene points to view pixels and back. Pixels count from the top left corner, y
// downwards; pixel (i, j) covers [i, i + 1) x [j, j + 1), so its centre is (i + 0.5, j + 0.5). Depth is the
// distance from the eye along the viewing direction, positive in front of the eye.
class Camera final
{
public:
    Camera();
    bool operator==(const Camera&) const = default;

    void setViewport(int width, int height);
    int width() const { return viewWidth; }
    int height() const { return viewHeight; }

    // Vertical field of view in degrees.
    void setFieldOfView(double degrees);
    double fieldOfView() const { return fovDegrees; }

    void setTarget(const Vector3D& point) { target = point; }
    Vector3D getTarget() const { return target; }
    void setDistance(double d);
    double getDistance() const { return distance; }
    // Radians; the pitch is kept a little inside +-90 degrees, so that "up" stays defined.
    void setAngles(double yaw, double pitch);
    double getYaw() const { return yaw; }
    double getPitch() const { return pitch; }

    Vector3D eye() const;
    // Unit vectors of the eye frame in scene coordinates: right and up on the screen, forward into it.
    Vector3D right() const;
    Vector3D up() const;
    Vector3D forward() const;
    // Pixels per unit of length at depth 1.
    double focalLength() const;
    // Nothing nearer to the eye than this is drawn.
    double nearDepth() const;

    // The pixel (x, y) of scene point p and its depth (z); z <= 0 for a point behind the eye, whose pixel
    // means nothing.
    Vector3D project(const Vector3D& p) const;
    // The scene point at continuous pixel position (x, y) and the given depth; project undoes it.
    Vector3D unproject(double x, double y, double depth) const;

    // Turns the eye about the target: dx pixels dragged to the right turn the scene to the right, dy pixels
    // down tilt it towards the viewer.
    void orbit(double dx, double dy);
    // Moves target and eye together so that the point under the target follows the pointer by (dx, dy)
    // pixels.
    void pan(double dx, double dy);
    // Moves the eye towards (steps > 0) or away from the scene point under pixel (x, y) on the target's
    // depth plane; each step changes the distance by a fixed factor and that point stays under the pixel.
    void zoom(double steps, double x, double y);
    // Aims at center from the current direction, at the distance that shows a ball of the given radius
    // whole in both directions of the view.
    void fit(const Vector3D& center, double radius);

private:
    int viewWidth = 640;
    int viewHeight = 480;
    double fovDegrees = 40.0;
    Vector3D target;
    double distance = 10.0;
    double yaw = 0.6;
    double pitch = 0.4;
};
