#pragma once

#include "SurfelInterface.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

class Object;
class SurfelCollection;

// Evenly spread subsets of objects' surfels, with copies of their surfels, for a renderer that draws fewer,
// larger splats while the camera moves. The surfels of an object are put in a fixed order that depends on
// their positions only: along a Hilbert curve through a grid over their box, ties in collection order. A
// subset of m of n surfels takes one surfel out of every n / m in that order, so it is spread over the
// surface as densely as the surfels themselves are, whatever order the collection stores them in, and it is
// the same from every viewpoint. Its surfels are copied side by side, their radii grown by the square root of
// n / m and a fifth more, so that together they cover what all n cover but for a pinhole here and there: a
// renderer reads the copies in order, where the originals lie scattered over the collection's memory.
//
// Subsets are kept per object and picked again only when its number of surfels or the size asked for
// changes: surfels moved in place keep their old subset, which still holds the right number of surfels. The
// copies are made again at their first use after surfelsChanged.
class SurfelSubsets final
{
public:
    SurfelSubsets();
    ~SurfelSubsets();
    SurfelSubsets(const SurfelSubsets&) = delete;
    SurfelSubsets& operator=(const SurfelSubsets&) = delete;

    // count surfels of an object and their copies: surfel k of the subset is surfel indices[k] of the object,
    // indices ascending.
    struct Subset
    {
        const std::uint32_t* indices;
        const SurfelInterface* surfels;
        std::uint32_t count;
    };

    // The subset of count of the first surfelCount surfels of object, with 0 < count < surfelCount <= the
    // object's number of surfels. It stays valid and unchanged until the next call of keepOnly or
    // surfelsChanged, or the next call for the same object with other numbers.
    Subset subset(const Object& object, std::uint32_t surfelCount, std::uint32_t count);

    // The surfels of some objects may have changed (colours, positions, normals, radii): every copy is made
    // again at its next use.
    void surfelsChanged();

    // Forgets the subsets of every object whose id is not in objectIds.
    void keepOnly(const std::vector<std::uint64_t>& objectIds);

    // The subset itself, picked on all cores: count indices, in ascending order, of surfels [0, surfelCount)
    // of surfels, with 0 < count < surfelCount. The result does not depend on the number of threads.
    static std::vector<std::uint32_t> spreadSubset(const SurfelCollection& surfels, std::uint32_t surfelCount,
                                                   std::uint32_t count);

private:
    struct Entry
    {
        std::uint32_t surfelCount = 0;
        std::vector<std::uint32_t> indices;
        std::vector<SurfelInterface> copies;
        bool copied = false;
    };
    std::unordered_map<std::uint64_t, Entry> entries;
};
