#include "Polygonizer.h"

#include <cmath>
#include <iostream>

namespace {

// Grid offsets of the eight corners of a cell from its corner (x0, y0, z0).
constexpr int cornerOffsets[8][3] = {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0},
                                     {0, 0, 1}, {0, 1, 1}, {1, 1, 1}, {1, 0, 1}};

// The twelve edges of a cell by their corners, the lower grid point first: the edge's slot in the edge-vertex
// grid is the one of its first corner along the axis on which the corners differ.
constexpr int edgeCorners[12][2] = {{0, 1}, {1, 2}, {3, 2}, {0, 3}, {4, 5}, {5, 6},
                                    {7, 6}, {4, 7}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};

// The six faces of a cell (z = z0, x = x0, y = y0, z = z1, x = x1, y = y1), each with its edges E0..E3 in
// cyclic order. A face's crossing counter sits at bits 2f and 2f + 1 of the cell's code.
constexpr int faceEdges[6][4] = {{0, 1, 2, 3}, {0, 9, 4, 8},   {3, 11, 7, 8},
                                 {4, 5, 6, 7}, {2, 10, 6, 11}, {1, 10, 5, 9}};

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

// Corner u_n of a face lies between its edges E(n-1) and E(n).
struct FaceCorners
{
    int corner[6][4];
};

constexpr FaceCorners faceCorners = [] {
    FaceCorners table{};
    for (int f = 0; f < 6; ++f) {
        for (int n = 0; n < 4; ++n)
            table.corner[f][n] = sharedCorner(faceEdges[f][(n + 3) % 4], faceEdges[f][n]);
    }
    return table;
}();
static_assert(faceCorners.corner[0][0] == 0 && faceCorners.corner[0][2] == 2 &&
              faceCorners.corner[4][0] == 3);

// A grid edge from (i, j, k) along one axis borders four cells; (r, s, t) is (i, j, k) one step along the
// axis, and each entry names a cell by its offset from (r, s, t) and the two of its faces that contain the
// edge.
struct FaceCount
{
    int di, dj, dk;
    int faceA, faceB;
};

constexpr FaceCount crossingFaces[3][4] = {
    {{0, 0, 0, 3, 5}, {0, 1, 0, 2, 3}, {0, 1, 1, 0, 2}, {0, 0, 1, 0, 5}},
    {{0, 0, 0, 3, 4}, {1, 0, 0, 1, 3}, {1, 0, 1, 0, 1}, {0, 0, 1, 0, 4}},
    {{0, 0, 0, 4, 5}, {0, 1, 0, 2, 4}, {1, 1, 0, 1, 2}, {1, 0, 0, 1, 5}},
};

// Counts one crossing on a face: its two bits go 0, 1, 2, 3 and stay at 3.
void countOnFace(std::uint16_t& code, int face)
{
    const int shift = 2 * face;
    if (((code >> shift) & 3) != 3)
        code += 1 << shift;
}

// The progress items overwrite the previous one in place on a terminal.
constexpr const char* sevenBackspaces = "\b\b\b\b\b\b\b";
constexpr const char* fourteenBackspaces = "\b\b\b\b\b\b\b\b\b\b\b\b\b\b";

constexpr std::array<std::array<double, 3>, 6> axisDirections = {
    {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}}};

} // namespace

Polygonizer::Polygonizer(FieldFunction field)
    : field(field), attributes(attributeCount, 0.0), point(3, 0.0), samplePoint(3, 0.0)
{
    for (std::array<int, 2>& links : edgeLinks)
        links = {-1, -1};
}

Polygonizer::~Polygonizer() = default;

void Polygonizer::setBoundingBox(QVector<double> box)
{
    if (box.size() >= 6) {
        boxMin = {box[0], box[1], box[2]};
        boxMax = {box[3], box[4], box[5]};
        if (boxMin[0] < boxMax[0] && boxMin[1] < boxMax[1] && boxMin[2] < boxMax[2])
            return;
    }
    boxMin = {-10.0, -10.0, -10.0};
    boxMax = {10.0, 10.0, 10.0};
}

void Polygonizer::setResolution(QVector<int> resolution)
{
    if (resolution.size() >= 3 && resolution[0] >= 2 && resolution[1] >= 2 && resolution[2] >= 2)
        cells = {resolution[0], resolution[1], resolution[2]};
    else
        cells = {30, 30, 30};
}

void Polygonizer::run()
{
    mesh = PolygonMesh();
    allocateGrids();
    for (int a = 0; a < 3; ++a) {
        cellSize[a] = std::abs((boxMax[a] - boxMin[a]) / cells[a]);
        normalStep[a] = cellSize[a] * 0.001;
    }
    const int m = (cells[0] + cells[1] + cells[2]) / 3;
    const int t = 8 * m * m;
    mesh.reserve(t, t / 2, attributeCount);

    fillFunctionGrid();
    placeEdgeVertices();
    buildCells();
    // The attribute stage works from the normals, so they are computed in any case.
    if (!computeNormals)
        std::cout << "Normals calculation required for Attributes..."
                  << "\n";
    computeVertexNormals();
    refineAttributes();
}

void Polygonizer::allocateGrids()
{
    const std::size_t points =
        static_cast<std::size_t>(cells[0] + 1) * static_cast<std::size_t>(cells[1] + 1) * (cells[2] + 1);
    // The value and sign of every grid point are written before they are read, and an edge slot is read only
    // when the signs at the edge's ends differ, that is when it has received its vertex; only the face codes
    // need their initial value.
    valueGrid = std::make_unique_for_overwrite<double[]>(points);
    signGrid = std::make_unique_for_overwrite<std::uint8_t[]>(points);
    for (std::unique_ptr<int[]>& grid : edgeVertexGrid)
        grid = std::make_unique_for_overwrite<int[]>(points);
    faceCodeGrid.assign(
        static_cast<std::size_t>(cells[0] + 2) * static_cast<std::size_t>(cells[1] + 2) * (cells[2] + 2), 0);
}

void Polygonizer::fillFunctionGrid()
{
    std::cout << "Filling Function Grid \n";
    const double increment = 100.0 / cells[0];
    double percent = 0.0;
    int rareCases = 0;
    point[0] = boxMin[0];
    for (int i = 0; i <= cells[0]; ++i) {
        std::cout << sevenBackspaces << static_cast<int>(percent) << "%   " << std::flush;
        percent += increment;
        point[1] = boxMin[1];
        for (int j = 0; j <= cells[1]; ++j) {
            point[2] = boxMin[2];
            for (int k = 0; k <= cells[2]; ++k) {
                std::fill(attributes.begin(), attributes.end(), 0.0);
                double v = evaluate(point);
                if (std::abs(v - isoValue) < rareCaseTolerance) {
                    ++rareCases;
                    v += 10.0 * rareCaseTolerance;
                }
                const int index = gridIndex(i, j, k);
                valueGrid[index] = v;
                signGrid[index] = v > isoValue ? 1 : 0;
                point[2] += cellSize[2];
            }
            point[1] += cellSize[1];
        }
        point[0] += cellSize[0];
    }
    std::cout << sevenBackspaces << "100"
              << "%   "
              << "\n\n"
              << "RARE CASE: " << rareCases << "\n\n"
              << std::flush;
}

void Polygonizer::placeEdgeVertices()
{
    std::cout << "Search: "
              << "FALSE\n";
    // Every grid edge once: those starting inside, then those on the last plane and the last line of each
    // axis, where only the other edges remain.
    visitEdges({false, false, false}, {0, 1, 2});
    visitEdges({true, false, false}, {1, 2});
    visitEdges({false, true, false}, {0, 2});
    visitEdges({false, false, true}, {0, 1});
    visitEdges({false, true, true}, {0});
    visitEdges({true, false, true}, {1});
    visitEdges({true, true, false}, {2});
}

void Polygonizer::visitEdges(std::array<bool, 3> last, std::initializer_list<int> axes)
{
    int first[3];
    int end[3];
    for (int a = 0; a < 3; ++a) {
        first[a] = last[a] ? cells[a] : 0;
        end[a] = last[a] ? cells[a] + 1 : cells[a];
    }
    const int stride[3] = {(cells[1] + 1) * (cells[2] + 1), cells[2] + 1, 1};
    std::array<double, 3> p;
    p[0] = last[0] ? boxMax[0] : boxMin[0];
    for (int i = first[0]; i < end[0]; ++i, p[0] += cellSize[0]) {
        p[1] = last[1] ? boxMax[1] : boxMin[1];
        for (int j = first[1]; j < end[1]; ++j, p[1] += cellSize[1]) {
            p[2] = last[2] ? boxMax[2] : boxMin[2];
            int from = gridIndex(i, j, first[2]);
            for (int k = first[2]; k < end[2]; ++k, ++from, p[2] += cellSize[2]) {
                for (int axis : axes) {
                    if (signGrid[from] != signGrid[from + stride[axis]])
                        handleEdge(i, j, k, axis, from, from + stride[axis], p);
                }
            }
        }
    }
}

void Polygonizer::handleEdge(int i, int j, int k, int axis, int from, int to,
                             const std::array<double, 3>& start)
{
    const double v0 = valueGrid[from];
    const double v1 = valueGrid[to];
    const double t = (isoValue - v0) / (v1 - v0) * cellSize[axis];
    for (int a = 0; a < 3; ++a)
        samplePoint[a] = start[a];
    samplePoint[axis] += t;
    const double value = evaluate(samplePoint);
    edgeVertexGrid[axis][from] =
        mesh.addVertex({samplePoint[0], samplePoint[1], samplePoint[2]}, value, attributes.data());
    countCrossing(i, j, k, axis);
}

void Polygonizer::countCrossing(int i, int j, int k, int axis)
{
    const int r = i + (axis == 0 ? 1 : 0);
    const int s = j + (axis == 1 ? 1 : 0);
    const int t = k + (axis == 2 ? 1 : 0);
    for (const FaceCount& c : crossingFaces[axis]) {
        std::uint16_t& code = faceCodeGrid[cellIndex(r + c.di, s + c.dj, t + c.dk)];
        countOnFace(code, c.faceA);
        countOnFace(code, c.faceB);
    }
}

void Polygonizer::joinEdges(int from, int to)
{
    std::array<int, 2>& links = edgeLinks[from];
    if (links[0] == -1)
        links[0] = to;
    else
        links[1] = to;
}

void Polygonizer::buildCells()
{
    // Offsets of the cell's edge slots and corner values from the grid index of its corner (x0, y0, z0).
    const int stride[3] = {(cells[1] + 1) * (cells[2] + 1), cells[2] + 1, 1};
    int cornerIndex[8];
    for (int c = 0; c < 8; ++c)
        cornerIndex[c] = cornerOffsets[c][0] * stride[0] + cornerOffsets[c][1] * stride[1] +
                         cornerOffsets[c][2] * stride[2];
    int slotAxis[12];
    int slotIndex[12];
    for (int e = 0; e < 12; ++e) {
        const int* low = cornerOffsets[edgeCorners[e][0]];
        const int* high = cornerOffsets[edgeCorners[e][1]];
        slotAxis[e] = high[0] != low[0] ? 0 : (high[1] != low[1] ? 1 : 2);
        slotIndex[e] = cornerIndex[edgeCorners[e][0]];
    }

    std::array<int, 12> vertices;
    for (int ci = 1; ci <= cells[0]; ++ci) {
        for (int cj = 1; cj <= cells[1]; ++cj) {
            std::uint16_t* rowCodes = &faceCodeGrid[cellIndex(ci, cj, 0)];
            const int rowBase = gridIndex(ci - 1, cj - 1, 0);
            for (int ck = 1; ck <= cells[2]; ++ck) {
                std::uint16_t& code = rowCodes[ck];
                if (code == 0)
                    continue;
                const int base = rowBase + ck - 1;
                for (int e = 0; e < 12; ++e) {
                    const int slot = base + slotIndex[e];
                    const bool crossed = signGrid[slot] != signGrid[slot + stride[slotAxis[e]]];
                    vertices[e] = crossed ? edgeVertexGrid[slotAxis[e]][slot] : -1;
                }

                for (int f = 0; f < 6; ++f, code >>= 2) {
                    const int* edge = faceEdges[f];
                    const int state = code & 3;
                    if (state == 2) {
                        int found[2];
                        int n = 0;
                        for (int side = 0; side < 4 && n < 2; ++side) {
                            if (vertices[edge[side]] >= 0)
                                found[n++] = edge[side];
                        }
                        if (n == 2) {
                            joinEdges(found[0], found[1]);
                            joinEdges(found[1], found[0]);
                        }
                    } else if (state == 3) {
                        double u[4];
                        for (int n = 0; n < 4; ++n)
                            u[n] = valueGrid[base + cornerIndex[faceCorners.corner[f][n]]];
                        // Where the bilinear interpolant of the face has its saddle, and where the surface
                        // crosses E1, both along the direction from E0 to E2. The saddle's side of the
                        // crossing tells which pair of corners the surface keeps apart.
                        const double saddle = (u[0] - u[1]) / (u[0] + u[2] - u[1] - u[3]);
                        const double crossing = (isoValue - u[1]) / (u[2] - u[1]);
                        if (saddle > crossing) {
                            joinEdges(edge[0], edge[1]);
                            joinEdges(edge[1], edge[0]);
                            joinEdges(edge[2], edge[3]);
                            joinEdges(edge[3], edge[2]);
                        } else {
                            joinEdges(edge[0], edge[3]);
                            joinEdges(edge[3], edge[0]);
                            joinEdges(edge[2], edge[1]);
                            joinEdges(edge[1], edge[2]);
                        }
                    }
                }
                triangulateLoops(vertices);
            }
        }
    }
}

void Polygonizer::triangulateLoops(const std::array<int, 12>& vertices)
{
    // In edge x's links, edge `removed` gives way to `replacement`; when that makes both links the same
    // edge, the loop is used up and x is cleared.
    auto replaceLink = [this](int x, int removed, int replacement) {
        std::array<int, 2>& links = edgeLinks[x];
        const int kept = links[0] == removed ? 1 : 0;
        if (links[kept] == replacement)
            links = {-1, -1};
        else
            links[1 - kept] = replacement;
    };
    for (int e = 0; e < 12; ++e) {
        if (edgeLinks[e][0] < 0)
            continue;
        const int p = edgeLinks[e][0];
        const int q = edgeLinks[e][1];
        replaceLink(p, e, q);
        replaceLink(q, e, p);
        edgeLinks[e] = {-1, -1};
        mesh.addTriangle(vertices[e], vertices[p], vertices[q]);
    }
}

void Polygonizer::computeVertexNormals()
{
    mesh.prepareNormals();
    for (int v = 0; v < mesh.vertexCount(); ++v) {
        const double base = mesh.vertexValue(v);
        const PolygonMesh::Point position = mesh.vertexPosition(v);
        for (int a = 0; a < 3; ++a)
            samplePoint[a] = position[a];
        double n[3];
        for (int a = 0; a < 3; ++a) {
            samplePoint[a] += normalStep[a];
            n[a] = -(evaluate(samplePoint) - base) / normalStep[a];
            samplePoint[a] = position[a];
        }
        const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        if (length != 0.0) {
            for (double& c : n)
                c /= length;
        } else {
            std::cout << "Normal Length of Zero Error!\n";
        }
        mesh.setVertexNormal(v, n[0], n[1], n[2]);
    }
    mesh.orientTriangles();
}

bool Polygonizer::searchInside(int vertex, std::span<const std::array<double, 3>> directions,
                               const std::array<double, 3>& step, const std::array<double, 3>& limit)
{
    const PolygonMesh::Point origin = mesh.vertexPosition(vertex);
    for (std::array<double, 3> distance = step;
         !(distance[0] > limit[0] && distance[1] > limit[1] && distance[2] > limit[2]);
         distance = {distance[0] + step[0], distance[1] + step[1], distance[2] + step[2]}) {
        for (const std::array<double, 3>& direction : directions) {
            for (int a = 0; a < 3; ++a)
                samplePoint[a] = origin[a] + direction[a] * distance[a];
            if (evaluate(samplePoint) >= isoValue) {
                mesh.setVertexAttributes(vertex, attributes.data());
                return true;
            }
        }
    }
    return false;
}

void Polygonizer::refineAttributes()
{
    int count = 0;
    for (int v = 0; v < mesh.vertexCount(); ++v) {
        if (mesh.vertexValue(v) < 0.0)
            ++count;
    }
    std::array<double, 3> limit;
    std::array<double, 3> start;
    for (int a = 0; a < 3; ++a) {
        limit[a] = cellSize[a] * 2.0 / 3.0;
        start[a] = cellSize[a] / refinementDivisor;
    }
    std::cout << "Number of vertex to refine :" << count << "\n";
    int processed = 0;
    int firstMethod = 0;
    int secondMethod = 0;
    for (int v = 0; v < mesh.vertexCount(); ++v) {
        if (!(mesh.vertexValue(v) < 0.0))
            continue;
        ++processed;
        // The field rises against the normal, so the first search walks that way; the second tries the axes.
        const PolygonMesh::Point n = mesh.vertexNormalVector(v);
        const std::array<double, 3> againstNormal[1] = {{-n[0], -n[1], -n[2]}};
        if (searchInside(v, againstNormal, start, limit))
            ++firstMethod;
        else if (searchInside(v, axisDirections, start, limit))
            ++secondMethod;
        std::cout << fourteenBackspaces << processed << "/" << count;
    }
    std::cout << "\n"
              << "First Method :" << firstMethod << "\n"
              << "Second Method :" << secondMethod << "\n"
              << "Both mehods :" << firstMethod << "+" << secondMethod << "=" << firstMethod + secondMethod
              << "\n"
              << "Difference :" << count - firstMethod - secondMethod << "\n"
              << std::flush;
}
