#pragma once

#include "PolygonMesh.h"

#include <QVector>

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

// An implicit field: the point (x, y, z) and the attribute array of the Polygonizer, which the function may
// write.
using FieldFunction = double (*)(const QVector<double>& point, double* attributes);

// Turns an implicit field into a triangle mesh of the surface where the field equals its iso value (0),
// sampling it on a regular grid inside an axis-aligned box. Each grid edge whose ends lie on different sides
// of the surface gets one vertex; each grid cell joins its crossings face by face, ambiguous faces decided by
// the bilinear saddle, and cuts the resulting loops into triangles. Vertex normals come from forward
// differences of the field and point towards falling values. Progress and statistics are written to standard
// output. Build it, configure it, run it once, read the mesh; the object owns attributes and mesh, while the
// grids of a run are scratch storage handed on to the next run.
class Polygonizer
{
public:
    explicit Polygonizer(FieldFunction field);
    virtual ~Polygonizer();
    Polygonizer(const Polygonizer&) = delete;
    Polygonizer& operator=(const Polygonizer&) = delete;

    // xmin, ymin, zmin, xmax, ymax, zmax; with fewer than six values, a value that is not finite, or min not
    // below max on every axis, the box from (-10, -10, -10) to (10, 10, 10) is used instead.
    void setBoundingBox(QVector<double> box);
    // Cells along x, y and z; with fewer than three values, any of them below 2, or more than maxGridPoints
    // grid points, 30 on every axis. A box whose cells would be too small to change its coordinates is
    // replaced by the default box when the polygonizer runs.
    void setResolution(QVector<int> resolution);
    static constexpr std::int64_t maxGridPoints = INT32_MAX / 4;
    void setComputeNormals(bool on) { computeNormals = on; }
    // Lets run call the field function on several threads at once, one per core, each thread with a point
    // and an attribute array of its own. Only for a thread-safe field function whose value and attribute
    // output depend on the point alone; the mesh, the console output and their order stay the same. Off at
    // construction.
    void setParallelEvaluation(bool on) { parallelEvaluation = on; }
    // With parallel evaluation, whether every thread fills the mesh as well, or the calling thread alone
    // while the others sample and place. Filling on every thread costs more work in all and pays only where
    // one thread would fall behind the others, so by default (automatic) it is chosen where at least five
    // threads work and each has four slabs or more. The mesh is the same either way.
    enum class MeshFilling
    {
        automatic,
        onEveryThread,
        onCallingThread
    };
    void setMeshFilling(MeshFilling filling) { meshFilling = filling; }

    // The whole polygonization; afterwards the mesh holds the result.
    void run();

    const PolygonMesh& getMesh() const { return mesh; }
    std::array<double, 3> getBoxMinimum() const { return boxMin; }
    std::array<double, 3> getBoxMaximum() const { return boxMax; }
    std::array<int, 3> getResolution() const { return cells; }

private:
    static constexpr int attributeCount = 3;
    static constexpr double isoValue = 0.0;
    // |isoValue * 0.00001|, or 0.00001 for the iso value 0. Grid values closer than this to the iso value are
    // moved off it, so that no grid value lies on the surface.
    static constexpr double rareCaseTolerance = 0.00001;
    // Divides the starting distance of the attribute searches; at 1 they start beyond their limit.
    static constexpr int refinementDivisor = 1;

    // The point and the attribute array one thread hands to the field function.
    class Sampler;
    class SlabProgress;
    // A thread's scratch storage for numbering the edges of the mesh slab by slab.
    struct EdgeLinker;
    // The tasks holding the vertices placed from one slab of grid points, which numbers its vertices
    // across them.
    struct SlabTasks;
    // How far the mesh is filled: the vertices of the tasks before nextTask and the triangles of the cell
    // slabs before nextTriangleSlab are in it, with zeroNormals vertices among them that have a zero normal.
    struct MeshFill
    {
        std::size_t nextTask = 0;
        int nextTriangleSlab = 0;
        int zeroNormals = 0;
    };

    // A grid edge that received a vertex: the vertex's position, the field value and the attributes the
    // evaluation there left, the normal, and the grid index of the edge's start.
    struct EdgeVertex
    {
        EdgeVertex(double x, double y, double z, double value_, const double* fieldAttributes, int slot_)
            : position{x, y, z},
              value(value_), attributes{fieldAttributes[0], fieldAttributes[1], fieldAttributes[2]}, normal{},
              slot(slot_), zeroNormal(false)
        {
        }

        std::array<double, 3> position;
        double value;
        std::array<double, attributeCount> attributes;
        std::array<double, 3> normal;
        int slot;
        bool zeroNormal;
    };
    static_assert(attributeCount == 3, "EdgeVertex copies three attributes");
    // A triangle cut off a loop of a cell. Each corner names its vertex as 4 times the grid index of its
    // edge's start plus the vertex's rank among the vertices on the edges from that point.
    using CellTriangle = std::array<std::uint32_t, 3>;

    void useDefaultBox();
    // Whether each cell of the box at the current resolution moves the coordinates along every axis.
    bool cellsAdvance() const;
    int gridIndex(int i, int j, int k) const { return (i * (cells[1] + 1) + j) * (cells[2] + 1) + k; }
    // The edges are visited in groups, each a list of tasks: the edges of one x slab, or of the last x plane.
    int taskCount() const;
    int taskIndex(int group, int slab) const;

    void allocateGrids();
    // Fills the function grid and finds the edge vertices, their normals and the triangles of every cell.
    void sampleAndPlaceVertices(MeshFill& fill);
    void sampleAndPlaceInParallel(SlabProgress& progress, std::vector<int>& rareCases, MeshFill& fill);
    void sampleSlab(int i, Sampler& sampler, int& rareCases);
    // The vertices and normals of the edges from slab i and the triangles of the cells between slabs i and
    // i + 1; the last slab has the edges of the last x plane.
    // acrossTasks numbers the vertices of the slab across its tasks (for filling the mesh on every thread),
    // else each task on its own.
    void placeSlabVertices(int i, Sampler& sampler, bool acrossTasks);
    void placeVerticesOnOneThread();
    // The edges of one group (interior edges, those on the last plane or line of some axes) from the grid
    // points of slab i, in visiting order. On a last axis the start coordinate is the box maximum itself, on
    // the others the sum of cell sizes from the minimum.
    // The grid points get the index of their first vertex in placed plus firstIndex.
    void placeGroupVertices(int group, int i, Sampler& sampler, std::vector<EdgeVertex>& placed,
                            int firstIndex);
    void computeNormal(EdgeVertex& vertex, Sampler& sampler) const;
    // The triangles of the cells of x index ci, in cell and loop order. Returns whether one of them uses a
    // vertex of a task after the interior ones (an edge from a last plane), whose mesh index is known only
    // once every interior task has its vertices in the mesh.
    bool triangulateCellSlab(int ci, std::vector<CellTriangle>& triangles) const;
    // While other threads still place slabs, the calling thread adds to the mesh what the slabs placed so
    // far allow, so that little of the mesh is left to be filled on one thread at the end.
    void fillMeshFromPlacedSlabs(MeshFill& fill, const SlabProgress& progress);

    // The mesh is filled on all threads, slab by slab, as adding the vertices task by task and the triangles
    // slab by slab on one thread would fill it. A side of a triangle takes the open edge between its two
    // vertices if there is one, else makes a new edge; so the triangles of cell slab s (between the x planes
    // s and s + 1) can share edges only with those of the slabs s - 1 and s + 1, on their common planes.
    // Lists the edges that the triangles of cell slab s leave open on its upper x plane, which only the slab
    // above can close.
    void findOpenEdgesAbove(int s, EdgeLinker& linker);
    // Numbers the edges of the triangles of cell slab s within the slab: the open edges the slab below left
    // on their common plane first, then those the slab makes. Also orients the triangles, from the placed
    // vertices of the slabs s and s + 1.
    void linkSlabEdges(int s, EdgeLinker& linker);
    SlabTasks slabTasks(int i) const;
    // Once every slab is linked: the mesh indices where each task's vertices and each slab's edges and
    // triangles start, and the mesh resized to hold them all.
    void sizeMesh();
    // Into the sized mesh, the vertices from the grid points of slab i; the edges and triangles of cell slab
    // s.
    void writeSlabVertices(int i);
    void writeSlabTriangles(int s);

    void addTaskVertices(MeshFill& fill);
    void addSlabTriangles(MeshFill& fill);
    // Adds what is not yet in the mesh, then writes the messages about the normals.
    void buildMesh(MeshFill& fill);
    void refineAttributes();
    // Looks for a point near the vertex where the field reaches the iso value, trying each direction at the
    // distance step, 2 step, ... (per axis) until the distance passes limit on every axis. On success the
    // vertex takes the attributes that evaluation left.
    bool searchInside(int vertex, std::span<const std::array<double, 3>> directions,
                      const std::array<double, 3>& step, const std::array<double, 3>& limit);

    FieldFunction field;
    std::array<double, 3> boxMin{-10.0, -10.0, -10.0};
    std::array<double, 3> boxMax{10.0, 10.0, 10.0};
    std::array<int, 3> cells{30, 30, 30};
    bool computeNormals = false;
    bool parallelEvaluation = false;
    MeshFilling meshFilling = MeshFilling::automatic;
    std::vector<double> attributes;
    QVector<double> samplePoint; // a shifted vertex position in the attribute stage
    std::array<double, 3> cellSize{};
    std::array<double, 3> normalStep{};
    // Per axis, the coordinates of the grid planes, each the previous one plus the cell size.
    std::array<std::vector<double>, 3> gridCoordinates;

    // Scratch storage of a run: the grids and the lists of the tasks and slabs. A run takes the storage an
    // earlier run left in SpareStorage and leaves its own there when it ends, because fresh storage costs a
    // page fault for every 4 KB first written, as much as the sampling of a small grid.
    struct Workspace;
    std::unique_ptr<Workspace> workspace;
    // During a run, per grid point (i, j, k) at gridIndex: the field value, 1 where it is above the iso value
    // (else 0), and the mesh vertex on the first of the edges from the point that received one (valid only
    // there). The vertices of the edges from one point follow each other in axis order.
    double* valueGrid = nullptr;
    std::uint8_t* signGrid = nullptr;
    int* firstVertexGrid = nullptr;

    PolygonMesh mesh;
};
