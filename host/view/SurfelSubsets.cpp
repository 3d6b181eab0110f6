#include "SurfelSubsets.h"

#include "Object.h"
#include "ParallelFor.h"
#include "SurfelCollection.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <limits>
#include <memory>
#include <unordered_set>
#include <utility>

#include <pthread.h>
#include <sched.h>

// The curve is a Hilbert curve, not the simpler Morton curve: a run of consecutive cells along it always
// fills a compact block of space, where along a Morton curve it may fall into two blocks far apart, and a
// subset that takes one surfel out of every run then leaves holes between them.
//
// The order is found in two steps that both spread over the cores and read the collection in order: a
// counting sort puts the surfels into the buckets of a coarse grid (16 cells a side, in the curve's order),
// in collection order, each as its code in the fine grid below its bucket and its index; then each bucket
// sorts its own codes. The picks are marked in a bitmap and gathered from it in collection order, the order
// in which the copies are read fastest.
//
// A pick ahead runs the same steps on its own thread alone, at the lowest priority: the frames drawn
// meanwhile keep every core, and the picks, whose chunks and buckets do not depend on the threads, are the
// same.

namespace {

constexpr int fineBits = 12; // levels of the curve, bits per axis
constexpr int bucketLevels = 4;
constexpr int lowBits = 3 * (fineBits - bucketLevels);
constexpr std::size_t bucketCount = std::size_t(1) << (3 * bucketLevels);
// Surfels whose position is not finite come last.
constexpr std::uint64_t unboundedCode = (std::uint64_t(1) << (3 * fineBits)) - 1;
// The subset's discs grow by this much more than the square root of the surfels per pick: picks along a
// curve lie less regularly than the surfels themselves, and discs that would just close the surface over a
// regular arrangement leave pinholes between them.
constexpr double radiusMargin = 1.2;
// The collection is cut into at most this many contiguous chunks, each with a histogram of its own.
constexpr std::size_t maxChunks = 16;
constexpr std::size_t minChunkSize = 65536;

// One level of the curve, after Hamilton's compact Hilbert indices. A level is in one of 24 states (an
// entry corner e of 3 bits and a direction d below 3, state 3 e + d); in a state, the octant of a cell (its
// three bits of the level, axis a's at bit a) is the digit'th octant the curve passes through, and the next
// level is in state next.
struct HilbertStep
{
    std::uint8_t digit, next;
};

constexpr unsigned rotateRight(unsigned bits, unsigned by)
{
    by %= 3;
    return ((bits >> by) | (bits << (3 - by))) & 7u;
}

constexpr unsigned rotateLeft(unsigned bits, unsigned by)
{
    return rotateRight(bits, 3 - by % 3);
}

constexpr unsigned trailingOnes(unsigned i)
{
    unsigned n = 0;
    for (; i & 1u; i >>= 1)
        ++n;
    return n;
}

constexpr std::array<HilbertStep, 24 * 8> hilbertSteps = [] {
    std::array<HilbertStep, 24 * 8> steps{};
    for (unsigned e = 0; e < 8; ++e) {
        for (unsigned d = 0; d < 3; ++d) {
            for (unsigned octant = 0; octant < 8; ++octant) {
                // The digit is the inverse Gray code of the octant seen from the state's frame.
                unsigned w = 0;
                for (unsigned g = rotateRight(octant ^ e, d + 1); g != 0; g >>= 1)
                    w ^= g;
                const unsigned entry = w == 0 ? 0 : (2 * ((w - 1) / 2)) ^ ((2 * ((w - 1) / 2)) >> 1);
                const unsigned direction = w == 0 ? 0 : trailingOnes(w % 2 == 0 ? w - 1 : w) % 3;
                const unsigned nextE = e ^ rotateLeft(entry, d + 1), nextD = (d + direction + 1) % 3;
                steps[(3 * e + d) * 8 + octant] = {std::uint8_t(w), std::uint8_t(3 * nextE + nextD)};
            }
        }
    }
    return steps;
}();

// Two levels at once, in state s the octants o of the coarser level and p of the finer at 8 o + p.
constexpr std::array<HilbertStep, 24 * 64> hilbertPairs = [] {
    std::array<HilbertStep, 24 * 64> pairs{};
    for (unsigned state = 0; state < 24; ++state) {
        for (unsigned octants = 0; octants < 64; ++octants) {
            const HilbertStep coarse = hilbertSteps[state * 8 + (octants >> 3)];
            const HilbertStep fine = hilbertSteps[coarse.next * 8u + (octants & 7u)];
            pairs[state * 64 + octants] = {std::uint8_t(coarse.digit << 3 | fine.digit), fine.next};
        }
    }
    return pairs;
}();

// Spreads the 12 low bits of v three apart.
std::uint64_t spreadBits(std::uint64_t v)
{
    v &= 0xFFFu;
    v = (v | v << 32) & 0x001F00000000FFFFu;
    v = (v | v << 16) & 0x001F0000FF0000FFu;
    v = (v | v << 8) & 0x100F00F00F00F00Fu;
    v = (v | v << 4) & 0x10C30C30C30C30C3u;
    v = (v | v << 2) & 0x1249249249249249u;
    return v;
}

bool finite(const Vector3D& p)
{
    return std::isfinite(p.x()) && std::isfinite(p.y()) && std::isfinite(p.z());
}

// A position's cell in the grid below, its three coordinates side by side, with this for the first of a
// position that is not finite.
constexpr std::uint16_t noCell = 0xFFFF;

// Positions along the curve through a cubic grid of 2¹² cells a side over a box.
class Grid
{
public:
    Grid(const Vector3D& low_, double extent) : low(low_)
    {
        constexpr double cells = double(1u << fineBits);
        scale = extent > 0.0 ? float((cells - 1.0) / extent) : 0.0f;
    }

    // Writes p's cell to cell[0, 3).
    void cellOf(const Vector3D& p, std::uint16_t* cell) const
    {
        constexpr float last = float((1u << fineBits) - 1);
        for (int a = 0; a < 3; ++a)
            cell[a] = finite(p) ? std::uint16_t(std::clamp((p[a] - low[a]) * scale, 0.0f, last)) : noCell;
    }

    // The position of p's cell, 3 bits a level; the first levels (an even number) alone give the position of
    // its bucket.
    std::uint64_t code(const Vector3D& p, int levels = fineBits) const
    {
        std::uint16_t cell[3];
        cellOf(p, cell);
        return code(cell, levels);
    }

    // The same for the cell at cell[0, 3), of any grid.
    static std::uint64_t code(const std::uint16_t* cell, int levels = fineBits)
    {
        if (cell[0] == noCell)
            return unboundedCode >> (3 * (fineBits - levels));
        // The cell's octants at every level side by side, the coarsest highest.
        std::uint64_t octants = 0;
        for (int a = 0; a < 3; ++a)
            octants |= spreadBits(cell[a]) << a;
        std::uint64_t result = 0;
        unsigned state = 0;
        for (int level = fineBits - 2; level >= fineBits - levels; level -= 2) {
            const HilbertStep step = hilbertPairs[state * 64 + unsigned(octants >> (3 * level) & 63u)];
            result = result << 6 | step.digit;
            state = step.next;
        }
        return result;
    }

private:
    Vector3D low;
    float scale;
};

// Runs body(begin, end) over [0, count) in blocks of grain indices: on all cores, or on this thread alone.
template <typename Body> void forBlocks(bool parallel, std::size_t count, std::size_t grain, const Body& body)
{
    if (parallel)
        parallelFor(count, grain, body);
    else if (count > 0)
        body(std::size_t{0}, count);
}

struct Chunks
{
    std::size_t count, size;

    explicit Chunks(std::size_t n)
        : count(std::clamp<std::size_t>(n / minChunkSize, 1, maxChunks)), size((n + count - 1) / count)
    {
    }

    // Runs work(chunk, begin, end) for every chunk [begin, end) of [0, n), on all cores or on this thread.
    template <typename Work> void forEach(bool parallel, std::size_t n, const Work& work) const
    {
        forBlocks(parallel, count, 1, [&](std::size_t first, std::size_t last) {
            for (std::size_t c = first; c < last; ++c)
                work(c, std::min(n, c * size), std::min(n, (c + 1) * size));
        });
    }
};

// The grid over the finite positions [0, n), positionOf(i) the i'th, or of an even sample of them: surfels
// outside the sample's box go to the cells at its faces, which only makes their order coarser.
template <typename PositionOf> Grid gridOf(const PositionOf& positionOf, std::size_t n)
{
    constexpr std::size_t samples = 65536;
    const std::size_t step = std::max<std::size_t>(1, n / samples);
    constexpr float huge = std::numeric_limits<float>::max();
    Vector3D low(huge, huge, huge), high(-huge, -huge, -huge);
    for (std::size_t i = 0; i < n; i += step) {
        const Vector3D p = positionOf(i);
        if (!finite(p))
            continue;
        for (int a = 0; a < 3; ++a) {
            low[a] = std::min(low[a], p[a]);
            high[a] = std::max(high[a], p[a]);
        }
    }
    double extent = 0.0;
    for (int a = 0; a < 3; ++a)
        extent = std::max(extent, double(high[a]) - double(low[a]));
    return {low, extent};
}

// Sorts keys (a code below its bucket in the high word, an index in the low word) in place: by code, equal
// codes in the order they come, which is index order. scratch is grown as needed.
void sortBucket(std::uint64_t* keys, std::size_t n, std::vector<std::uint64_t>& scratch)
{
    if (n < 2048) {
        std::sort(keys, keys + n);
        return;
    }
    constexpr int digitBits = 12;
    static_assert(lowBits % digitBits == 0);
    scratch.resize(n);
    std::uint64_t* from = keys;
    std::uint64_t* to = scratch.data();
    for (int shift = 32; shift < 32 + lowBits; shift += digitBits) {
        std::uint32_t counts[(1u << digitBits) + 1] = {};
        for (std::size_t i = 0; i < n; ++i)
            ++counts[((from[i] >> shift) & ((1u << digitBits) - 1)) + 1];
        for (std::size_t d = 1; d <= (1u << digitBits); ++d)
            counts[d] += counts[d - 1];
        for (std::size_t i = 0; i < n; ++i)
            to[counts[(from[i] >> shift) & ((1u << digitBits) - 1)]++] = from[i];
        std::swap(from, to);
    }
    if (from != keys)
        std::copy_n(from, n, keys);
}

// The subset of count of n surfels, codeOf(i, levels) the code in the grid of the i'th (Grid::code), on all
// cores or on this thread alone; empty when stop, if given, is set before it is done.
template <typename CodeOf>
std::vector<std::uint32_t> spread(const CodeOf& codeOf, std::size_t n, std::uint32_t count, bool parallel,
                                  const std::atomic<bool>* stop = nullptr)
{
    const auto stopped = [&] { return stop && stop->load(std::memory_order_relaxed); };
    const Chunks chunks(n);

    // How many surfels of each chunk fall in each bucket, then where the chunk's first one of each goes:
    // buckets in order, within a bucket the chunks in order.
    std::vector<std::uint32_t> places(chunks.count * bucketCount, 0);
    chunks.forEach(parallel, n, [&](std::size_t c, std::size_t begin, std::size_t end) {
        std::uint32_t* const histogram = &places[c * bucketCount];
        for (std::size_t i = begin; i < end; ++i)
            ++histogram[codeOf(i, bucketLevels)];
    });
    std::vector<std::size_t> bucketStarts(bucketCount + 1);
    std::size_t next = 0;
    for (std::size_t b = 0; b < bucketCount; ++b) {
        bucketStarts[b] = next;
        for (std::size_t c = 0; c < chunks.count; ++c) {
            const std::uint32_t k = places[c * bucketCount + b];
            places[c * bucketCount + b] = std::uint32_t(next);
            next += k;
        }
    }
    bucketStarts[bucketCount] = next;
    if (stopped())
        return {};
    const auto keys = std::make_unique_for_overwrite<std::uint64_t[]>(n);
    chunks.forEach(parallel, n, [&](std::size_t c, std::size_t begin, std::size_t end) {
        std::uint32_t* const place = &places[c * bucketCount];
        for (std::size_t i = begin; i < end; ++i) {
            const std::uint64_t code = codeOf(i, fineBits);
            keys[place[code >> lowBits]++] = (code & ((std::uint64_t(1) << lowBits) - 1)) << 32 | i;
        }
    });

    // Rank r of the whole order is picked when [r m / n, (r + 1) m / n) holds a whole number, that is when
    // r m mod n + m >= n, which picks m ranks about n / m apart.
    if (stopped())
        return {};
    std::vector<std::uint64_t> picked((n + 63) / 64, 0);
    forBlocks(parallel, bucketCount, 16, [&](std::size_t first, std::size_t last) {
        std::vector<std::uint64_t> scratch;
        for (std::size_t b = first; b < last; ++b) {
            const std::size_t begin = bucketStarts[b], end = bucketStarts[b + 1];
            sortBucket(keys.get() + begin, end - begin, scratch);
            std::uint64_t rest = std::uint64_t(begin) * count % n;
            for (std::size_t r = begin; r < end; ++r) {
                rest += count;
                if (rest >= n) {
                    rest -= n;
                    const auto i = std::uint32_t(keys[r]);
                    std::atomic_ref<std::uint64_t>(picked[i / 64])
                        .fetch_or(std::uint64_t(1) << (i % 64), std::memory_order_relaxed);
                }
            }
        }
    });

    if (stopped())
        return {};

    // The picks in collection order, chunk by chunk of the bitmap's words.
    const std::size_t words = picked.size();
    const Chunks wordChunks(words);
    std::vector<std::size_t> picksBefore(wordChunks.count + 1, 0);
    wordChunks.forEach(parallel, words, [&](std::size_t c, std::size_t begin, std::size_t end) {
        std::size_t k = 0;
        for (std::size_t w = begin; w < end; ++w)
            k += std::size_t(std::popcount(picked[w]));
        picksBefore[c + 1] = k;
    });
    for (std::size_t c = 0; c < wordChunks.count; ++c)
        picksBefore[c + 1] += picksBefore[c];
    std::vector<std::uint32_t> subset(picksBefore[wordChunks.count]);
    wordChunks.forEach(parallel, words, [&](std::size_t c, std::size_t begin, std::size_t end) {
        std::uint32_t* out = subset.data() + picksBefore[c];
        for (std::size_t w = begin; w < end; ++w)
            for (std::uint64_t bits = picked[w]; bits != 0; bits &= bits - 1)
                *out++ = std::uint32_t(w * 64 + std::size_t(std::countr_zero(bits)));
    });
    return subset;
}

} // namespace

std::vector<std::uint32_t> SurfelSubsets::spreadSubset(const SurfelCollection& surfels,
                                                       std::uint32_t surfelCount, std::uint32_t count)
{
    const auto positionOf = [&](std::size_t i) { return surfels.getSurfel(unsigned(i))->getPosition(); };
    const Grid grid = gridOf(positionOf, surfelCount);
    return spread([&](std::size_t i, int levels) { return grid.code(positionOf(i), levels); }, surfelCount,
                  count, true);
}

SurfelSubsets::SurfelSubsets() = default;

SurfelSubsets::~SurfelSubsets()
{
    {
        const std::lock_guard lock(handover);
        stopWorker = true;
        released.notify_all();
    }
    if (worker.joinable())
        worker.join();
}

SurfelSubsets::Subset SurfelSubsets::subset(const Object& object, std::uint32_t surfelCount,
                                            std::uint32_t count)
{
    const bool kept = ready(object, surfelCount, count);
    Entry& entry = entries[object.getId()];
    if (!kept) {
        entry.indices = spreadSubset(*object.getSurfelCollection(), surfelCount, count);
        entry.surfelCount = surfelCount;
        entry.copied = false;
    }
    if (!entry.copied) {
        const SurfelCollection& surfels = *object.getSurfelCollection();
        const float radiusScale = float(radiusMargin * std::sqrt(double(surfelCount) / double(count)));
        entry.copies.resize(count);
        parallelFor(count, 4096, [&](std::size_t begin, std::size_t end) {
            for (std::size_t k = begin; k < end; ++k) {
                SurfelInterface& copy = entry.copies[k];
                copy = *surfels.getSurfel(entry.indices[k]);
                copy.setRadius(copy.getRadius() * radiusScale);
            }
        });
        entry.copied = true;
    }
    return {entry.indices.data(), entry.copies.data(), count};
}

void SurfelSubsets::surfelsChanged()
{
    for (auto& [id, entry] : entries)
        entry.copied = false;
}

void SurfelSubsets::keepOnly(const std::vector<std::uint64_t>& objectIds)
{
    const std::unordered_set<std::uint64_t> kept(objectIds.begin(), objectIds.end());
    std::erase_if(entries, [&](const auto& entry) { return !kept.contains(entry.first); });
    collect(false);
    std::erase_if(picked, [&](const auto& pick) { return !kept.contains(pick.first); });
}

bool SurfelSubsets::ready(const Object& object, std::uint32_t surfelCount, std::uint32_t count)
{
    const auto matches = [&](std::uint32_t n, std::size_t m) { return n == surfelCount && m == count; };
    const auto kept = entries.find(object.getId());
    if (kept != entries.end() && matches(kept->second.surfelCount, kept->second.indices.size()))
        return true;
    collect(false);
    const auto ahead = picked.find(object.getId());
    if (ahead == picked.end())
        return false;
    Pick pick = std::move(ahead->second);
    picked.erase(ahead);
    // A pick for other numbers is stale: the object changed since, or the share asked for did.
    if (!matches(pick.surfelCount, pick.indices.size()))
        return false;
    Entry& entry = entries[object.getId()];
    entry.surfelCount = surfelCount;
    entry.indices = std::move(pick.indices);
    entry.copied = false;
    return true;
}

bool SurfelSubsets::pickAhead(const std::vector<Request>& requests)
{
    std::vector<const Request*> missing;
    for (const Request& r : requests)
        if (!ready(*r.object, r.surfelCount, r.count))
            missing.push_back(&r);
    if (missing.empty())
        return true;
    if (picking())
        return false;
    std::vector<Pick> picks;
    for (const Request* request : missing) {
        const Request& r = *request;
        const SurfelCollection& surfels = *r.object->getSurfelCollection();
        const auto positionOf = [&](std::size_t i) { return surfels.getSurfel(unsigned(i))->getPosition(); };
        const Grid grid = gridOf(positionOf, r.surfelCount);
        // Left uninitialised, the copy's pages are first touched by the threads that fill them.
        Pick pick{r.object->getId(), r.surfelCount, r.count, nullptr, {}};
        pick.cells = std::make_unique_for_overwrite<std::uint16_t[]>(3 * std::size_t(r.surfelCount));
        std::uint16_t* const cells = pick.cells.get();
        parallelFor(r.surfelCount, 65536, [&](std::size_t begin, std::size_t end) {
            for (std::size_t i = begin; i < end; ++i)
                grid.cellOf(positionOf(i), cells + 3 * i);
        });
        picks.push_back(std::move(pick));
    }
    workerDone = false;
    worker = std::thread([this, picks = std::move(picks)]() mutable {
        // Frames drawn meanwhile come first; the pick takes what time the cores have left.
        const sched_param lowest{};
        pthread_setschedparam(pthread_self(), SCHED_IDLE, &lowest);
        for (Pick& pick : picks) {
            const std::uint16_t* const cells = pick.cells.get();
            pick.indices =
                spread([&](std::size_t i, int levels) { return Grid::code(cells + 3 * i, levels); },
                       pick.surfelCount, pick.count, false, &stopWorker);
            pick.cells.reset();
        }
        {
            std::unique_lock lock(handover);
            released.wait(lock, [this] { return !held || stopWorker; });
            done = std::move(picks);
            workerDone = true;
        }
        if (pickedCallback && !stopWorker)
            pickedCallback();
    });
    return false;
}

bool SurfelSubsets::picking()
{
    collect(false);
    return worker.joinable();
}

void SurfelSubsets::waitForPicks()
{
    collect(true);
}

void SurfelSubsets::holdPicks(bool hold)
{
    const std::lock_guard lock(handover);
    held = hold;
    released.notify_all();
}

void SurfelSubsets::collect(bool wait)
{
    if (!worker.joinable())
        return;
    if (!wait) {
        const std::lock_guard lock(handover);
        if (!workerDone)
            return;
    }
    worker.join();
    for (Pick& pick : done) {
        // A subset picked on this thread meanwhile makes the result redundant.
        const auto entry = entries.find(pick.objectId);
        if (entry == entries.end() || entry->second.surfelCount != pick.surfelCount ||
            entry->second.indices.size() != pick.count)
            picked.insert_or_assign(pick.objectId, std::move(pick));
    }
    done.clear();
}
