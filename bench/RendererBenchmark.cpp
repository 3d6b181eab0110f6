// Drawing a frame of a 1,000,000-surfel sphere fitted to a 1024 x 768 view. ratio is the frame's time over
// colouring the same object with the 20-primitive tree of the colouring benchmark; ratio_points is the
// frame's time over a pass on the same threads that only projects each surfel's centre into one pixel, the
// floor of any splat renderer. ns_per_query is the cost of asking the frame buffer for the object, surfel and
// depth at a pixel.
#include "Camera.h"
#include "FrameBuffer.h"
#include "Object.h"
#include "ParallelFor.h"
#include "SampleObject.h"
#include "Scene.h"
#include "SideBySide.h"
#include "SplatRenderer.h"
#include "TwentyPrimitiveTree.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <vector>

namespace {

constexpr unsigned surfelCount = 1000000;
constexpr int viewWidth = 1024;
constexpr int viewHeight = 768;

struct Scenario
{
    TwentyPrimitiveTree primitives;
    Object* sphere; // owned by the scene, which the frame buffer resolves picks against
    Camera camera;
    SplatRenderer renderer;
    FrameBuffer frame;

    Scenario() : sphere(SampleObject::createSphere("sphere", surfelCount))
    {
        Scene::getInstance()->addObject(sphere, false, false);
        camera.setViewport(viewWidth, viewHeight);
        camera.fit({0.0f, 0.0f, 0.0f}, 1.0);
    }

    void drawFrame() { renderer.render({sphere}, camera, frame); }
};

Scenario& scenario()
{
    static Scenario s;
    return s;
}

// Each surfel's centre, projected as the renderer projects it, into one depth-tested pixel; the buffers are
// cleared first as a frame's are. Pixels are written from several threads with relaxed atomics: the pass
// only has to cost what a frame's writes cost, not to order them.
class CentrePass final
{
public:
    CentrePass(const Camera& camera_)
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

void BM_FrameVsCentrePoints(benchmark::State& state)
{
    Scenario& s = scenario();
    CentrePass points(s.camera);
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
BENCHMARK(BM_FrameVsCentrePoints)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_FrameBufferQuery);

BENCHMARK_MAIN();
