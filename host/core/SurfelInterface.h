#pragma once

#include "Vector3D.h"

// One surface element: position, normal, radius and diffuse colour (0xAARRGGBB). Surfels live inside a
// SurfelCollection, which keeps them at stable addresses; plug-ins change them through the Scene setters so
// that the view learns about the change.
class SurfelInterface final
{
public:
    Vector3D getPosition() const { return position; }
    Vector3D getNormal() const { return normal; }
    float getRadius() const { return radius; }
    unsigned getDiffuseColor() const { return diffuseColor; }

    void setPosition(const Vector3D& p) { position = p; }
    void setNormal(const Vector3D& n) { normal = n; }
    void setRadius(float r) { radius = r; }
    void setDiffuseColor(unsigned argb) { diffuseColor = argb; }

private:
    Vector3D position;
    Vector3D normal{0.0f, 0.0f, 1.0f};
    float radius = 1.0f;
    unsigned diffuseColor = 0xFFFFFFFFu;
};
