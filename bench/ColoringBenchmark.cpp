// Colouring a 1,000,000-surfel object with a tree of 20 spheres and blocks, beside a plain single-thread loop
// that computes the same colours with no virtual calls and no host calls. The counter ratio is our time over
// the reference's.
#include "Object.h"
#include "SampleObject.h"
#include "SideBySide.h"
#include "TwentyPrimitiveTree.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr unsigned surfelCount = 1000000;

struct Scenario
{
    TwentyPrimitiveTree primitives;
    std::unique_ptr<Object> object;
    std::vector<Vector3D> positions;

    Scenario()
    {
        object.reset(SampleObject::createSphere("sample", surfelCount));
        SurfelCollection* c = object->getSurfelCollection();
        for (SurfelInterface* s = c->getFirstSurfel(); s; s = c->getNextSurfel())
            positions.push_back(s->getPosition());
    }
};

Scenario& scenario()
{
    static Scenario s;
    return s;
}

void BM_ColoringVsReference(benchmark::State& state)
{
    Scenario& s = scenario();
    SurfelCollection* c = s.object->getSurfelCollection();
    std::vector<unsigned> reference(s.positions.size());

    s.primitives.tree.colorObject(s.object.get());
    plainColors(s.positions, s.primitives.plain, reference);
    for (unsigned i = 0; i < c->getNofSurfels(); ++i) {
        if (c->getSurfel(i)->getDiffuseColor() != reference[i]) {
            state.SkipWithError("colours differ from the reference loop");
            return;
        }
    }

    const SideBySideTimes times = timeSideBySide(
        state, [&] { s.primitives.tree.colorObject(s.object.get()); },
        [&] {
            plainColors(s.positions, s.primitives.plain, reference);
            benchmark::DoNotOptimize(reference.data());
        });
    const double n = double(state.iterations()) * surfelCount;
    state.counters["ns_per_surfel"] = times.ours / n * 1e9;
    state.counters["reference_ns_per_surfel"] = times.reference / n * 1e9;
}

} // namespace

BENCHMARK(BM_ColoringVsReference)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

BENCHMARK_MAIN();
