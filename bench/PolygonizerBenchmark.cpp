// Polygonizing primitives as the surfel generator does (grid, vertices, triangles, normals and the attribute
// stage, each primitive in its own box): a sphere at 18, 36 and 72 cells per axis, a 50-point convolution
// primitive and a 200-point RBF at 18. Reported per run: field evaluations and triangles, and the time per
// grid cell, which shows how the cost grows with the resolution. The timed runs call the field as the surfel
// generator does; the evaluations are counted in one more run outside the timing, since counting costs every
// call a store of its own. The polygonizer evaluates the field on all
// cores, as the surfel generator has it do. Where VTK is installed the same sphere on the same grids is also
// contoured by vtkSampleFunction + vtkFlyingEdges3D with normals, once with VTK on one thread and once on as
// many threads as the polygonizer has (the process's cores, threads); the counter ratio is our time over
// VTK's, and vtk_thread_count the threads VTK said it would use.
// The polygonizer's console output goes to a silenced std::cout while it is timed.
#include "ConvPointPrimitive.h"
#include "ParallelFor.h"
#include "Polygonizer.h"
#include "RbfPrimitive.h"
#include "SilencedStdout.h"
#include "SimpleColorTexture.h"
#include "SpherePrimitive.h"
#include "SurfelGenerator.h"

#ifdef VOMEX_BENCH_VTK
#include "SideBySide.h"
#include "VtkSphereContour.h"
#endif

#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <deque>
#include <mutex>

namespace {

// Field evaluations are counted per thread, in a counter of its own that the thread registers on its first
// evaluation: the pool's threads live on from run to run, so the counts are summed when they are read.
class EvaluationCounters
{
public:
    std::atomic<long long>* add()
    {
        std::lock_guard lock(mutex);
        return &counters.emplace_back().count;
    }
    long long total()
    {
        std::lock_guard lock(mutex);
        long long sum = 0;
        for (const Counter& c : counters)
            sum += c.count.load(std::memory_order_relaxed);
        return sum;
    }
    void reset()
    {
        std::lock_guard lock(mutex);
        for (Counter& c : counters)
            c.count.store(0, std::memory_order_relaxed);
    }

private:
    // A cache line each: counters side by side would bounce between the cores that write them.
    struct alignas(64) Counter
    {
        std::atomic<long long> count{0};
    };
    std::mutex mutex;
    std::deque<Counter> counters; // a deque keeps the counters where they are as it grows
};

EvaluationCounters& evaluationCounters()
{
    static EvaluationCounters counters;
    return counters;
}

thread_local std::atomic<long long>* threadEvaluations = nullptr;

long long evaluations()
{
    return evaluationCounters().total();
}

void resetEvaluations()
{
    evaluationCounters().reset();
}

double countedField(const QVector<double>& point, double* attributes);

// A thread's first evaluation registers its counter; out of line, so that the others save no registers.
[[gnu::noinline]] double countFirstEvaluation(const QVector<double>& point, double* attributes)
{
    threadEvaluations = evaluationCounters().add();
    return countedField(point, attributes);
}

double countedField(const QVector<double>& point, double* attributes)
{
    std::atomic<long long>* count = threadEvaluations;
    if (!count)
        return countFirstEvaluation(point, attributes);
    // Only this thread writes its counter: a load and a store, not a locked increment.
    count->store(count->load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    return SurfelGenerator::evaluateCurrentPrimitive(point, attributes);
}

// n points spread evenly over the unit sphere, as a user would place them over the sample object.
QVector<Vector3D>* spherePoints(int n)
{
    auto* points = new QVector<Vector3D>;
    const double golden = M_PI * (3.0 - std::sqrt(5.0));
    for (int i = 0; i < n; ++i) {
        const double y = 1.0 - 2.0 * (i + 0.5) / n;
        const double r = std::sqrt(1.0 - y * y);
        points->append(Vector3D(float(r * std::cos(golden * i)), float(y), float(r * std::sin(golden * i))));
    }
    return points;
}

SpherePrimitive& sphere()
{
    static SpherePrimitive s("Sphere", {0, 0, 0}, 1.0f, defaultTexture());
    return s;
}

VomexPrimitive& primitive(int kind)
{
    if (kind == 1) {
        // The settings panel's default kernel factor and threshold.
        static ConvPointPrimitive blobs("ConvPoint", 1.0, spherePoints(50), defaultTexture(), 0.00001);
        return blobs;
    }
    if (kind == 2) {
        static RbfPrimitive rbf("Rbf", spherePoints(200), defaultTexture());
        return rbf;
    }
    return sphere();
}

// One polygonization configured as generateSurfels configures it, with n cells per axis; returns the number
// of triangles.
int polygonize(VomexPrimitive& p, int n, FieldFunction field = SurfelGenerator::evaluateCurrentPrimitive)
{
    SurfelGenerator::setCurrentPrimitive(&p);
    Polygonizer polygonizer(field);
    polygonizer.setBoundingBox(p.getBoundingBox());
    polygonizer.setResolution({n, n, n});
    polygonizer.setComputeNormals(true);
    polygonizer.setParallelEvaluation(true);
    polygonizer.run();
    return polygonizer.getMesh().triangleCount();
}

// The field evaluations of one polygonization.
long long countEvaluations(VomexPrimitive& p, int n)
{
    resetEvaluations();
    polygonize(p, n, countedField);
    return evaluations();
}

void reportPerRun(benchmark::State& state, VomexPrimitive& p, int n, int triangles)
{
    const double runs = double(state.iterations());
    state.counters["evaluations"] = double(countEvaluations(p, n));
    state.counters["triangles"] = triangles;
    state.counters["time_per_cell"] = benchmark::Counter(
        double(n) * n * n * runs, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["threads"] = double(availableCores());
}

// Arguments: the primitive (0 sphere, 1 convolution points, 2 RBF) and the cells per axis.
void BM_Polygonize(benchmark::State& state)
{
    VomexPrimitive& p = primitive(int(state.range(0)));
    const int n = int(state.range(1));
    SilencedStdout quiet;
    int triangles = 0;
    for (auto _ : state)
        triangles = polygonize(p, n);
    reportPerRun(state, p, n, triangles);
}

BENCHMARK(BM_Polygonize)
    ->ArgNames({"primitive", "cells"})
    ->Args({0, 18})
    ->Args({0, 36})
    ->Args({0, 72})
    ->Args({1, 18})
    ->Args({2, 18})
    ->Unit(benchmark::kMicrosecond);

#ifdef VOMEX_BENCH_VTK

// Arguments: the cells per axis and the threads VTK may use: 1, or 0 for as many as the polygonizer has.
void BM_SphereVersusVtk(benchmark::State& state)
{
    const int n = int(state.range(0));
    const BoundingBox box = sphere().getBoundingBox();
    const int cores = int(availableCores());
    useVtkThreads(state.range(1) == 1 ? 1 : cores);
    SilencedStdout quiet;
    int triangles = 0;
    long long vtkTriangles = 0;
    const SideBySideTimes times = timeSideBySide(
        state, [&] { triangles = polygonize(sphere(), n); },
        [&] { vtkTriangles = contourSphereWithVtk(n, box.constData()); });
    reportPerRun(state, sphere(), n, triangles);
    state.counters["vtk_triangles"] = double(vtkTriangles);
    state.counters["vtk_time"] = times.reference / double(state.iterations());
    state.counters["vtk_thread_count"] = vtkThreadCount();
    useVtkThreads(cores);
}

BENCHMARK(BM_SphereVersusVtk)
    ->ArgNames({"cells", "vtk_threads"})
    ->ArgsProduct({{18, 36, 72}, {1, 0}})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

#endif

} // namespace

BENCHMARK_MAIN();
