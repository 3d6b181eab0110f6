#include "SurfelColoring.h"

#include "ParallelFor.h"
#include "Scene.h"
#include "StatusBar.h"
#include "SurfelCollection.h"
#include "UnclaimedColors.h"
#include "VomexNode.h"
#include "VomexPrimitive.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <utility>

namespace {

// Spreads the ten low bits of v three apart, for a Morton code.
constexpr std::uint32_t spread(std::uint32_t v)
{
    v &= 0x3FFu;
    v = (v | (v << 16)) & 0x030000FFu;
    v = (v | (v << 8)) & 0x0300F00Fu;
    v = (v | (v << 4)) & 0x030C30C3u;
    v = (v | (v << 2)) & 0x09249249u;
    return v;
}

// spread of every cell index along an axis of the grid.
constexpr std::array<std::uint32_t, 1024> spreadCell = [] {
    std::array<std::uint32_t, 1024> table{};
    for (std::uint32_t v = 0; v < table.size(); ++v)
        table[v] = spread(v);
    return table;
}();

bool finite(const Vector3D& p)
{
    return std::isfinite(p.x()) && std::isfinite(p.y()) && std::isfinite(p.z());
}

// Surfels per parallel task of the scan over the collection.
constexpr std::size_t scanGrain = 16384;

// The box of the finite points of a set.
struct Bounds
{
    Vector3D low{std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
                 std::numeric_limits<float>::max()};
    Vector3D high = low * -1.0f;

    void add(const Vector3D& p)
    {
        if (finite(p))
            for (int a = 0; a < 3; ++a) {
                low[a] = std::min(low[a], p[a]);
                high[a] = std::max(high[a], p[a]);
            }
    }
    void add(const Bounds& other)
    {
        for (int a = 0; a < 3; ++a) {
            low[a] = std::min(low[a], other.low[a]);
            high[a] = std::max(high[a], other.high[a]);
        }
    }
};

// A grid of 1024 cells a side over a box, whose cells are numbered along a Morton curve: points close in
// the order of their codes are close in space.
struct MortonGrid
{
    // Codes of cells take 30 bits; a point with a coordinate that is not finite gets the code above them
    // all, so that it sorts after all others.
    static constexpr std::uint32_t unboundedCode = 1u << 30;

    explicit MortonGrid(const Bounds& box)
    {
        for (int a = 0; a < 3; ++a)
            lowAsDouble[a] = box.low[a];
        for (int a = 0; a < 3; ++a)
            scale[a] = box.high[a] > box.low[a] ? 1023.999 / (double(box.high[a]) - double(box.low[a])) : 0.0;
    }

    std::uint32_t codeOf(const Vector3D& p) const
    {
        if (!finite(p))
            return unboundedCode;
        return spreadCell[cell(p, 0)] | spreadCell[cell(p, 1)] << 1 | spreadCell[cell(p, 2)] << 2;
    }

    // The cell of a finite p along axis a.
    std::uint32_t cell(const Vector3D& p, int a) const
    {
        return std::uint32_t(std::clamp((double(p[a]) - lowAsDouble[a]) * scale[a], 0.0, 1023.0));
    }

    double lowAsDouble[3];
    double scale[3]; // cells per unit along each axis
};

// The sort by code spreads the surfels over buckets by the bits of their codes from bucketShift up, the
// unbounded code alone in the last bucket: on any object whose surfels lie in more than a few cells of the
// grid a bucket fits in a core's cache, where it is sorted by the bits below, digitBits at a time.
constexpr int bucketShift = 19;
constexpr std::size_t bucketCount = (MortonGrid::unboundedCode >> bucketShift) + 1;
constexpr int digitBits = 10;
// Surfels per part of the spreading over the buckets, each part counting its own surfels per bucket.
constexpr std::size_t partSize = std::size_t(1) << 17;
// Buckets per parallel task of their sort, and blocks per task of the finding of their boxes.
constexpr std::size_t bucketGrain = 8;
constexpr std::size_t blockGrain = 64;

// What one task of the sort of the buckets works in, grown to the largest bucket it sorts.
struct BucketScratch
{
    std::vector<std::uint64_t> keys;
    std::vector<std::uint64_t> spare;
    std::vector<Vector3D> positions;
    std::vector<std::uint32_t> order;
};

// Sorts a bucket, the size surfels at positions with their indices in the collection, ascending, at order,
// by their codes at codes, equal codes keeping their order. The codes of a bucket share their bits from
// bucketShift up, so only those below are sorted by.
void sortBucket(Vector3D* positions, std::uint32_t* order, const std::uint32_t* codes, std::size_t size,
                BucketScratch& scratch)
{
    if (size < 2)
        return;
    // A key is a code above the surfel's place in the bucket.
    scratch.keys.resize(size);
    scratch.spare.resize(size);
    std::uint64_t* from = scratch.keys.data();
    std::uint64_t* to = scratch.spare.data();
    constexpr std::uint32_t mask = (1u << digitBits) - 1;
    constexpr int passes = (bucketShift + digitBits - 1) / digitBits;
    std::array<std::array<std::uint32_t, std::size_t(1) << digitBits>, passes> counts{};
    for (std::size_t k = 0; k < size; ++k) {
        const std::uint32_t code = codes[k];
        from[k] = std::uint64_t(code) << 32 | k;
        for (int pass = 0; pass < passes; ++pass)
            ++counts[pass][(code >> (pass * digitBits)) & mask];
    }
    bool moved = false;
    for (int pass = 0; pass < passes; ++pass) {
        const int shift = 32 + pass * digitBits;
        std::array<std::uint32_t, std::size_t(1) << digitBits>& next = counts[pass];
        // Where every key has the same digit the pass would leave them as they are.
        if (next[(from[0] >> shift) & mask] == size)
            continue;
        std::uint32_t sum = 0;
        for (std::uint32_t& count : next)
            sum += std::exchange(count, sum);
        for (std::size_t k = 0; k < size; ++k)
            to[next[(from[k] >> shift) & mask]++] = from[k];
        std::swap(from, to);
        moved = true;
    }
    if (!moved)
        return;
    scratch.positions.assign(positions, positions + size);
    scratch.order.assign(order, order + size);
    for (std::size_t k = 0; k < size; ++k) {
        const std::uint32_t was = std::uint32_t(from[k]);
        positions[k] = scratch.positions[was];
        order[k] = scratch.order[was];
    }
}

void showDone(StatusBar* statusBar)
{
    statusBar->showMessage(QStringLiteral("Done."), 0);
    statusBar->setProgress(100, true);
}

} // namespace

SurfelColoring::SurfelColoring() = default;
SurfelColoring::~SurfelColoring() = default;

bool SurfelColoring::describes(const SurfelCollection* c) const
{
    return c && c == collection && c->getNofSurfels() == surfelCount;
}

void SurfelColoring::reset()
{
    collection = nullptr;
    surfelCount = 0;
    positions.clear();
    order.clear();
    blocks.clear();
    claimedBy.clear();
    slotPrimitives.clear();
    slotOfPrimitive.clear();
    freeSlots.clear();
}

void SurfelColoring::index(SurfelCollection* c)
{
    const std::uint32_t n = c->getNofSurfels();
    // The blocks stay as long as the surfels are where they were when the blocks were made.
    if (n == positions.size() && n == order.size()) {
        std::atomic<bool> same{true};
        parallelFor(n, scanGrain, [&](std::size_t begin, std::size_t end) {
            for (std::size_t j = begin; j < end && same.load(std::memory_order_relaxed); ++j) {
                const Vector3D p = c->getSurfel(order[j])->getPosition();
                // Bit by bit, so that a surfel at NaN is where it was too.
                if (std::memcmp(&p, &positions[j], sizeof p) != 0)
                    same = false;
            }
        });
        if (same)
            return;
    }

    // The surfels are read in collection order, in parts of one task each; what the parts find is combined
    // in part order, so nothing depends on which thread took which part. side, when given, is one more task,
    // taken first.
    const std::size_t parts = (std::size_t(n) + partSize - 1) / partSize;
    const auto forEachPart = [&](const auto& body, const std::function<void()>& side = {}) {
        const std::size_t sides = side ? 1 : 0;
        parallelFor(sides + parts, 1, [&](std::size_t begin, std::size_t end) {
            for (std::size_t task = begin; task < end; ++task) {
                if (task < sides) {
                    side();
                    continue;
                }
                const std::size_t part = task - sides;
                body(part, std::uint32_t(part * partSize),
                     std::uint32_t(std::min<std::size_t>(n, (part + 1) * partSize)));
            }
        });
    };

    // The state per surfel is made room for beside the scan for the surfels' box: zeroing it and the faults
    // of its fresh pages cost about as much as the scan, and two threads taking page faults at once hinder
    // each other more than they gain.
    std::vector<Bounds> partBounds(parts);
    forEachPart(
        [&](std::size_t part, std::uint32_t first, std::uint32_t last) {
            for (std::uint32_t i = first; i < last; ++i)
                partBounds[part].add(c->getSurfel(i)->getPosition());
        },
        [&] {
            positions.resize(n);
            order.resize(n);
            claimedBy.resize(n);
        });
    Bounds bounds;
    for (const Bounds& part : partBounds)
        bounds.add(part);
    const MortonGrid grid(bounds);

    // The surfels are sorted by code, equal codes in collection order. They are spread over buckets by the
    // high bits of their codes, each part counting its own surfels per bucket first so that every part can
    // write its surfels to their places in the buckets at once, in collection order, with their codes in
    // claimedBy; then each bucket is sorted by the low bits. Every pass reads memory in order or writes a
    // few thousand streams in order: the collection is read three times, never at random.
    std::vector<std::array<std::uint32_t, bucketCount>> next(parts);
    forEachPart([&](std::size_t part, std::uint32_t first, std::uint32_t last) {
        std::array<std::uint32_t, bucketCount> counts{};
        for (std::uint32_t i = first; i < last; ++i)
            ++counts[grid.codeOf(c->getSurfel(i)->getPosition()) >> bucketShift];
        next[part] = counts;
    });
    std::array<std::uint32_t, bucketCount + 1> bucketStart;
    std::uint32_t placed = 0;
    for (std::size_t b = 0; b < bucketCount; ++b) {
        bucketStart[b] = placed;
        for (std::array<std::uint32_t, bucketCount>& partNext : next)
            placed += std::exchange(partNext[b], placed);
    }
    bucketStart[bucketCount] = placed;
    forEachPart([&](std::size_t part, std::uint32_t first, std::uint32_t last) {
        std::array<std::uint32_t, bucketCount> partNext = next[part];
        Vector3D* const sortedPositions = positions.data();
        std::uint32_t* const sortedOrder = order.data();
        std::uint32_t* const sortedCodes = claimedBy.data();
        for (std::uint32_t i = first; i < last; ++i) {
            const Vector3D p = c->getSurfel(i)->getPosition();
            const std::uint32_t code = grid.codeOf(p);
            const std::uint32_t j = partNext[code >> bucketShift]++;
            sortedPositions[j] = p;
            sortedOrder[j] = i;
            sortedCodes[j] = code;
        }
    });
    parallelFor(bucketCount, bucketGrain, [&](std::size_t begin, std::size_t end) {
        BucketScratch scratch;
        for (std::size_t b = begin; b < end; ++b)
            sortBucket(positions.data() + bucketStart[b], order.data() + bucketStart[b],
                       claimedBy.data() + bucketStart[b], bucketStart[b + 1] - bucketStart[b], scratch);
    });

    // Blocks of blockSize surfels in sorted order, the surfels that are not finite (the last bucket) in
    // blocks of their own.
    const std::uint32_t bounded = bucketStart[bucketCount - 1];
    const std::size_t boundedBlocks = (std::size_t(bounded) + blockSize - 1) / blockSize;
    blocks.resize(boundedBlocks + (std::size_t(n - bounded) + blockSize - 1) / blockSize);
    parallelFor(blocks.size(), blockGrain, [&](std::size_t begin, std::size_t end) {
        for (std::size_t b = begin; b < end; ++b) {
            const bool unbounded = b >= boundedBlocks;
            const std::uint32_t first = unbounded ? std::uint32_t(bounded + (b - boundedBlocks) * blockSize)
                                                  : std::uint32_t(b * blockSize);
            const std::uint32_t last = std::min<std::uint32_t>(first + blockSize, unbounded ? n : bounded);
            Block block{first, last - first, {0, 0, 0}, {0, 0, 0}, unbounded};
            if (!unbounded) {
                for (int a = 0; a < 3; ++a)
                    block.low[a] = block.high[a] = positions[first][a];
                for (std::uint32_t j = first + 1; j < last; ++j)
                    for (int a = 0; a < 3; ++a) {
                        block.low[a] = std::min(block.low[a], double(positions[j][a]));
                        block.high[a] = std::max(block.high[a], double(positions[j][a]));
                    }
            }
            blocks[b] = block;
        }
    });
}

std::uint32_t SurfelColoring::slotOf(const VomexPrimitive* primitive)
{
    if (const auto known = slotOfPrimitive.find(primitive); known != slotOfPrimitive.end())
        return known.value();
    std::uint32_t slot;
    if (!freeSlots.empty()) {
        slot = freeSlots.back();
        freeSlots.pop_back();
        slotPrimitives[slot] = primitive;
    } else {
        slot = std::uint32_t(slotPrimitives.size());
        slotPrimitives.push_back(primitive);
    }
    slotOfPrimitive.insert(primitive, slot);
    return slot;
}

bool SurfelColoring::mayClaim(const Claimer& claimer, const Block& block) const
{
    return !claimer.box || block.unbounded || claimer.box->intersects(block.low, block.high);
}

void SurfelColoring::colorAll(SurfelCollection* c, const std::vector<const VomexPrimitive*>& claimOrder,
                              const UnclaimedColors& unclaimedColors)
{
    Scene* scene = Scene::getInstance();
    StatusBar* statusBar = StatusBar::getInstance();
    const unsigned n = c->getNofSurfels();
    collection = c;
    surfelCount = n;
    slotPrimitives.clear();
    slotOfPrimitive.clear();
    freeSlots.clear();
    if (n == 0) {
        positions.clear();
        order.clear();
        blocks.clear();
        claimedBy.clear();
        showDone(statusBar);
        return;
    }
    statusBar->showMessage(QStringLiteral("Vomex computing"), 0);
    index(c);

    std::vector<Claimer> claimers;
    std::vector<std::uint32_t> claimerSlots;
    claimers.reserve(claimOrder.size());
    for (const VomexPrimitive* primitive : claimOrder) {
        claimerSlots.push_back(slotOf(primitive));
        claimers.push_back({primitive, primitive->claimBox()});
    }
    claimedBy.assign(n, unclaimed);
    std::vector<QRgb> colors(n, VomexNode::noColor);
    parallelFor(blocks.size(), 8, [&](std::size_t begin, std::size_t end) {
        for (std::size_t b = begin; b < end; ++b) {
            const Block& block = blocks[b];
            QRgb blockColors[blockSize];
            std::uint32_t blockClaims[blockSize];
            std::fill_n(blockColors, block.count, VomexNode::noColor);
            std::fill_n(blockClaims, block.count, unclaimed);
            std::uint32_t left = block.count;
            for (std::uint32_t k = 0; k < claimers.size() && left > 0; ++k) {
                if (!mayClaim(claimers[k], block))
                    continue;
                claimers[k].primitive->colorsAt(positions.data() + block.first, block.count, blockColors);
                for (std::uint32_t j = 0; j < block.count; ++j)
                    if (blockClaims[j] == unclaimed && blockColors[j] != VomexNode::noColor) {
                        blockClaims[j] = claimerSlots[k];
                        --left;
                    }
            }
            for (std::uint32_t j = 0; j < block.count; ++j) {
                colors[order[block.first + j]] = blockColors[j];
                claimedBy[block.first + j] = blockClaims[j];
            }
        }
    });

    // The host is called once per surfel in collection order, as one pass over the tree would; with 100
    // surfels or fewer the step is 0 and progress is reported at every surfel.
    const unsigned last = n - 1;
    const unsigned step = last / 100;
    for (unsigned i = 0; i < n; ++i) {
        SurfelInterface* surfel = c->getSurfel(i);
        const bool notify = i == last;
        if (colors[i] != VomexNode::noColor)
            scene->setSurfelDiffuseColor(surfel, colors[i], notify);
        else
            unclaimedColors.apply(surfel, i, scene, notify);
        if (step == 0 || i % step == 0) {
            const int progress = last == 0 ? 100 : int(double(i) / double(int(last)) * 100.0);
            statusBar->setProgress(progress, false);
        }
    }
    showDone(statusBar);
}

std::vector<std::uint32_t> SurfelColoring::blocksReachedBy(const Claimer& claimer) const
{
    std::vector<std::uint32_t> reached;
    for (std::uint32_t b = 0; b < blocks.size(); ++b)
        if (mayClaim(claimer, blocks[b]))
            reached.push_back(b);
    return reached;
}

void SurfelColoring::colorInserted(SurfelCollection* c, const VomexPrimitive* primitive)
{
    StatusBar::getInstance()->showMessage(QStringLiteral("Vomex computing"), 0);
    const std::uint32_t slot = slotOf(primitive);
    const std::vector<std::uint32_t> reached = blocksReachedBy({primitive, primitive->claimBox()});
    // Per block reached, the surfels the new primitive claims (collection order) and their colours.
    std::vector<std::vector<Change>> changedIn(reached.size());
    parallelFor(reached.size(), incrementalGrain, [&](std::size_t begin, std::size_t end) {
        for (std::size_t r = begin; r < end; ++r) {
            const Block& block = blocks[reached[r]];
            QRgb blockColors[blockSize];
            std::fill_n(blockColors, block.count, VomexNode::noColor);
            primitive->colorsAt(positions.data() + block.first, block.count, blockColors);
            for (std::uint32_t j = 0; j < block.count; ++j)
                if (blockColors[j] != VomexNode::noColor) {
                    claimedBy[block.first + j] = slot;
                    changedIn[r].push_back({order[block.first + j], blockColors[j]});
                }
        }
    });
    applyChanges(c, changedIn, nullptr);
}

bool SurfelColoring::colorRemoved(SurfelCollection* c, const VomexPrimitive* primitive,
                                  const std::vector<const VomexPrimitive*>& claimOrder,
                                  const UnclaimedColors& unclaimedColors)
{
    const auto known = slotOfPrimitive.find(primitive);
    if (known == slotOfPrimitive.end())
        return false;
    for (const VomexPrimitive* p : claimOrder)
        if (!slotOfPrimitive.contains(p))
            return false;
    StatusBar::getInstance()->showMessage(QStringLiteral("Vomex computing"), 0);
    const std::uint32_t slot = known.value();

    std::vector<Claimer> claimers;
    std::vector<std::uint32_t> claimerSlots;
    for (const VomexPrimitive* p : claimOrder) {
        claimers.push_back({p, p->claimBox()});
        claimerSlots.push_back(slotOfPrimitive.value(p));
    }
    // The surfels the primitive claimed lie in the blocks its claim box reaches; they are evaluated again
    // there, against the primitives left, block by block.
    const std::vector<std::uint32_t> reached = blocksReachedBy({primitive, primitive->claimBox()});
    std::vector<std::vector<Change>> changedIn(reached.size());
    parallelFor(reached.size(), incrementalGrain, [&](std::size_t begin, std::size_t end) {
        for (std::size_t r = begin; r < end; ++r) {
            const Block& block = blocks[reached[r]];
            std::uint32_t affected[blockSize];
            Vector3D points[blockSize];
            std::uint32_t count = 0;
            for (std::uint32_t j = block.first; j < block.first + block.count; ++j)
                if (claimedBy[j] == slot) {
                    affected[count] = j;
                    points[count++] = positions[j];
                }
            if (count == 0)
                continue;
            QRgb batchColors[blockSize];
            std::uint32_t claims[blockSize];
            std::fill_n(batchColors, count, VomexNode::noColor);
            std::fill_n(claims, count, unclaimed);
            std::uint32_t left = count;
            for (std::size_t k = 0; k < claimers.size() && left > 0; ++k) {
                if (!mayClaim(claimers[k], block))
                    continue;
                claimers[k].primitive->colorsAt(points, count, batchColors);
                for (std::uint32_t j = 0; j < count; ++j)
                    if (claims[j] == unclaimed && batchColors[j] != VomexNode::noColor) {
                        claims[j] = claimerSlots[k];
                        --left;
                    }
            }
            for (std::uint32_t j = 0; j < count; ++j) {
                claimedBy[affected[j]] = claims[j];
                changedIn[r].push_back({order[affected[j]], batchColors[j]});
            }
        }
    });

    slotOfPrimitive.erase(known);
    slotPrimitives[slot] = nullptr;
    freeSlots.push_back(slot);
    applyChanges(c, changedIn, &unclaimedColors);
    return true;
}

void SurfelColoring::applyChanges(SurfelCollection* c, const std::vector<std::vector<Change>>& changedIn,
                                  const UnclaimedColors* unclaimedColors)
{
    // In collection order, as a full colouring calls the host.
    std::vector<Change> changes;
    for (const std::vector<Change>& part : changedIn)
        changes.insert(changes.end(), part.begin(), part.end());
    std::sort(changes.begin(), changes.end(),
              [](const Change& a, const Change& b) { return a.surfel < b.surfel; });
    Scene* scene = Scene::getInstance();
    for (std::size_t k = 0; k < changes.size(); ++k) {
        SurfelInterface* surfel = c->getSurfel(changes[k].surfel);
        const bool notify = k + 1 == changes.size();
        if (changes[k].color != VomexNode::noColor)
            scene->setSurfelDiffuseColor(surfel, changes[k].color, notify);
        else
            unclaimedColors->apply(surfel, changes[k].surfel, scene, notify);
    }
    if (changes.empty())
        scene->emitRenderFrameSignal();
    showDone(StatusBar::getInstance());
}
