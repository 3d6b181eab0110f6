// Normals and radii for the 1,000,000 positions of a sample object, beside the nearest-neighbour queries that
// the estimation rests on alone: the same k-d tree, built the same way, and for every point the same number
// of nearest points, on all cores in blocks of the same size. The counter ratio is the estimation's time over
// the queries'; estimation_ms and queries_ms are their times.
#include "NormalEstimator.h"
#include "Object.h"
#include "ParallelFor.h"
#include "PointKdTree.h"
#include "SampleObject.h"
#include "SideBySide.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace {

constexpr unsigned pointCount = 1000000;

std::vector<Vector3D> positionsOf(Object* made)
{
    std::unique_ptr<Object> object(made);
    const SurfelCollection* surfels = object->getSurfelCollection();
    std::vector<Vector3D> positions(surfels->getNofSurfels());
    for (unsigned i = 0; i < surfels->getNofSurfels(); ++i)
        positions[i] = surfels->getSurfel(i)->getPosition();
    return positions;
}

void queryNeighbours(std::span<const Vector3D> positions)
{
    // Each point finds itself and its neighbourCount neighbours, in blocks of 512 points as the estimator.
    constexpr std::size_t found = NormalEstimator::neighbourCount + 1;
    const PointKdTree tree(positions);
    std::atomic<std::uint64_t> checksum{0};
    parallelFor(positions.size(), 512, [&](std::size_t begin, std::size_t end) {
        std::uint32_t indices[found];
        float squaredDistances[found];
        std::uint64_t sum = 0;
        for (std::size_t i = begin; i < end; ++i)
            sum += indices[tree.nearest(positions[i], found, indices, squaredDistances) - 1];
        checksum += sum;
    });
    benchmark::DoNotOptimize(checksum.load());
}

void BM_NormalEstimation(benchmark::State& state, Object* (*make)())
{
    const std::vector<Vector3D> positions = positionsOf(make());
    std::vector<Vector3D> normals(positions.size());
    std::vector<float> radii(positions.size());
    const SideBySideTimes times = timeSideBySide(
        state, [&] { NormalEstimator::estimate(positions, normals, radii); },
        [&] { queryNeighbours(positions); });
    const double n = double(state.iterations());
    state.counters["estimation_ms"] = times.ours / n * 1e3;
    state.counters["queries_ms"] = times.reference / n * 1e3;
    state.counters["points"] = double(positions.size());
}

Object* knot()
{
    return SampleObject::create("knot", pointCount);
}

Object* sphere()
{
    return SampleObject::createSphere("sphere", pointCount, 100.0f);
}

} // namespace

BENCHMARK_CAPTURE(BM_NormalEstimation, knot, knot)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK_CAPTURE(BM_NormalEstimation, sphere, sphere)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
