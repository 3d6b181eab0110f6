// Colouring a 1,000,000-surfel object with a tree of a 200-point RBF carrying a marble noise texture over a
// 50-point convolution primitive, beside a plain single-thread loop that computes the same colours from plain
// arrays with no virtual calls and no host calls. The counter ratio is our time over the reference's.
// Beside it, each of the two point fields alone at the same surfels, evaluated by blocks as colouring
// evaluates them, against getValue point by point.
#include "ColorVomexTree.h"
#include "ConvPointPrimitive.h"
#include "Object.h"
#include "ParallelFor.h"
#include "PerlinNoiseColorTexture.h"
#include "RbfPrimitive.h"
#include "SampleObject.h"
#include "SideBySide.h"
#include "SimpleColorTexture.h"
#include "UnionOperator.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

namespace {

constexpr unsigned surfelCount = 1000000;
constexpr int rbfPointCount = 200;
constexpr int convPointCount = 50;

// The RBF as the reference loop sees it: all points, corners included, and the coefficients.
struct PlainRbf
{
    // With n points, w holds n weights and then four more coefficients, the constant and the
    // factors of x, y and z, so rbfValue needs at least n + 4 entries.
    std::vector<double> x, y, z, w;
};

struct PlainConv
{
    std::vector<double> x, y, z;
    // The factor is squared once here, since the kernel uses only its square.
    double sSquared, threshold;
    unsigned argb;
};

struct PlainMarble
{
    // Scenario fills this struct by position, so the order of the fields must stay that of its
    // initializer.
    float phase, frequency, amplitude, bound1, bound2;
    int c1[3], c2[3];
};

// The three benchmarks share this scene. The textures are declared before the tree and so are
// destroyed after it, because the tree's primitives were handed raw pointers to them.
struct Scenario
{
    std::unique_ptr<PerlinNoiseColorTexture> marble;
    std::unique_ptr<SimpleColorTexture> blue;
    ColorVomexTree tree;
    std::unique_ptr<Object> object;
    std::vector<Vector3D> positions;
    PlainRbf rbf;
    PlainConv conv;
    PlainMarble plainMarble;
    // These keep the concrete types within reach once the tree has the primitives, so that the
    // field benchmarks can call each one directly.
    const ConvPointPrimitive* tube = nullptr;
    const RbfPrimitive* ball = nullptr;

    Scenario()
    {
        // The noise tables are static and marbleColor reads the same ones, so a single fixed seed
        // serves both sides of the comparison.
        PerlinNoiseColorTexture::seedNoiseTables(2024);
        marble = std::make_unique<PerlinNoiseColorTexture>("marble", ColorAttribute(30, 30, 40),
                                                           ColorAttribute(240, 235, 220), 0.0, 4.0, 8.0, 0.0,
                                                           2.0, PerlinNoiseColorTexture::Marble);
        blue = std::make_unique<SimpleColorTexture>("blue", ColorAttribute(20, 60, 200));

        // The convolution primitive: a tube of blobs along a ring on the sample sphere.
        auto* ring = new QVector<Vector3D>;
        // As 0.6² + 0.8² = 1, every blob lies on the unit sphere; i = 0 gives (-0.6, 0.8, 0).
        for (int i = 0; i < convPointCount; ++i) {
            const double a = 2.0 * std::numbers::pi * i / convPointCount;
            ring->append(Vector3D(-0.6f, float(0.8 * std::cos(a)), float(0.8 * std::sin(a))));
        }
        auto* c = new ConvPointPrimitive("Tube", 5.0, ring, blue.get(), 0.5);
        tree.insertPrimitive(c, new UnionOperator);
        tube = c;
        // The points are read back from the primitive rather than from ring, so that the loop sums
        // over what the primitive itself reports.
        for (const Vector3D& q : c->getPoints()) {
            conv.x.push_back(q.x());
            conv.y.push_back(q.y());
            conv.z.push_back(q.z());
        }
        conv.sSquared = c->getSFactor() * c->getSFactor();
        conv.threshold = c->getThreshold();
        // One colour stands for the whole tube, whatever the position, so it is fetched once and
        // not per surfel.
        conv.argb = blue->colorAt({});

        // The RBF, newest, so that every surfel evaluates it: 200 clicks on a ball of radius 0.7 off centre.
        std::unique_ptr<Object> clicks(SampleObject::createSphere("clicks", rbfPointCount));
        auto* points = new QVector<Vector3D>;
        SurfelCollection* sc = clicks->getSurfelCollection();
        // The click (1, 0, 0) moves to (1.3, 0, 0). A surfel of the unit sphere is inside this
        // ball when 1.36 - 1.2x <= 0.49, that is from x = 0.725 up, well away from the tube at x =
        // -0.6.
        for (SurfelInterface* s = sc->getFirstSurfel(); s; s = sc->getNextSurfel())
            points->append(s->getPosition() * 0.7f + Vector3D(0.6f, 0, 0));
        auto* r = new RbfPrimitive("Ball", points, marble.get());
        tree.insertPrimitive(r, new UnionOperator);
        ball = r;
        for (const Vector3D& q : r->getPoints()) {
            rbf.x.push_back(q.x());
            rbf.y.push_back(q.y());
            rbf.z.push_back(q.z());
        }
        rbf.w = r->getCoefficients();

        const QColor c1 = marble->getColor1(), c2 = marble->getColor2();
        plainMarble = {marble->getPhase(),
                       marble->getFrequency(),
                       marble->getAmplitude(),
                       marble->getBound1(),
                       marble->getBound2(),
                       {c1.red(), c1.green(), c1.blue()},
                       {c2.red(), c2.green(), c2.blue()}};

        object.reset(SampleObject::createSphere("sample", surfelCount));
        SurfelCollection* oc = object->getSurfelCollection();
        // The benchmark later compares entry i with getSurfel(i), so this traversal has to follow
        // the index order.
        for (SurfelInterface* s = oc->getFirstSurfel(); s; s = oc->getNextSurfel())
            positions.push_back(s->getPosition());
    }
};

// Built at the first call, which each benchmark makes before its timing starts, and then kept, so
// repeated runs do not pay for it again.
Scenario& scenario()
{
    static Scenario s;
    return s;
}

// Sums weight times distance cubed over the points and adds a linear polynomial. A point at
// distance 2 with weight 0.5 contributes 4. A result of zero or more claims the position.
double rbfValue(const PlainRbf& f, const Vector3D& p)
{
    const double x = p.x(), y = p.y(), z = p.z();
    const std::size_t n = f.x.size();
    double sum = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const double dx = f.x[i] - x, dy = f.y[i] - y, dz = f.z[i] - z;
        const double r = std::sqrt(dx * dx + dy * dy + dz * dz);
        sum += f.w[i] * (r * (r * r));
    }
    return sum + f.w[n] + f.w[n + 1] * x + f.w[n + 2] * y + f.w[n + 3] * z;
}

// Each point adds 1 / (1 + s²d²)², which is 1 at the point itself; with s = 5 and d = 0.2 it is
// 0.25. Subtracting the threshold puts the surface at zero.
double convValue(const PlainConv& f, const Vector3D& p)
{
    const double px = p.x(), py = p.y(), pz = p.z();
    double sum = 0.0;
    for (std::size_t i = 0; i < f.x.size(); ++i) {
        // The squares are added z, y, x. Another order can round differently, which may flip a
        // surfel right at the threshold and fail the exact colour check.
        const double dz = f.z[i] - pz, dy = f.y[i] - py, dx = f.x[i] - px;
        const double k = 1.0 / (1.0 + f.sSquared * (dz * dz + dy * dy + dx * dx));
        sum += k * k;
    }
    return sum - f.threshold;
}

// Turns noise into a blend weight w, then picks or mixes each channel by it. The arithmetic stays
// in float, because a result rounded otherwise could change a channel by one.
unsigned marbleColor(const PlainMarble& m, const Vector3D& p)
{
    float sum = 0.0f;
    // The frequency halves while it is above 1, each octave weighted by 1 / f: starting from 4,
    // the octaves are 4 and 2.
    for (float f = m.frequency; f > 1.0f; f *= 0.5f)
        sum += std::fabs(PerlinNoiseColorTexture::noise(p.x() * f, p.y() * f, p.z() * f)) / f;
    const float t = sum + m.phase;
    const float v = std::cos(p.y() + t);
    const float k = m.amplitude * 0.1f;
    // As v runs from -1 to 1, w runs from 1 - 2k to 1 for a positive k.
    const float w = (1.0f - k) + k * v;
    int c[3];
    for (int i = 0; i < 3; ++i) {
        if (w > m.bound2) {
            c[i] = m.c2[i];
        } else if (w < m.bound1) {
            c[i] = m.c1[i];
        } else {
            // The weights 2 - w and w add up to 2, hence the halving below. Channels 240 in c2 and
            // 30 in c1 at w = 0.5 give 375, stored as 187.
            const float mixed = float(m.c2[i]) * (2.0f - w) + float(m.c1[i]) * w;
            // The negated test also sends NaN to 0, and the upper limit caps the channel at 255,
            // so only values that fit reach the conversion to int.
            c[i] = !(mixed > 0.0f) ? 0 : mixed > 511.0f ? 255 : int(mixed) / 2;
        }
    }
    return 0xFF000000u | unsigned(c[0]) << 16 | unsigned(c[1]) << 8 | unsigned(c[2]);
}

// The RBF is asked first because the newest primitive wins; the convolution sum runs only for
// surfels it leaves unclaimed. out must already have one entry per position.
void referenceColors(const Scenario& s, std::vector<unsigned>& out)
{
    for (std::size_t i = 0; i < s.positions.size(); ++i) {
        const Vector3D p = s.positions[i];
        unsigned color = 0xFFA0A0A0u;
        if (rbfValue(s.rbf, p) >= 0.0)
            color = marbleColor(s.plainMarble, p);
        else if (convValue(s.conv, p) >= 0.0)
            color = s.conv.argb;
        out[i] = color;
    }
}

void BM_NoiseColoringVsReference(benchmark::State& state)
{
    Scenario& s = scenario();
    SurfelCollection* c = s.object->getSurfelCollection();
    std::vector<unsigned> reference(s.positions.size());

    // Both sides run once untimed, and a single differing colour skips the benchmark, since a
    // ratio between unequal results would mean nothing.
    s.tree.colorObject(s.object.get());
    referenceColors(s, reference);
    unsigned marbled = 0, tube = 0;
    for (unsigned i = 0; i < c->getNofSurfels(); ++i) {
        if (c->getSurfel(i)->getDiffuseColor() != reference[i]) {
            state.SkipWithError("colours differ from the reference loop");
            return;
        }
        tube += reference[i] == s.conv.argb;
        marbled += reference[i] != s.conv.argb && reference[i] != 0xFFA0A0A0u;
    }

    const SideBySideTimes times = timeSideBySide(
        state, [&] { s.tree.colorObject(s.object.get()); },
        [&] {
            referenceColors(s, reference);
            benchmark::DoNotOptimize(reference.data());
        });
    // The times are totals in seconds over all iterations: 0.1 s for 2 iterations is 50 ns per
    // surfel.
    const double n = double(state.iterations()) * surfelCount;
    state.counters["ns_per_surfel"] = times.ours / n * 1e9;
    state.counters["reference_ns_per_surfel"] = times.reference / n * 1e9;
    state.counters["marbled_share"] = double(marbled) / surfelCount;
    state.counters["tube_share"] = double(tube) / surfelCount;
}

// The field of primitive at every surfel of the scenario, in colouring's blocks of 2048 on all cores:
// valuesAt beside getValue point by point. The ratio is the blocks' time over the points'.
template <typename Primitive>
void fieldByBlocksVsByPoints(benchmark::State& state, const Primitive& primitive)
{
    constexpr std::size_t block = 2048;
    const std::vector<Vector3D>& positions = scenario().positions;
    std::vector<double> byBlocks(positions.size()), byPoints(positions.size());
    const auto evaluateByBlocks = [&] {
        // Each call writes only its own range of the result, so the threads need no lock.
        parallelFor(positions.size(), block, [&](std::size_t begin, std::size_t end) {
            primitive.valuesAt(positions.data() + begin, end - begin, byBlocks.data() + begin);
        });
        benchmark::DoNotOptimize(byBlocks.data());
    };
    const auto evaluateByPoints = [&] {
        parallelFor(positions.size(), block, [&](std::size_t begin, std::size_t end) {
            for (std::size_t i = begin; i < end; ++i)
                byPoints[i] = primitive.getValue(positions[i]);
        });
        benchmark::DoNotOptimize(byPoints.data());
    };

    evaluateByBlocks();
    evaluateByPoints();
    // The comparison is exact, so valuesAt must round just as getValue does; a NaN on either side
    // fails it too.
    if (byBlocks != byPoints) {
        state.SkipWithError("block values differ from getValue");
        return;
    }
    const SideBySideTimes times = timeSideBySide(state, evaluateByBlocks, evaluateByPoints);
    const double n = double(state.iterations()) * double(positions.size());
    state.counters["ns_per_point"] = times.ours / n * 1e9;
    state.counters["by_points_ns_per_point"] = times.reference / n * 1e9;
}

void BM_RbfFieldByBlocksVsByPoints(benchmark::State& state)
{
    fieldByBlocksVsByPoints(state, *scenario().ball);
}

void BM_ConvFieldByBlocksVsByPoints(benchmark::State& state)
{
    fieldByBlocksVsByPoints(state, *scenario().tube);
}

} // namespace

// Each iteration runs both sides, so the time is set by hand instead of taken from the whole
// iteration.
BENCHMARK(BM_NoiseColoringVsReference)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_RbfFieldByBlocksVsByPoints)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_ConvFieldByBlocksVsByPoints)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

BENCHMARK_MAIN();
