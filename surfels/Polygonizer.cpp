#include "Polygonizer.h"

#include "CellCaseTable.h"
#include "ParallelFor.h"
#include "ProgressWriter.h"
#include "SpareStorage.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <iostream>
#include <thread>

namespace {

// Signs are scanned a word of eight at a time, to skip runs of grid points where nothing changes.
constexpr std::size_t signPadding = 16;

std::uint64_t signWord(const std::uint8_t* signs)
{
    std::uint64_t word;
    std::memcpy(&word, signs, sizeof word);
    return word;
}

// The groups of grid edges in visiting order: those starting inside, then those on the last plane and the
// last line of each axis, where only the edges along the other axes remain. last marks the axes on which
// the start points have the last index.
struct EdgeGroup
{
    bool last[3];
    int axisCount;
    int axes[3];
};

constexpr EdgeGroup edgeGroups[7] = {
    {{false, false, false}, 3, {0, 1, 2}}, {{true, false, false}, 2, {1, 2}},
    {{false, true, false}, 2, {0, 2}},     {{false, false, true}, 2, {0, 1}},
    {{false, true, true}, 1, {0}},         {{true, false, true}, 1, {1}},
    {{true, true, false}, 1, {2}},
};

constexpr std::array<std::array<double, 3>, 6> axisDirections = {
    {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}}};

} // namespace

// The slabs of the function grid as they are sampled and placed, and their progress items, written by items:
// the item of a slab is written, on the thread that made this, once every earlier slab is sampled, so that
// the items appear in order while the slabs are sampled on one thread or several.
class Polygonizer::SlabProgress
{
public:
    SlabProgress(int cellsX, ProgressWriter& writer)
        : percents(static_cast<std::size_t>(cellsX) + 1), sampled(percents.size()), placed(percents.size()),
          slabsToLink(cellsX), items(writer)
    {
        const double increment = 100.0 / cellsX;
        double percent = 0.0;
        for (int& p : percents) {
            p = static_cast<int>(percent);
            percent += increment;
        }
    }

    // A thread that waits for a slab sleeps until the slab's flag is set.
    void markSampled(int slab) { mark(sampled[slab]); }
    void waitSampled(int slab) const { waitFor(sampled[slab]); }
    void markPlaced(int slab) { mark(placed[slab]); }
    void waitPlaced(int slab) const { waitFor(placed[slab]); }
    // Counts a linked cell slab; true for the last of them, whose thread then sizes the mesh.
    bool linkedLast() { return slabsToLink.fetch_sub(1, std::memory_order_acq_rel) == 1; }
    bool isPlaced(int slab) const { return placed[slab].load(std::memory_order_acquire) != 0; }
    void markSized() { mark(sized); }
    void waitSized() const { waitFor(sized); }
    bool onOwner() const { return std::this_thread::get_id() == owner; }
    void writeReady()
    {
        if (!onOwner())
            return;
        while (itemsWritten < percents.size() &&
               (itemsWritten == 0 || sampled[itemsWritten - 1].load(std::memory_order_relaxed) != 0)) {
            items.writePercent(percents[itemsWritten]);
            ++itemsWritten;
        }
    }

private:
    using Flag = std::atomic<std::uint32_t>;
    static void mark(Flag& flag)
    {
        flag.store(1, std::memory_order_release);
        flag.notify_all();
    }
    static void waitFor(const Flag& flag)
    {
        while (flag.load(std::memory_order_acquire) == 0)
            flag.wait(0, std::memory_order_acquire);
    }

    std::vector<int> percents;
    std::vector<Flag> sampled;
    std::vector<Flag> placed; // the slab's vertices, normals and cell triangles are there
    std::atomic<int> slabsToLink;
    Flag sized{0};
    ProgressWriter& items;
    std::size_t itemsWritten = 0;
    std::thread::id owner = std::this_thread::get_id();
};

class Polygonizer::Sampler
{
public:
    Sampler(FieldFunction field_, double* attributes_) : field(field_), attributes(attributes_), point(3, 0.0)
    {
        coordinates = point.data();
    }

    // The coordinates go in one by one: a point just changed in one coordinate and copied as a whole would
    // make the processor wait for the change to reach memory.
    double operator()(double x, double y, double z)
    {
        coordinates[0] = x;
        coordinates[1] = y;
        coordinates[2] = z;
        return field(point, attributes);
    }
    // The field at (x, y, z) for the point of the previous call with z changed; the field does not change
    // the point it is given.
    double withZ(double z)
    {
        coordinates[2] = z;
        return field(point, attributes);
    }

    FieldFunction field;
    double* attributes;

private:
    QVector<double> point;
    double* coordinates; // the point's own storage, written in place
};

struct Polygonizer::EdgeLinker
{
    // The open edges in chains by a hash of their smaller corner (4 times the grid index plus the rank): per
    // hash the last link of its chain, or -1, and -1 everywhere between slabs. A slab's edges spread over
    // the codes of two grid planes; hashed into a table sized for one slab they stay in the nearest cache.
    std::vector<int> head;
    int shift = 32;
    // An edge between two corners, in the order of the side that made it (3 times the triangle of the slab
    // plus the side, -1 for an edge from the slab below).
    struct Link
    {
        std::array<std::uint32_t, 2> ends;
        int next;
        int side;
        bool open;
    };
    std::vector<Link> links;

    // Room for about edges open edges at once.
    void prepare(std::size_t edges)
    {
        const std::size_t size = std::bit_ceil(std::max<std::size_t>(64, 2 * edges));
        if (head.size() < size)
            head.assign(size, -1);
        shift = 32 - std::countr_zero(head.size());
    }
    int& chain(std::uint32_t a, std::uint32_t b) { return head[(std::min(a, b) * 0x9E3779B1u) >> shift]; }
    // Takes the open edge between corners a and b, or returns -1.
    int take(std::uint32_t a, std::uint32_t b)
    {
        for (int* link = &chain(a, b); *link >= 0; link = &links[*link].next) {
            Link& l = links[*link];
            if ((l.ends[0] == a && l.ends[1] == b) || (l.ends[0] == b && l.ends[1] == a)) {
                const int e = *link;
                *link = l.next;
                l.open = false;
                return e;
            }
        }
        return -1;
    }
    int add(std::uint32_t a, std::uint32_t b, int side)
    {
        const int e = static_cast<int>(links.size());
        int& h = chain(a, b);
        links.push_back({{a, b}, h, side, true});
        h = e;
        return e;
    }
    void clear()
    {
        for (const Link& l : links)
            chain(l.ends[0], l.ends[1]) = -1;
        links.clear();
    }
};

struct Polygonizer::SlabTasks
{
    std::array<int, 4> tasks;
    // The index of each task's first vertex, then the total.
    std::array<int, 5> starts;
    int count = 0;

    // Which of the tasks holds vertex n.
    int find(int n) const
    {
        int t = 0;
        while (n >= starts[static_cast<std::size_t>(t) + 1])
            ++t;
        return t;
    }
};

struct Polygonizer::Workspace
{
    std::unique_ptr<double[]> values;
    std::unique_ptr<std::uint8_t[]> signs;
    std::unique_ptr<int[]> firstVertices;
    std::size_t points = 0; // the size of the three grids
    std::vector<std::vector<EdgeVertex>> taskVertices;
    std::vector<std::vector<CellTriangle>> slabTriangles;
    // Per cell slab: whether its triangles use a vertex of a task after the interior ones.
    std::vector<std::uint8_t> slabUsesLaterTasks;

    // A triangle of a cell slab as the mesh stores it: per side an edge, r >= 0 for the slab's own edge r and
    // r < 0 for the edge -1 - r that the slab below left open; its corners in the order of its first edge,
    // each twice its vertex's index among those placed from its slab, plus 1 for the slab above; whether
    // that order swaps the first two of its cell's corners (when the edge was made by an earlier side), and
    // its orientation.
    struct LinkedTriangle
    {
        std::array<int, 3> edges;
        std::array<std::uint32_t, 3> corners;
        bool swapped;
        bool flipped;
    };
    // An edge a cell slab leaves open on its upper plane: its ends, the side of the triangle that made it
    // (3 times the triangle plus the side), the slab's number for it, and whether the slab above closes it.
    // The slab's number and the closing are written by the two slabs' threads at once, so they are apart.
    struct BoundaryEdge
    {
        std::array<std::uint32_t, 2> ends;
        int side;
        int edge;
        bool closedAbove;
    };
    // Per cell slab; edgesOpen tells for every edge the slab makes whether the slab leaves it open.
    std::vector<std::vector<std::uint8_t>> edgesOpen;
    std::vector<std::vector<LinkedTriangle>> linkedTriangles;
    std::vector<std::vector<BoundaryEdge>> openAbove;
    std::vector<std::vector<int>> openEdges; // the mesh's open edges among the slab's own
    // Mesh indices: per task its first vertex, per cell slab its first triangle and edge, each followed
    // by the total.
    std::vector<int> taskBases;
    std::vector<int> triangleBases;
    std::vector<int> edgeBases;
    // Per slab of grid points, the vertices with a zero normal among those placed from it.
    std::vector<int> zeroNormals;
    // One per thread of a parallel run.
    std::vector<EdgeLinker> linkers;
};

Polygonizer::Polygonizer(FieldFunction field_)
    : field(field_), attributes(attributeCount, 0.0), samplePoint(3, 0.0)
{
}

Polygonizer::~Polygonizer() = default;

void Polygonizer::setBoundingBox(QVector<double> box)
{
    if (box.size() >= 6) {
        boxMin = {box[0], box[1], box[2]};
        boxMax = {box[3], box[4], box[5]};
        bool usable = true;
        for (int a = 0; a < 3; ++a)
            usable = usable && std::isfinite(boxMin[a]) && std::isfinite(boxMax[a]) && boxMin[a] < boxMax[a];
        if (usable)
            return;
    }
    useDefaultBox();
}

void Polygonizer::useDefaultBox()
{
    boxMin = {-10.0, -10.0, -10.0};
    boxMax = {10.0, 10.0, 10.0};
}

void Polygonizer::setResolution(QVector<int> resolution)
{
    if (resolution.size() >= 3 && resolution[0] >= 2 && resolution[1] >= 2 && resolution[2] >= 2) {
        // Grid indices are ints, and a triangle corner holds four times an index in 32 bits.
        const std::int64_t points = (std::int64_t(resolution[0]) + 1) * (std::int64_t(resolution[1]) + 1) *
                                    (std::int64_t(resolution[2]) + 1);
        if (points <= maxGridPoints) {
            cells = {resolution[0], resolution[1], resolution[2]};
            return;
        }
    }
    cells = {30, 30, 30};
}

bool Polygonizer::cellsAdvance() const
{
    for (int a = 0; a < 3; ++a) {
        const double size = (boxMax[a] - boxMin[a]) / cells[a];
        if (!(size > 0.0) || !std::isfinite(size) || boxMin[a] + size == boxMin[a] ||
            boxMax[a] - size == boxMax[a])
            return false;
    }
    return true;
}

void Polygonizer::run()
{
    mesh = PolygonMesh();
    // A box so thin, or so far out, that a cell adds nothing to its coordinates would stack every grid
    // plane on one another.
    if (!cellsAdvance())
        useDefaultBox();
    allocateGrids();
    for (int a = 0; a < 3; ++a) {
        cellSize[a] = std::abs((boxMax[a] - boxMin[a]) / cells[a]);
        normalStep[a] = cellSize[a] * 0.001;
        std::vector<double>& planes = gridCoordinates[a];
        planes.resize(static_cast<std::size_t>(cells[a]) + 1);
        planes[0] = boxMin[a];
        for (int i = 1; i <= cells[a]; ++i)
            planes[i] = planes[i - 1] + cellSize[a];
    }
    // About 8 m² vertices for m cells a side; only a hint, so it is capped rather than trusted for huge
    // grids.
    const std::int64_t m = (std::int64_t(cells[0]) + cells[1] + cells[2]) / 3;
    const int t = int(std::min<std::int64_t>(8 * m * m, std::int64_t(1) << 24));
    mesh.reserve(t, t / 2, attributeCount);

    MeshFill fill;
    sampleAndPlaceVertices(fill);
    buildMesh(fill);
    refineAttributes();
    valueGrid = nullptr;
    signGrid = nullptr;
    firstVertexGrid = nullptr;
    SpareStorage<std::unique_ptr<Workspace>>::getInstance().exchange(std::move(workspace));
}

void Polygonizer::allocateGrids()
{
    const std::size_t points =
        static_cast<std::size_t>(cells[0] + 1) * static_cast<std::size_t>(cells[1] + 1) * (cells[2] + 1);
    // The value and sign of every grid point are written before they are read, and an edge slot is read only
    // when the signs at the edge's ends differ, that is when it has received its vertex.
    workspace = SpareStorage<std::unique_ptr<Workspace>>::getInstance().exchange(nullptr);
    if (!workspace)
        workspace = std::make_unique<Workspace>();
    Workspace& w = *workspace;
    if (w.points < points) {
        w.values = std::make_unique_for_overwrite<double[]>(points);
        // The scans read the signs eight at a time, up to a word past the last grid point.
        w.signs = std::make_unique_for_overwrite<std::uint8_t[]>(points + signPadding);
        w.firstVertices = std::make_unique_for_overwrite<int[]>(points);
        w.points = points;
    }
    valueGrid = w.values.get();
    signGrid = w.signs.get();
    firstVertexGrid = w.firstVertices.get();
    std::fill(signGrid + points, signGrid + points + signPadding, 0);
    w.taskVertices.resize(static_cast<std::size_t>(taskCount()));
    for (std::vector<EdgeVertex>& placed : w.taskVertices)
        placed.clear();
    w.slabTriangles.resize(static_cast<std::size_t>(cells[0]));
    for (std::vector<CellTriangle>& triangles : w.slabTriangles)
        triangles.clear();
    const auto cellSlabs = static_cast<std::size_t>(cells[0]);
    w.slabUsesLaterTasks.assign(cellSlabs, 0);
    w.edgesOpen.resize(cellSlabs);
    w.linkedTriangles.resize(cellSlabs);
    w.openAbove.resize(cellSlabs);
    w.openEdges.resize(cellSlabs);
    for (std::vector<int>& open : w.openEdges)
        open.clear();
    w.zeroNormals.assign(cellSlabs + 1, 0);
}

int Polygonizer::taskCount() const
{
    return taskIndex(6, 0) + 1;
}

int Polygonizer::taskIndex(int group, int slab) const
{
    int index = 0;
    for (int g = 0; g < group; ++g)
        index += edgeGroups[g].last[0] ? 1 : cells[0];
    return index + (edgeGroups[group].last[0] ? 0 : slab);
}

void Polygonizer::sampleAndPlaceVertices(MeshFill& fill)
{
    std::cout << "Filling Function Grid \n";
    const int slabs = cells[0] + 1;
    ProgressWriter items(std::cout);
    SlabProgress progress(cells[0], items);
    std::vector<int> rareCases(static_cast<std::size_t>(slabs), 0);
    if (parallelEvaluation) {
        sampleAndPlaceInParallel(progress, rareCases, fill);
        progress.writeReady();
    } else {
        Sampler sampler(field, attributes.data());
        for (int i = 0; i < slabs; ++i) {
            progress.writeReady();
            sampleSlab(i, sampler, rareCases[i]);
            progress.markSampled(i);
        }
        progress.writeReady();
    }
    int rareCaseCount = 0;
    for (int count : rareCases)
        rareCaseCount += count;
    items.writePercent(100);
    std::cout << "\n\n"
              << "RARE CASE: " << rareCaseCount << "\n\n"
              << std::flush;
    std::cout << "Search: "
              << "FALSE\n";
    if (!parallelEvaluation)
        placeVerticesOnOneThread();
}

void Polygonizer::sampleAndPlaceInParallel(SlabProgress& progress, std::vector<int>& rareCases,
                                           MeshFill& fill)
{
    // One list of work items, in up to four steps per slab: sampling slab s; placing the vertices of slab s,
    // which needs the values of slabs s and s + 1 and the signs of slab s + 2 (the cells above slab s number
    // the vertices of the edges from slab s + 1 after those of its x edges); and where every thread fills
    // the mesh, linking the edges of cell slab s, which needs the slabs s - 1 to s + 1 placed, and once
    // every slab is linked and the mesh sized, writing the vertices of slab s and the edges and triangles of
    // cell slab s into the mesh. A step waits only for items handed out before it, which are under way, and
    // is handed out a few items after the last one it waits for, so that the wait is short: a thread that
    // has to sleep may take long to wake. Linking soon after placing also finds the slabs' data still in the
    // cache.
    const int nx = cells[0];
    const int slabs = nx + 1;
    // A thread that joins for fewer than a few slabs costs more in waking it and in waits than it saves.
    const int threads = static_cast<int>(std::min<std::size_t>(
        ThreadPool::getInstance().getWorkerCount() + 1, static_cast<std::size_t>(std::max(1, slabs / 3))));
    // Filling the mesh in place costs about twice the work of adding to it on one thread, and a wait for
    // every thread before the writing; it pays where one thread alone, with about a fifth of the work, would
    // fall behind the others, and where each thread has several slabs to write.
    const bool fillOnEveryThread = meshFilling == MeshFilling::automatic
                                       ? threads >= 5 && slabs >= 4 * threads
                                       : meshFilling == MeshFilling::onEveryThread;
    enum class Step : std::uint8_t
    {
        sample,
        place,
        link,
        write
    };
    std::vector<std::pair<Step, int>> items;
    items.reserve(4 * static_cast<std::size_t>(slabs));
    const int toLink = fillOnEveryThread ? nx : 0;
    for (int sampled = 0, placed = 0, linked = 0; placed < slabs || linked < toLink;) {
        if (sampled < slabs && sampled <= placed + 2 + threads)
            items.emplace_back(Step::sample, sampled++);
        else if (placed < slabs && (linked == toLink || placed <= linked + 2 * threads))
            items.emplace_back(Step::place, placed++);
        else
            items.emplace_back(Step::link, linked++);
    }
    if (fillOnEveryThread) {
        for (int i = 0; i < slabs; ++i)
            items.emplace_back(Step::write, i);
    }

    std::vector<EdgeLinker>& linkers = workspace->linkers;
    if (linkers.size() < static_cast<std::size_t>(threads))
        linkers.resize(static_cast<std::size_t>(threads));

    std::atomic<std::size_t> nextItem{0};
    parallelFor(static_cast<std::size_t>(threads), 1, [&](std::size_t thread, std::size_t) {
        std::array<double, attributeCount> own{};
        Sampler sampler(field, own.data());
        EdgeLinker& linker = linkers[thread];
        for (std::size_t item = nextItem++; item < items.size(); item = nextItem++) {
            const auto [step, slab] = items[item];
            switch (step) {
            case Step::sample:
                sampleSlab(slab, sampler, rareCases[slab]);
                progress.markSampled(slab);
                break;
            case Step::place:
                for (int needed = slab; needed < std::min(slab + 3, slabs); ++needed)
                    progress.waitSampled(needed);
                placeSlabVertices(slab, sampler, fillOnEveryThread);
                if (fillOnEveryThread && slab < nx)
                    findOpenEdgesAbove(slab, linker);
                progress.markPlaced(slab);
                break;
            case Step::link:
                for (int needed = std::max(slab - 1, 0); needed <= slab + 1; ++needed)
                    progress.waitPlaced(needed);
                linkSlabEdges(slab, linker);
                if (progress.linkedLast()) {
                    sizeMesh();
                    progress.markSized();
                }
                break;
            case Step::write:
                progress.waitSized();
                writeSlabVertices(slab);
                if (slab < nx)
                    writeSlabTriangles(slab);
                break;
            }
            progress.writeReady();
            if (!fillOnEveryThread && progress.onOwner())
                fillMeshFromPlacedSlabs(fill, progress);
        }
        // With no item left, the calling thread goes on filling the mesh while the others finish theirs.
        if (!fillOnEveryThread && progress.onOwner()) {
            for (int slab = 0; slab < slabs; ++slab) {
                fillMeshFromPlacedSlabs(fill, progress);
                progress.waitPlaced(slab);
            }
            fillMeshFromPlacedSlabs(fill, progress);
        }
    });
    if (!fillOnEveryThread)
        return;

    Workspace& w = *workspace;
    std::vector<int> open;
    for (const std::vector<int>& slabOpen : w.openEdges)
        open.insert(open.end(), slabOpen.begin(), slabOpen.end());
    mesh.linkOpenEdges(open);
    fill.nextTask = w.taskVertices.size();
    fill.nextTriangleSlab = nx;
    for (int count : w.zeroNormals)
        fill.zeroNormals += count;
}

void Polygonizer::sampleSlab(int i, Sampler& sampler, int& rareCases)
{
    // Locals, which the field's calls cannot change, so that they stay in registers.
    const double x = gridCoordinates[0][i];
    const double* ys = gridCoordinates[1].data();
    const double* zs = gridCoordinates[2].data();
    const int ny = cells[1];
    const int nz = cells[2];
    double* sampled = sampler.attributes;
    double* values = valueGrid + gridIndex(i, 0, 0);
    std::uint8_t* signs = signGrid + gridIndex(i, 0, 0);
    int rare = 0;
    for (int j = 0; j <= ny; ++j) {
        std::fill(sampled, sampled + attributeCount, 0.0);
        double v = sampler(x, ys[j], zs[0]);
        for (int k = 0;;) {
            if (std::abs(v - isoValue) < rareCaseTolerance) {
                ++rare;
                v += 10.0 * rareCaseTolerance;
            }
            *values++ = v;
            *signs++ = v > isoValue ? 1 : 0;
            if (++k > nz)
                break;
            std::fill(sampled, sampled + attributeCount, 0.0);
            v = sampler.withZ(zs[k]);
        }
    }
    rareCases += rare;
}

Polygonizer::SlabTasks Polygonizer::slabTasks(int i) const
{
    // The last slab takes the groups of the last x plane.
    SlabTasks slab;
    slab.starts[0] = 0;
    for (int g = 0; g < 7; ++g) {
        if (edgeGroups[g].last[0] != (i == cells[0]))
            continue;
        const int task = taskIndex(g, i);
        const auto t = static_cast<std::size_t>(slab.count++);
        slab.tasks[t] = task;
        slab.starts[t + 1] = slab.starts[t] + static_cast<int>(workspace->taskVertices[task].size());
    }
    return slab;
}

void Polygonizer::placeSlabVertices(int i, Sampler& sampler, bool acrossTasks)
{
    const int nx = cells[0];
    int firstIndex = 0;
    for (int g = 0; g < 7; ++g) {
        if (edgeGroups[g].last[0] != (i == nx))
            continue;
        std::vector<EdgeVertex>& placed = workspace->taskVertices[taskIndex(g, i)];
        placeGroupVertices(g, i, sampler, placed, firstIndex);
        for (EdgeVertex& vertex : placed)
            computeNormal(vertex, sampler);
        if (acrossTasks)
            firstIndex += static_cast<int>(placed.size());
    }
    if (i < nx)
        workspace->slabUsesLaterTasks[i] = triangulateCellSlab(i + 1, workspace->slabTriangles[i]);
}

void Polygonizer::placeVerticesOnOneThread()
{
    // The field sees the calls in the order of a vertex-by-vertex run: all edge vertices in visiting order,
    // then their normals.
    const int nx = cells[0];
    Sampler sampler(field, attributes.data());
    for (int g = 0; g < 7; ++g) {
        const int slabs = edgeGroups[g].last[0] ? 1 : nx;
        for (int s = 0; s < slabs; ++s) {
            const int i = edgeGroups[g].last[0] ? nx : s;
            placeGroupVertices(g, i, sampler, workspace->taskVertices[taskIndex(g, i)], 0);
        }
    }
    for (std::vector<EdgeVertex>& placed : workspace->taskVertices) {
        for (EdgeVertex& vertex : placed)
            computeNormal(vertex, sampler);
    }
    for (int ci = 1; ci <= nx; ++ci)
        workspace->slabUsesLaterTasks[ci - 1] = triangulateCellSlab(ci, workspace->slabTriangles[ci - 1]);
}

void Polygonizer::placeGroupVertices(int group, int i, Sampler& sampler, std::vector<EdgeVertex>& placed,
                                     int firstIndex)
{
    const EdgeGroup& g = edgeGroups[group];
    int first[3];
    int end[3];
    for (int a = 1; a < 3; ++a) {
        first[a] = g.last[a] ? cells[a] : 0;
        end[a] = g.last[a] ? cells[a] + 1 : cells[a];
    }
    const int stride[3] = {(cells[1] + 1) * (cells[2] + 1), cells[2] + 1, 1};
    const std::uint8_t* signs = signGrid;
    const double* values = valueGrid;
    const double x = g.last[0] ? boxMax[0] : gridCoordinates[0][i];
    for (int j = first[1]; j < end[1]; ++j) {
        const double y = g.last[1] ? boxMax[1] : gridCoordinates[1][j];
        const int rowStart = gridIndex(i, j, first[2]);
        for (int block = first[2]; block < end[2]; block += 8) {
            const int blockStart = rowStart + block - first[2];
            std::uint64_t changes = 0;
            for (int n = 0; n < g.axisCount; ++n)
                changes |= signWord(signs + blockStart) ^ signWord(signs + blockStart + stride[g.axes[n]]);
            if (changes == 0)
                continue;
            const int blockEnd = std::min(block + 8, end[2]);
            for (int k = block, from = blockStart; k < blockEnd; ++k, ++from) {
                const std::size_t firstHere = placed.size();
                const double z = g.last[2] ? boxMax[2] : gridCoordinates[2][k];
                for (int n = 0; n < g.axisCount; ++n) {
                    const int axis = g.axes[n];
                    const int to = from + stride[axis];
                    if (signs[from] == signs[to])
                        continue;
                    const double v0 = values[from];
                    const double v1 = values[to];
                    const double offset = (isoValue - v0) / (v1 - v0) * cellSize[axis];
                    const double vx = axis == 0 ? x + offset : x;
                    const double vy = axis == 1 ? y + offset : y;
                    const double vz = axis == 2 ? z + offset : z;
                    const double value = sampler(vx, vy, vz);
                    placed.emplace_back(vx, vy, vz, value, sampler.attributes, from);
                }
                // Made a mesh index when the vertices go into the mesh.
                if (placed.size() != firstHere)
                    firstVertexGrid[from] = firstIndex + static_cast<int>(firstHere);
            }
        }
    }
}

void Polygonizer::computeNormal(EdgeVertex& vertex, Sampler& sampler) const
{
    const double x = vertex.position[0];
    const double y = vertex.position[1];
    const double z = vertex.position[2];
    const double value = vertex.value;
    std::array<double, 3>& n = vertex.normal;
    n[0] = -(sampler(x + normalStep[0], y, z) - value) / normalStep[0];
    n[1] = -(sampler(x, y + normalStep[1], z) - value) / normalStep[1];
    n[2] = -(sampler(x, y, z + normalStep[2]) - value) / normalStep[2];
    const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    vertex.zeroNormal = length == 0.0;
    if (!vertex.zeroNormal) {
        for (double& c : n)
            c /= length;
    }
}

bool Polygonizer::triangulateCellSlab(int ci, std::vector<CellTriangle>& triangles) const
{
    const CellCaseTable& table = CellCaseTable::getInstance();
    // Offsets of the cell's corner values from the grid index of its corner (x0, y0, z0).
    const int stride[3] = {(cells[1] + 1) * (cells[2] + 1), cells[2] + 1, 1};
    int cornerIndex[8];
    for (int c = 0; c < 8; ++c) {
        const int* offset = CellCaseTable::cornerOffsets[c];
        cornerIndex[c] = offset[0] * stride[0] + offset[1] * stride[1] + offset[2] * stride[2];
    }
    const std::uint8_t* signs = signGrid;
    bool usesLaterTasks = false;

    for (int cj = 1; cj <= cells[1]; ++cj) {
        const int rowBase = gridIndex(ci - 1, cj - 1, 0);
        // Bit a where the cell is not the last along axis a.
        const unsigned rowNotLast = (ci < cells[0] ? 1u : 0u) | (cj < cells[1] ? 2u : 0u);
        // Eight cells at a time, byte b of mixed set where cell b has corners on both sides.
        for (int block = 0; block < cells[2]; block += 8) {
            const int blockBase = rowBase + block;
            const std::uint64_t first = signWord(signs + blockBase);
            std::uint64_t mixed = 0;
            for (int c = 1; c < 8; ++c)
                mixed |= first ^ signWord(signs + blockBase + cornerIndex[c]);
            if (cells[2] - block < 8)
                mixed &= (std::uint64_t(1) << (8 * (cells[2] - block))) - 1;
            for (; mixed != 0; mixed &= mixed - 1) {
                const int b = std::countr_zero(mixed) / 8;
                const int base = blockBase + b;
                const std::uint8_t* at = signs + base;
                const unsigned corners = at[cornerIndex[0]] | at[cornerIndex[1]] << 1 |
                                         at[cornerIndex[2]] << 2 | at[cornerIndex[3]] << 3 |
                                         at[cornerIndex[4]] << 4 | at[cornerIndex[5]] << 5 |
                                         at[cornerIndex[6]] << 6 | at[cornerIndex[7]] << 7;
                const unsigned crossed = CellCaseTable::crossedEdges(corners);
                const unsigned notLast = rowNotLast | (block + b + 1 < cells[2] ? 4u : 0u);
                // The edges from a last plane belong to the tasks after the interior ones.
                usesLaterTasks |= (crossed & table.edgesOnLastPlanes(~notLast & 7u)) != 0;

                const CellCaseTable::Case& cellCase = table.cellCase(corners);
                unsigned decisions = 0;
                for (int n = 0; n < cellCase.ambiguousCount; ++n) {
                    const int f = cellCase.ambiguousFaces[n];
                    double u[4];
                    for (int c = 0; c < 4; ++c)
                        u[c] = valueGrid[base + cornerIndex[table.faceCorner(f, c)]];
                    // Where the bilinear interpolant of the face has its saddle, and where the surface
                    // crosses E1, both along the direction from E0 to E2. The saddle's side of the crossing
                    // tells which pair of corners the surface keeps apart.
                    const double saddle = (u[0] - u[1]) / (u[0] + u[2] - u[1] - u[3]);
                    const double crossing = (isoValue - u[1]) / (u[2] - u[1]);
                    if (saddle > crossing)
                        decisions |= 1u << n;
                }

                // The vertex of a crossed edge: 4 times the grid index of its start plus the number of edges
                // from the start along lower axes that have a vertex. Those inside the cell count from the
                // corner signs; one leaving the cell only where the cell is not the last along its axis,
                // since the last grid point on an axis has no edge along it.
                std::uint32_t vertices[12];
                const std::uint32_t ranks = table.insideRanks(corners);
                for (unsigned rest = crossed; rest != 0; rest &= rest - 1) {
                    const int e = std::countr_zero(rest);
                    const int start = base + cornerIndex[table.startCorner(e)];
                    std::uint32_t rank = (ranks >> (2 * e)) & 3u;
                    const unsigned outside = table.outsideAxes(e) & notLast;
                    if (outside != 0) {
                        const std::uint8_t own = signs[start];
                        if (outside & 1u)
                            rank += own != signs[start + stride[0]] ? 1u : 0u;
                        if (outside & 2u)
                            rank += own != signs[start + stride[1]] ? 1u : 0u;
                    }
                    vertices[e] = 4 * static_cast<std::uint32_t>(start) + rank;
                }
                const CellCaseTable::Variant& variant = table.variant(cellCase, decisions);
                for (int t = 0; t < variant.triangleCount; ++t) {
                    const CellCaseTable::EdgeTriangle& edges = table.triangle(variant.firstTriangle + t);
                    triangles.push_back({vertices[edges[0]], vertices[edges[1]], vertices[edges[2]]});
                }
            }
        }
    }
    return usesLaterTasks;
}

void Polygonizer::findOpenEdgesAbove(int s, EdgeLinker& linker)
{
    // The corners on the upper plane are those of the grid points of the next slab. The sides between two
    // of them are linked on their own: no edge from the slab below has both ends there.
    const std::vector<CellTriangle>& triangles = workspace->slabTriangles[s];
    linker.prepare(triangles.size());
    const std::uint32_t above = 4 * static_cast<std::uint32_t>(gridIndex(s + 1, 0, 0));
    for (std::size_t t = 0; t < triangles.size(); ++t) {
        for (int k = 0; k < 3; ++k) {
            const std::uint32_t a = triangles[t][k];
            const std::uint32_t b = triangles[t][(k + 1) % 3];
            if (a >= above && b >= above && linker.take(a, b) < 0)
                linker.add(a, b, static_cast<int>(3 * t) + k);
        }
    }
    std::vector<Workspace::BoundaryEdge>& open = workspace->openAbove[s];
    open.clear();
    for (const EdgeLinker::Link& link : linker.links) {
        if (link.open)
            open.push_back({link.ends, link.side, -1, false});
    }
    linker.clear();
}

void Polygonizer::linkSlabEdges(int s, EdgeLinker& linker)
{
    Workspace& w = *workspace;
    const std::vector<CellTriangle>& triangles = w.slabTriangles[s];
    std::vector<Workspace::BoundaryEdge>* below = s > 0 ? &w.openAbove[s - 1] : nullptr;
    // Most sides share their edge with one other side.
    linker.prepare(2 * triangles.size() + (below ? below->size() : 0));
    if (below) {
        for (const Workspace::BoundaryEdge& b : *below)
            linker.add(b.ends[0], b.ends[1], -1);
    }
    const int incoming = static_cast<int>(linker.links.size());
    const std::uint32_t above = 4 * static_cast<std::uint32_t>(gridIndex(s + 1, 0, 0));
    const std::array<SlabTasks, 2> slabs = {slabTasks(s), slabTasks(s + 1)};
    // A corner as a vertex index among those placed from its slab, and the vertex.
    const auto corner = [&](std::uint32_t code, const EdgeVertex*& vertex) {
        const int upper = code >= above ? 1 : 0;
        const int n = firstVertexGrid[code / 4] + static_cast<int>(code % 4);
        const SlabTasks& slab = slabs[static_cast<std::size_t>(upper)];
        const auto t = static_cast<std::size_t>(slab.find(n));
        vertex = &w.taskVertices[slab.tasks[t]][static_cast<std::size_t>(n - slab.starts[t])];
        return static_cast<std::uint32_t>(n) << 1 | static_cast<std::uint32_t>(upper);
    };
    std::vector<Workspace::LinkedTriangle>& linked = w.linkedTriangles[s];
    linked.resize(triangles.size());
    const auto reference = [incoming](int e) { return e < incoming ? -1 - e : e - incoming; };
    for (std::size_t t = 0; t < triangles.size(); ++t) {
        // As PolygonMesh::addTriangle: the three sides look for their open edges first, then make the
        // missing ones in side order.
        const CellTriangle& v = triangles[t];
        const int side = static_cast<int>(3 * t);
        const int taken01 = linker.take(v[0], v[1]);
        const int taken12 = linker.take(v[1], v[2]);
        const int taken20 = linker.take(v[2], v[0]);
        const int e01 = taken01 >= 0 ? taken01 : linker.add(v[0], v[1], side);
        const int e12 = taken12 >= 0 ? taken12 : linker.add(v[1], v[2], side + 1);
        const int e20 = taken20 >= 0 ? taken20 : linker.add(v[2], v[0], side + 2);
        const bool swapped = linker.links[e01].ends[0] != v[0];
        const EdgeVertex* p;
        const EdgeVertex* q;
        const EdgeVertex* r;
        const std::array<std::uint32_t, 3> corners = {corner(swapped ? v[1] : v[0], p),
                                                      corner(swapped ? v[0] : v[1], q), corner(v[2], r)};
        const bool flipped =
            PolygonMesh::cornersFlip(p->position, q->position, r->position, p->normal, q->normal, r->normal);
        linked[t] = {{reference(e01), reference(e12), reference(e20)}, corners, swapped, flipped};
    }
    std::vector<std::uint8_t>& open = w.edgesOpen[s];
    open.clear();
    for (std::size_t e = static_cast<std::size_t>(incoming); e < linker.links.size(); ++e)
        open.push_back(linker.links[e].open ? 1 : 0);
    for (int e = 0; e < incoming; ++e) {
        if (!linker.links[e].open)
            (*below)[e].closedAbove = true;
    }
    for (Workspace::BoundaryEdge& edge : w.openAbove[s])
        edge.edge = linked[static_cast<std::size_t>(edge.side / 3)].edges[edge.side % 3];
    linker.clear();
}

void Polygonizer::sizeMesh()
{
    Workspace& w = *workspace;
    const auto prefixSums = [](std::vector<int>& bases, const auto& lists) {
        bases.resize(lists.size() + 1);
        bases[0] = 0;
        for (std::size_t n = 0; n < lists.size(); ++n)
            bases[n + 1] = bases[n] + static_cast<int>(lists[n].size());
    };
    prefixSums(w.taskBases, w.taskVertices);
    prefixSums(w.triangleBases, w.slabTriangles);
    prefixSums(w.edgeBases, w.edgesOpen);
    mesh.resizeForFilling(w.taskBases.back(), w.edgeBases.back(), w.triangleBases.back());
}

void Polygonizer::writeSlabVertices(int i)
{
    Workspace& w = *workspace;
    const SlabTasks slab = slabTasks(i);
    int zeroNormals = 0;
    for (int t = 0; t < slab.count; ++t) {
        const int task = slab.tasks[static_cast<std::size_t>(t)];
        int v = w.taskBases[task];
        for (const EdgeVertex& vertex : w.taskVertices[task]) {
            mesh.setVertex(v++, vertex.position, vertex.normal, vertex.value, vertex.attributes.data());
            zeroNormals += vertex.zeroNormal ? 1 : 0;
        }
    }
    w.zeroNormals[i] = zeroNormals;
}

void Polygonizer::writeSlabTriangles(int s)
{
    Workspace& w = *workspace;
    // Per slab and task, what turns the index of a vertex among those placed from the slab into its mesh
    // index.
    std::array<SlabTasks, 2> slabs = {slabTasks(s), slabTasks(s + 1)};
    std::array<std::array<int, 4>, 2> shifts{};
    for (std::size_t u = 0; u < 2; ++u) {
        for (std::size_t t = 0; t < static_cast<std::size_t>(slabs[u].count); ++t)
            shifts[u][t] = w.taskBases[slabs[u].tasks[t]] - slabs[u].starts[t];
    }
    const auto vertex = [&](std::uint32_t corner) {
        const std::size_t u = corner & 1u;
        const int n = static_cast<int>(corner >> 1);
        return n + shifts[u][static_cast<std::size_t>(slabs[u].find(n))];
    };
    std::vector<std::uint8_t>& open = w.edgesOpen[s];
    for (const Workspace::BoundaryEdge& edge : w.openAbove[s]) {
        if (edge.closedAbove)
            open[static_cast<std::size_t>(edge.edge)] = 0;
    }
    const std::vector<Workspace::BoundaryEdge>* below = s > 0 ? &w.openAbove[s - 1] : nullptr;
    const int belowBase = s > 0 ? w.edgeBases[s - 1] : 0;
    const int edgeBase = w.edgeBases[s];
    std::vector<int>& openEdges = w.openEdges[s];
    int t = w.triangleBases[s];
    // The slab's edges are numbered in the order the sides make them, so a side makes the edge whose number
    // comes next.
    int made = 0;
    for (const Workspace::LinkedTriangle& linked : w.linkedTriangles[s]) {
        const std::array<int, 3> corners = {vertex(linked.corners[0]), vertex(linked.corners[1]),
                                            vertex(linked.corners[2])};
        // The corners in the order of the cell's triangle, whose sides made the edges.
        const std::array<int, 3> v = {corners[linked.swapped ? 1 : 0], corners[linked.swapped ? 0 : 1],
                                      corners[2]};
        std::array<int, 3> edges;
        for (int k = 0; k < 3; ++k) {
            const int e = linked.edges[k];
            if (e < 0) {
                edges[k] = belowBase + (*below)[static_cast<std::size_t>(-1 - e)].edge;
                continue;
            }
            edges[k] = edgeBase + e;
            if (e == made) {
                const bool isOpen = open[static_cast<std::size_t>(e)] != 0;
                mesh.setEdge(edges[k], v[k], v[(k + 1) % 3], isOpen);
                if (isOpen)
                    openEdges.push_back(edges[k]);
                ++made;
            }
        }
        mesh.setTriangle(t++, edges, corners, linked.flipped);
    }
}

void Polygonizer::fillMeshFromPlacedSlabs(MeshFill& fill, const SlabProgress& progress)
{
    // The interior tasks are one per slab, in slab order: task s holds the edges from slab s.
    const auto interiorTasks = static_cast<std::size_t>(cells[0]);
    while (fill.nextTask < interiorTasks && progress.isPlaced(static_cast<int>(fill.nextTask)))
        addTaskVertices(fill);
    // The cells of slab s use the vertices of the edges from slabs s and s + 1; the triangles go in slab
    // order, so a slab that uses a later task holds up all the slabs after it.
    while (static_cast<std::size_t>(fill.nextTriangleSlab) + 1 < fill.nextTask &&
           workspace->slabUsesLaterTasks[fill.nextTriangleSlab] == 0)
        addSlabTriangles(fill);
}

void Polygonizer::addTaskVertices(MeshFill& fill)
{
    // Every vertex gets its normal as it is added, which leaves the mesh as setting them all afterwards
    // would; the messages about zero normals still follow the triangles.
    const std::vector<EdgeVertex>& placed = workspace->taskVertices[fill.nextTask++];
    const int taskStart = mesh.vertexCount();
    int previousSlot = -1;
    for (const EdgeVertex& vertex : placed) {
        mesh.addVertex(vertex.position, vertex.normal, vertex.value, vertex.attributes.data());
        if (vertex.zeroNormal)
            ++fill.zeroNormals;
        if (vertex.slot != previousSlot)
            firstVertexGrid[vertex.slot] += taskStart;
        previousSlot = vertex.slot;
    }
}

void Polygonizer::addSlabTriangles(MeshFill& fill)
{
    // Every vertex is in the mesh with its normal before a triangle uses it, so the new triangles can be
    // oriented at once, while the other threads still work.
    const int first = mesh.triangleCount();
    for (const CellTriangle& t : workspace->slabTriangles[fill.nextTriangleSlab++])
        mesh.addTriangle(firstVertexGrid[t[0] / 4] + static_cast<int>(t[0] % 4),
                         firstVertexGrid[t[1] / 4] + static_cast<int>(t[1] % 4),
                         firstVertexGrid[t[2] / 4] + static_cast<int>(t[2] % 4));
    mesh.orientTriangles(first);
}

void Polygonizer::buildMesh(MeshFill& fill)
{
    while (fill.nextTask < workspace->taskVertices.size())
        addTaskVertices(fill);
    while (fill.nextTriangleSlab < cells[0])
        addSlabTriangles(fill);

    // The attribute stage works from the normals, so they are computed in any case.
    if (!computeNormals)
        std::cout << "Normals calculation required for Attributes..."
                  << "\n";
    for (int n = 0; n < fill.zeroNormals; ++n)
        std::cout << "Normal Length of Zero Error!\n";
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
            if (field(samplePoint, attributes.data()) >= isoValue) {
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
    // Each search gives up before its first evaluation when its starting distance already exceeds the limit
    // on every axis.
    const bool searchesGiveUp = start[0] > limit[0] && start[1] > limit[1] && start[2] > limit[2];
    ProgressWriter items(std::cout);
    items.startCount(count);
    int firstMethod = 0;
    int secondMethod = 0;
    for (int v = 0; v < mesh.vertexCount(); ++v) {
        if (!(mesh.vertexValue(v) < 0.0))
            continue;
        // The field rises against the normal, so the first search walks that way; the second tries the axes.
        if (!searchesGiveUp) {
            const PolygonMesh::Point n = mesh.vertexNormalVector(v);
            const std::array<double, 3> againstNormal[1] = {{-n[0], -n[1], -n[2]}};
            if (searchInside(v, againstNormal, start, limit))
                ++firstMethod;
            else if (searchInside(v, axisDirections, start, limit))
                ++secondMethod;
        }
        items.writeNextCount();
    }
    items.flush();
    std::cout << "\n"
              << "First Method :" << firstMethod << "\n"
              << "Second Method :" << secondMethod << "\n"
              << "Both mehods :" << firstMethod << "+" << secondMethod << "=" << firstMethod + secondMethod
              << "\n"
              << "Difference :" << count - firstMethod - secondMethod << "\n"
              << std::flush;
}
