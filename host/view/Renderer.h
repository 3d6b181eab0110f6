#pragma once

#include "Camera.h"
#include "FrameBuffer.h"
#include "GeometryWatch.h"
#include "RendererInterface.h"
#include "SplatRenderer.h"

#include <QObject>
#include <QTimer>

#include <cstddef>
#include <cstdint>
#include <vector>

class Object;
class RendererWidget;

// The editor's renderer: draws every object of the scene from its camera into its frame buffer and hands
// the frame to its view widget, if it has one. Requests for a frame (the scene's renderFrame signal, a
// change of the scene's objects, camera changes, resizes) are merged: however many arrive in one turn of the
// event loop, one frame is drawn when the loop gets back to it. While the view has yet to paint the last
// frame, requests only mark the frame outdated, and the next frame is drawn at the turn after that paint,
// from the scene and camera as they are then: mouse moves that pile up while a frame is drawn cost one frame,
// and no frame is replaced before it is seen. Frames are drawn on the GUI thread (the work is spread over all
// cores inside the call), never while the scene changes.
//
// While the camera moves (a drag between beginCameraDrag and endCameraDrag, and for a moment after each
// cameraStepped), a scene of more surfels than movingSurfelBudget is drawn reduced: a fixed, evenly spread
// share of each object's surfels with larger splats (SplatRenderer::renderReduced), so that such a frame
// costs what a full frame of the budget costs. Reduced frames go to the view only, never to the frame buffer:
// tools pick in, and convert pixels with the camera of, full frames alone. When the camera stops, a full
// frame follows at once. The subsets are picked ahead on a background thread, started at the turn of the
// event loop after each full frame of such a scene (SplatRenderer::prepareReduced, which notes where the
// surfels lie on the GUI thread first); a frame while the camera moves that comes before the pick has
// finished is a full frame, so the GUI thread never waits for a pick. When the pick has finished, its thread
// posts to the GUI thread, which copies the subsets' surfels then, before the camera moves. The renderer's
// destruction stops the pick.
//
// A full frame from the camera of the last one, of the objects it drew (none moved, none of their surfels
// moved, turned or resized through the scene's setters since) and perhaps objects added after them, is drawn
// over the last one (SplatRenderer::renderOver): what a stroke of paint asks for costs a pass over the
// pixels, not a frame of all surfels.
class Renderer final : public QObject, public RendererInterface
{
    Q_OBJECT

public:
    explicit Renderer(QObject* parent = nullptr);
    ~Renderer() override;

    bool hasFrameBuffer() const override { return true; }
    QWidget* getRendererWidget() override;
    FrameBuffer* getFrameBuffer() override { return &frame; }
    void setRendererState(int state, bool on) override;

    // The view that shows the frames; not owned. The view sets itself here.
    void setWidget(RendererWidget* view);
    RendererWidget* widget() const { return view; }

    // Changes to the camera take effect at the next frame; call requestFrame after them, and tell the
    // renderer of camera motion with the calls below.
    Camera& camera() { return viewCamera; }
    const Camera& camera() const { return viewCamera; }
    void setViewportSize(int width, int height);
    // Aims the camera at the whole scene (all objects' surfels), then asks for a frame. Nothing happens
    // for a scene without surfels; the result says whether the camera moved.
    bool fitAll();

    // Asks for a frame at the next turn of the event loop, or at the turn after the view paints the last
    // frame if it has not yet.
    void requestFrame();
    // Draws a full frame now; a pending request is then satisfied.
    void renderNow();

    // A drag that moves the camera begins or ends; drags may overlap. Frames are reduced until the last
    // drag ends, unless a step keeps the camera moving a moment longer.
    void beginCameraDrag();
    void endCameraDrag();
    // The camera moved by one step (a wheel notch, a key): frames are reduced until no step has come for
    // settleDelay milliseconds.
    void cameraStepped();
    bool cameraMoving() const { return drags > 0 || settleTimer.isActive(); }
    static constexpr int defaultSettleDelay = 150;
    // A new delay takes effect at once: after a step that came before, frames are reduced for the new delay
    // from now.
    void setSettleDelay(int milliseconds) { settleTimer.setInterval(milliseconds); }
    int settleDelay() const { return settleTimer.interval(); }

    // How many surfels a frame draws at most while the camera moves (about: see
    // SplatRenderer::renderReduced).
    static constexpr std::size_t defaultMovingSurfelBudget = 1000000;
    void setMovingSurfelBudget(std::size_t budget) { movingBudget = budget; }
    std::size_t movingSurfelBudget() const { return movingBudget; }
    // Whether the view shows a reduced frame.
    bool showsReducedFrame() const { return reducedShown; }
    // Blocks until the subsets picked ahead for reduced frames are ready: for tests that expect a reduced
    // frame as soon as the camera moves.
    void waitForSubsets();
    // While held, the subsets picked ahead are not ready, as though still being picked, until released:
    // for tests of frames drawn while a pick runs.
    void holdSubsets(bool held) { splats.holdPicks(held); }
    // Draws a full frame now unless the last full frame, the one in the frame buffer, still shows the scene:
    // nothing asked for a frame since, the camera is where it was, and the scene holds the same objects, at
    // the same positions, with the same numbers of surfels.
    void renderIfOutdated();
    // The camera of the last full frame (the current one before the first frame): what the frame buffer
    // shows, and the view too unless the camera moves.
    const Camera& frameCamera() const { return fullFrames > 0 ? frame.camera() : viewCamera; }
    // Frames drawn since construction, full and reduced.
    int frameCount() const { return frames; }

signals:
    void frameRendered();

private:
    // What a frame was drawn from, to tell whether the scene changed since.
    struct DrawnState
    {
        std::uint64_t objectId;
        unsigned surfelCount;
        Vector3D position;
        bool operator==(const DrawnState&) const = default;
    };

    // Posts the drawing of the outdated frame unless it is posted already or the view has yet to paint the
    // last frame; each paint of the view (its repainted signal) calls this again.
    void schedule();
    void renderPending();
    // Draws a reduced frame and shows it.
    void renderReduced();
    // The scene asked for a frame: its surfels may have changed.
    void sceneChanged();
    // The camera may have stopped: if it has, the reduced frame shown is replaced by a full one.
    void settle();
    std::vector<Object*> sceneObjects() const;
    std::size_t sceneSurfels() const;
    // Starts picking ahead the subsets a reduced frame of the scene will ask for, if it is large enough for
    // one and a full frame has asked for it since the last call.
    void prepareSubsets();
    // A pick ahead has finished: takes its subsets and copies their surfels, so that the first reduced frame
    // costs what the others do.
    void takeSubsets();
    std::vector<DrawnState> sceneState() const;
    // Whether a full frame of the scene, now in state, may be drawn over the last one, given the span of
    // surfels whose geometry changed since.
    bool lastFrameKeeps(const std::vector<DrawnState>& state, GeometryWatch::Span moved) const;

    Camera viewCamera;
    FrameBuffer frame;
    FrameBuffer reducedFrame;
    SplatRenderer splats;
    RendererWidget* view = nullptr;
    QMetaObject::Connection viewPainted;
    QTimer settleTimer;
    int drags = 0;
    std::size_t movingBudget = defaultMovingSurfelBudget;
    bool pending = false;
    // The view's frame, and the frame buffer, miss a request made since they were drawn.
    bool outdated = true;
    bool bufferOutdated = true;
    bool reducedShown = false;
    bool prepareQueued = false;
    std::vector<DrawnState> drawnState;
    GeometryWatch geometryWatch;
    int frames = 0;
    int fullFrames = 0;
};
