// Recolouring a 1,000,000-surfel sphere that carries 200 small spheres and blocks on its surface, as a
// session of gestures builds it: the full recolour beside the plain single-thread loop over the same
// primitives (ratio, target at most 0.1 on 2 cores), and what one more gesture and a Delete cost with the
// incremental recolour beside the full recolour (gesture_ratio and delete_ratio, targets at most 0.02); and
// the first colouring of the sphere, which sorts its surfels into blocks, beside a full recolour that finds
// them sorted, at 10^6 and 10^7 surfels (first_ratio, target at most 1.2).
#include "BlockPrimitive.h"
#include "ColorVomexTree.h"
#include "Object.h"
#include "PlainColoring.h"
#include "SampleObject.h"
#include "SideBySide.h"
#include "SimpleColorTexture.h"
#include "SpherePrimitive.h"
#include "UnionOperator.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <map>
#include <memory>
#include <random>
#include <thread>
#include <vector>

namespace {

constexpr unsigned surfelCount = 1000000;
constexpr int primitiveCount = 200;

struct Session
{
    std::vector<std::unique_ptr<SimpleColorTexture>> textures;
    ColorVomexTree tree;
    std::vector<PlainSphereOrBlock> plain; // newest first
    std::unique_ptr<Object> object;
    std::vector<Vector3D> positions;
    std::mt19937 random{77};

    // A small sphere or block centred on a random point of the unit sphere's surface.
    std::pair<VomexPrimitive*, PlainSphereOrBlock> smallPrimitive(int i)
    {
        std::normal_distribution<float> normal;
        std::uniform_real_distribution<float> size(0.02f, 0.08f);
        std::uniform_int_distribution<int> component(0, 255);
        Vector3D at(normal(random), normal(random), normal(random));
        at = at / std::sqrt(at.dotProduct(at));
        textures.push_back(std::make_unique<SimpleColorTexture>(
            QString("t%1").arg(i), ColorAttribute(component(random), component(random), component(random))));
        SimpleColorTexture* t = textures.back().get();
        if (i % 2 == 0) {
            const float r = size(random);
            return {new SpherePrimitive(QString("S%1").arg(i), at, r, t),
                    {true, at, {r, 0, 0}, t->colorAt({})}};
        }
        const Vector3D edges(size(random), size(random), size(random));
        const Vector3D corner = at - edges * 0.5f;
        return {new BlockPrimitive(QString("B%1").arg(i), corner, edges.x(), edges.y(), edges.z(), t),
                {false, corner, edges, t->colorAt({})}};
    }

    explicit Session(unsigned surfels) : object(SampleObject::createSphere("sample", surfels))
    {
        for (int i = 0; i < primitiveCount; ++i) {
            const auto [primitive, plainPrimitive] = smallPrimitive(i);
            tree.insertPrimitive(primitive, new UnionOperator);
            plain.insert(plain.begin(), plainPrimitive);
        }
        SurfelCollection* c = object->getSurfelCollection();
        for (unsigned i = 0; i < c->getNofSurfels(); ++i)
            positions.push_back(c->getSurfel(i)->getPosition());
        tree.colorObject(object.get());
    }
};

// The session of an object of surfels surfels, made on first use and kept to the end of the run.
Session& session(unsigned surfels = surfelCount)
{
    static std::map<unsigned, std::unique_ptr<Session>> sessions;
    std::unique_ptr<Session>& s = sessions[surfels];
    if (!s)
        s = std::make_unique<Session>(surfels);
    return *s;
}

void BM_FullRecolourVsPlainLoop(benchmark::State& state)
{
    Session& s = session();
    std::vector<unsigned> reference(s.positions.size());
    s.tree.colorObject(s.object.get());
    plainColors(s.positions, s.plain, reference);
    SurfelCollection* c = s.object->getSurfelCollection();
    for (unsigned i = 0; i < c->getNofSurfels(); ++i)
        if (c->getSurfel(i)->getDiffuseColor() != reference[i]) {
            state.SkipWithError("colours differ from the plain loop");
            return;
        }
    const SideBySideTimes times = timeSideBySide(
        state, [&] { s.tree.colorObject(s.object.get()); },
        [&] {
            plainColors(s.positions, s.plain, reference);
            benchmark::DoNotOptimize(reference.data());
        });
    state.counters["full_ms"] = times.ours / double(state.iterations()) * 1e3;
    state.counters["plain_ms"] = times.reference / double(state.iterations()) * 1e3;
}

// One more gesture's primitive, inserted and recoloured incrementally, then taken back by Delete, beside the
// full recolour of the 201-primitive tree.
void BM_GestureAndDeleteVsFullRecolour(benchmark::State& state)
{
    Session& s = session();
    using Clock = std::chrono::steady_clock;
    double gestures = 0, deletes = 0, fulls = 0;
    int i = primitiveCount;
    s.tree.colorObject(s.object.get());
    for (auto _ : state) {
        VomexPrimitive* primitive = s.smallPrimitive(i++).first;
        const auto t0 = Clock::now();
        s.tree.insertPrimitive(primitive, new UnionOperator);
        s.tree.colorObjectAfterInsert(s.object.get(), primitive);
        const auto t1 = Clock::now();
        s.tree.colorObject(s.object.get());
        const auto t2 = Clock::now();
        s.tree.removePrimitive(primitive);
        s.tree.colorObjectAfterRemove(s.object.get(), primitive);
        const auto t3 = Clock::now();
        delete primitive;
        s.textures.pop_back();
        gestures += std::chrono::duration<double>(t1 - t0).count();
        fulls += std::chrono::duration<double>(t2 - t1).count();
        deletes += std::chrono::duration<double>(t3 - t2).count();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    const double n = double(state.iterations());
    state.counters["gesture_ratio"] = gestures / fulls;
    state.counters["delete_ratio"] = deletes / fulls;
    state.counters["gesture_ms"] = gestures / n * 1e3;
    state.counters["delete_ms"] = deletes / n * 1e3;
    state.counters["full_ms"] = fulls / n * 1e3;
}

// The first colouring of the object by a tree that has forgotten its colouring, beside the full recolour
// that follows it and finds the surfels already sorted into blocks: first_ratio as the editor colours, the
// sort prepared when the tree was made and ended while the user aimed (a second and a half, as in
// editor_latency_benchmark; a sort still running then counts in the first colouring), unprepared_ratio with
// the sort made by the colouring itself.
void BM_FirstColouringVsFullRecolour(benchmark::State& state)
{
    Session& s = session(unsigned(state.range(0)));
    using Clock = std::chrono::steady_clock;
    const auto seconds = [](Clock::time_point from, Clock::time_point to) {
        return std::chrono::duration<double>(to - from).count();
    };
    double firsts = 0, unprepared = 0, fulls = 0;
    for (auto _ : state) {
        s.tree.forgetColoring();
        const auto t0 = Clock::now();
        s.tree.colorObject(s.object.get());
        const auto t1 = Clock::now();
        s.tree.colorObject(s.object.get());
        const auto t2 = Clock::now();
        s.tree.forgetColoring();
        s.tree.prepareColoring(*s.object->getSurfelCollection());
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        const auto t3 = Clock::now();
        s.tree.colorObject(s.object.get());
        const auto t4 = Clock::now();
        unprepared += seconds(t0, t1);
        fulls += seconds(t1, t2);
        firsts += seconds(t3, t4);
        state.SetIterationTime(seconds(t3, t4));
    }
    const double n = double(state.iterations());
    state.counters["first_ratio"] = firsts / fulls;
    state.counters["unprepared_ratio"] = unprepared / fulls;
    state.counters["first_ms"] = firsts / n * 1e3;
    state.counters["unprepared_ms"] = unprepared / n * 1e3;
    state.counters["full_ms"] = fulls / n * 1e3;
}

} // namespace

BENCHMARK(BM_FullRecolourVsPlainLoop)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
// Each iteration also times a full recolour, which the manual time leaves out: a fixed count keeps the run
// short.
BENCHMARK(BM_GestureAndDeleteVsFullRecolour)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);

// Each iteration also times an unprepared colouring and a full recolour, and waits for a prepared sort: at
// 10^7 surfels an iteration takes a few seconds.
BENCHMARK(BM_FirstColouringVsFullRecolour)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Arg(1000000)
    ->Arg(10000000)
    ->Iterations(5);

BENCHMARK_MAIN();
