#include "PolygonMesh.h"
#include "SurfaceFixtures.h"

#include <gtest/gtest.h>

#include <array>

namespace {

using Point = PolygonMesh::Point;

// A mesh with the given vertex positions, every vertex carrying one attribute equal to its index.
PolygonMesh meshOf(std::initializer_list<Point> positions)
{
    PolygonMesh mesh;
    mesh.reserve(4, static_cast<int>(positions.size()), 1);
    for (const Point& p : positions) {
        const double index = mesh.vertexCount();
        mesh.addVertex(p, -index, &index);
    }
    return mesh;
}

std::array<int, 3> corners(const PolygonMesh& mesh, int t)
{
    return {mesh.triangleVertex(t, 0), mesh.triangleVertex(t, 1), mesh.triangleVertex(t, 2)};
}

TEST(PolygonMesh, VerticesKeepPositionValueAndAttributes)
{
    PolygonMesh mesh = meshOf({{1, 2, 3}, {4, 5, 6}});
    EXPECT_EQ(mesh.vertexCount(), 2);
    EXPECT_EQ(mesh.vertexPosition(1), (Point{4, 5, 6}));
    EXPECT_EQ(mesh.vertexCoordinate(0, 2), 3.0);
    EXPECT_EQ(mesh.vertexValue(1), -1.0);
    EXPECT_EQ(mesh.vertexAttributes(1), QVector<double>{1.0});

    const double replaced = 7.5;
    mesh.setVertexAttributes(0, &replaced);
    EXPECT_EQ(mesh.vertexAttributes(0), QVector<double>{7.5});
    EXPECT_EQ(mesh.vertexAttributes(1), QVector<double>{1.0});

    mesh.setVertexNormal(1, 0, 0, 1);
    EXPECT_EQ(mesh.vertexNormal(1, 2), 1.0);
    mesh.prepareNormals();
    EXPECT_EQ(mesh.vertexNormalVector(1), (Point{0, 0, 0}));
}

TEST(PolygonMesh, NeighboursShareTheirCommonEdge)
{
    PolygonMesh mesh = meshOf({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}});
    EXPECT_EQ(mesh.addTriangle(0, 1, 2), 0);
    EXPECT_EQ(mesh.addTriangle(2, 1, 3), 1);

    ASSERT_EQ(mesh.edgeCount(), 5);
    const std::array<std::array<int, 2>, 5> edges = {{{0, 1}, {1, 2}, {2, 0}, {1, 3}, {3, 2}}};
    for (int e = 0; e < 5; ++e)
        EXPECT_EQ(mesh.edgeVertices(e), edges[e]) << "edge " << e;
    EXPECT_EQ(mesh.openEdges(), (QVector<int>{0, 2, 3, 4}));
    // The second triangle's side 2-1 is the edge the first one created as 1-2.
    EXPECT_EQ(mesh.triangleEdge(1, 0), 1);
    EXPECT_EQ(corners(mesh, 1), (std::array<int, 3>{1, 2, 3}));
    EXPECT_EQ(mesh.triangleVertex(1, 3), 0);
    EXPECT_EQ(mesh.triangleVertex(1, -1), 0);
}

TEST(PolygonMesh, ClosingTriangleCreatesNoEdgeAndAThirdUserCreatesItAgain)
{
    // A tetrahedron added one face at a time: the last face finds all three of its sides open.
    PolygonMesh mesh = meshOf({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
    mesh.addTriangle(0, 1, 3);
    mesh.addTriangle(1, 2, 3);
    mesh.addTriangle(2, 0, 3);
    EXPECT_EQ(mesh.edgeCount(), 6);
    ASSERT_EQ(mesh.openEdges().size(), 3);
    mesh.addTriangle(0, 2, 1);
    EXPECT_EQ(mesh.edgeCount(), 6);
    EXPECT_TRUE(mesh.openEdges().isEmpty());

    // Orienting by normals pointing away from the centre makes the closed surface consistent.
    mesh.prepareNormals();
    for (int v = 0; v < 4; ++v) {
        const Point p = mesh.vertexPosition(v);
        mesh.setVertexNormal(v, p[0] - 0.25, p[1] - 0.25, p[2] - 0.25);
    }
    mesh.orientTriangles();
    const MeshTopology topology = meshTopology(mesh);
    EXPECT_TRUE(topology.closedAndOriented());
    EXPECT_EQ(topology.euler(), 2);

    // A fifth triangle on the edge 0-1, which two triangles already share, gets an edge of its own.
    const double none = 0;
    mesh.addVertex({0.5, -1, 0}, 0, &none);
    mesh.addTriangle(0, 1, 4);
    EXPECT_EQ(mesh.edgeCount(), 9);
    EXPECT_EQ(mesh.edgeVertices(6), (std::array<int, 2>{0, 1}));
    EXPECT_EQ(mesh.openEdges(), (QVector<int>{6, 7, 8}));
}

TEST(PolygonMesh, OrientationFollowsTheMeanNormal)
{
    struct Case
    {
        const char* name;
        std::array<Point, 3> positions;
        Point normal;
        std::array<int, 3> corners;
    };
    const Case cases[] = {
        {"counter-clockwise seen from the normal", {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}}, {0, 0, 1}, {0, 1, 2}},
        {"clockwise seen from the normal", {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}}, {0, 0, -1}, {0, 2, 1}},
        {"normal in the triangle's plane", {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}}, {1, 0, 0}, {0, 2, 1}},
        {"collinear corners", {{{0, 0, 0}, {1, 1, 1}, {2, 2, 2}}}, {0, 0, 1}, {0, 2, 1}},
    };
    for (const Case& c : cases) {
        PolygonMesh mesh = meshOf({c.positions[0], c.positions[1], c.positions[2]});
        mesh.addTriangle(0, 1, 2);
        mesh.prepareNormals();
        for (int v = 0; v < 3; ++v)
            mesh.setVertexNormal(v, c.normal[0], c.normal[1], c.normal[2]);
        mesh.orientTriangles();
        EXPECT_EQ(corners(mesh, 0), c.corners) << c.name;
    }
}

TEST(PolygonMesh, CornersFollowTheStoredEdgesWhateverTheirDirection)
{
    // Triangles that reuse stored edges in reverse start their corners at their first edge as it is stored;
    // the third corner is whichever end of the second edge is new.
    PolygonMesh mesh = meshOf({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}});
    mesh.addTriangle(0, 1, 2);
    mesh.addTriangle(0, 2, 3);
    mesh.addTriangle(3, 2, 1);
    EXPECT_EQ(corners(mesh, 1), (std::array<int, 3>{2, 0, 3}));
    EXPECT_EQ(corners(mesh, 2), (std::array<int, 3>{2, 3, 1}));
}

} // namespace
