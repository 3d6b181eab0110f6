#pragma once

#include "Threads.h"
#include "Vector3D.h"

#include <functional>
#include <span>

class Object;

// Normals and splat radii for point models that come without them, from each point's nearest neighbours.
//
// A normal is the direction of least spread of the point and its neighbourCount nearest neighbours (the
// eigenvector of the smallest eigenvalue of their covariance). Normals are then oriented consistently: along
// a minimum spanning tree of the nearest-neighbour graph, whose edges cost 1 - |n_i . n_j|, so that the sign
// passes first between neighbours that agree best. Each connected component of the graph takes its sign from
// its point farthest from the component's centroid, whose normal is turned away from the centroid: a closed
// surface faces outward. Where that point's normal is nearly perpendicular to the way out (a flat patch), the
// normal's largest coordinate is made positive instead.
//
// A radius is radiusFactor times the distance within which the nearest neighbours surround the point: seen
// along its normal, they leave no gap wider than a third of a turn around it, so that beside a hole in the
// sampling the disc reaches across. A point that its neighbours do not surround (on the rim of an open
// surface, on a line) takes the distance to its spacingNeighbour-th nearest neighbour at another position
// instead. On an even sampling a radius comes to about 1.3 times the distance between neighbours, and the
// discs of radius r about the points, facing along their normals, overlap all around each point and close
// the surface, on randomly scattered samples too.
//
// Points at one position are estimated once, as one point, and share the result. With fewer than
// neighbourCount + 1 distinct positions every point uses all the others. A point with no neighbour, and a
// point whose position is not finite, gets the normal (0, 0, 1) and the median of the other radii (1 when
// there are none); points that are not finite are no one's neighbours, so they change no other estimate.
// Collinear points get normals perpendicular to their line.
//
// Results depend on the input alone, not on the threads. Each call keeps its state to itself, so calls on
// different data may run at once.
class NormalEstimator final
{
public:
    // Twelve neighbours average out a scanner's noise and still stay on one side of thin parts.
    static constexpr int neighbourCount = 12;
    static constexpr int spacingNeighbour = 6;
    static constexpr float radiusFactor = 1.25f;

    // Which attributes to estimate.
    enum class Estimate
    {
        Normals,
        Radii,
        NormalsAndRadii
    };

    // Fills normals[i] (unit length) and radii[i] (positive, finite) for positions[i]; an empty span
    // estimates nothing of its kind, and the orientation of normals is skipped when normals is empty. Each
    // non-empty span must have positions.size() elements, for at most 2^31 - 1 points; std::invalid_argument
    // otherwise. Runs on the given threads (through parallelFor, by its rules) and returns when done.
    // progress, when set, is called on the calling thread, never from a worker, with growing percentages from
    // 0 to 100; an exception it throws leaves the outputs partly written and passes to the caller.
    static void estimate(std::span<const Vector3D> positions, std::span<Vector3D> normals,
                         std::span<float> radii, const std::function<void(int percent)>& progress = {},
                         Threads threads = Threads::AllCores);

    // Estimates the attributes that what names from the positions of the object's surfels and sets them on
    // every surfel, leaving the other attribute as it was. Sets the surfels directly, without notifying the
    // scene: when the object is already in the scene, the caller asks for a redraw afterwards. Threads and
    // progress as above.
    static void estimate(Object& object, Estimate what, const std::function<void(int percent)>& progress = {},
                         Threads threads = Threads::AllCores);
};
