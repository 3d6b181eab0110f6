#pragma once

#include "Vector2D.h"
#include "Vector3D.h"

// Converts between view pixels and points in the active object's frame (the frame of its surfel
// positions), with the camera of the main renderer's last frame, so that it agrees with what the frame
// buffer answers and the view shows. Depth is the frame buffer's (FrameBuffer::getDepth). Without an active
// object the scene's own frame is used; without a main renderer points and pixels pass unchanged.
class Transformer final
{
public:
    static Transformer* getSceneTransformer();

    Vector3D viewPortToObject(const Vector2D& pixel, float depth) const;
    Vector2D objectToViewPort(const Vector3D& point) const;

private:
    Transformer() = default;
};
