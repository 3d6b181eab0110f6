#pragma once

#include <QVector>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

// The triangle mesh a Polygonizer fills: vertices with position, field value, normal and attributes, and
// triangles that share their edges. A triangle is stored as three edge indices; an edge that a later triangle
// uses again is taken from the edges still open instead of being created twice. Nothing is ever removed, so
// every index handed out stays valid for the mesh's lifetime. Indices passed in are not checked.
class PolygonMesh final
{
public:
    using Point = std::array<double, 3>;

    PolygonMesh() = default;
    // Leaves the mesh's storage to the next mesh that is reserved.
    ~PolygonMesh();
    PolygonMesh(const PolygonMesh&) = default;
    PolygonMesh(PolygonMesh&&) = default;
    PolygonMesh& operator=(const PolygonMesh&) = default;
    PolygonMesh& operator=(PolygonMesh&&) = default;

    // Capacity for triangleCapacity triangles, vertexCapacity vertices and (3 * triangleCapacity) / 2 edges;
    // every vertex carries attributesPerVertex attributes. An empty mesh takes over the storage a destroyed
    // mesh left, since fresh storage costs a page fault for every 4 KB first written.
    void reserve(int triangleCapacity, int vertexCapacity, int attributesPerVertex);

    // Appends a vertex with normal (0, 0, 0) and returns its index; vertexAttributes holds attributeCount
    // values.
    int addVertex(const Point& position, double value, const double* vertexAttributes);
    // Appends a vertex with the given normal and returns its index.
    int addVertex(const Point& position, const Point& normal, double value, const double* vertexAttributes);
    // Appends the triangle v0, v1, v2 (three distinct vertices) and returns its index. A side that matches an
    // open edge, in either direction, reuses it and closes it; the other sides become new open edges.
    int addTriangle(int v0, int v1, int v2);

    // Filling by index, for a mesh built on several threads: resizeForFilling sets the counts and leaves the
    // new elements undefined; then every new vertex, edge and triangle is set exactly once, distinct indices
    // from any threads at once, and linkOpenEdges ends the filling. Given the vertices, edges and triangles
    // addVertex and addTriangle would make, in their order, the mesh is the one they build.
    void resizeForFilling(int vertexCount, int edgeCount, int triangleCount);
    void setVertex(int vertex, const Point& position, const Point& normal, double value,
                   const double* vertexAttributes)
    {
        data.vertices[vertex] = {position, normal, value};
        std::copy(vertexAttributes, vertexAttributes + attributeCount,
                  data.attributes.begin() + static_cast<std::ptrdiff_t>(vertex) * attributeCount);
        data.openHead[vertex] = -1;
    }
    // The edge from a to b, in the order of the triangle that created it; open when no second triangle uses
    // it.
    void setEdge(int edge, int a, int b, bool open) { data.edges[edge] = {{a, b}, -1, open}; }
    // A triangle as addTriangle stores it: the edges of its sides 0-1, 1-2 and 2-0, and its corners, the
    // first edge's two vertices in that edge's order and then the third vertex; flipped as cornersFlip
    // gives it for them.
    void setTriangle(int triangle, const std::array<int, 3>& edges, const std::array<int, 3>& corners,
                     bool flipped)
    {
        data.triangles[triangle] = {edges, corners, flipped};
    }
    // Chains the open edges, every one of them in ascending order, as addTriangle would have left them for
    // the triangles added next.
    void linkOpenEdges(std::span<const int> openEdges);

    // Gives every vertex the normal (0, 0, 0).
    void prepareNormals();
    void setVertexNormal(int vertex, double x, double y, double z);
    // Copies attributeCount values from vertexAttributes.
    void setVertexAttributes(int vertex, const double* vertexAttributes);
    // Orders the corners of every triangle from firstTriangle on so that they run counter-clockwise seen from
    // the side its vertices' mean normal points to. A triangle's order depends on its own vertices alone, so
    // the triangles can be oriented in batches as soon as their vertices have their normals.
    void orientTriangles(int firstTriangle = 0);
    // The same for the triangles from firstTriangle up to endTriangle.
    void orientTriangles(int firstTriangle, int endTriangle);
    // Whether the orientation pass reads corners 1 and 2 of a triangle swapped, from the positions and
    // normals of its corners p, q and r as stored.
    static bool cornersFlip(const Point& p, const Point& q, const Point& r, const Point& np, const Point& nq,
                            const Point& nr);

    int vertexCount() const { return static_cast<int>(data.vertices.size()); }
    int triangleCount() const { return static_cast<int>(data.triangles.size()); }
    // The vertex at corner 0, 1 or 2 of the triangle in its current order; 0 for any other corner.
    int triangleVertex(int triangle, int corner) const;
    double vertexCoordinate(int vertex, int axis) const { return data.vertices[vertex].position[axis]; }
    double vertexNormal(int vertex, int axis) const { return data.vertices[vertex].normal[axis]; }
    double vertexValue(int vertex) const { return data.vertices[vertex].value; }
    Point vertexPosition(int vertex) const { return data.vertices[vertex].position; }
    Point vertexNormalVector(int vertex) const { return data.vertices[vertex].normal; }
    // attributeCount values of the vertex.
    QVector<double> vertexAttributes(int vertex) const;

    int edgeCount() const { return static_cast<int>(data.edges.size()); }
    // The two vertices of an edge, in the order of the triangle that created it.
    std::array<int, 2> edgeVertices(int edge) const { return data.edges[edge].vertices; }
    // Edge e of side 0 (corners 0-1), 1 (1-2) or 2 (2-0) of the triangle as it was added.
    int triangleEdge(int triangle, int side) const { return data.triangles[triangle].edges[side]; }
    // The edges no second triangle has used yet, in creation order.
    QVector<int> openEdges() const;

private:
    // The open edge joining a and b, taken out of the open set, or -1.
    int takeOpenEdge(int a, int b);
    int addOpenEdge(int a, int b);

    // Position and normal side by side: the orientation pass reads both for every corner.
    struct Vertex
    {
        Point position;
        Point normal;
        double value;
    };
    // Open edges hang in one chain per vertex, the vertex with the smaller index of the two, so finding the
    // open edge of a side walks only the few open edges around one vertex instead of the whole open front.
    struct Edge
    {
        std::array<int, 2> vertices; // in the order of the triangle that created the edge
        int nextOpen;                // the next open edge in the same chain, -1 at the end
        bool open;
    };
    struct Triangle
    {
        std::array<int, 3> edges;   // of the sides 0-1, 1-2, 2-0 as added
        std::array<int, 3> corners; // p, q (the first edge's vertices) and r (the third vertex)
        bool flipped;               // the orientation flag: corners 1 and 2 read swapped
    };

    // Makes the elements that resize adds without a value uninitialised: resizeForFilling is followed by a
    // write of every element, and zeroing them first would cost another pass over the whole mesh.
    template <typename T> struct UninitialisedAllocator : std::allocator<T>
    {
        template <typename U> struct rebind
        {
            using other = UninitialisedAllocator<U>;
        };
        UninitialisedAllocator() = default;
        template <typename U> UninitialisedAllocator(const UninitialisedAllocator<U>&) noexcept {}
        template <typename U> void construct(U* p) noexcept { ::new (static_cast<void*>(p)) U; }
        template <typename U, typename... Args> void construct(U* p, Args&&... args)
        {
            std::construct_at(p, std::forward<Args>(args)...);
        }
    };
    template <typename T> using Array = std::vector<T, UninitialisedAllocator<T>>;

    struct Storage
    {
        Array<Vertex> vertices;
        Array<double> attributes; // attributeCount per vertex
        Array<int> openHead;      // per vertex: first open edge of its chain, -1 when none
        Array<Edge> edges;
        Array<Triangle> triangles;
    };
    // Empties left, keeps it with its capacity as the meshes' SpareStorage for the next mesh, and returns the
    // storage an earlier mesh left there.
    static Storage exchangeSpare(Storage left);

    int attributeCount = 0;
    Storage data;
};
