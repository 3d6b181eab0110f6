/*
 * Checks the tree's nearest-point search against a plain sort of the same points by distance, over
 * random clouds and over clouds with points that are not finite. The sorted list sets the expected
 * count, order, distances and indices, and the comparison is exact. Seeds are fixed, so a failure
 * comes back on the next run.
 */
#include "PointKdTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace {

// The k nearest of points to at by brute force, as (squared distance, index), nearest first.
std::vector<std::pair<float, std::uint32_t>> bruteForce(const std::vector<Vector3D>& points,
                                                        const Vector3D& at, std::size_t k)
{
    // The distance comes first in a pair, so sorting orders by distance and, between equal
    // distances, by the lower index. Skipped points still count towards the index.
    std::vector<std::pair<float, std::uint32_t>> all;
    for (std::uint32_t i = 0; i < points.size(); ++i)
        if (isFinite(points[i])) {
            const Vector3D d = points[i] - at;
            all.push_back({d.dotProduct(d), i});
        }
    std::sort(all.begin(), all.end());
    // With five points and k = 13 five pairs stay; resizing straight to 13 would add zero pairs
    // that stand for no point.
    all.resize(std::min(k, all.size()));
    return all;
}

std::vector<Vector3D> scattered(std::size_t n, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> coordinate(-5.0f, 5.0f);
    std::vector<Vector3D> points;
    for (std::size_t i = 0; i < n; ++i)
        points.push_back({coordinate(random), coordinate(random), coordinate(random)});
    return points;
}

// Finds what brute force finds, nearest first, with indices into the positions it was built from even
// where points that are not finite were left out.
TEST(PointKdTree, FindsTheNearestPointsNearestFirst)
{
    struct Case
    {
        const char* name;
        std::vector<Vector3D> points;
        std::size_t k;
    };
    std::vector<Vector3D> withHoles = scattered(3000, 2);
    // Odd multiples of 7 get a NaN in x, even ones an infinity in z. Point 0 is among them, so an
    // index counted over finite points alone would be wrong for any neighbour.
    for (std::size_t i = 0; i < withHoles.size(); i += 7)
        withHoles[i] = i % 2 ? Vector3D(NAN, 1, 1) : Vector3D(1, 1, INFINITY);
    const Case cases[] = {{"scattered", scattered(3000, 1), 13},
                          {"not finite among them", withHoles, 13},
                          {"fewer points than asked for", scattered(5, 3), 13},
                          {"one asked for", scattered(100, 4), 1}};
    for (const Case& c : cases) {
        const PointKdTree tree(c.points);
        std::vector<std::uint32_t> indices(c.k);
        std::vector<float> squared(c.k);
        for (const Vector3D& at : scattered(200, 9)) {
            const auto expected = bruteForce(c.points, at, c.k);
            ASSERT_EQ(tree.nearest(at, c.k, indices.data(), squared.data()), expected.size()) << c.name;
            for (std::size_t i = 0; i < expected.size(); ++i) {
                ASSERT_EQ(squared[i], expected[i].first) << c.name << ", neighbour " << i;
                ASSERT_EQ(indices[i], expected[i].second) << c.name << ", neighbour " << i;
            }
        }
    }
}

TEST(PointKdTree, CountsAndFindsOnlyFinitePoints)
{
    const std::vector<Vector3D> points = {{NAN, 0, 0}, {1, 2, 3}, {0, -INFINITY, 0}};
    const PointKdTree tree(points);
    EXPECT_EQ(tree.size(), 1u);
    std::uint32_t indices[3];
    float squared[3];
    ASSERT_EQ(tree.nearest({0, 0, 0}, 3, indices, squared), 1u);
    EXPECT_EQ(indices[0], 1u);
    EXPECT_EQ(PointKdTree(std::vector<Vector3D>{}).nearest({0, 0, 0}, 3, indices, squared), 0u);
}

} // namespace
