#include "NormalEstimator.h"

#include "NormalOrientation.h"
#include "Object.h"
#include "PointKdTree.h"
#include "SurfelCollection.h"

#include <Eigen/Eigenvalues>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace {

constexpr std::size_t k = NormalEstimator::neighbourCount;
constexpr std::size_t grain = 512;
constexpr Vector3D fallbackNormal{0.0f, 0.0f, 1.0f};
// The widest gap between neighbours, as its cosine, that still counts as neighbours all around.
constexpr float maxGapCosine = -0.5f; // a third of a turn

Vector3D cross(const Vector3D& a, const Vector3D& b)
{
    return {a.y() * b.z() - a.z() * b.y(), a.z() * b.x() - a.x() * b.z(), a.x() * b.y() - a.y() * b.x()};
}

// A point's nearest neighbours, itself left out, nearest first.
struct Neighbourhood
{
    std::uint32_t index[k];
    float squaredDistance[k];
    std::size_t count = 0;
};

Neighbourhood neighbourhoodOf(const PointKdTree& tree, std::span<const Vector3D> positions,
                              std::uint32_t point)
{
    std::uint32_t found[k + 1];
    float squared[k + 1];
    const std::size_t n = tree.nearest(positions[point], k + 1, found, squared);
    // The point itself is among them unless more than k others share its position.
    Neighbourhood hood;
    bool self = false;
    for (std::size_t i = 0; i < n && hood.count < k; ++i) {
        if (!self && found[i] == point) {
            self = true;
            continue;
        }
        hood.index[hood.count] = found[i];
        hood.squaredDistance[hood.count] = squared[i];
        ++hood.count;
    }
    return hood;
}

// The unit direction of least spread of the point and its neighbours; zero when they all share a position.
Vector3D leastSpread(std::span<const Vector3D> positions, std::uint32_t point, const Neighbourhood& hood)
{
    // Offsets from the point keep the sums small whatever the model's distance from the origin. The sums
    // are plain numbers, so that they stay in registers.
    const Vector3D origin = positions[point];
    double sx = 0.0, sy = 0.0, sz = 0.0, xx = 0.0, xy = 0.0, xz = 0.0, yy = 0.0, yz = 0.0, zz = 0.0;
    for (std::size_t i = 0; i < hood.count; ++i) {
        const Vector3D d = positions[hood.index[i]] - origin;
        const double x = d.x(), y = d.y(), z = d.z();
        sx += x;
        sy += y;
        sz += z;
        xx += x * x;
        xy += x * y;
        xz += x * z;
        yy += y * y;
        yz += y * z;
        zz += z * z;
    }
    const double n = double(hood.count + 1);
    const double mx = sx / n, my = sy / n, mz = sz / n;
    Eigen::Matrix3d covariance;
    covariance << xx / n - mx * mx, xy / n - mx * my, xz / n - mx * mz, //
        xy / n - mx * my, yy / n - my * my, yz / n - my * mz,           //
        xz / n - mx * mz, yz / n - my * mz, zz / n - mz * mz;
    if (!(covariance.trace() > 0.0) || !covariance.allFinite())
        return {};
    Eigen::SelfAdjointEigenSolver<Eigen::Matrix3d> solver;
    solver.computeDirect(covariance);
    const Eigen::Vector3d normal = solver.eigenvectors().col(0).normalized();
    return {float(normal.x()), float(normal.y()), float(normal.z())};
}

// The distance to the spacingNeighbour-th nearest neighbour, or to the farthest when there are fewer; zero
// when no neighbour is elsewhere.
float spacingDistance(const Neighbourhood& hood)
{
    std::size_t first = 0;
    while (first < hood.count && !(hood.squaredDistance[first] > 0.0f))
        ++first;
    if (first == hood.count)
        return 0.0f;
    return std::sqrt(
        hood.squaredDistance[std::min(hood.count, first + NormalEstimator::spacingNeighbour) - 1]);
}

// Where a direction in the tangent plane lies around the point, as a number in [0, 4) that grows with the
// angle from the first axis: directions a half turn apart differ by exactly 2.
float turn(float x, float y)
{
    if (y >= 0.0f)
        return x >= 0.0f ? y / (x + y) : 1.0f - x / (y - x);
    return x < 0.0f ? 2.0f - y / (-x - y) : 3.0f + x / (x - y);
}

// A neighbour's direction in the tangent plane, of unit length, and its turn.
struct Direction
{
    float turn;
    float x;
    float y;
};

// Whether the gap from a counter-clockwise to b, once around more when wraps, is wider than maxGapCosine
// allows.
bool wideGap(const Direction& a, const Direction& b, bool wraps)
{
    return b.turn - a.turn + (wraps ? 4.0f : 0.0f) >= 2.0f || a.x * b.x + a.y * b.y < maxGapCosine;
}

// The distance within which the nearest neighbours surround the point, seen along its normal: up to it they
// leave no gap wider than maxGapCosine allows. Zero when all the neighbours do not, or when the point has no
// normal.
float surroundingDistance(std::span<const Vector3D> positions, std::uint32_t point, const Neighbourhood& hood,
                          const Vector3D& normal)
{
    if (normal.dotProduct(normal) == 0.0f)
        return 0.0f;
    Vector3D u = cross(normal, std::abs(normal.x()) < 0.6f ? Vector3D(1, 0, 0) : Vector3D(0, 1, 0));
    u = u / std::sqrt(u.dotProduct(u));
    const Vector3D v = cross(normal, u);
    // The directions in order of turn, and how many gaps between neighbours in that order are wide.
    Direction directions[k];
    std::size_t count = 0;
    int wide = 0;
    const auto gapAfter = [&](std::size_t i) {
        return wideGap(directions[i], directions[(i + 1) % count], i + 1 == count) ? 1 : 0;
    };
    for (std::size_t i = 0; i < hood.count; ++i) {
        const Vector3D d = positions[hood.index[i]] - positions[point];
        const float x = d.dotProduct(u), y = d.dotProduct(v);
        const float length = std::sqrt(x * x + y * y);
        if (!(length > 0.0f))
            continue;
        const Direction direction{turn(x, y), x / length, y / length};
        std::size_t at = count;
        while (at > 0 && directions[at - 1].turn > direction.turn)
            --at;
        // The new direction splits the gap that led to the direction now at `at`.
        if (count > 0)
            wide -= gapAfter((at + count - 1) % count);
        std::copy_backward(directions + at, directions + count, directions + count + 1);
        directions[at] = direction;
        ++count;
        wide += gapAfter((at + count - 1) % count);
        if (count > 1)
            wide += gapAfter(at);
        if (count >= 3 && wide == 0)
            return std::sqrt(hood.squaredDistance[i]);
    }
    return 0.0f;
}

// radiusFactor times the distance within which the neighbours surround the point, or else their spacing;
// zero when no neighbour is elsewhere or the distance overflows.
float radiusOf(std::span<const Vector3D> positions, std::uint32_t point, const Neighbourhood& hood,
               const Vector3D& normal)
{
    const float around = surroundingDistance(positions, point, hood, normal);
    const float radius = NormalEstimator::radiusFactor * (around > 0.0f ? around : spacingDistance(hood));
    return std::isfinite(radius) ? radius : 0.0f;
}

// Where radii are estimated into: an array of floats, or the surfels of an object (which saves the memory of
// an array beside them). Thread-safe for different points.
class RadiusArray final
{
public:
    explicit RadiusArray(std::span<float> radii_) : radii(radii_) {}
    std::size_t size() const { return radii.size(); }
    float get(std::size_t i) const { return radii[i]; }
    void set(std::size_t i, float r) const { radii[i] = r; }

private:
    std::span<float> radii;
};

class SurfelRadii final
{
public:
    explicit SurfelRadii(SurfelCollection* surfels_) : surfels(surfels_) {}
    std::size_t size() const { return surfels->getNofSurfels(); }
    float get(std::size_t i) const { return surfels->getSurfel(unsigned(i))->getRadius(); }
    void set(std::size_t i, float r) const { surfels->getSurfel(unsigned(i))->setRadius(r); }

private:
    SurfelCollection* surfels;
};

// The radius for points that got none: the median of the others, or 1.
template <typename Radii> float fallbackRadius(const Radii& radii)
{
    std::vector<float> valid;
    for (std::size_t i = 0; i < radii.size(); ++i)
        if (const float r = radii.get(i); r > 0.0f)
            valid.push_back(r);
    if (valid.empty())
        return 1.0f;
    const auto middle = valid.begin() + std::ptrdiff_t(valid.size() / 2);
    std::nth_element(valid.begin(), middle, valid.end());
    return *middle;
}

// Passes percentages on to a listener while they grow, so that a second try reports on from where the first
// left off.
class Progress final
{
public:
    explicit Progress(const std::function<void(int percent)>& listener_) : listener(listener_) {}

    bool listened() const { return bool(listener); }
    void operator()(int percent)
    {
        if (listener && percent > reported)
            listener(reported = percent);
    }

private:
    const std::function<void(int percent)>& listener;
    int reported = -1;
};

// The distinct finite positions in the order in which each first appears, and for each position the index
// of its own among them (noPoint where it is not finite).
constexpr std::uint32_t noPoint = UINT32_MAX;
struct DistinctPositions
{
    std::vector<Vector3D> positions;
    std::vector<std::uint32_t> of;
};

DistinctPositions distinctPositions(std::span<const Vector3D> positions)
{
    std::vector<std::uint32_t> order;
    for (std::size_t i = 0; i < positions.size(); ++i)
        if (isFinite(positions[i]))
            order.push_back(std::uint32_t(i));
    const auto before = [positions](std::uint32_t a, std::uint32_t b) {
        const Vector3D p = positions[a], q = positions[b];
        if (p.x() != q.x())
            return p.x() < q.x();
        if (p.y() != q.y())
            return p.y() < q.y();
        if (p.z() != q.z())
            return p.z() < q.z();
        return a < b;
    };
    std::sort(order.begin(), order.end(), before);
    std::vector<std::uint32_t> first(positions.size(), noPoint);
    for (std::size_t i = 0; i < order.size(); ++i)
        first[order[i]] =
            i > 0 && positions[order[i]] == positions[order[i - 1]] ? first[order[i - 1]] : order[i];
    DistinctPositions distinct{{}, std::vector<std::uint32_t>(positions.size(), noPoint)};
    for (std::size_t i = 0; i < positions.size(); ++i) {
        if (first[i] == i) {
            distinct.of[i] = std::uint32_t(distinct.positions.size());
            distinct.positions.push_back(positions[i]);
        } else if (first[i] != noPoint) {
            distinct.of[i] = distinct.of[first[i]];
        }
    }
    return distinct;
}

// The estimate of NormalEstimator::estimate, its spans checked; radii estimates none when it has no points.
// Unless distinct, it gives up as soon as it finds two points at one position, returning false with the
// outputs partly written.
template <typename Radii>
bool estimateApart(std::span<const Vector3D> positions, std::span<Vector3D> normals, const Radii& radii,
                   bool distinct, Threads threads, Progress& report)
{
    const std::size_t count = positions.size();
    const bool wantNormals = !normals.empty();
    const bool wantRadii = radii.size() > 0;
    const PointKdTree tree(positions);
    const int afterTree = 10;
    const int afterNeighbours = wantNormals ? 75 : 95;
    report(afterTree);

    // Each point writes its row of neighbours in full.
    const std::unique_ptr<std::uint32_t[]> neighbourRows =
        std::make_unique_for_overwrite<std::uint32_t[]>(wantNormals ? count * k : 0);
    const std::span<std::uint32_t> neighbours(neighbourRows.get(), wantNormals ? count * k : 0);
    std::atomic<bool> sharedPosition{false};
    const auto estimatePoints = [&](std::size_t begin, std::size_t end) {
        if (sharedPosition.load(std::memory_order_relaxed))
            return;
        for (std::size_t i = begin; i < end; ++i) {
            const std::uint32_t point = std::uint32_t(i);
            if (!isFinite(positions[i])) {
                if (wantNormals) {
                    normals[i] = {};
                    std::fill_n(neighbours.begin() + std::ptrdiff_t(i * k), k,
                                NormalOrientation::noNeighbour);
                }
                if (wantRadii)
                    radii.set(i, 0.0f);
                continue;
            }
            const Neighbourhood hood = neighbourhoodOf(tree, positions, point);
            if (!distinct && hood.count > 0 && positions[hood.index[0]] == positions[i]) {
                sharedPosition = true;
                return;
            }
            const Vector3D normal = leastSpread(positions, point, hood);
            if (wantNormals) {
                const auto row = neighbours.begin() + std::ptrdiff_t(i * k);
                std::copy_n(hood.index, hood.count, row);
                std::fill(row + std::ptrdiff_t(hood.count), row + std::ptrdiff_t(k),
                          NormalOrientation::noNeighbour);
                normals[i] = normal;
            }
            if (wantRadii)
                radii.set(i, radiusOf(positions, point, hood, normal));
        }
    };
    // Without a listener the points go to the cores in one piece; with one, in twenty, reporting between.
    const std::size_t steps = report.listened() ? 20 : 1;
    for (std::size_t step = 0; step < steps; ++step) {
        const std::size_t begin = count * step / steps;
        const std::size_t end = count * (step + 1) / steps;
        forBlocks(threads, end - begin, grain,
                  [&](std::size_t from, std::size_t to) { estimatePoints(begin + from, begin + to); });
        if (sharedPosition)
            return false;
        report(afterTree + int((afterNeighbours - afterTree) * (step + 1) / steps));
    }

    if (wantRadii) {
        std::optional<float> fallback;
        for (std::size_t i = 0; i < count; ++i)
            if (!(radii.get(i) > 0.0f)) {
                if (!fallback)
                    fallback = fallbackRadius(radii);
                radii.set(i, *fallback);
            }
    }
    if (wantNormals) {
        NormalOrientation::orient(positions, neighbours, k, normals, threads);
        for (Vector3D& n : normals)
            if (n.dotProduct(n) == 0.0f)
                n = fallbackNormal;
    }
    report(100);
    return true;
}

// NormalEstimator::estimate into radii, its spans checked.
template <typename Radii>
void estimateInto(std::span<const Vector3D> positions, std::span<Vector3D> normals, const Radii& radii,
                  const std::function<void(int percent)>& progress, Threads threads)
{
    const std::size_t count = positions.size();
    if (count > std::size_t{INT32_MAX})
        throw std::invalid_argument("NormalEstimator: more than 2^31 - 1 points");
    Progress report(progress);
    report(0);
    if (count == 0 || (normals.empty() && radii.size() == 0)) {
        report(100);
        return;
    }
    if (estimateApart(positions, normals, radii, false, threads, report))
        return;

    // Points at one position would fill each other's neighbourhoods; they are estimated once, as one point.
    const DistinctPositions distinct = distinctPositions(positions);
    std::vector<Vector3D> distinctNormals(normals.empty() ? 0 : distinct.positions.size());
    std::vector<float> distinctRadii(radii.size() == 0 ? 0 : distinct.positions.size());
    const RadiusArray distinctArray(distinctRadii);
    estimateApart(distinct.positions, distinctNormals, distinctArray, true, threads, report);
    const float missingRadius = radii.size() == 0 ? 0.0f : fallbackRadius(distinctArray);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t d = distinct.of[i];
        if (!normals.empty())
            normals[i] = d == noPoint ? fallbackNormal : distinctNormals[d];
        if (radii.size() > 0)
            radii.set(i, d == noPoint ? missingRadius : distinctRadii[d]);
    }
}

} // namespace

void NormalEstimator::estimate(std::span<const Vector3D> positions, std::span<Vector3D> normals,
                               std::span<float> radii, const std::function<void(int percent)>& progress,
                               Threads threads)
{
    if ((!normals.empty() && normals.size() != positions.size()) ||
        (!radii.empty() && radii.size() != positions.size()))
        throw std::invalid_argument("NormalEstimator: normals or radii do not match the positions");
    estimateInto(positions, normals, RadiusArray(radii), progress, threads);
}

void NormalEstimator::estimate(Object& object, Estimate what,
                               const std::function<void(int percent)>& progress, Threads threads)
{
    SurfelCollection* surfels = object.getSurfelCollection();
    const unsigned count = surfels->getNofSurfels();
    std::vector<Vector3D> positions(count);
    for (unsigned i = 0; i < count; ++i)
        positions[i] = surfels->getSurfel(i)->getPosition();
    const bool wantNormals = what != Estimate::Radii;
    std::vector<Vector3D> normals(wantNormals ? count : 0);
    // The radii go straight to the surfels, the normals only once they are oriented.
    if (what == Estimate::Normals)
        estimateInto(positions, normals, RadiusArray({}), progress, threads);
    else
        estimateInto(positions, normals, SurfelRadii(surfels), progress, threads);
    if (wantNormals)
        for (unsigned i = 0; i < count; ++i)
            surfels->getSurfel(i)->setNormal(normals[i]);
}
