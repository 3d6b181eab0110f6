// Drawing a frame of a 1,000,000-surfel sphere fitted to a 1024 x 768 view. ratio is the frame's time over
// colouring the same object with the 20-primitive tree of the colouring benchmark; ratio_points is the
// frame's time over a pass on the same threads that only projects each surfel's centre into one pixel, the
// floor of any splat renderer. ns_per_query is the cost of asking the frame buffer for the object, surfel and
// depth at a pixel. The moving-camera case draws the reduced frames of a 10,000,000-surfel sphere that the
// view draws while the camera moves, from a camera that orbits a little every frame: lod_ratio is such a
// frame's time over the full frame of the 1,000,000-surfel sphere, full_ms the time of a full frame of the
// large sphere (what each frame of an orbit cost without reduced frames), and subset_ms the time of the first
// reduced frame when it picks the subset itself and copies its surfels. The view picks the subset ahead, in
// the background, after a full frame: prepare_ms is what starting that pick costs the drawing thread (a note
// of each surfel's cell in the pick's grid), early_moving_ms the first frame while the camera moves that
// comes before the pick has finished (drawn in full), ahead_ms the time until the pick is ready, take_ms what
// taking its result costs the drawing thread when the pick tells it has finished (a copy of the subset's
// surfels), and first_moving_ms the first frame while the camera moves after that, a reduced frame like any
// other.
#include "Camera.h"
#include "FrameBuffer.h"
#include "Object.h"
#include "ParallelFor.h"
#include "SampleObject.h"
#include "Scene.h"
#include "SideBySide.h"
#include "SplatRenderer.h"
#include "SurfelCollection.h"
#include "TwentyPrimitiveTree.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <vector>

namespace {

constexpr unsigned surfelCount = 1000000;
constexpr unsigned largeSurfelCount = 10000000;
// The view's budget while the camera moves.
constexpr std::size_t movingBudget = 1000000;
constexpr int viewWidth = 1024;
constexpr int viewHeight = 768;

// A sphere of count surfels fitted to the view, with a renderer and frame buffer of its own.
struct SphereView
{
    Object* sphere; // owned by the scene, which the frame buffer resolves picks against
    Camera camera;
    SplatRenderer renderer;
    FrameBuffer frame;

    SphereView(const char* name, unsigned count) : sphere(SampleObject::createSphere(name, count))
    {
        Scene::getInstance()->addObject(sphere, false, false);
        camera.setViewport(viewWidth, viewHeight);
        camera.fit({0.0f, 0.0f, 0.0f}, 1.0);
    }

    void drawFrame() { renderer.render({sphere}, camera, frame); }
    void drawMovingFrame() { renderer.renderReduced({sphere}, camera, frame, movingBudget); }
    void drawOver() { renderer.renderOver({sphere}, frame); }
};

struct Scenario : SphereView
{
    TwentyPrimitiveTree primitives;

    Scenario() : SphereView("sphere", surfelCount) {}
};

Scenario& scenario()
{
    static Scenario s;
    return s;
}

// Each surfel's centre, projected as the renderer projects it, into one depth-tested pixel; the buffers are
// cleared first as a frame's are. Pixels are written from several threads with relaxed atomics: the pass
// only has to cost what a frame's writes cost, not to order them.
class CenterPass final
{
public:
    CenterPass(const Camera& camera_)
        : camera(camera_), inverseDepth(std::size_t(viewWidth) * viewHeight), ids(inverseDepth.size())
    {
    }

    void run(Object* object)
    {
        const SurfelCollection* surfels = object->getSurfelCollection();
        const Vector3D eye = camera.eye(), right = camera.right(), up = camera.up(),
                       forward = camera.forward();
        const Vector3D offset = object->getPosition() - eye;
        const float focal = float(camera.focalLength()), nearDepth = float(camera.nearDepth());
        parallelFor(viewHeight, 16, [&](std::size_t first, std::size_t end) {
            std::fill(inverseDepth.begin() + first * viewWidth, inverseDepth.begin() + end * viewWidth, 0.0f);
            std::fill(ids.begin() + first * viewWidth, ids.begin() + end * viewWidth, FrameBuffer::noSurfel);
        });
        parallelFor(surfels->getNofSurfels(), 2048, [&](std::size_t first, std::size_t end) {
            for (std::size_t s = first; s < end; ++s) {
                const Vector3D v = surfels->getSurfel(unsigned(s))->getPosition() + offset;
                const float z = v.dotProduct(forward);
                if (!(z > nearDepth))
                    continue;
                const float x = 0.5f * viewWidth + focal * v.dotProduct(right) / z;
                const float y = 0.5f * viewHeight - focal * v.dotProduct(up) / z;
                if (!(x >= 0.0f && x < viewWidth && y >= 0.0f && y < viewHeight))
                    continue;
                const std::size_t i = std::size_t(y) * viewWidth + std::size_t(x);
                const float inverse = 1.0f / z;
                std::atomic_ref<float> depth(inverseDepth[i]);
                if (inverse > depth.load(std::memory_order_relaxed)) {
                    depth.store(inverse, std::memory_order_relaxed);
                    std::atomic_ref<std::uint32_t>(ids[i]).store(std::uint32_t(s), std::memory_order_relaxed);
                }
            }
        });
    }

    const std::vector<std::uint32_t>& pixelIds() const { return ids; }

private:
    const Camera& camera;
    std::vector<float> inverseDepth;
    std::vector<std::uint32_t> ids;
};

void BM_FrameVsColoring(benchmark::State& state)
{
    Scenario& s = scenario();
    s.drawFrame();
    // The sphere fills about a fifth of the view when fitted; a frame that draws far less is broken.
    if (s.frame.coveredPixelCount() < std::size_t(viewWidth) * viewHeight / 10) {
        state.SkipWithError("the frame does not show the sphere");
        return;
    }
    const SideBySideTimes times = timeSideBySide(
        state, [&] { s.drawFrame(); }, [&] { s.primitives.tree.colorObject(s.sphere); });
    state.counters["ms_per_frame"] = times.ours / double(state.iterations()) * 1e3;
    state.counters["coloring_ms"] = times.reference / double(state.iterations()) * 1e3;
}

void BM_FrameVsCenterPoints(benchmark::State& state)
{
    Scenario& s = scenario();
    CenterPass points(s.camera);
    const SideBySideTimes times = timeSideBySide(
        state, [&] { s.drawFrame(); },
        [&] {
            points.run(s.sphere);
            benchmark::DoNotOptimize(points.pixelIds().data());
        });
    // The side-by-side helper names its ratio "ratio"; here it compares with the centre pass.
    state.counters.erase("ratio");
    state.counters["ratio_points"] = times.ours / times.reference;
    state.counters["points_ms"] = times.reference / double(state.iterations()) * 1e3;
}

double secondsOf(const auto& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Made at first use, after the small scenario, and only by the moving-camera case.
struct LargeSphere : SphereView
{
    double firstReducedSeconds;
    double prepareSeconds, earlyMovingSeconds, aheadSeconds, takeSeconds, firstMovingSeconds;

    LargeSphere() : SphereView("large sphere", largeSurfelCount)
    {
        firstReducedSeconds = secondsOf([&] { drawMovingFrame(); });

        // As the view draws: a full frame, the pick started after it, and frames while the camera orbits.
        SplatRenderer view;
        const auto drawAsTheViewWhileMoving = [&] {
            camera.orbit(3.0, 1.0);
            if (view.prepareReduced({sphere}, movingBudget))
                view.renderReduced({sphere}, camera, frame, movingBudget);
            else
                view.render({sphere}, camera, frame);
        };
        view.render({sphere}, camera, frame);
        // Held, the pick counts as running until the early frame is drawn, however fast it is.
        view.holdPicks(true);
        const auto start = std::chrono::steady_clock::now();
        prepareSeconds = secondsOf([&] { view.prepareReduced({sphere}, movingBudget); });
        earlyMovingSeconds = secondsOf(drawAsTheViewWhileMoving);
        view.holdPicks(false);
        view.waitForPicks();
        aheadSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        takeSeconds = secondsOf([&] { view.takePickedSubsets({sphere}, movingBudget); });
        firstMovingSeconds = secondsOf(drawAsTheViewWhileMoving);
    }
};

LargeSphere& largeSphere()
{
    static LargeSphere s;
    return s;
}

void BM_MovingFrameVsFullFrame(benchmark::State& state)
{
    Scenario& small = scenario();
    LargeSphere& large = largeSphere();
    large.drawMovingFrame();
    if (large.frame.coveredPixelCount() < std::size_t(viewWidth) * viewHeight / 10) {
        state.SkipWithError("the reduced frame does not show the sphere");
        return;
    }
    double fullSeconds = 0.0;
    constexpr int fullFrames = 3;
    for (int i = 0; i < fullFrames; ++i)
        fullSeconds += secondsOf([&] { large.drawFrame(); });
    const SideBySideTimes times = timeSideBySide(
        state,
        [&] {
            large.camera.orbit(3.0, 1.0);
            large.drawMovingFrame();
        },
        [&] { small.drawFrame(); });
    state.counters.erase("ratio");
    state.counters["lod_ratio"] = times.ours / times.reference;
    state.counters["moving_ms"] = times.ours / double(state.iterations()) * 1e3;
    state.counters["frame_ms"] = times.reference / double(state.iterations()) * 1e3;
    state.counters["full_ms"] = fullSeconds / fullFrames * 1e3;
    state.counters["subset_ms"] = large.firstReducedSeconds * 1e3;
    state.counters["prepare_ms"] = large.prepareSeconds * 1e3;
    state.counters["early_moving_ms"] = large.earlyMovingSeconds * 1e3;
    state.counters["ahead_ms"] = large.aheadSeconds * 1e3;
    state.counters["take_ms"] = large.takeSeconds * 1e3;
    state.counters["first_moving_ms"] = large.firstMovingSeconds * 1e3;
}

// After a stroke of paint the camera stands still and only colours changed: the frame drawn over the last one
// (counter over_ms) against a full frame (full_ms) of the 10^7-surfel sphere; ratio = over / full.
void BM_FrameOverVsFullFrame(benchmark::State& state)
{
    LargeSphere& large = largeSphere();
    large.drawFrame();
    SurfelCollection* surfels = large.sphere->getSurfelCollection();
    unsigned color = 0xFF000000u;
    const SideBySideTimes times = timeSideBySide(
        state,
        [&] {
            // A new colour on a thousandth of the surfels, as a small stroke gives.
            color += 0x010203u;
            for (unsigned i = 0; i < surfels->getNofSurfels(); i += 1000)
                surfels->getSurfel(i)->setDiffuseColor(color | 0xFF000000u);
            large.drawOver();
        },
        [&] { large.drawFrame(); });
    state.counters["over_ms"] = times.ours / double(state.iterations()) * 1e3;
    state.counters["full_ms"] = times.reference / double(state.iterations()) * 1e3;
}

void BM_FrameBufferQuery(benchmark::State& state)
{
    Scenario& s = scenario();
    s.drawFrame();
    const int x = viewWidth / 2, y = viewHeight / 2;
    if (s.frame.getObjectAt(x, y) != s.sphere) {
        state.SkipWithError("the centre pixel does not show the sphere");
        return;
    }
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        benchmark::DoNotOptimize(s.frame.getObjectAt(x, y));
        benchmark::DoNotOptimize(s.frame.getSurfelAt(x, y));
        benchmark::DoNotOptimize(s.frame.getDepth(x, y));
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.counters["ns_per_query"] = seconds / double(state.iterations()) * 1e9;
}

} // namespace

BENCHMARK(BM_FrameVsColoring)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_FrameVsCenterPoints)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_MovingFrameVsFullFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_FrameOverVsFullFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_FrameBufferQuery);

BENCHMARK_MAIN();
