// Colouring a 1,000,000-surfel object with a tree of 20 spheres and blocks, beside a plain single-thread loop
// that computes the same colours with no virtual calls and no host calls. The counter ratio is our time over
// the reference's.
#include "BlockPrimitive.h"
#include "ColorVomexTree.h"
#include "Object.h"
#include "SampleObject.h"
#include "SideBySide.h"
#include "SimpleColorTexture.h"
#include "SpherePrimitive.h"
#include "UnionOperator.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr unsigned surfelCount = 1000000;
constexpr int primitiveCount = 20;

// One primitive as the reference loop sees it: plain data, newest first.
struct PlainPrimitive
{
    bool sphere;
    Vector3D a; // centre or corner
    Vector3D b; // (radius, -, -) or edge lengths
    unsigned argb;
};

struct Scenario
{
    std::vector<std::unique_ptr<SimpleColorTexture>> textures;
    ColorVomexTree tree;
    std::unique_ptr<Object> object;
    std::vector<Vector3D> positions;
    std::vector<PlainPrimitive> plain; // newest first, the order in which the tree answers

    Scenario()
    {
        std::mt19937 random(2024);
        std::uniform_real_distribution<float> coordinate(-1.1f, 1.1f), extent(0.15f, 0.6f);
        std::uniform_int_distribution<int> component(0, 255);
        for (int i = 0; i < primitiveCount; ++i) {
            textures.push_back(std::make_unique<SimpleColorTexture>(
                QString("t%1").arg(i),
                ColorAttribute(component(random), component(random), component(random))));
            SimpleColorTexture* t = textures.back().get();
            const Vector3D p(coordinate(random), coordinate(random), coordinate(random));
            VomexPrimitive* primitive;
            PlainPrimitive plainPrimitive{};
            if (i % 2 == 0) {
                const float r = extent(random);
                primitive = new SpherePrimitive("S", p, r, t);
                plainPrimitive = {true, p, {r, 0, 0}, t->colorAt({})};
            } else {
                const Vector3D size(extent(random), extent(random), extent(random));
                primitive = new BlockPrimitive("B", p, size.x(), size.y(), size.z(), t);
                plainPrimitive = {false, p, size, t->colorAt({})};
            }
            tree.insertPrimitive(primitive, new UnionOperator);
            plain.insert(plain.begin(), plainPrimitive);
        }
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

void referenceColors(const std::vector<Vector3D>& positions, const std::vector<PlainPrimitive>& primitives,
                     std::vector<unsigned>& out)
{
    for (std::size_t i = 0; i < positions.size(); ++i) {
        const Vector3D p = positions[i];
        unsigned color = 0xFFA0A0A0u;
        for (const PlainPrimitive& q : primitives) {
            double v;
            if (q.sphere) {
                v = q.b.x() - p.distance(q.a);
            } else {
                const Vector3D t = (p - q.a) * (q.a + q.b - p);
                v = std::min({t.x(), t.y(), t.z()});
            }
            if (v >= 0.0) {
                color = q.argb;
                break;
            }
        }
        out[i] = color;
    }
}

void BM_ColoringVsReference(benchmark::State& state)
{
    Scenario& s = scenario();
    SurfelCollection* c = s.object->getSurfelCollection();
    std::vector<unsigned> reference(s.positions.size());

    s.tree.colorObject(s.object.get());
    referenceColors(s.positions, s.plain, reference);
    for (unsigned i = 0; i < c->getNofSurfels(); ++i) {
        if (c->getSurfel(i)->getDiffuseColor() != reference[i]) {
            state.SkipWithError("colours differ from the reference loop");
            return;
        }
    }

    const SideBySideTimes times = timeSideBySide(
        state, [&] { s.tree.colorObject(s.object.get()); },
        [&] {
            referenceColors(s.positions, s.plain, reference);
            benchmark::DoNotOptimize(reference.data());
        });
    const double n = double(state.iterations()) * surfelCount;
    state.counters["ns_per_surfel"] = times.ours / n * 1e9;
    state.counters["reference_ns_per_surfel"] = times.reference / n * 1e9;
}

} // namespace

BENCHMARK(BM_ColoringVsReference)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

BENCHMARK_MAIN();
