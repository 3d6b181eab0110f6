#include "NormalOrientation.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

namespace {

// Edge costs 1 - |n_i . n_j| are sorted into this many classes of equal width in sqrt(1 - |n_i . n_j|),
// which grows about linearly with the angle between the normals: about 0.7 degrees a class. One byte an
// edge holds the class and, in its low bit, whether the normals point apart.
constexpr unsigned costClasses = 127;
constexpr std::uint8_t notAnEdge = 0xFF;
constexpr std::size_t grain = 1024;
// Below this cosine between a component's outermost normal and the way out of the component, the component
// counts as flat and its sign comes from the normal's largest coordinate.
constexpr double flatCosine = 0.25;

// Disjoint sets of points that also keep, for each point, whether its normal is to be turned around
// relative to the representative of its set. A point's link is one word, its parent's index with the
// parity in the top bit, so that walking up to a representative reads one array.
class ParityUnionFind final
{
public:
    explicit ParityUnionFind(std::size_t count) : link(count), size(count, 1)
    {
        for (std::size_t i = 0; i < count; ++i)
            link[i] = std::uint32_t(i);
    }

    // The representative of x's set and x's parity relative to it; halves the path on the way.
    std::pair<std::uint32_t, std::uint32_t> find(std::uint32_t x)
    {
        std::uint32_t parity = 0;
        for (;;) {
            const std::uint32_t up = link[x];
            const std::uint32_t parent = up & indexBits;
            if (parent == x)
                return {x, parity};
            const std::uint32_t upUp = link[parent];
            const std::uint32_t grandparent = upUp & indexBits;
            if (grandparent == parent)
                return {parent, parity ^ (up >> 31)};
            // x now skips its parent, with the parity of the two steps.
            const std::uint32_t skipping = (up ^ upUp) & parityBit;
            link[x] = grandparent | skipping;
            parity ^= skipping >> 31;
            x = grandparent;
        }
    }

    // Joins the sets of a and b so that their parities differ by flip; false when they are one set already.
    bool join(std::uint32_t a, std::uint32_t b, std::uint32_t flip)
    {
        auto [ra, pa] = find(a);
        auto [rb, pb] = find(b);
        if (ra == rb)
            return false;
        if (size[ra] < size[rb])
            std::swap(ra, rb);
        link[rb] = ra | (pa ^ pb ^ flip) << 31;
        size[ra] += size[rb];
        return true;
    }

private:
    static constexpr std::uint32_t parityBit = 0x80000000u;
    static constexpr std::uint32_t indexBits = 0x7FFFFFFFu;

    std::vector<std::uint32_t> link;
    std::vector<std::uint32_t> size;
};

bool hasNormal(const Vector3D& n)
{
    return n.dotProduct(n) > 0.0f;
}

// The edge from point i to its neighbour in slot e of the rows, each pair of points once: the edge of the
// smaller index when the two are each other's neighbours.
std::uint8_t edgeByte(std::span<const std::uint32_t> neighbours, std::size_t width,
                      std::span<const Vector3D> normals, std::size_t e)
{
    const std::size_t i = e / width;
    const std::uint32_t j = neighbours[e];
    if (j == NormalOrientation::noNeighbour || j == i || !hasNormal(normals[i]) || !hasNormal(normals[j]))
        return notAnEdge;
    if (j < i) {
        const auto row = neighbours.subspan(std::size_t(j) * width, width);
        if (std::find(row.begin(), row.end(), std::uint32_t(i)) != row.end())
            return notAnEdge;
    }
    const float cosine = normals[i].dotProduct(normals[j]);
    const float cost = std::sqrt(std::max(0.0f, 1.0f - std::abs(cosine)));
    const unsigned costClass = std::min(costClasses - 1, unsigned(cost * float(costClasses)));
    return std::uint8_t(costClass << 1 | (cosine < 0.0f ? 1u : 0u));
}

// The ids of the edges, classes of lower cost first and in order of id within a class. Blocks of edges count
// their classes at once, then each writes its edges where the counts of the blocks before it leave room.
template <typename EdgeId>
std::vector<EdgeId> edgesByCost(std::span<const std::uint8_t> edges, Threads threads)
{
    constexpr std::size_t blockSize = std::size_t{1} << 16;
    const std::size_t blocks = (edges.size() + blockSize - 1) / blockSize;
    std::vector<std::array<std::size_t, costClasses>> start(blocks);
    forBlocks(threads, blocks, 1, [&](std::size_t first, std::size_t last) {
        for (std::size_t b = first; b < last; ++b) {
            start[b].fill(0);
            for (const std::uint8_t byte :
                 edges.subspan(b * blockSize, std::min(blockSize, edges.size() - b * blockSize)))
                if (byte != notAnEdge)
                    ++start[b][byte >> 1];
        }
    });
    std::size_t total = 0;
    for (unsigned c = 0; c < costClasses; ++c)
        for (std::size_t b = 0; b < blocks; ++b)
            total += std::exchange(start[b][c], total);
    std::vector<EdgeId> order(total);
    forBlocks(threads, blocks, 1, [&](std::size_t first, std::size_t last) {
        for (std::size_t b = first; b < last; ++b) {
            std::array<std::size_t, costClasses>& next = start[b];
            const std::size_t end = std::min(edges.size(), (b + 1) * blockSize);
            for (std::size_t e = b * blockSize; e < end; ++e)
                if (edges[e] != notAnEdge)
                    order[next[edges[e] >> 1]++] = EdgeId(e);
        }
    });
    return order;
}

// Kruskal's minimum spanning forest over the edges, joining signs as it goes.
template <typename EdgeId>
void joinAlongSpanningForest(std::span<const std::uint32_t> neighbours, std::size_t width,
                             std::span<const std::uint8_t> edges, ParityUnionFind& sets, Threads threads)
{
    for (const EdgeId e : edgesByCost<EdgeId>(edges, threads))
        sets.join(std::uint32_t(e / width), neighbours[e], edges[e] & 1u);
}

} // namespace

void NormalOrientation::orient(std::span<const Vector3D> positions, std::span<const std::uint32_t> neighbours,
                               std::size_t width, std::span<Vector3D> normals, Threads threads)
{
    const std::size_t count = positions.size();
    if (count == 0 || width == 0)
        return;
    const std::size_t edgeCount = count * width;
    // Every byte is written before it is read.
    const std::unique_ptr<std::uint8_t[]> edgeBytes =
        std::make_unique_for_overwrite<std::uint8_t[]>(edgeCount);
    const std::span<std::uint8_t> edges(edgeBytes.get(), edgeCount);
    forBlocks(threads, edgeCount, grain * width, [&](std::size_t begin, std::size_t end) {
        for (std::size_t e = begin; e < end; ++e)
            edges[e] = edgeByte(neighbours, width, normals, e);
    });
    ParityUnionFind sets(count);
    if (edgeCount <= std::size_t{UINT32_MAX})
        joinAlongSpanningForest<std::uint32_t>(neighbours, width, edges, sets, threads);
    else
        joinAlongSpanningForest<std::uint64_t>(neighbours, width, edges, sets, threads);

    // Number the components, then find each component's centroid and its point farthest from it.
    constexpr std::uint32_t noComponent = UINT32_MAX;
    std::vector<std::uint32_t> componentOfRoot(count, noComponent);
    std::vector<std::uint32_t> component(count, noComponent);
    std::vector<std::uint8_t> parity(count, 0);
    struct Component
    {
        double sum[3] = {0.0, 0.0, 0.0};
        std::size_t points = 0;
        std::uint32_t outermost = 0;
        double farthest = -1.0;
        std::uint8_t turn = 0;
    };
    std::vector<Component> components;
    for (std::size_t i = 0; i < count; ++i) {
        if (!hasNormal(normals[i]))
            continue;
        const auto [root, p] = sets.find(std::uint32_t(i));
        if (componentOfRoot[root] == noComponent) {
            componentOfRoot[root] = std::uint32_t(components.size());
            components.emplace_back();
        }
        component[i] = componentOfRoot[root];
        parity[i] = std::uint8_t(p);
        Component& into = components[component[i]];
        for (int a = 0; a < 3; ++a)
            into.sum[a] += positions[i][a];
        ++into.points;
    }
    for (std::size_t i = 0; i < count; ++i) {
        if (component[i] == noComponent)
            continue;
        Component& of = components[component[i]];
        double squared = 0.0;
        for (int a = 0; a < 3; ++a) {
            const double d = positions[i][a] - of.sum[a] / double(of.points);
            squared += d * d;
        }
        if (squared > of.farthest) {
            of.farthest = squared;
            of.outermost = std::uint32_t(i);
        }
    }
    for (Component& p : components) {
        const std::uint32_t s = p.outermost;
        const Vector3D n = normals[s];
        double out = 0.0;
        for (int a = 0; a < 3; ++a)
            out += n[a] * (positions[s][a] - p.sum[a] / double(p.points));
        bool turnSeed;
        if (std::abs(out) >= flatCosine * std::sqrt(p.farthest) && out != 0.0) {
            turnSeed = out < 0.0;
        } else {
            int largest = 0;
            for (int a = 1; a < 3; ++a)
                if (std::abs(n[a]) > std::abs(n[largest]))
                    largest = a;
            turnSeed = n[largest] < 0.0f;
        }
        p.turn = std::uint8_t(turnSeed ? 1 : 0) ^ parity[s];
    }
    forBlocks(threads, count, grain, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i)
            if (component[i] != noComponent && (parity[i] ^ components[component[i]].turn))
                normals[i] = normals[i] * -1.0f;
    });
}
