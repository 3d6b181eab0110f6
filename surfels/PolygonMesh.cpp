#include "PolygonMesh.h"

#include <algorithm>

void PolygonMesh::reserve(int triangleCapacity, int vertexCapacity, int attributesPerVertex)
{
    attributeCount = attributesPerVertex;
    const auto t = static_cast<std::size_t>(std::max(triangleCapacity, 0));
    const auto n = static_cast<std::size_t>(std::max(vertexCapacity, 0));
    const std::size_t e = 2 * t / 3;
    positions.reserve(3 * n);
    values.reserve(n);
    normals.reserve(3 * n);
    attributes.reserve(n * static_cast<std::size_t>(std::max(attributesPerVertex, 0)));
    openHead.reserve(n);
    edges.reserve(e);
    openNext.reserve(e);
    open.reserve(e);
    triangles.reserve(t);
    corners.reserve(t);
    flipped.reserve(t);
}

int PolygonMesh::addVertex(const Point& position, double value, const double* vertexAttributes)
{
    positions.insert(positions.end(), position.begin(), position.end());
    values.push_back(value);
    normals.insert(normals.end(), 3, 0.0);
    attributes.insert(attributes.end(), vertexAttributes, vertexAttributes + attributeCount);
    openHead.push_back(-1);
    return vertexCount() - 1;
}

int PolygonMesh::takeOpenEdge(int a, int b)
{
    const int low = std::min(a, b);
    const int high = std::max(a, b);
    if (low >= static_cast<int>(openHead.size()))
        return -1;
    int* link = &openHead[low];
    while (*link >= 0) {
        const int e = *link;
        if (edges[e][0] + edges[e][1] - low == high) {
            *link = openNext[e];
            openNext[e] = -1;
            open[e] = 0;
            return e;
        }
        link = &openNext[e];
    }
    return -1;
}

int PolygonMesh::addOpenEdge(int a, int b)
{
    const int e = edgeCount();
    const int low = std::min(a, b);
    if (low >= static_cast<int>(openHead.size()))
        openHead.resize(low + 1, -1);
    edges.push_back({a, b});
    openNext.push_back(openHead[low]);
    open.push_back(1);
    openHead[low] = e;
    return e;
}

int PolygonMesh::addTriangle(int v0, int v1, int v2)
{
    int e01 = takeOpenEdge(v0, v1);
    int e12 = takeOpenEdge(v1, v2);
    int e20 = takeOpenEdge(v2, v0);
    if (e01 < 0)
        e01 = addOpenEdge(v0, v1);
    if (e12 < 0)
        e12 = addOpenEdge(v1, v2);
    if (e20 < 0)
        e20 = addOpenEdge(v2, v0);
    triangles.push_back({e01, e12, e20});
    // The corners as the stored edges give them: the first edge's two vertices, then the one the second edge
    // adds. Which of v0, v1, v2 comes first depends on which triangle created the first edge.
    const std::array<int, 2>& first = edges[e01];
    const std::array<int, 2>& second = edges[e12];
    const int r = (second[0] == first[0] || second[0] == first[1]) ? second[1] : second[0];
    corners.push_back({first[0], first[1], r});
    flipped.push_back(0);
    return triangleCount() - 1;
}

void PolygonMesh::prepareNormals()
{
    std::fill(normals.begin(), normals.end(), 0.0);
}

void PolygonMesh::setVertexNormal(int vertex, double x, double y, double z)
{
    normals[3 * vertex] = x;
    normals[3 * vertex + 1] = y;
    normals[3 * vertex + 2] = z;
}

void PolygonMesh::setVertexAttributes(int vertex, const double* vertexAttributes)
{
    std::copy(vertexAttributes, vertexAttributes + attributeCount,
              attributes.begin() + static_cast<std::ptrdiff_t>(vertex) * attributeCount);
}

int PolygonMesh::triangleVertex(int triangle, int corner) const
{
    if (corner < 0 || corner > 2)
        return 0;
    const std::array<int, 3>& pqr = corners[triangle];
    if (corner == 0)
        return pqr[0];
    const bool swapped = flipped[triangle] != 0;
    return (corner == 1) != swapped ? pqr[1] : pqr[2];
}

void PolygonMesh::orientTriangles()
{
    for (int t = 0; t < triangleCount(); ++t) {
        const auto [p, q, r] = corners[t];
        const Point pp = vertexPosition(p), pq = vertexPosition(q), pr = vertexPosition(r);
        const Point a{pr[0] - pq[0], pr[1] - pq[1], pr[2] - pq[2]};
        const Point b{pp[0] - pq[0], pp[1] - pq[1], pp[2] - pq[2]};
        const Point g{a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
        double dot = 0.0;
        for (int axis = 0; axis < 3; ++axis) {
            const double m =
                (vertexNormal(p, axis) + vertexNormal(r, axis) + vertexNormal(q, axis)) * (1.0 / 3.0);
            dot += m * g[axis];
        }
        flipped[t] = dot > 0.0 ? 0 : 1;
    }
}

PolygonMesh::Point PolygonMesh::vertexPosition(int vertex) const
{
    return {positions[3 * vertex], positions[3 * vertex + 1], positions[3 * vertex + 2]};
}

PolygonMesh::Point PolygonMesh::vertexNormalVector(int vertex) const
{
    return {normals[3 * vertex], normals[3 * vertex + 1], normals[3 * vertex + 2]};
}

QVector<double> PolygonMesh::vertexAttributes(int vertex) const
{
    const auto begin = attributes.begin() + static_cast<std::ptrdiff_t>(vertex) * attributeCount;
    return QVector<double>(begin, begin + attributeCount);
}

QVector<int> PolygonMesh::openEdges() const
{
    QVector<int> result;
    for (int e = 0; e < edgeCount(); ++e) {
        if (open[e])
            result.append(e);
    }
    return result;
}
