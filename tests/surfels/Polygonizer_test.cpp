#include "ParallelFor.h"
#include "Polygonizer.h"
#include "SurfaceFixtures.h"
#include "SurfelGenerator.h"

#include <gtest/gtest.h>

#include <climits>

#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <set>
#include <string>

namespace {

using Point = PolygonMesh::Point;

// The field a test polygonizes, reached through the plain function the Polygonizer takes; it records how
// often and over which range it was called.
struct FieldUnderTest
{
    std::function<double(const Point&)> function;
    int calls = 0;
    Point low{1e300, 1e300, 1e300};
    Point high{-1e300, -1e300, -1e300};

    static FieldUnderTest& current()
    {
        static FieldUnderTest field;
        return field;
    }
    static void set(std::function<double(const Point&)> function) { current() = {std::move(function)}; }
    static double evaluate(const QVector<double>& point, double*)
    {
        FieldUnderTest& f = current();
        ++f.calls;
        const Point p{point[0], point[1], point[2]};
        for (int a = 0; a < 3; ++a) {
            f.low[a] = std::min(f.low[a], p[a]);
            f.high[a] = std::max(f.high[a], p[a]);
        }
        return f.function(p);
    }
};

// Runs the polygonizer and returns what it wrote to standard output.
std::string runCapturingOutput(Polygonizer& polygonizer)
{
    testing::internal::CaptureStdout();
    polygonizer.run();
    return testing::internal::GetCapturedStdout();
}

// A polygonizer of field over box with n cells per axis, already run, and what it wrote.
struct Polygonized
{
    std::unique_ptr<Polygonizer> polygonizer;
    std::string output;
    const PolygonMesh& mesh() const { return polygonizer->getMesh(); }
};

Polygonized polygonized(std::function<double(const Point&)> field, QVector<double> box, int n,
                        FieldFunction function = FieldUnderTest::evaluate, bool parallel = false,
                        Polygonizer::MeshFilling filling = Polygonizer::MeshFilling::automatic)
{
    FieldUnderTest::set(std::move(field));
    Polygonized run{std::make_unique<Polygonizer>(function), {}};
    run.polygonizer->setBoundingBox(std::move(box));
    run.polygonizer->setResolution({n, n, n});
    run.polygonizer->setComputeNormals(true);
    run.polygonizer->setParallelEvaluation(parallel);
    run.polygonizer->setMeshFilling(filling);
    run.output = runCapturingOutput(*run.polygonizer);
    return run;
}

// A field given by its values at the integer points of the box [0, n]^3, interpolated trilinearly between
// them. Polygonized with n cells per axis, its grid values are exactly the given ones.
struct GridField
{
    int n;
    std::vector<double> values;

    explicit GridField(int n_, double value = 1.0) : n(n_), values((n_ + 1) * (n_ + 1) * (n_ + 1), value) {}
    double& at(int i, int j, int k) { return values[(i * (n + 1) + j) * (n + 1) + k]; }
    double operator()(const Point& p) const
    {
        int base[3];
        double t[3];
        for (int a = 0; a < 3; ++a) {
            base[a] = std::clamp(static_cast<int>(std::floor(p[a])), 0, n - 1);
            t[a] = p[a] - base[a];
        }
        double sum = 0;
        for (int c = 0; c < 8; ++c) {
            const int d[3] = {c & 1, (c >> 1) & 1, (c >> 2) & 1};
            double w = 1;
            for (int a = 0; a < 3; ++a)
                w *= d[a] ? t[a] : 1 - t[a];
            sum += w * values[((base[0] + d[0]) * (n + 1) + base[1] + d[1]) * (n + 1) + base[2] + d[2]];
        }
        return sum;
    }
    QVector<double> box() const { return {0, 0, 0, double(n), double(n), double(n)}; }
};

Polygonized polygonized(const GridField& grid)
{
    return polygonized(grid, grid.box(), grid.n);
}

const std::string sevenBackspaces(7, '\b');
const std::string fourteenBackspaces(14, '\b');

// What a run writes when no vertex has a negative value, after the progress of the slabs.
std::string outputAfterSlabs(bool announceNormals)
{
    return sevenBackspaces + "100%   \n\nRARE CASE: 0\n\nSearch: FALSE\n" +
           (announceNormals ? "Normals calculation required for Attributes...\n" : "") +
           "Number of vertex to refine :0\n\nFirst Method :0\nSecond Method :0\nBoth mehods "
           ":0+0=0\nDifference :0\n";
}

TEST(Polygonizer, ResolutionAndBoxFallBacks)
{
    struct ResolutionCase
    {
        QVector<int> given;
        std::array<int, 3> used;
    };
    for (const ResolutionCase& c :
         {ResolutionCase{{18, 18, 18}, {18, 18, 18}}, ResolutionCase{{2, 3, 4}, {2, 3, 4}},
          ResolutionCase{{1, 18, 18}, {30, 30, 30}}, ResolutionCase{{18, 18, -5}, {30, 30, 30}},
          ResolutionCase{{18, 18}, {30, 30, 30}},
          // Grid indices would overflow 32 bits.
          ResolutionCase{{2000, 2000, 2000}, {30, 30, 30}}, ResolutionCase{{INT_MAX, 2, 2}, {30, 30, 30}}}) {
        Polygonizer p(FieldUnderTest::evaluate);
        p.setResolution({5, 5, 5});
        p.setResolution(c.given);
        EXPECT_EQ(p.getResolution(), c.used) << c.given.size() << " values, first " << c.given[0];
    }

    struct BoxCase
    {
        const char* name;
        QVector<double> given;
        bool taken;
    };
    const double nan = std::nan("");
    for (const BoxCase& c :
         {BoxCase{"valid", {-1, -2, -3, 1, 2, 3}, true}, BoxCase{"flat in x", {1, -1, -1, 1, 1, 1}, false},
          BoxCase{"inverted in z", {-1, -1, 1, 1, 1, -1}, false},
          BoxCase{"not a number", {-1, -1, nan, 1, 1, 1}, false},
          BoxCase{"infinite", {-1, -1, -HUGE_VAL, 1, 1, 1}, false},
          BoxCase{"five values", {-1, -1, -1, 1, 1}, false}}) {
        Polygonizer p(FieldUnderTest::evaluate);
        p.setBoundingBox({-5, -5, -5, 5, 5, 5});
        p.setBoundingBox(c.given);
        const Point low = c.taken ? Point{c.given[0], c.given[1], c.given[2]} : Point{-10, -10, -10};
        const Point high = c.taken ? Point{c.given[3], c.given[4], c.given[5]} : Point{10, 10, 10};
        EXPECT_EQ(p.getBoxMinimum(), low) << c.name;
        EXPECT_EQ(p.getBoxMaximum(), high) << c.name;
    }
}

// A box so far from the origin that its cells do not change a coordinate is polygonized as the default box.
TEST(Polygonizer, ABoxWhoseCellsRoundToNothingRunsAsTheDefaultBox)
{
    const Polygonized run = polygonized([](const Point&) { return 1.0; }, {1e20, 0, 0, 1e20 + 1e5, 1, 1}, 18);
    EXPECT_EQ(run.polygonizer->getBoxMinimum(), (std::array<double, 3>{-10, -10, -10}));
    EXPECT_EQ(run.polygonizer->getBoxMaximum(), (std::array<double, 3>{10, 10, 10}));
    EXPECT_EQ(FieldUnderTest::current().low, (Point{-10, -10, -10}));
}

TEST(Polygonizer, PositiveFieldIsSampledOncePerGridPointAndYieldsNothing)
{
    FieldUnderTest::set([](const Point&) { return 1.0; });
    Polygonizer p(FieldUnderTest::evaluate);
    p.setResolution({1, 18, 18}); // falls back to 30 cells per axis
    p.setBoundingBox({0, 0, 0, 0, 1, 1});
    p.setComputeNormals(true);
    const std::string output = runCapturingOutput(p);

    const FieldUnderTest& f = FieldUnderTest::current();
    EXPECT_EQ(f.calls, 31 * 31 * 31);
    EXPECT_EQ(f.low, (Point{-10, -10, -10}));
    EXPECT_NEAR(f.high[0], 10, 1e-9);
    EXPECT_EQ(p.getMesh().vertexCount(), 0);
    EXPECT_EQ(p.getMesh().triangleCount(), 0);
    EXPECT_NE(output.find("RARE CASE: 0\n"), std::string::npos);
}

TEST(Polygonizer, OutputOfARunWithoutCrossings)
{
    for (bool computeNormals : {true, false}) {
        FieldUnderTest::set([](const Point&) { return 1.0; });
        Polygonizer p(FieldUnderTest::evaluate);
        p.setResolution({2, 2, 2});
        p.setComputeNormals(computeNormals);
        EXPECT_EQ(runCapturingOutput(p), "Filling Function Grid \n" + sevenBackspaces + "0%   " +
                                             sevenBackspaces + "50%   " + sevenBackspaces + "100%   " +
                                             outputAfterSlabs(!computeNormals))
            << "compute normals " << computeNormals;
    }
}

TEST(Polygonizer, OutputOfASphereRunAtResolutionEighteen)
{
    // |p|^2 - 0.55 is convex along every grid edge, so every vertex placed by interpolation lies slightly
    // inside, where the value is negative: every vertex is counted for refinement.
    FieldUnderTest::set([](const Point& p) { return p[0] * p[0] + p[1] * p[1] + p[2] * p[2] - 0.55; });
    Polygonizer p(FieldUnderTest::evaluate);
    p.setBoundingBox({-1, -1, -1, 1, 1, 1});
    p.setResolution({18, 18, 18});
    p.setComputeNormals(true);
    const std::string output = runCapturingOutput(p);

    const int n = p.getMesh().vertexCount();
    ASSERT_GT(n, 100);
    for (int v = 0; v < n; ++v)
        ASSERT_LT(p.getMesh().vertexValue(v), 0.0) << v;
    std::string expected = "Filling Function Grid \n";
    for (int percent : {0, 5, 11, 16, 22, 27, 33, 38, 44, 50, 55, 61, 66, 72, 77, 83, 88, 94, 100})
        expected += sevenBackspaces + std::to_string(percent) + "%   ";
    expected += sevenBackspaces + "100%   \n\nRARE CASE: 0\n\nSearch: FALSE\n";
    expected += "Number of vertex to refine :" + std::to_string(n) + "\n";
    for (int v = 1; v <= n; ++v)
        expected += fourteenBackspaces + std::to_string(v) + "/" + std::to_string(n);
    expected +=
        "\nFirst Method :0\nSecond Method :0\nBoth mehods :0+0=0\nDifference :" + std::to_string(n) + "\n";
    EXPECT_EQ(output, expected);
}

TEST(Polygonizer, GridValueOnTheSurfaceIsMovedOutside)
{
    // x = 0 is a grid plane of this box: its nine points are rare cases and take the value 0.0001 with the
    // sign of the outside, so the only crossings are on the edges from x = -1 to x = 0, where interpolation
    // towards 0.0001 stops just short of 0.
    FieldUnderTest::set([](const Point& p) { return p[0]; });
    Polygonizer p(FieldUnderTest::evaluate);
    p.setBoundingBox({-1, -1, -1, 1, 1, 1});
    p.setResolution({2, 2, 2});
    const std::string output = runCapturingOutput(p);

    EXPECT_NE(output.find("RARE CASE: 9\n\n"), std::string::npos);
    const PolygonMesh& mesh = p.getMesh();
    ASSERT_EQ(mesh.vertexCount(), 9);
    for (int v = 0; v < 9; ++v)
        EXPECT_DOUBLE_EQ(mesh.vertexCoordinate(v, 0), -1 + 1 / 1.0001) << v;
    EXPECT_EQ(mesh.triangleCount(), 8);
}

TEST(Polygonizer, PlaneGivesVerticesOnItWithTheNormalAgainstTheGradient)
{
    const Polygonized p = polygonized([](const Point& q) { return q[0] - 0.5; }, {0, 0, 0, 1, 1, 1}, 3);
    const PolygonMesh& mesh = p.mesh();
    ASSERT_EQ(mesh.vertexCount(), 16);
    EXPECT_EQ(mesh.triangleCount(), 18);
    for (int v = 0; v < mesh.vertexCount(); ++v) {
        EXPECT_NEAR(mesh.vertexCoordinate(v, 0), 0.5, 1e-12) << v;
        EXPECT_NEAR(mesh.vertexValue(v), 0.0, 1e-12) << v;
        EXPECT_EQ(mesh.vertexNormalVector(v), (Point{-1, 0, 0})) << v;
    }
    // Corners run counter-clockwise seen from -x, where the normals point.
    for (int t = 0; t < mesh.triangleCount(); ++t) {
        const Point a = mesh.vertexPosition(mesh.triangleVertex(t, 0));
        const Point b = mesh.vertexPosition(mesh.triangleVertex(t, 1));
        const Point c = mesh.vertexPosition(mesh.triangleVertex(t, 2));
        const double crossX = (b[1] - a[1]) * (c[2] - a[2]) - (b[2] - a[2]) * (c[1] - a[1]);
        EXPECT_LT(crossX, 0.0) << t;
    }
}

TEST(Polygonizer, FlatFieldAtAVertexGivesAZeroNormal)
{
    // A step: the value does not change within the normal step of any vertex.
    const Polygonized run =
        polygonized([](const Point& q) { return q[0] < 0.5 ? -1.0 : 1.0; }, {0, 0, 0, 1, 1, 1}, 2);
    const std::string& output = run.output;
    const PolygonMesh& mesh = run.mesh();
    ASSERT_EQ(mesh.vertexCount(), 9);
    for (int v = 0; v < 9; ++v)
        EXPECT_EQ(mesh.vertexNormalVector(v), (Point{0, 0, 0}));
    std::size_t messages = 0;
    for (std::size_t at = output.find("Normal Length of Zero Error!\n"); at != std::string::npos;
         at = output.find("Normal Length of Zero Error!\n", at + 1))
        ++messages;
    EXPECT_EQ(messages, 9u);
}

TEST(Polygonizer, CornerCutOffGivesOneTriangleAndAnInnerPointAClosedSurface)
{
    GridField corner(2);
    corner.at(0, 0, 0) = -1;
    const Polygonized p = polygonized(corner);
    EXPECT_EQ(p.mesh().vertexCount(), 3);
    EXPECT_EQ(p.mesh().triangleCount(), 1);

    // An inner grid point below the surface is a corner of all eight cells around it.
    GridField inner(2);
    inner.at(1, 1, 1) = -1;
    const Polygonized q = polygonized(inner);
    EXPECT_EQ(q.mesh().triangleCount(), 8);
    const MeshTopology topology = meshTopology(q.mesh());
    EXPECT_TRUE(topology.closedAndOriented());
    EXPECT_EQ(topology.euler(), 2);
}

TEST(Polygonizer, FaceCutStraightThroughGivesTwoTrianglesPerCell)
{
    // The plane x = 0.5 crosses the x edges 1, 3, 5 and 7 of the cells of the first column; in the loop
    // 1-3-7-5 edge 1 goes first, with its neighbours 3 and 5.
    const Polygonized p = polygonized([](const Point& q) { return q[0] - 0.5; }, {0, 0, 0, 2, 2, 2}, 2);
    const PolygonMesh& mesh = p.mesh();
    ASSERT_EQ(mesh.triangleCount(), 8);
    const auto vertexAt = [&](int t, int corner) {
        return mesh.vertexPosition(mesh.triangleVertex(t, corner));
    };
    EXPECT_EQ(vertexAt(0, 0), (Point{0.5, 1, 0}));
    std::set<Point> first = {vertexAt(0, 1), vertexAt(0, 2)};
    EXPECT_EQ(first, (std::set<Point>{{0.5, 0, 0}, {0.5, 1, 1}}));
    std::set<Point> second = {vertexAt(1, 0), vertexAt(1, 1), vertexAt(1, 2)};
    EXPECT_EQ(second, (std::set<Point>{{0.5, 0, 0}, {0.5, 1, 1}, {0.5, 0, 1}}));
}

TEST(Polygonizer, SaddleDecidesWhichCornersOfAnAmbiguousFaceStayApart)
{
    // Face z = 0 of the first cell holds u0..u3 at its corners (0,0,0), (0,1,0), (1,1,0), (1,0,0); all other
    // grid values are 1. The two negative corners each belong to one more cell, which cuts them off alone.
    struct Case
    {
        double u[4];
        int triangles; // 1 + 1 in the neighbours, plus 2 (apart) or 4 (joined by a hexagon) in the first cell
    };
    for (const Case& c : {Case{{2, -1, 1, -1}, 4}, Case{{1, -1, 1, -2}, 6}}) {
        GridField grid(2);
        grid.at(0, 0, 0) = c.u[0];
        grid.at(0, 1, 0) = c.u[1];
        grid.at(1, 1, 0) = c.u[2];
        grid.at(1, 0, 0) = c.u[3];
        const Polygonized p = polygonized(grid);
        EXPECT_EQ(p.mesh().triangleCount(), c.triangles) << "u0 = " << c.u[0];
    }
}

TEST(Polygonizer, NeighbourCellsAgreeOnEveryAmbiguousFace)
{
    // Signs alternating from grid point to grid point make every face ambiguous; random magnitudes make
    // the saddle fall on both sides of the crossing. Two cells that disagreed on a face would leave an edge
    // with an odd number of triangles inside the box: one from the cell that joined the pair, none or two
    // from the other. (Both cells may cut their loops along the same pair of crossings of the face between
    // them, so some edges carry four triangles.)
    std::mt19937 random(7);
    std::uniform_real_distribution<double> magnitude(0.2, 1.0);
    GridField grid(6);
    for (int i = 0; i <= 6; ++i)
        for (int j = 0; j <= 6; ++j)
            for (int k = 0; k <= 6; ++k)
                grid.at(i, j, k) = ((i + j + k) % 2 ? -1 : 1) * magnitude(random);
    const Polygonized p = polygonized(grid);
    const PolygonMesh& mesh = p.mesh();
    const MeshTopology topology = meshTopology(mesh);
    EXPECT_GT(topology.faces, 500);
    const auto onBoxFace = [&](const std::array<int, 2>& edge) {
        for (int a = 0; a < 3; ++a) {
            for (double side : {0.0, 6.0}) {
                if (mesh.vertexCoordinate(edge[0], a) == side && mesh.vertexCoordinate(edge[1], a) == side)
                    return true;
            }
        }
        return false;
    };
    EXPECT_FALSE(topology.oddEdges.empty());
    for (const std::array<int, 2>& edge : topology.oddEdges)
        EXPECT_TRUE(onBoxFace(edge)) << "hole at the edge " << edge[0] << "-" << edge[1];
}

class PolygonizedPrimitive : public testing::TestWithParam<SurfaceCase>
{
};

TEST_P(PolygonizedPrimitive, IsClosedOrientedAndItsNormalsPointInside)
{
    const SurfaceCase& s = GetParam();
    std::unique_ptr<VomexPrimitive> primitive(s.make());
    SurfelGenerator::setCurrentPrimitive(primitive.get());
    const BoundingBox box = s.boxFor(primitive.get());
    const Polygonized p = polygonized({}, box, 18, SurfelGenerator::evaluateCurrentPrimitive);
    const PolygonMesh& mesh = p.mesh();

    const MeshTopology topology = meshTopology(mesh);
    EXPECT_TRUE(topology.closedAndOriented())
        << topology.rimEdges.size() << " rim, " << topology.overusedEdges << " overused, "
        << topology.misorientedEdges << " misoriented edges of " << topology.edges;
    EXPECT_EQ(topology.euler(), s.euler);
    EXPECT_EQ(topology.vertices, mesh.vertexCount());

    // The primitive's value rises along every vertex normal.
    const double h = (box[3] - box[0]) / 18 * 0.25;
    for (int v = 0; v < mesh.vertexCount(); ++v) {
        const Point x = mesh.vertexPosition(v);
        const Point n = mesh.vertexNormalVector(v);
        const auto value = [&](double t) {
            return primitive->getValue(
                Vector3D(float(x[0] + t * n[0]), float(x[1] + t * n[1]), float(x[2] + t * n[2])));
        };
        ASSERT_GT(value(h), value(-h)) << "vertex " << v;
    }
}

INSTANTIATE_TEST_SUITE_P(Surfaces, PolygonizedPrimitive, testing::ValuesIn(surfaceCases()), surfaceCaseName);

// Two meshes element by element: vertices with position, value, normal and attributes, the edges, the open
// edges, and the triangles by edges and by oriented corners.
void expectSameMesh(const PolygonMesh& expected, const PolygonMesh& actual)
{
    ASSERT_EQ(actual.vertexCount(), expected.vertexCount());
    ASSERT_EQ(actual.edgeCount(), expected.edgeCount());
    ASSERT_EQ(actual.triangleCount(), expected.triangleCount());
    for (int v = 0; v < expected.vertexCount(); ++v) {
        ASSERT_EQ(actual.vertexPosition(v), expected.vertexPosition(v)) << "vertex " << v;
        ASSERT_EQ(actual.vertexValue(v), expected.vertexValue(v)) << "vertex " << v;
        ASSERT_EQ(actual.vertexNormalVector(v), expected.vertexNormalVector(v)) << "vertex " << v;
        ASSERT_EQ(actual.vertexAttributes(v), expected.vertexAttributes(v)) << "vertex " << v;
    }
    for (int e = 0; e < expected.edgeCount(); ++e)
        ASSERT_EQ(actual.edgeVertices(e), expected.edgeVertices(e)) << "edge " << e;
    EXPECT_EQ(actual.openEdges(), expected.openEdges());
    for (int t = 0; t < expected.triangleCount(); ++t) {
        for (int i = 0; i < 3; ++i) {
            ASSERT_EQ(actual.triangleEdge(t, i), expected.triangleEdge(t, i)) << "triangle " << t;
            ASSERT_EQ(actual.triangleVertex(t, i), expected.triangleVertex(t, i)) << "triangle " << t;
        }
    }
}

// A thread-safe field that leaves attributes depending on the point: a sphere of radius 0.7.
double fieldWithAttributes(const QVector<double>& p, double* attributes)
{
    attributes[0] = p[0];
    attributes[1] = p[1] * p[2];
    attributes[2] = -p[2];
    return p[0] * p[0] + p[1] * p[1] + p[2] * p[2] - 0.49;
}

TEST(Polygonizer, ParallelEvaluationGivesTheMeshAndOutputOfOneThread)
{
    // Resolutions with fewer slabs than cores and with many, and an odd one.
    for (const SurfaceCase& s : surfaceCases()) {
        std::unique_ptr<VomexPrimitive> primitive(s.make());
        SurfelGenerator::setCurrentPrimitive(primitive.get());
        for (int n : {3, 18, 31}) {
            const BoundingBox box = s.boxFor(primitive.get());
            const Polygonized one = polygonized({}, box, n, SurfelGenerator::evaluateCurrentPrimitive, false);
            const Polygonized many = polygonized({}, box, n, SurfelGenerator::evaluateCurrentPrimitive, true);
            SCOPED_TRACE(std::string(s.name) + " at " + std::to_string(n) + " cells");
            EXPECT_EQ(many.output, one.output);
            expectSameMesh(one.mesh(), many.mesh());
        }
    }
    // The second box cuts the sphere on its last planes: the cells there use vertices numbered after all
    // the interior ones, so the mesh is filled in a different way than while the slabs are placed.
    for (const QVector<double>& box :
         {QVector<double>{-1, -1, -1, 1, 1, 1}, QVector<double>{-1, -1, -1, 0.3, 0.4, 0.5}}) {
        const Polygonized one = polygonized({}, box, 20, fieldWithAttributes, false);
        const Polygonized many = polygonized({}, box, 20, fieldWithAttributes, true);
        ASSERT_GT(one.mesh().vertexCount(), 100);
        EXPECT_EQ(one.mesh().vertexAttributes(0)[2], -one.mesh().vertexCoordinate(0, 2));
        EXPECT_EQ(many.output, one.output);
        expectSameMesh(one.mesh(), many.mesh());
    }
}

// The grid field that sharedGridValue evaluates. The function only reads it, so it may run on several
// threads at once, and leaves attributes that depend on the point.
const GridField* sharedGrid = nullptr;

double sharedGridValue(const QVector<double>& p, double* attributes)
{
    attributes[0] = p[0] - p[1];
    attributes[1] = p[2];
    attributes[2] = p[0] * p[2];
    return (*sharedGrid)({p[0], p[1], p[2]});
}

TEST(Polygonizer, ParallelEvaluationNumbersEdgesSharedBetweenSlabsAsOneThread)
{
    // Grids with many ambiguous faces: the cells on both sides of an x plane may cut their loops along the
    // same pair of crossings, so an edge between two slabs can be made, closed and made again, and sides
    // on the box faces leave edges open. The one-thread run adds the triangles one by one; the parallel runs
    // fill the mesh on every thread, on the calling thread, and as the polygonizer chooses.
    struct Case
    {
        const char* name;
        int n;
        bool alternating; // signs alternating from grid point to grid point, else random
        double negatives; // the share of random grid points below the surface
        unsigned seed;
    };
    for (const Case& c : {Case{"alternating", 12, true, 0.0, 7}, Case{"random", 16, false, 0.5, 11},
                          Case{"alternating, odd", 15, true, 0.0, 3}, Case{"sparse", 56, false, 0.03, 5}}) {
        std::mt19937 random(c.seed);
        std::uniform_real_distribution<double> magnitude(0.2, 1.0);
        std::bernoulli_distribution negative(c.negatives);
        GridField grid(c.n);
        for (int i = 0; i <= c.n; ++i)
            for (int j = 0; j <= c.n; ++j)
                for (int k = 0; k <= c.n; ++k) {
                    const bool below = c.alternating ? (i + j + k) % 2 != 0 : negative(random);
                    grid.at(i, j, k) = (below ? -1 : 1) * magnitude(random);
                }
        sharedGrid = &grid;
        SCOPED_TRACE(c.name);
        const Polygonized one = polygonized({}, grid.box(), c.n, sharedGridValue, false);
        ASSERT_GT(one.mesh().triangleCount(), 1000);
        EXPECT_FALSE(one.mesh().openEdges().isEmpty());
        for (const auto filling :
             {Polygonizer::MeshFilling::onEveryThread, Polygonizer::MeshFilling::onCallingThread,
              Polygonizer::MeshFilling::automatic}) {
            SCOPED_TRACE(int(filling));
            const Polygonized many = polygonized({}, grid.box(), c.n, sharedGridValue, true, filling);
            EXPECT_EQ(many.output, one.output);
            expectSameMesh(one.mesh(), many.mesh());
        }
        sharedGrid = nullptr;
    }
}

TEST(Polygonizer, PolygonizersOnThePoolsThreadsAtOnceEachGiveTheOneThreadMesh)
{
    // Four runs with parallel evaluation inside one parallelFor: each runs on the thread that took its block,
    // at the same time as the others, and must leave the mesh of a run on one thread alone.
    constexpr int runs = 4;
    const auto boxOf = [](int r) {
        const double s = 0.8 + 0.1 * r;
        return QVector<double>{-s, -s * 0.9, -s * 1.1, s * 1.2, s, s};
    };
    std::vector<Polygonized> expected;
    for (int r = 0; r < runs; ++r)
        expected.push_back(polygonized({}, boxOf(r), 14 + 3 * r, fieldWithAttributes, false));
    std::vector<std::unique_ptr<Polygonizer>> together(runs);
    testing::internal::CaptureStdout();
    parallelFor(runs, 1, [&](std::size_t begin, std::size_t) {
        const int r = static_cast<int>(begin);
        auto p = std::make_unique<Polygonizer>(fieldWithAttributes);
        p->setBoundingBox(boxOf(r));
        p->setResolution({14 + 3 * r, 14 + 3 * r, 14 + 3 * r});
        p->setComputeNormals(true);
        p->setParallelEvaluation(true);
        p->run();
        together[r] = std::move(p);
    });
    testing::internal::GetCapturedStdout();
    for (int r = 0; r < runs; ++r) {
        SCOPED_TRACE("run " + std::to_string(r));
        ASSERT_GT(expected[r].mesh().triangleCount(), 100);
        expectSameMesh(expected[r].mesh(), together[r]->getMesh());
    }
}

} // namespace
