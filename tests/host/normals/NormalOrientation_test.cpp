#include "NormalOrientation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// A flat grid of points in z = 0 and another in z = 10, side by side in x, each point's neighbours the up
// to eight around it within its own grid, every other normal upside down.
struct Grids
{
    static constexpr int side = 30;
    static constexpr std::size_t width = 8;
    std::vector<Vector3D> positions;
    std::vector<std::uint32_t> neighbours;
    std::vector<Vector3D> normals;

    Grids()
    {
        for (int grid = 0; grid < 2; ++grid)
            for (int i = 0; i < side; ++i)
                for (int j = 0; j < side; ++j) {
                    positions.push_back({float(i), float(j), 10.0f * grid});
                    normals.push_back({0, 0, (i + j + grid) % 2 ? 1.0f : -1.0f});
                    for (int di = -1; di <= 1; ++di)
                        for (int dj = -1; dj <= 1; ++dj) {
                            const bool inside = i + di >= 0 && i + di < side && j + dj >= 0 && j + dj < side;
                            if ((di != 0 || dj != 0) && inside)
                                neighbours.push_back(std::uint32_t(index(grid, i + di, j + dj)));
                            else if (di != 0 || dj != 0)
                                neighbours.push_back(NormalOrientation::noNeighbour);
                        }
                }
    }

    static int index(int grid, int i, int j) { return (grid * side + i) * side + j; }
};

// A flat component has no outside: its normals agree, and face the way of their largest coordinate.
TEST(NormalOrientation, TurnsEachPartToAgreeAndFacePositive)
{
    Grids grids;
    NormalOrientation::orient(grids.positions, grids.neighbours, Grids::width, grids.normals);
    for (std::size_t i = 0; i < grids.normals.size(); ++i)
        ASSERT_EQ(grids.normals[i], Vector3D(0, 0, 1)) << i;
}

// Points without a normal are left out of the graph and keep their zero; the sign still passes around them.
TEST(NormalOrientation, LeavesPointsWithoutANormalOut)
{
    Grids grids;
    std::vector<bool> without(grids.normals.size(), false);
    for (int i = 0; i < Grids::side - 1; ++i)
        without[std::size_t(Grids::index(0, i, 15))] = true;
    for (std::size_t i = 0; i < grids.normals.size(); ++i)
        if (without[i])
            grids.normals[i] = {};
    NormalOrientation::orient(grids.positions, grids.neighbours, Grids::width, grids.normals);
    for (std::size_t i = 0; i < grids.normals.size(); ++i)
        ASSERT_EQ(grids.normals[i], without[i] ? Vector3D() : Vector3D(0, 0, 1)) << i;
}

// Over a ridge, where neighbours disagree by a third of a right angle, the sign passes on: a roof of two
// slopes keeps both slopes facing up.
TEST(NormalOrientation, PassesTheSignOverARidge)
{
    constexpr int side = 20;
    std::vector<Vector3D> positions, normals;
    std::vector<std::uint32_t> neighbours;
    const float slope = std::tan(0.5236f);
    const Vector3D left(-0.5f, 0.0f, std::sqrt(0.75f)), right(0.5f, 0.0f, std::sqrt(0.75f));
    for (int i = 0; i < side; ++i)
        for (int j = 0; j < side; ++j) {
            const float x = float(i) - side / 2 + 0.5f;
            positions.push_back({x, float(j), -slope * std::abs(x)});
            const Vector3D up = x < 0.0f ? left : right;
            normals.push_back((i * 7 + j * 3) % 5 < 2 ? up * -1.0f : up);
            for (const auto& [di, dj] : {std::pair{-1, 0}, {1, 0}, {0, -1}, {0, 1}}) {
                const bool inside = i + di >= 0 && i + di < side && j + dj >= 0 && j + dj < side;
                neighbours.push_back(inside ? std::uint32_t((i + di) * side + j + dj)
                                            : NormalOrientation::noNeighbour);
            }
        }
    NormalOrientation::orient(positions, neighbours, 4, normals);
    for (std::size_t i = 0; i < normals.size(); ++i)
        ASSERT_GT(normals[i].z(), 0.0f) << i;
}

} // namespace
