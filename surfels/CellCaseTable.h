#pragma once

#include <array>
#include <cstdint>

// The fixed facts of one cell of the polygonizer's grid, worked out at compile time so that a cell only
// looks them up: its corners, edges and faces, and for every pattern of corner signs (bit c set for corner c
// above the iso value) the cell's ambiguous faces and, for each set of decisions on them, the triangles that
// join the crossings, each by its three cell edges. Also what the polygonizer numbers an edge's vertex by:
// the other crossed edges from the edge's start. One table for the process (getInstance), read only, so any
// number of threads read it at once.
class CellCaseTable final
{
public:
    // Grid offsets of the eight corners of a cell from its corner (x0, y0, z0).
    static constexpr int cornerOffsets[8][3] = {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0},
                                                {0, 0, 1}, {0, 1, 1}, {1, 1, 1}, {1, 0, 1}};
    // The twelve edges of a cell by their corners, the lower grid point first: an edge's vertex belongs to
    // the grid edge from its first corner along the axis on which the corners differ.
    static constexpr int edgeCorners[12][2] = {{0, 1}, {1, 2}, {3, 2}, {0, 3}, {4, 5}, {5, 6},
                                               {7, 6}, {4, 7}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
    // The six faces of a cell (z = z0, x = x0, y = y0, z = z1, x = x1, y = y1), each with its edges E0..E3 in
    // cyclic order.
    static constexpr int faceEdges[6][4] = {{0, 1, 2, 3}, {0, 9, 4, 8},   {3, 11, 7, 8},
                                            {4, 5, 6, 7}, {2, 10, 6, 11}, {1, 10, 5, 9}};

    // A cell's edges that the surface crosses, bit e for cell edge e, from its corners above the iso value,
    // bit c for corner c. Edges 0 to 3 join the corners 0 to 3 around the face z = z0, each corner to the
    // next; edges 4 to 7 the same around z = z1; edges 8 to 11 corner n to corner n + 4.
    static constexpr unsigned crossedEdges(unsigned corners)
    {
        const unsigned low = corners & 15u;
        const unsigned high = corners >> 4;
        const auto ring = [](unsigned four) { return (four ^ ((four >> 1) | (four << 3))) & 15u; };
        return ring(low) | ring(high) << 4 | (low ^ high) << 8;
    }

    // A triangle of a cell by its three cell edges.
    using EdgeTriangle = std::array<std::uint8_t, 3>;
    static constexpr int maxCellTriangles = 12;
    // A pattern of corner signs: its ambiguous faces (those whose four edges are crossed) in face order, and
    // where its variants start.
    struct Case
    {
        std::uint8_t ambiguousCount;
        std::array<std::uint8_t, 6> ambiguousFaces;
        std::uint16_t firstVariant; // the variant of decisions d is firstVariant + d
    };
    // The triangles of a pattern for one set of decisions: a run of triangleCount from firstTriangle.
    struct Variant
    {
        std::uint16_t firstTriangle;
        std::uint8_t triangleCount;
    };
    // Over all 256 patterns, one variant for each set of decisions on its ambiguous faces, and their
    // triangles; the table's construction checks both.
    static constexpr int variantCount = 656;
    static constexpr int triangleCount = 3204;

    static const CellCaseTable& getInstance();

    constexpr const Case& cellCase(unsigned corners) const { return cases[corners]; }
    // The triangles of a cell with the pattern of c whose ambiguous faces are decided by decisions: bit n set
    // where the n-th ambiguous face joins E0 to E1 and E2 to E3, clear where it joins E0 to E3 and E2 to E1.
    // The loops these joins give are cut one corner after another, in edge order.
    constexpr const Variant& variant(const Case& c, unsigned decisions) const
    {
        return variants[c.firstVariant + decisions];
    }
    constexpr const EdgeTriangle& triangle(int index) const { return triangles[index]; }

    // Corner n of face f, which lies between its edges E(n-1) and E(n).
    constexpr int faceCorner(int f, int n) const { return faceCorners[f][n]; }
    // The corner edge e starts from (its lower grid point).
    constexpr int startCorner(int e) const { return edgeStartCorners[e]; }
    // For the pattern corners, two bits per cell edge: how many edges from the edge's start along lower axes,
    // inside the cell, the surface crosses.
    constexpr std::uint32_t insideRanks(unsigned corners) const { return ranks[corners]; }
    // Bit a for a lower axis of edge e along which the next grid point from its start lies outside the cell.
    constexpr unsigned outsideAxes(int e) const { return outside[e]; }
    // For a set of axes on which a cell is the last (bit a for axis a), the cell edges that start on the
    // last grid plane of one of them.
    constexpr unsigned edgesOnLastPlanes(unsigned lastAxes) const { return onLastPlanes[lastAxes]; }

private:
    constexpr CellCaseTable();

    std::array<Case, 256> cases{};
    std::array<Variant, variantCount> variants{};
    std::array<EdgeTriangle, triangleCount> triangles{};
    int faceCorners[6][4]{};
    int edgeStartCorners[12]{};
    std::array<std::uint32_t, 256> ranks{};
    std::array<std::uint8_t, 12> outside{};
    std::array<std::uint16_t, 8> onLastPlanes{};
};
