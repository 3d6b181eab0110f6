#pragma once

#include "SurfelInterface.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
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
//
// Subsets may also be picked ahead, on a thread of their own at the lowest priority, so that the thread
// that draws never waits for a large object's pick (about a second at 10⁷ surfels). Every call is made on one
// thread, the owner's (the GUI thread); the background thread reads nothing but the cells of the surfels
// noted in pickAhead and writes nothing but its results, handed over under a mutex. Objects may therefore
// change, be removed or be deleted while their pick runs: a result is used only by a later call for the same
// object id with the same numbers, and dropped otherwise. The destructor stops the pick and waits for its
// thread.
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

    // Forgets the subsets of every object whose id is not in objectIds, picked ahead or not.
    void keepOnly(const std::vector<std::uint64_t>& objectIds);

    // A subset that subset would return without picking on this thread: one kept or picked ahead.
    bool ready(const Object& object, std::uint32_t surfelCount, std::uint32_t count);

    // An object's subset to pick ahead, the numbers as for subset.
    struct Request
    {
        const Object* object;
        std::uint32_t surfelCount, count;
    };
    // Whether every subset of requests is ready. Starts picking, in the background, those that are not,
    // unless a pick ahead is still running (a call after it finished starts what is still missing). Notes
    // where their objects' surfels lie first, on this thread: the cell of each in the grid the pick orders
    // them by, 6 bytes a surfel, kept until the pick of that object is done.
    bool pickAhead(const std::vector<Request>& requests);
    // Whether a pick ahead is running.
    bool picking();
    // Blocks until the pick ahead, if one runs, has finished, and takes its results; not while held.
    void waitForPicks();
    // Called on the background thread when a pick ahead has handed its results over (not when stopped): it
    // may only post to the owner's thread, which then takes them by asking for them. Set while no pick runs.
    void setPickedCallback(std::function<void()> callback) { pickedCallback = std::move(callback); }
    // While held, a pick ahead keeps its results to itself once done, as one still picking: for tests that
    // draw while a pick runs, on any machine. Releasing hands them over.
    void holdPicks(bool held);

    // The subset itself, picked on all cores: count indices, in ascending order, of surfels [0, surfelCount)
    // of surfels, with 0 < count < surfelCount. The result does not depend on the number of threads.
    static std::vector<std::uint32_t> spreadSubset(const SurfelCollection& surfels, std::uint32_t surfelCount,
                                                   std::uint32_t count);

private:
    // Takes the results of a finished pick ahead, and its thread.
    void collect(bool wait);

    struct Entry
    {
        std::uint32_t surfelCount = 0;
        std::vector<std::uint32_t> indices;
        std::vector<SurfelInterface> copies;
        bool copied = false;
    };
    std::unordered_map<std::uint64_t, Entry> entries;

    // A subset picked ahead, or to pick.
    struct Pick
    {
        std::uint64_t objectId;
        std::uint32_t surfelCount, count;
        std::unique_ptr<std::uint16_t[]> cells; // each surfel's cell, 3 coordinates; freed when picked
        std::vector<std::uint32_t> indices;
    };
    // Results of the last pick ahead taken from its thread, by object id, until asked for.
    std::unordered_map<std::uint64_t, Pick> picked;
    std::function<void()> pickedCallback;
    std::thread worker;
    std::atomic<bool> stopWorker = false;
    // Shared with worker: its picks, handed over when it has done them all and is not held.
    std::mutex handover;
    std::condition_variable released;
    std::vector<Pick> done;
    bool workerDone = false;
    bool held = false;
};
