#include "CellCaseTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <iterator>
#include <map>
#include <set>
#include <utility>
#include <vector>

namespace {

using Table = CellCaseTable;

bool crossed(unsigned corners, int edge)
{
    return ((Table::crossedEdges(corners) >> edge) & 1u) != 0;
}

// The segments that the surface draws on the faces of a cell, each a pair of cell edges: a face with two
// crossings joins them; an ambiguous face joins E0 to E1 and E2 to E3 where its decision bit is set, else E0
// to E3 and E2 to E1.
std::multiset<std::pair<int, int>> faceSegments(unsigned corners, unsigned decisions)
{
    std::multiset<std::pair<int, int>> segments;
    const auto add = [&](int a, int b) { segments.insert({std::min(a, b), std::max(a, b)}); };
    int ambiguous = 0;
    for (const auto& edges : Table::faceEdges) {
        std::vector<int> on;
        for (int e : edges)
            if (crossed(corners, e))
                on.push_back(e);
        if (on.size() == 2) {
            add(on[0], on[1]);
        } else if (on.size() == 4) {
            const bool set = (decisions >> ambiguous++) & 1u;
            add(edges[0], set ? edges[1] : edges[3]);
            add(edges[2], set ? edges[3] : edges[1]);
        }
    }
    return segments;
}

TEST(CellCaseTable, CrossedEdgesJoinCornersOnOppositeSides)
{
    for (unsigned corners = 0; corners < 256; ++corners) {
        for (int e = 0; e < 12; ++e) {
            const auto [a, b] = Table::edgeCorners[e];
            EXPECT_EQ(crossed(corners, e), ((corners >> a) & 1u) != ((corners >> b) & 1u))
                << "corners " << corners << " edge " << e;
        }
    }
}

// The triangles of every pattern and set of decisions cover the loops that the face segments make: every
// triangle has three crossed edges, the sides used once are exactly the face segments, and every other side
// is shared by two triangles. So the pieces of neighbouring cells meet along their common faces and the
// surface has no hole or fold inside a cell.
TEST(CellCaseTable, TrianglesOfEveryCaseBoundTheFaceSegments)
{
    const Table& table = Table::getInstance();
    int variants = 0;
    for (unsigned corners = 0; corners < 256; ++corners) {
        const Table::Case& c = table.cellCase(corners);
        for (unsigned d = 0; d < (1u << c.ambiguousCount); ++d, ++variants) {
            SCOPED_TRACE(testing::Message() << "corners " << corners << " decisions " << d);
            const Table::Variant& v = table.variant(c, d);
            std::map<std::pair<int, int>, int> sides;
            std::set<int> used;
            for (int t = 0; t < v.triangleCount; ++t) {
                const Table::EdgeTriangle& tri = table.triangle(v.firstTriangle + t);
                for (int k = 0; k < 3; ++k) {
                    EXPECT_TRUE(crossed(corners, tri[k])) << "triangle " << t;
                    used.insert(tri[k]);
                    const int a = tri[k], b = tri[(k + 1) % 3];
                    ASSERT_NE(a, b) << "triangle " << t;
                    ++sides[{std::min(a, b), std::max(a, b)}];
                }
            }
            std::multiset<std::pair<int, int>> boundary;
            for (const auto& [side, count] : sides) {
                EXPECT_LE(count, 2) << "side " << side.first << "-" << side.second;
                if (count == 1)
                    boundary.insert(side);
            }
            EXPECT_EQ(boundary, faceSegments(corners, d));
            EXPECT_EQ(int(used.size()), std::popcount(Table::crossedEdges(corners)));
        }
    }
    EXPECT_EQ(variants, Table::variantCount);
}

TEST(CellCaseTable, AmbiguousFacesAreThoseWithFourCrossingsInFaceOrder)
{
    const Table& table = Table::getInstance();
    for (unsigned corners = 0; corners < 256; ++corners) {
        std::vector<int> expected;
        for (int f = 0; f < 6; ++f)
            if (std::all_of(std::begin(Table::faceEdges[f]), std::end(Table::faceEdges[f]),
                            [&](int e) { return crossed(corners, e); }))
                expected.push_back(f);
        const Table::Case& c = table.cellCase(corners);
        const std::vector<int> listed(c.ambiguousFaces.begin(), c.ambiguousFaces.begin() + c.ambiguousCount);
        EXPECT_EQ(listed, expected) << "corners " << corners;
    }
}

TEST(CellCaseTable, SimpleCasesGiveTheirKnownTriangles)
{
    const Table& table = Table::getInstance();
    const struct
    {
        const char* name;
        unsigned corners;
        int triangles;
    } cases[] = {
        {"nothing above", 0x00, 0},           {"everything above", 0xFF, 0},
        {"one corner cut off", 0x01, 1},      {"all but one corner", 0xFE, 1},
        {"a face cut off straight", 0x0F, 2}, {"two opposite corners", 0x41, 2},
    };
    for (const auto& c : cases) {
        const Table::Variant& v = table.variant(table.cellCase(c.corners), 0);
        EXPECT_EQ(v.triangleCount, c.triangles) << c.name;
    }
}

TEST(CellCaseTable, FaceCornersLieBetweenTheirEdgesOnTheFacesPlane)
{
    const Table& table = Table::getInstance();
    for (int f = 0; f < 6; ++f) {
        for (int n = 0; n < 4; ++n) {
            const int corner = table.faceCorner(f, n);
            for (int e : {Table::faceEdges[f][(n + 3) % 4], Table::faceEdges[f][n]}) {
                const auto [a, b] = Table::edgeCorners[e];
                EXPECT_TRUE(corner == a || corner == b) << "face " << f << " corner " << n << " edge " << e;
            }
        }
        // The four corners are distinct and share the one coordinate that fixes the face's plane.
        int shared = 0;
        for (int axis = 0; axis < 3; ++axis) {
            const int first = Table::cornerOffsets[table.faceCorner(f, 0)][axis];
            bool same = true;
            for (int n = 1; n < 4; ++n)
                same = same && Table::cornerOffsets[table.faceCorner(f, n)][axis] == first;
            shared += same;
        }
        EXPECT_EQ(shared, 1) << "face " << f;
    }
}

// The rank of an edge's vertex among the vertices of the grid edges from its start: the crossed cell edges
// that start at the same corner along a lower axis, counted inside the cell, and the lower axes along which
// the neighbour lies outside the cell, which the polygonizer counts from the grid.
TEST(CellCaseTable, RanksCountTheCrossedEdgesFromTheSameStartAlongLowerAxes)
{
    const Table& table = Table::getInstance();
    const auto axisOf = [](int e) {
        const auto [a, b] = Table::edgeCorners[e];
        for (int axis = 0; axis < 3; ++axis)
            if (Table::cornerOffsets[a][axis] != Table::cornerOffsets[b][axis])
                return axis;
        return -1;
    };
    for (int e = 0; e < 12; ++e) {
        const int start = Table::edgeCorners[e][0];
        EXPECT_EQ(table.startCorner(e), start);
        unsigned outside = 0;
        for (int axis = 0; axis < axisOf(e); ++axis)
            if (Table::cornerOffsets[start][axis] == 1)
                outside |= 1u << axis;
        EXPECT_EQ(table.outsideAxes(e), outside) << "edge " << e;
    }
    for (unsigned corners = 0; corners < 256; ++corners) {
        for (int e = 0; e < 12; ++e) {
            unsigned rank = 0;
            for (int other = 0; other < 12; ++other)
                if (Table::edgeCorners[other][0] == Table::edgeCorners[e][0] && axisOf(other) < axisOf(e))
                    rank += crossed(corners, other);
            EXPECT_EQ((table.insideRanks(corners) >> (2 * e)) & 3u, rank)
                << "corners " << corners << " edge " << e;
        }
    }
}

TEST(CellCaseTable, EdgesOnLastPlanesStartOnTheFarSideOfALastAxis)
{
    const Table& table = Table::getInstance();
    for (unsigned last = 0; last < 8; ++last) {
        for (int e = 0; e < 12; ++e) {
            const int* start = Table::cornerOffsets[Table::edgeCorners[e][0]];
            bool onLast = false;
            for (int axis = 0; axis < 3; ++axis)
                onLast = onLast || (((last >> axis) & 1u) && start[axis] == 1);
            EXPECT_EQ(((table.edgesOnLastPlanes(last) >> e) & 1u) != 0, onLast)
                << "axes " << last << " edge " << e;
        }
    }
}

} // namespace
