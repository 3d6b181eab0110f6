#include "CellCaseTable.h"

namespace {

using EdgeTriangle = CellCaseTable::EdgeTriangle;
constexpr auto& edgeCorners = CellCaseTable::edgeCorners;
constexpr auto& faceEdges = CellCaseTable::faceEdges;
constexpr auto& cornerOffsets = CellCaseTable::cornerOffsets;

constexpr int sharedCorner(int a, int b)
{
    for (int ca : edgeCorners[a]) {
        for (int cb : edgeCorners[b]) {
            if (ca == cb)
                return ca;
        }
    }
    return -1;
}

// Whether all four edges of a face are crossed: an ambiguous face.
constexpr bool allCrossed(unsigned crossed, const int (&edge)[4])
{
    return ((crossed >> edge[0]) & (crossed >> edge[1]) & (crossed >> edge[2]) & (crossed >> edge[3]) & 1u) !=
           0;
}

// The triangles of a cell whose corners above the iso value are the bits of corners, in cell edges: each face
// joins its two crossings, or on a face with four (an ambiguous face, the n-th of the cell in face order) E0
// to E1 and E2 to E3 where bit n of decisions is set, E0 to E3 and E2 to E1 where it is clear; the loops this
// gives are cut one corner after another, in edge order. Returns the number of triangles written to out.
constexpr int cutCell(unsigned corners, unsigned decisions,
                      std::array<EdgeTriangle, CellCaseTable::maxCellTriangles>& out)
{
    const unsigned crossed = CellCaseTable::crossedEdges(corners);
    std::array<std::array<int, 2>, 12> links{};
    for (std::array<int, 2>& l : links)
        l = {-1, -1};
    // Joining edge from to edge to fills from's first free link.
    const auto join = [&links](int from, int to) {
        std::array<int, 2>& l = links[from];
        if (l[0] == -1)
            l[0] = to;
        else
            l[1] = to;
    };
    int ambiguous = 0;
    for (const auto& edge : faceEdges) {
        int onFace[4] = {};
        int count = 0;
        for (int n = 0; n < 4; ++n) {
            if ((crossed >> edge[n]) & 1u)
                onFace[count++] = edge[n];
        }
        if (count == 2) {
            join(onFace[0], onFace[1]);
            join(onFace[1], onFace[0]);
        } else if (count == 4) {
            if ((decisions >> ambiguous++) & 1u) {
                join(edge[0], edge[1]);
                join(edge[1], edge[0]);
                join(edge[2], edge[3]);
                join(edge[3], edge[2]);
            } else {
                join(edge[0], edge[3]);
                join(edge[3], edge[0]);
                join(edge[2], edge[1]);
                join(edge[1], edge[2]);
            }
        }
    }
    // In edge x's links, edge `removed` gives way to `replacement`; when that makes both links the same edge,
    // the loop is used up and x is cleared.
    const auto replaceLink = [&links](int x, int removed, int replacement) {
        std::array<int, 2>& l = links[x];
        const int kept = l[0] == removed ? 1 : 0;
        if (l[kept] == replacement)
            l = {-1, -1};
        else
            l[1 - kept] = replacement;
    };
    int triangles = 0;
    for (int e = 0; e < 12; ++e) {
        if (!((crossed >> e) & 1u) || links[e][0] < 0)
            continue;
        const int p = links[e][0];
        const int q = links[e][1];
        replaceLink(p, e, q);
        replaceLink(q, e, p);
        links[e] = {-1, -1};
        out[triangles++] = {std::uint8_t(e), std::uint8_t(p), std::uint8_t(q)};
    }
    return triangles;
}

// Per cell edge: the corner it starts from, its axis, and per lower axis the corner of the cell that follows
// the start along that axis, or -1 where that grid point lies outside the cell.
struct EdgeStart
{
    int corner;
    int axis;
    int next[2];
};

constexpr std::array<EdgeStart, 12> edgeStarts = [] {
    std::array<EdgeStart, 12> starts{};
    for (int e = 0; e < 12; ++e) {
        const int* low = cornerOffsets[edgeCorners[e][0]];
        const int* high = cornerOffsets[edgeCorners[e][1]];
        EdgeStart& s = starts[e];
        s.corner = edgeCorners[e][0];
        s.axis = high[0] != low[0] ? 0 : (high[1] != low[1] ? 1 : 2);
        for (int a = 0; a < 2; ++a) {
            s.next[a] = -1;
            for (int c = 0; c < 8; ++c) {
                const int* o = cornerOffsets[c];
                if (low[a] == 0 && o[a] == 1 && o[1 - a] == low[1 - a] && o[2] == low[2])
                    s.next[a] = c;
            }
        }
    }
    return starts;
}();

} // namespace

constexpr CellCaseTable::CellCaseTable()
{
    int variant = 0;
    int triangle = 0;
    std::array<EdgeTriangle, maxCellTriangles> out{};
    for (unsigned corners = 0; corners < 256; ++corners) {
        Case& c = cases[corners];
        const unsigned crossed = crossedEdges(corners);
        c.ambiguousCount = 0;
        for (int f = 0; f < 6; ++f) {
            if (allCrossed(crossed, faceEdges[f]))
                c.ambiguousFaces[c.ambiguousCount++] = std::uint8_t(f);
        }
        c.firstVariant = std::uint16_t(variant);
        for (unsigned d = 0; d < (1u << c.ambiguousCount); ++d) {
            const int count = cutCell(corners, d, out);
            variants[variant++] = {std::uint16_t(triangle), std::uint8_t(count)};
            for (int t = 0; t < count; ++t)
                triangles[triangle++] = out[t];
        }
    }
    // Stops the compilation where the sizes of the arrays are not what the cases need.
    if (variant != variantCount || triangle != triangleCount)
        throw "variantCount or triangleCount does not match the cases";

    for (int f = 0; f < 6; ++f) {
        for (int n = 0; n < 4; ++n)
            faceCorners[f][n] = sharedCorner(faceEdges[f][(n + 3) % 4], faceEdges[f][n]);
    }
    for (int e = 0; e < 12; ++e) {
        const EdgeStart& s = edgeStarts[e];
        edgeStartCorners[e] = s.corner;
        for (int a = 0; a < s.axis; ++a) {
            if (s.next[a] < 0)
                outside[e] |= std::uint8_t(1u << a);
        }
    }
    for (unsigned corners = 0; corners < 256; ++corners) {
        for (int e = 0; e < 12; ++e) {
            const EdgeStart& s = edgeStarts[e];
            std::uint32_t rank = 0;
            for (int a = 0; a < s.axis; ++a) {
                if (s.next[a] >= 0)
                    rank += ((corners >> s.corner) ^ (corners >> s.next[a])) & 1u;
            }
            ranks[corners] |= rank << (2 * e);
        }
    }
    for (unsigned last = 0; last < 8; ++last) {
        for (int e = 0; e < 12; ++e) {
            const int* low = cornerOffsets[edgeCorners[e][0]];
            for (int a = 0; a < 3; ++a) {
                if (((last >> a) & 1u) && low[a] == 1)
                    onLastPlanes[last] |= std::uint16_t(1u << e);
            }
        }
    }
}

const CellCaseTable& CellCaseTable::getInstance()
{
    static constexpr CellCaseTable table;
    static_assert(variantCount < 65536 && triangleCount < 65536, "indices are 16 bits");
    static_assert(table.faceCorner(0, 0) == 0 && table.faceCorner(0, 2) == 2 && table.faceCorner(4, 0) == 3);
    return table;
}
