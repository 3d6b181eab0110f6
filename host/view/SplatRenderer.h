#pragma once

#include <QRgb>

#include <cstdint>
#include <memory>
#include <vector>

class Camera;
class FrameBuffer;
class Object;

// Draws objects as splats: each surfel is a disc of its radius about its position (plus its object's
// position), facing along its normal, drawn as the ellipse it projects to, depth-tested, and lit by a light
// at the eye (its diffuse colour scaled by how squarely it faces the eye). Surfels that face away from the
// eye are not drawn. One frame is worked out on all cores inside the call; the objects must not change
// meanwhile. The renderer keeps scratch storage between frames.
class SplatRenderer final
{
public:
    SplatRenderer();
    ~SplatRenderer();
    SplatRenderer(const SplatRenderer&) = delete;
    SplatRenderer& operator=(const SplatRenderer&) = delete;

    static constexpr QRgb background = 0xFF30343Cu;

    // Clears frame for camera and draws objects into it (colour, depth, surfel ids and the object table).
    void render(const std::vector<Object*>& objects, const Camera& camera, FrameBuffer& frame);

private:
    struct Scratch;
    std::unique_ptr<Scratch> scratch;
};
