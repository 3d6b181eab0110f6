#include "PointKdTree.h"

#include <nanoflann.hpp>

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace {

// The point cloud as nanoflann reads it.
struct Cloud
{
    std::span<const Vector3D> points;

    std::size_t kdtree_get_point_count() const { return points.size(); }
    float kdtree_get_pt(std::uint32_t i, std::size_t axis) const { return points[i][int(axis)]; }
    template <typename Box> bool kdtree_get_bbox(Box&) const { return false; }
};

using Tree =
    nanoflann::KDTreeSingleIndexAdaptor<nanoflann::L2_Simple_Adaptor<float, Cloud, float, std::uint32_t>,
                                        Cloud, 3, std::uint32_t>;

// Leaves of this many points make the fastest queries for the dozen neighbours that normals ask for.
constexpr std::size_t leafSize = 12;

} // namespace

struct PointKdTree::Index
{
    Cloud cloud;
    // Where some positions are not finite, the others and the position index of each; otherwise the tree
    // reads the positions themselves, whose indices are its own.
    std::vector<Vector3D> finitePoints;
    std::vector<std::uint32_t> original;
    std::unique_ptr<Tree> tree;
};

PointKdTree::PointKdTree(std::span<const Vector3D> positions) : index(std::make_unique<Index>())
{
    if (positions.size() >= std::size_t{UINT32_MAX})
        throw std::invalid_argument("PointKdTree: more than 2^32 - 1 points");
    index->cloud.points = positions;
    if (!std::all_of(positions.begin(), positions.end(), [](const Vector3D& p) { return isFinite(p); })) {
        for (std::size_t i = 0; i < positions.size(); ++i) {
            if (isFinite(positions[i])) {
                index->finitePoints.push_back(positions[i]);
                index->original.push_back(std::uint32_t(i));
            }
        }
        index->cloud.points = index->finitePoints;
    }
    index->tree =
        std::make_unique<Tree>(3, index->cloud, nanoflann::KDTreeSingleIndexAdaptorParams(leafSize));
}

PointKdTree::~PointKdTree() = default;

std::size_t PointKdTree::size() const
{
    return index->cloud.points.size();
}

std::size_t PointKdTree::nearest(const Vector3D& at, std::size_t k, std::uint32_t* indices,
                                 float* squaredDistances) const
{
    if (k == 0 || index->cloud.points.empty())
        return 0;
    const float query[3] = {at.x(), at.y(), at.z()};
    const std::size_t found = index->tree->knnSearch(query, k, indices, squaredDistances);
    if (!index->original.empty())
        for (std::size_t i = 0; i < found; ++i)
            indices[i] = index->original[indices[i]];
    return found;
}
