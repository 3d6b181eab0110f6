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
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <new>
#include <system_error>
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

// A digest of the positions of one part of the surfels in collection order, bit by bit, so that a surfel at
// NaN that stays there digests the same. Parts combine in part order.
struct PartDigest
{
    std::uint64_t value = 0;

    void add(const Vector3D& p)
    {
        std::uint32_t bits[3];
        std::memcpy(bits, &p, sizeof bits);
        value = (value ^ (bits[0] | std::uint64_t(bits[1]) << 32)) * 0x9E3779B97F4A7C15ull;
        value ^= value >> 29;
        value = (value ^ bits[2]) * 0xBF58476D1CE4E5B9ull;
        value ^= value >> 32;
    }
    static std::uint64_t combine(const std::vector<PartDigest>& parts)
    {
        std::uint64_t all = parts.size();
        for (const PartDigest& part : parts)
            all = (all ^ part.value) * 0x94D049BB133111EBull + 0x632BE59BD9B4E019ull;
        return all;
    }
};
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

SurfelColoring::~SurfelColoring()
{
    finishPreparing();
}

void SurfelColoring::finishPreparing() const
{
    if (preparing.joinable())
        preparing.join();
}

void SurfelColoring::prepare(const SurfelCollection& c)
{
    finishPreparing();
    const std::uint32_t n = c.getNofSurfels();
    if (n == 0)
        return;
    try {
        copiedPositions.resize(n);
        parallelFor(n, scanGrain, [&](std::size_t begin, std::size_t end) {
            for (std::size_t i = begin; i < end; ++i)
                copiedPositions[i] = c.getSurfel(unsigned(i))->getPosition();
        });
        preparing = std::thread([this, n] {
            try {
                sortIntoBlocks(n, [this](std::uint32_t i) { return copiedPositions[i]; });
            } catch (const std::bad_alloc&) {
                // Without memory for the index the first colouring makes it, or reports that it cannot.
                positions.clear();
                order.clear();
                blocks.clear();
            }
            copiedPositions = {};
        });
    } catch (const std::bad_alloc&) {
        copiedPositions = {};
    } catch (const std::system_error&) {
        // No thread to sort on: the first colouring sorts.
        copiedPositions = {};
    }
}

bool SurfelColoring::describes(const SurfelCollection* c) const
{
    return c && c == collection && c->getNofSurfels() == surfelCount;
}

void SurfelColoring::reset()
{
    finishPreparing();
    collection = nullptr;
    surfelCount = 0;
    positionsDigest = 0;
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
    // The blocks stay as long as the surfels are where they were when the blocks were made. That is told by a
    // digest of the positions read in collection order: comparing them surfel by surfel in block order reads
    // the collection at random, which took as long as sorting it again.
    if (n == positions.size() && n == order.size()) {
        const std::size_t parts = (std::size_t(n) + partSize - 1) / partSize;
        std::vector<PartDigest> partDigests(parts);
        parallelFor(parts, 1, [&](std::size_t begin, std::size_t end) {
            for (std::size_t part = begin; part < end; ++part) {
                const std::size_t last = std::min<std::size_t>(n, (part + 1) * partSize);
                for (std::size_t i = part * partSize; i < last; ++i)
                    partDigests[part].add(c->getSurfel(unsigned(i))->getPosition());
            }
        });
        if (PartDigest::combine(partDigests) == positionsDigest)
            return;
    }
    sortIntoBlocks(n, [c](std::uint32_t i) { return c->getSurfel(i)->getPosition(); });
}

template <typename PositionOf>
void SurfelColoring::sortIntoBlocks(std::uint32_t n, const PositionOf& positionOf)
{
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
    std::vector<PartDigest> partDigests(parts);
    forEachPart(
        [&](std::size_t part, std::uint32_t first, std::uint32_t last) {
            for (std::uint32_t i = first; i < last; ++i) {
                const Vector3D p = positionOf(i);
                partBounds[part].add(p);
                partDigests[part].add(p);
            }
        },
        [&] {
            positions.resize(n);
            order.resize(n);
            claimedBy.resize(n);
        });
    positionsDigest = PartDigest::combine(partDigests);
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
            ++counts[grid.codeOf(positionOf(i)) >> bucketShift];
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
            const Vector3D p = positionOf(i);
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
    finishPreparing();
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
            bool claimed = false;
            for (std::uint32_t k = 0; k < claimers.size() && left > 0; ++k) {
                if (!mayClaim(claimers[k], block))
                    continue;
                claimers[k].primitive->colorsAt(positions.data() + block.first, block.count, blockColors);
                for (std::uint32_t j = 0; j < block.count; ++j)
                    if (blockClaims[j] == unclaimed && blockColors[j] != VomexNode::noColor) {
                        blockClaims[j] = claimerSlots[k];
                        claimed = true;
                        --left;
                    }
            }
            // colors and claimedBy start as no colour and unclaimed: a block no primitive claims in, most of
            // them on a large object, is left as it is rather than written at random through order.
            if (!claimed)
                continue;
            for (std::uint32_t j = 0; j < block.count; ++j) {
                colors[order[block.first + j]] = blockColors[j];
                claimedBy[block.first + j] = blockClaims[j];
            }
        }
    });

    // The host is called once per surfel, without notifying, on all cores: each call sets one surfel's colour
    // and nothing else, so the calls within a stretch of surfels need no order (one core setting 10^7 colours
    // in collection order took as long as working them out). Progress is reported between stretches, at the
    // surfels and with the values one pass in collection order reports (with 100 surfels or fewer the step is
    // 0 and every surfel is a stretch), and the scene is asked to redraw once the last colour is set.
    const auto paint = [&](std::size_t begin, std::size_t end) {
        parallelFor(end - begin, 1u << 12, [&](std::size_t from, std::size_t to) {
            for (std::size_t i = begin + from; i < begin + to; ++i) {
                SurfelInterface* surfel = c->getSurfel(unsigned(i));
                if (colors[i] != VomexNode::noColor)
                    scene->setSurfelDiffuseColor(surfel, colors[i], false);
                else
                    unclaimedColors.apply(surfel, std::uint32_t(i), scene, false);
            }
        });
    };
    const unsigned last = n - 1;
    const unsigned step = last / 100;
    std::size_t painted = 0;
    for (std::size_t reported = 0; reported <= last; reported += step == 0 ? 1 : step) {
        paint(painted, reported + 1);
        painted = reported + 1;
        if (painted == n)
            scene->emitRenderFrameSignal();
        const int progress = last == 0 ? 100 : int(double(reported) / double(int(last)) * 100.0);
        statusBar->setProgress(progress, false);
    }
    if (painted < n) {
        paint(painted, n);
        scene->emitRenderFrameSignal();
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
    finishPreparing();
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
    finishPreparing();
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
    // Each part on a core of its own, without notifying, as a full colouring calls the host; one redraw
    // after.
    Scene* scene = Scene::getInstance();
    parallelFor(changedIn.size(), 1, [&](std::size_t begin, std::size_t end) {
        for (std::size_t p = begin; p < end; ++p)
            for (const Change& change : changedIn[p]) {
                SurfelInterface* surfel = c->getSurfel(change.surfel);
                if (change.color != VomexNode::noColor)
                    scene->setSurfelDiffuseColor(surfel, change.color, false);
                else
                    unclaimedColors->apply(surfel, change.surfel, scene, false);
            }
    });
    scene->emitRenderFrameSignal();
    showDone(StatusBar::getInstance());
}
