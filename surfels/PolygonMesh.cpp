/*
 * Builds a triangle mesh whose neighbouring triangles share edges, and settles each triangle's
 * corner order from the vertex normals. Once its vertices are in, addTriangle looks up each side
 * among the open edges, closing those it finds and opening the rest; openHead and nextOpen chain
 * the edges still open. The bulk route sizes the arrays, has them written by index and ends in
 * linkOpenEdges, which builds the same chains. orientTriangles needs final positions and normals
 * and sets only a flag, which triangleVertex applies on reading. reserve sets the attributes per
 * vertex, so it comes before filling.
 */
#include "PolygonMesh.h"

#include "SpareStorage.h"

#include <algorithm>

PolygonMesh::Storage PolygonMesh::exchangeSpare(Storage left)
{
    // Clearing drops the elements but keeps each vector's capacity, which is what the next mesh
    // gains from.
    left.vertices.clear();
    left.attributes.clear();
    left.openHead.clear();
    left.edges.clear();
    left.triangles.clear();
    return SpareStorage<Storage>::getInstance().exchange(std::move(left));
}

PolygonMesh::~PolygonMesh()
{
    // A mesh that was moved from, or never filled, has nothing worth keeping.
    if (data.vertices.capacity() > 0 || data.triangles.capacity() > 0)
        exchangeSpare(std::move(data));
}

void PolygonMesh::reserve(int triangleCapacity, int vertexCapacity, int attributesPerVertex)
{
    // exchangeSpare empties what it is given, so a mesh that already holds elements keeps its own
    // storage and only grows it below.
    if (data.vertices.empty() && data.edges.empty() && data.triangles.empty())
        data = exchangeSpare(std::move(data));
    attributeCount = attributesPerVertex;
    const auto t = static_cast<std::size_t>(std::max(triangleCapacity, 0));
    const auto n = static_cast<std::size_t>(std::max(vertexCapacity, 0));
    data.vertices.reserve(n);
    data.attributes.reserve(n * static_cast<std::size_t>(std::max(attributesPerVertex, 0)));
    data.openHead.reserve(n);
    // Two triangles share each edge of a closed mesh: the 4 triangles of a tetrahedron have 3 * 4
    // / 2 = 6 edges. A mesh with a border needs more, and the vector then grows.
    data.edges.reserve(3 * t / 2);
    data.triangles.reserve(t);
}

int PolygonMesh::addVertex(const Point& position, double value, const double* vertexAttributes)
{
    return addVertex(position, {0.0, 0.0, 0.0}, value, vertexAttributes);
}

int PolygonMesh::addVertex(const Point& position, const Point& normal, double value,
                           const double* vertexAttributes)
{
    data.vertices.push_back({position, normal, value});
    for (int a = 0; a < attributeCount; ++a)
        data.attributes.push_back(vertexAttributes[a]);
    data.openHead.push_back(-1);
    return vertexCount() - 1;
}

int PolygonMesh::takeOpenEdge(int a, int b)
{
    const int low = std::min(a, b);
    const int high = std::max(a, b);
    if (low >= static_cast<int>(data.openHead.size()))
        return -1;
    // The slot that holds the current edge's index, either the chain's head or the previous edge's
    // nextOpen, so unlinking needs no special case for the first edge.
    int* link = &data.openHead[low];
    while (*link >= 0) {
        const int e = *link;
        Edge& edge = data.edges[e];
        // The chain of low holds edges from low, so the edge joins low and high when its other end is high.
        if ((edge.vertices[0] == low ? edge.vertices[1] : edge.vertices[0]) == high) {
            *link = edge.nextOpen;
            // A closed edge is in no chain, so a third triangle on the same side gets a new edge
            // with the same two vertices.
            edge.nextOpen = -1;
            edge.open = false;
            return e;
        }
        link = &edge.nextOpen;
    }
    return -1;
}

int PolygonMesh::addOpenEdge(int a, int b)
{
    const int e = edgeCount();
    const int low = std::min(a, b);
    // The -1 has to be given: with this allocator a resize without a value would leave the new
    // heads uninitialised.
    if (low >= static_cast<int>(data.openHead.size()))
        data.openHead.resize(low + 1, -1);
    data.edges.push_back({{a, b}, data.openHead[low], true});
    data.openHead[low] = e;
    return e;
}

int PolygonMesh::addTriangle(int v0, int v1, int v2)
{
    const int taken01 = takeOpenEdge(v0, v1);
    const int taken12 = takeOpenEdge(v1, v2);
    const int taken20 = takeOpenEdge(v2, v0);
    const int e01 = taken01 >= 0 ? taken01 : addOpenEdge(v0, v1);
    const int e12 = taken12 >= 0 ? taken12 : addOpenEdge(v1, v2);
    const int e20 = taken20 >= 0 ? taken20 : addOpenEdge(v2, v0);
    // The corners as the stored edges give them: the first edge's two vertices, then the one the second edge
    // adds. Which of v0, v1, v2 comes first depends on which triangle created the first edge; an edge made
    // here runs as this triangle does, without reading it back.
    const std::array<int, 2> first = taken01 >= 0 ? data.edges[e01].vertices : std::array<int, 2>{v0, v1};
    const std::array<int, 2> second = taken12 >= 0 ? data.edges[e12].vertices : std::array<int, 2>{v1, v2};
    // Triangle 0, 1, 2 followed by 2, 1, 3: side 2-1 finds the edge stored as {1, 2}, side 1-3 is
    // new, so r is 3 and the corners become 1, 2, 3, the reverse of the order passed in.
    // orientTriangles settles the final order.
    const int r = (second[0] == first[0] || second[0] == first[1]) ? second[1] : second[0];
    data.triangles.push_back({{e01, e12, e20}, {first[0], first[1], r}, false});
    return triangleCount() - 1;
}

void PolygonMesh::resizeForFilling(int vertexCount, int edgeCount, int triangleCount)
{
    const auto n = static_cast<std::size_t>(vertexCount);
    // The counts are totals, not additions; elements already there keep their values.
    data.vertices.resize(n);
    data.attributes.resize(n * static_cast<std::size_t>(attributeCount));
    data.openHead.resize(n);
    data.edges.resize(static_cast<std::size_t>(edgeCount));
    data.triangles.resize(static_cast<std::size_t>(triangleCount));
}

void PolygonMesh::linkOpenEdges(std::span<const int> openEdges)
{
    // addOpenEdge puts each new edge at the head of its chain, and closing one unlinks it in place, so a
    // chain holds its open edges newest first.
    for (int e : openEdges) {
        // This must follow setEdge and setVertex, which write -1 to nextOpen and openHead and
        // would cut the chains again.
        Edge& edge = data.edges[e];
        int& head = data.openHead[std::min(edge.vertices[0], edge.vertices[1])];
        edge.nextOpen = head;
        head = e;
    }
}

void PolygonMesh::prepareNormals()
{
    for (Vertex& v : data.vertices)
        v.normal = {0.0, 0.0, 0.0};
}

void PolygonMesh::setVertexNormal(int vertex, double x, double y, double z)
{
    data.vertices[vertex].normal = {x, y, z};
}

void PolygonMesh::setVertexAttributes(int vertex, const double* vertexAttributes)
{
    // Attributes lie vertex after vertex: with 3 per vertex, vertex 2 owns entries 6 to 8.
    std::copy(vertexAttributes, vertexAttributes + attributeCount,
              data.attributes.begin() + static_cast<std::ptrdiff_t>(vertex) * attributeCount);
}

int PolygonMesh::triangleVertex(int triangle, int corner) const
{
    if (corner < 0 || corner > 2)
        return 0;
    const Triangle& t = data.triangles[triangle];
    if (corner == 0)
        return t.corners[0];
    // With corners {1, 2, 3} and flipped set, corner 1 reads 3 and corner 2 reads 2.
    return (corner == 1) != t.flipped ? t.corners[1] : t.corners[2];
}

void PolygonMesh::orientTriangles(int firstTriangle)
{
    orientTriangles(firstTriangle, triangleCount());
}

void PolygonMesh::orientTriangles(int firstTriangle, int endTriangle)
{
    for (auto it = data.triangles.begin() + firstTriangle; it != data.triangles.begin() + endTriangle; ++it) {
        Triangle& t = *it;
        const Vertex& p = data.vertices[t.corners[0]];
        const Vertex& q = data.vertices[t.corners[1]];
        const Vertex& r = data.vertices[t.corners[2]];
        // Computed from the stored corners, not the flipped reading, so a second run with
        // unchanged vertices gives the same flag. Changed normals need a new run.
        t.flipped = cornersFlip(p.position, q.position, r.position, p.normal, q.normal, r.normal);
    }
}

bool PolygonMesh::cornersFlip(const Point& pp, const Point& pq, const Point& pr, const Point& np,
                              const Point& nq, const Point& nr)
{
    const Point a{pr[0] - pq[0], pr[1] - pq[1], pr[2] - pq[2]};
    const Point b{pp[0] - pq[0], pp[1] - pq[1], pp[2] - pq[2]};
    // The cross product (r - q) x (p - q). For p (0, 0, 0), q (1, 0, 0), r (0, 1, 0) it is (0, 0,
    // 1), so normals along +z give a positive dot and no flip.
    const Point g{a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
    double dot = 0.0;
    for (int axis = 0; axis < 3; ++axis) {
        const double m = (np[axis] + nr[axis] + nq[axis]) * (1.0 / 3.0);
        dot += m * g[axis];
    }
    // Written as a negation so that NaN flips too, as does a zero dot from a triangle without area
    // or from zero normals.
    return !(dot > 0.0);
}

QVector<double> PolygonMesh::vertexAttributes(int vertex) const
{
    const auto begin = data.attributes.begin() + static_cast<std::ptrdiff_t>(vertex) * attributeCount;
    return QVector<double>(begin, begin + attributeCount);
}

QVector<int> PolygonMesh::openEdges() const
{
    QVector<int> result;
    // Goes by the open flags, not the chains, which would give the edges grouped by vertex and
    // newest first.
    for (int e = 0; e < edgeCount(); ++e) {
        if (data.edges[e].open)
            result.append(e);
    }
    return result;
}
