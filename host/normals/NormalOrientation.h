#pragma once

#include "Threads.h"
#include "Vector3D.h"

#include <cstddef>
#include <cstdint>
#include <span>

// Signs for unoriented normals, so that neighbours agree and each connected component of a nearest-neighbour
// graph faces outward. See NormalEstimator for the rule.
class NormalOrientation final
{
public:
    // The mark of an unused entry in a row of neighbours.
    static constexpr std::uint32_t noNeighbour = UINT32_MAX;

    // positions and normals have one entry a point, neighbours one row of width indices into positions a
    // point, padded with noNeighbour. Normals are unit vectors, or zero for points to leave out (those whose
    // position is not finite among them); orient turns some of the others around and changes nothing else.
    // Runs on the given threads and returns when done; the result does not depend on them. At most 2^31 - 1
    // points.
    static void orient(std::span<const Vector3D> positions, std::span<const std::uint32_t> neighbours,
                       std::size_t width, std::span<Vector3D> normals, Threads threads = Threads::AllCores);
};
