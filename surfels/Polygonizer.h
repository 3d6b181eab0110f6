#pragma once

#include "PolygonMesh.h"

#include <QVector>

#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <vector>

// An implicit field: the point (x, y, z) by value and the attribute array of the Polygonizer, which the
// function may write.
using FieldFunction = double (*)(QVector<double> point, double* attributes);

// Turns an implicit field into a triangle mesh of the surface where the field equals its iso value (0),
// sampling it on a regular grid inside an axis-aligned box. Each grid edge whose ends lie on different sides
// of the surface gets one vertex; each grid cell joins its crossings face by face, ambiguous faces decided by
// the bilinear saddle, and cuts the resulting loops into triangles. Vertex normals come from forward
// differences of the field and point towards falling values. Progress and statistics are written to standard
// output. Build it, configure it, run it once, read the mesh; the object owns grids, attributes and mesh.
class Polygonizer
{
public:
    explicit Polygonizer(FieldFunction field);
    virtual ~Polygonizer();
    Polygonizer(const Polygonizer&) = delete;
    Polygonizer& operator=(const Polygonizer&) = delete;

    // xmin, ymin, zmin, xmax, ymax, zmax; with fewer than six values, or min not below max on every axis, the
    // box from (-10, -10, -10) to (10, 10, 10) is used instead.
    void setBoundingBox(QVector<double> box);
    // Cells along x, y and z; with fewer than three values, or any of them below 2, 30 on every axis.
    void setResolution(QVector<int> resolution);
    void setComputeNormals(bool on) { computeNormals = on; }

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

    int gridIndex(int i, int j, int k) const { return (i * (cells[1] + 1) + j) * (cells[2] + 1) + k; }
    int cellIndex(int i, int j, int k) const { return (i * (cells[1] + 2) + j) * (cells[2] + 2) + k; }
    double evaluate(const QVector<double>& at) { return field(at, attributes.data()); }

    void allocateGrids();
    void fillFunctionGrid();
    void placeEdgeVertices();
    // The edges along axes from the grid points whose index is the last one on the axes marked in last and
    // runs over the cells on the others, x outermost. On a last axis the start coordinate is the box maximum
    // itself, on the others the sum of cell sizes from the minimum.
    void visitEdges(std::array<bool, 3> last, std::initializer_list<int> axes);
    // The grid edge from (i, j, k), lying at `start`, one step along axis, between the grid points of index
    // from and to, whose signs differ.
    void handleEdge(int i, int j, int k, int axis, int from, int to, const std::array<double, 3>& start);
    void countCrossing(int i, int j, int k, int axis);
    void buildCells();
    void joinEdges(int from, int to);
    void triangulateLoops(const std::array<int, 12>& vertices);
    void computeVertexNormals();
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
    std::vector<double> attributes;
    QVector<double> point;       // the grid point being sampled
    QVector<double> samplePoint; // an edge vertex or a shifted vertex position
    std::array<double, 3> cellSize{};
    std::array<double, 3> normalStep{};

    // Per grid point (i, j, k) at gridIndex: the field value, 1 where it is above the iso value (else 0), and
    // per axis the mesh vertex on the edge from the point along that axis.
    std::unique_ptr<double[]> valueGrid;
    std::unique_ptr<std::uint8_t[]> signGrid;
    std::array<std::unique_ptr<int[]>, 3> edgeVertexGrid;
    // Per cell, at cellIndex: six 2-bit crossing counters, face f at bits 2f and 2f + 1.
    std::vector<std::uint16_t> faceCodeGrid;
    std::array<std::array<int, 2>, 12> edgeLinks;

    PolygonMesh mesh;
};
