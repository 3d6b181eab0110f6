#pragma once

#include "Vector3D.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

// A k-d tree over the finite points of a model, for nearest-neighbour queries. Points with a NaN or
// infinite coordinate are left out of it: no query finds them.
class PointKdTree final
{
public:
    // Builds the tree on the calling thread. The tree reads the positions, which must outlive it and stay
    // unchanged, unless some are not finite: then it keeps a copy of the others. At most 2^32 - 1 positions;
    // std::invalid_argument for more.
    explicit PointKdTree(std::span<const Vector3D> positions);
    ~PointKdTree();
    PointKdTree(const PointKdTree&) = delete;
    PointKdTree& operator=(const PointKdTree&) = delete;

    // The number of finite points in the tree.
    std::size_t size() const;

    // Writes the indices (into the positions the tree was built from) and squared distances of the k points
    // nearest to at, nearest first, into indices[0, k) and squaredDistances[0, k); returns how many it wrote,
    // fewer than k only when the tree holds fewer points. Points at equal distances come in an order that
    // depends on the tree alone. Const and thread-safe: any number of threads may query one tree at once.
    std::size_t nearest(const Vector3D& at, std::size_t k, std::uint32_t* indices,
                        float* squaredDistances) const;

private:
    struct Index;
    std::unique_ptr<Index> index;
};
