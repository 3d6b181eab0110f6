#pragma once

#include <QRgb>

#include <cstddef>
#include <cstdint>
#include <functional>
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
// then by index) is shown. The renderer keeps scratch storage between frames, the subsets its reduced
// frames draw, and the shade of every surfel the last full frame set up. Its calls are all made on one
// thread; only the subsets picked ahead (prepareReduced) are picked on a thread of their own, from a copy.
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
    // The same with fewer, larger splats when the objects hold more than surfelBudget surfels in all: of each
    // object the same share of its surfels, at most surfelBudget in all, spread evenly over it and grown to
    // cover what all its surfels cover (SurfelSubsets), and pixels left open between them filled from their
    // neighbours. For frames while the camera moves: such a frame costs about what a full frame of
    // surfelBudget surfels costs. Ids name the surfels drawn. The subsets and copies of their surfels are
    // kept for the next frames; call surfelsChanged after changing surfels.
    void renderReduced(const std::vector<Object*>& objects, const Camera& camera, FrameBuffer& frame,
                       std::size_t surfelBudget);
    // Draws what render(objects, frame.camera(), frame) would, from what the last full frame left in frame:
    // for a scene whose colours changed, and perhaps objects were added at the end of the list, while the
    // camera stayed. The caller vouches that the objects that frame drew have not moved and none of their
    // surfels has moved, turned or changed its radius since; their pixels are kept and given the colours
    // their surfels have now, and the objects that follow them are drawn over them. Costs a pass over the
    // pixels plus the set-up of the added objects. When the last frame drawn into frame was not a full frame
    // by this renderer, or the objects it drew are not the first of objects (and as many surfels each), it is
    // drawn anew.
    void renderOver(const std::vector<Object*>& objects, FrameBuffer& frame);
    // The objects' surfels may have changed since the last reduced frame: the next copies them again.
    void surfelsChanged();
    // Whether renderReduced(objects, ..., surfelBudget) would draw without picking a subset on this thread.
    // If not, starts picking the missing subsets on a background thread (unless one is picking still) and
    // returns false at once: a caller that must not wait draws a full frame meanwhile, and a call after the
    // pick finished finds them ready. Notes where the objects' surfels lie first (SurfelSubsets::pickAhead).
    // The objects may change, be removed or deleted while a pick runs; its results then go unused. The
    // renderer's destructor stops a pick and waits for its thread.
    bool prepareReduced(const std::vector<Object*>& objects, std::size_t surfelBudget);
    // Called on the background thread when a pick started by prepareReduced has finished: it may only post
    // to the drawing thread, which then calls takePickedSubsets. Set while no pick runs.
    void setPicksDone(std::function<void()> done);
    // Takes the subsets picked ahead for renderReduced(objects, ..., surfelBudget) and copies their surfels
    // now, when the caller is idle, rather than in the first reduced frame.
    void takePickedSubsets(const std::vector<Object*>& objects, std::size_t surfelBudget);
    // Blocks until a pick started by prepareReduced has finished; not while held.
    void waitForPicks();
    // While held, a pick keeps its results until released, as one still running (SurfelSubsets::holdPicks):
    // for tests that draw while a pick runs.
    void holdPicks(bool held);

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
    std::size_t drawingThreads() const;

    struct Scratch;
    std::unique_ptr<Scratch> scratch;
    unsigned threadLimit = 0;
};
