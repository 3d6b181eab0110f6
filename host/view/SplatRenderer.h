#pragma once

#include <QRgb>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class Camera;
class FrameBuffer;
class Object;

// Draws objects as splats: each surfel is a disc of its radius about its position (plus its object's
// position), facing along its normal, drawn as the ellipse it projects to, depth-tested, and lit by a light
// at the eye (its diffuse colour scaled by how squarely it faces the eye). Surfels that face away from the
// eye, lie behind the near plane or have a non-finite position, normal or radius are not drawn. One frame is
// worked out on all cores inside the call; the objects must not change meanwhile. The pixels do not depend
// on the number of threads: where two surfels are at the same depth, the one that comes first (by object,
// then by index) is shown. The renderer keeps scratch storage between frames.
class SplatRenderer final
{
public:
    SplatRenderer();
    ~SplatRenderer();
    SplatRenderer(const SplatRenderer&) = delete;
    SplatRenderer& operator=(const SplatRenderer&) = delete;

    static constexpr QRgb background = 0xFF30343Cu;

    // Clears frame for camera and draws objects into it (colour, depth, surfel ids and the object table).
    // Objects past the 2³² − 1 surfel ids a frame can number are left out, wholly or in part.
    void render(const std::vector<Object*>& objects, const Camera& camera, FrameBuffer& frame);

    // What the last frame took: the splat records it kept for drawing (one or two for a small splat, three
    // for each band of rows a large one reaches, three in all for one reaching more than a quarter of the
    // bands), the windows of four by four pixels it drew large splats into (none for a large splat behind
    // what a part of the view shows already, or repeating the large splat before it), and the bytes the
    // lists of records hold in memory for the next frame: about what this frame and the one before used,
    // whatever views came before them.
    struct FrameCost
    {
        std::size_t records = 0;
        std::size_t largeWindows = 0;
        std::size_t keptBytes = 0;
    };
    FrameCost lastFrameCost() const;

    // At most this many threads draw a frame; 0 (the default) means every core of the process. Tests set 1
    // to compare a frame drawn on one thread with one drawn on all cores.
    void setThreadCount(unsigned count) { threadLimit = count; }

private:
    struct Scratch;
    std::unique_ptr<Scratch> scratch;
    unsigned threadLimit = 0;
};
