#pragma once

#include <QVector>

#include <array>
#include <cstdint>
#include <vector>

// The triangle mesh a Polygonizer fills: vertices with position, field value, normal and attributes, and
// triangles that share their edges. A triangle is stored as three edge indices; an edge that a later triangle
// uses again is taken from the edges still open instead of being created twice. Nothing is ever removed, so
// every index handed out stays valid for the mesh's lifetime. Indices passed in are not checked.
class PolygonMesh final
{
public:
    using Point = std::array<double, 3>;

    // Capacity for triangleCapacity triangles, vertexCapacity vertices and (2 * triangleCapacity) / 3 edges;
    // every vertex carries attributesPerVertex attributes.
    void reserve(int triangleCapacity, int vertexCapacity, int attributesPerVertex);

    // Appends a vertex with normal (0, 0, 0) and returns its index; vertexAttributes holds attributeCount
    // values.
    int addVertex(const Point& position, double value, const double* vertexAttributes);
    // Appends the triangle v0, v1, v2 (three distinct vertices) and returns its index. A side that matches an
    // open edge, in either direction, reuses it and closes it; the other sides become new open edges.
    int addTriangle(int v0, int v1, int v2);

    // Gives every vertex the normal (0, 0, 0).
    void prepareNormals();
    void setVertexNormal(int vertex, double x, double y, double z);
    // Copies attributeCount values from vertexAttributes.
    void setVertexAttributes(int vertex, const double* vertexAttributes);
    // Orders the corners of every triangle so that they run counter-clockwise seen from the side its
    // vertices' mean normal points to.
    void orientTriangles();

    int vertexCount() const { return static_cast<int>(values.size()); }
    int triangleCount() const { return static_cast<int>(triangles.size()); }
    // The vertex at corner 0, 1 or 2 of the triangle in its current order; 0 for any other corner.
    int triangleVertex(int triangle, int corner) const;
    double vertexCoordinate(int vertex, int axis) const { return positions[3 * vertex + axis]; }
    double vertexNormal(int vertex, int axis) const { return normals[3 * vertex + axis]; }
    double vertexValue(int vertex) const { return values[vertex]; }
    Point vertexPosition(int vertex) const;
    Point vertexNormalVector(int vertex) const;
    // attributeCount values of the vertex.
    QVector<double> vertexAttributes(int vertex) const;

    int edgeCount() const { return static_cast<int>(edges.size()); }
    // The two vertices of an edge, in the order of the triangle that created it.
    std::array<int, 2> edgeVertices(int edge) const { return edges[edge]; }
    // Edge e of side 0 (corners 0-1), 1 (1-2) or 2 (2-0) of the triangle as it was added.
    int triangleEdge(int triangle, int side) const { return triangles[triangle][side]; }
    // The edges no second triangle has used yet, in creation order.
    QVector<int> openEdges() const;

private:
    // The open edge joining a and b, taken out of the open set, or -1.
    int takeOpenEdge(int a, int b);
    int addOpenEdge(int a, int b);

    int attributeCount = 0;
    std::vector<double> positions; // 3 per vertex
    std::vector<double> values;
    std::vector<double> normals;    // 3 per vertex
    std::vector<double> attributes; // attributeCount per vertex
    std::vector<std::array<int, 2>> edges;
    std::vector<std::array<int, 3>> triangles; // edges of the sides 0-1, 1-2, 2-0 as added
    std::vector<std::array<int, 3>> corners;   // p, q (the first edge's vertices) and r (the third vertex)
    std::vector<std::uint8_t> flipped;         // the orientation flag: 1 when corners 1 and 2 read swapped

    // Open edges hang in one chain per vertex, the vertex with the smaller index of the two, so finding the
    // open edge of a side walks only the few open edges around one vertex instead of the whole open front.
    std::vector<int> openHead;      // per vertex: first open edge of its chain, -1 when none
    std::vector<int> openNext;      // per edge: the next open edge in the same chain, -1 at the end
    std::vector<std::uint8_t> open; // per edge: 1 while the edge is open
};
