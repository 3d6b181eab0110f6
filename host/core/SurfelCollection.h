#pragma once

#include "SurfelInterface.h"

#include <cstddef>
#include <memory>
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

    // Makes room for capacity surfels in all, so that adding up to that many allocates nothing more. Before
    // the first surfel the room is exactly that, which keeps a collection whose size is known in advance
    // from holding a whole chunk for a few surfels; afterwards it comes in whole chunks.
    void reserve(unsigned capacity);
    // How many surfels the storage holds without allocating; each takes sizeof(SurfelInterface) bytes.
    std::size_t getCapacity() const { return firstCapacity + chunks.size() * chunkSize; }

    // Random access for the host's renderer; index < getNofSurfels().
    SurfelInterface* getSurfel(unsigned index) { return at(index); }
    const SurfelInterface* getSurfel(unsigned index) const { return at(index); }

    // Whether the surfels' colours are the object's own, read from its model file, rather than the default
    // white of a new surfel: a colour tree keeps them on the surfels no primitive claims. The model readers
    // set it; false for any other collection.
    bool hasColorsFromFile() const { return fromFile; }
    void setColorsFromFile(bool on) { fromFile = on; }

private:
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
