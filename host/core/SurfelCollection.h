#pragma once

#include "ParallelFor.h"
#include "SurfelInterface.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

// The surfels of one object. Storage is a first contiguous block, as large as the first reserve asked for (a
// chunk when nothing was reserved), followed by fixed-size chunks, so adding a surfel never moves the others
// (pointers handed out stay valid until the collection is destroyed) and no surfel is a heap block of its
// own. The collection keeps one iteration cursor for getFirstSurfel / getNextSurfel.
class SurfelCollection final
{
public:
    SurfelCollection();
    ~SurfelCollection();
    SurfelCollection(const SurfelCollection&) = delete;
    SurfelCollection& operator=(const SurfelCollection&) = delete;

    unsigned getNofSurfels() const { return count; }

    // Restarts the iteration; null when the collection is empty.
    SurfelInterface* getFirstSurfel()
    {
        cursor = 0;
        return count > 0 ? at(0) : nullptr;
    }
    // The surfel after the last one returned; null past the end.
    SurfelInterface* getNextSurfel()
    {
        if (cursor + 1 >= count) {
            cursor = count;
            return nullptr;
        }
        return at(++cursor);
    }

    // Appends a default surfel and returns it; with notify the scene is asked to redraw.
    SurfelInterface* addSurfel(bool notify);
    // Appends count default surfels without notifying, their storage made on all cores, and calls
    // fill(first, surfels, n) for each run of n new surfels, the first of index first, on the core that made
    // its storage while it is in that core's cache: for a reader that sets them from a large file. fill must
    // not throw. Throws std::bad_alloc, the collection left as it was, when memory runs out.
    template <typename Fill> void addSurfels(unsigned count, const Fill& fill);

    // Makes room for capacity surfels in all, so that adding up to that many allocates nothing more. Before
    // the first surfel the room is exactly that, which keeps a collection whose size is known in advance
    // from holding a whole chunk for a few surfels; afterwards it comes in whole chunks.
    void reserve(unsigned capacity);
    // How many surfels the storage holds without allocating; each takes sizeof(SurfelInterface) bytes.
    std::size_t getCapacity() const { return firstCapacity + chunks.size() * chunkSize; }

    // Random access for the host's renderer; index < getNofSurfels().
    SurfelInterface* getSurfel(unsigned index) { return at(index); }
    const SurfelInterface* getSurfel(unsigned index) const { return at(index); }

    // Whether any surfel the storage holds lies at an address from low to high (a GeometryWatch's span).
    bool storageMeets(std::uintptr_t low, std::uintptr_t high) const;

    // Whether the surfels' colours are the object's own, read from its model file, rather than the default
    // white of a new surfel: a colour tree keeps them on the surfels no primitive claims. The model readers
    // set it; false for any other collection.
    bool hasColorsFromFile() const { return fromFile; }
    void setColorsFromFile(bool on) { fromFile = on; }

private:
    // A piece of storage that lies in one block: the surfels first to first + size - 1.
    struct Run
    {
        std::size_t first;
        std::size_t size;
    };
    // The runs that hold the next added surfels after the last one, in order.
    std::vector<Run> runsFor(unsigned added) const;

    static constexpr unsigned chunkBits = 14;
    static constexpr unsigned chunkSize = 1u << chunkBits;

    SurfelInterface* at(unsigned index) const
    {
        if (index < firstCapacity)
            return &first[index];
        const unsigned rest = index - firstCapacity;
        return &chunks[rest >> chunkBits][rest & (chunkSize - 1)];
    }

    std::unique_ptr<SurfelInterface[]> first;
    unsigned firstCapacity = 0;
    std::vector<std::unique_ptr<SurfelInterface[]>> chunks;
    unsigned count = 0;
    unsigned cursor = 0;
    bool fromFile = false;
};

template <typename Fill> void SurfelCollection::addSurfels(unsigned added, const Fill& fill)
{
    const std::vector<Run> runs = runsFor(added);
    const std::size_t have = chunks.size();
    const std::size_t total = std::size_t(count) + added;
    if (total > getCapacity())
        chunks.resize(have + (total - getCapacity() + chunkSize - 1) / chunkSize);
    // A worker must not throw: a chunk that cannot be had stays null, and the collection as it was.
    parallelFor(runs.size(), 1, [&](std::size_t begin, std::size_t end) {
        for (std::size_t r = begin; r < end; ++r) {
            const Run& run = runs[r];
            if (run.first >= firstCapacity) {
                std::unique_ptr<SurfelInterface[]>& chunk = chunks[(run.first - firstCapacity) >> chunkBits];
                if (!chunk) {
                    chunk.reset(new (std::nothrow) SurfelInterface[chunkSize]);
                    if (!chunk)
                        continue;
                }
            }
            fill(run.first, at(unsigned(run.first)), run.size);
        }
    });
    if (std::find(chunks.begin() + std::ptrdiff_t(have), chunks.end(), nullptr) != chunks.end()) {
        chunks.resize(have);
        throw std::bad_alloc();
    }
    count += added;
}
