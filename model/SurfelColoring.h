#pragma once

#include "ClaimBox.h"

#include <QHash>
#include <QRgb>

#include <cstdint>
#include <optional>
#include <thread>
#include <vector>

class Scene;
class SurfelCollection;
class UnclaimedColors;
class VomexPrimitive;

// The colouring of one object's surfels by one tree of unions, kept between colourings so that a change of
// the tree costs only what it changes. The surfels are grouped into spatially coherent blocks, each with its
// box, so that a primitive is evaluated only on the blocks its claim box reaches; and each surfel remembers
// which primitive claims it, so that taking a primitive out evaluates again only the surfels it claimed.
// Colours are those of the whole tree's evaluation bit for bit: a primitive's value at a point does not
// depend on which other points it is evaluated with, and culling skips only primitives that cannot claim.
//
// Primitives are given in claim order, the order in which a tree of unions lets them claim a point (its
// leaves, left subtree first); the state refers to them by address and never owns them. The work is done on
// all cores, the host's setters of surfel colours called from them too, each for surfels of its own; the
// status bar and the scene's redraw are told on the calling thread.
class SurfelColoring final
{
public:
    SurfelColoring();
    ~SurfelColoring();
    SurfelColoring(const SurfelColoring&) = delete;
    SurfelColoring& operator=(const SurfelColoring&) = delete;

    // Whether the state describes collection as it is now: the same collection with the same number of
    // surfels, coloured by this state last.
    bool describes(const SurfelCollection* collection) const;

    // Starts sorting collection's surfels into blocks on a thread of its own, from a copy of their positions
    // taken now, so that the first colouring finds its index made rather than making it while the user
    // waits. Every other call but describes waits for that sort to end first. The collection may change or
    // go meanwhile: the colouring checks that its surfels are still where the copy has them.
    void prepare(const SurfelCollection& collection);

    // Colours every surfel, unclaimed ones as unclaimedColors paints them, as the tree's full colouring
    // does: one host call per surfel, progress in the status bar as one pass in collection order reports it,
    // the view asked to redraw once.
    void colorAll(SurfelCollection* collection, const std::vector<const VomexPrimitive*>& claimOrder,
                  const UnclaimedColors& unclaimedColors);
    // primitive has just become the first in claim order: it takes every surfel it claims, and no other
    // surfel changes. Only those surfels are evaluated and set. describes(collection) must hold.
    void colorInserted(SurfelCollection* collection, const VomexPrimitive* primitive);
    // primitive has just left the tree, whose claim order is now claimOrder: the surfels it claimed are
    // claimed by the next primitive that claims them, or painted as unclaimedColors paints them. Only they
    // are evaluated and set. describes(collection) must hold; false, changing nothing, when primitive claimed
    // nothing known to the state (the caller then colours everything).
    bool colorRemoved(SurfelCollection* collection, const VomexPrimitive* primitive,
                      const std::vector<const VomexPrimitive*>& claimOrder,
                      const UnclaimedColors& unclaimedColors);
    // Forgets everything; the next colouring must be colorAll.
    void reset();

    // The number of surfels per block.
    static constexpr std::size_t blockSize = 256;

    // A run of surfels in block order. The surfels are sorted by the Morton code of their cell in a grid of
    // 1024 cells a side over the box of the finite positions, equal codes in collection order, those with a
    // coordinate that is not finite last; blocks of blockSize are cut from the front of each of the two
    // kinds.
    struct Block
    {
        std::uint32_t first; // into the sorted arrays
        std::uint32_t count;
        double low[3];
        double high[3];
        // Holds a surfel with a coordinate that is not finite: such a point lies in no box, so culling must
        // not skip any primitive here, and low and high are 0.
        bool unbounded;
    };
    // The index the last colouring used, empty after reset(): the surfels' indices in the collection in
    // block order, and the blocks over that order with the boxes of their positions.
    const std::vector<std::uint32_t>& blockOrder() const
    {
        finishPreparing();
        return order;
    }
    const std::vector<Block>& blockList() const
    {
        finishPreparing();
        return blocks;
    }

private:
    static constexpr std::uint32_t unclaimed = 0xFFFFFFFFu;
    // Blocks per parallel task of an incremental recolour. A small primitive reaches a few dozen blocks,
    // which the calling thread evaluates sooner than it could wake other threads for them.
    static constexpr std::size_t incrementalGrain = 64;

    struct Claimer
    {
        const VomexPrimitive* primitive;
        std::optional<ClaimBox> box;
    };

    // Sorts the surfels into blocks again, on all cores, when their positions are not those the blocks were
    // made of; a sort leaves claimedBy sized to the surfels but holding no claims.
    void index(SurfelCollection* collection);
    // Sorts n surfels, the position of surfel i being positionOf(i), into the blocks.
    template <typename PositionOf> void sortIntoBlocks(std::uint32_t n, const PositionOf& positionOf);
    // Waits for the sort prepare started, if any.
    void finishPreparing() const;
    std::uint32_t slotOf(const VomexPrimitive* primitive);
    bool mayClaim(const Claimer& claimer, const Block& block) const;
    // A surfel's new colour; noColor where no primitive claims it.
    struct Change
    {
        std::uint32_t surfel; // in collection order
        QRgb color;
    };

    // The blocks claimer may claim surfels of, in block order.
    std::vector<std::uint32_t> blocksReachedBy(const Claimer& claimer) const;
    // Sets the colours of the surfels listed on all cores, without notifying, and asks the view to redraw
    // once. unclaimedColors is null when every change has a colour.
    void applyChanges(SurfelCollection* collection, const std::vector<std::vector<Change>>& changedIn,
                      const UnclaimedColors* unclaimedColors);

    const SurfelCollection* collection = nullptr;
    std::uint32_t surfelCount = 0;
    // In block order: the surfels' positions and their indices in the collection.
    std::vector<Vector3D> positions;
    std::vector<std::uint32_t> order;
    // A digest of the positions the blocks were made of, in collection order.
    std::uint64_t positionsDigest = 0;
    std::vector<Block> blocks;
    // Per surfel, in block order: the slot of the primitive that claims it, or unclaimed. In block order, the
    // surfels a primitive claims lie in the blocks its claim box reaches. While index() sorts, it holds the
    // surfels' codes.
    std::vector<std::uint32_t> claimedBy;
    std::vector<const VomexPrimitive*> slotPrimitives;
    QHash<const VomexPrimitive*, std::uint32_t> slotOfPrimitive;
    std::vector<std::uint32_t> freeSlots;
    // The sort prepare started, and the positions it sorts, in collection order; mutable so that the const
    // accessors can wait for it.
    mutable std::thread preparing;
    std::vector<Vector3D> copiedPositions;
};
