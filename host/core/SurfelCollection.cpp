#include "SurfelCollection.h"

#include "Scene.h"

SurfelCollection::SurfelCollection() = default;
SurfelCollection::~SurfelCollection() = default;

SurfelInterface* SurfelCollection::addSurfel(bool notify)
{
    if (count == getCapacity())
        reserve(first ? count + 1 : chunkSize);
    SurfelInterface* surfel = at(count);
    ++count;
    if (notify)
        Scene::getInstance()->emitRenderFrameSignal();
    return surfel;
}

void SurfelCollection::reserve(unsigned capacity)
{
    if (!first && capacity > 0) {
        first = std::make_unique<SurfelInterface[]>(capacity);
        firstCapacity = capacity;
    }
    while (getCapacity() < capacity)
        chunks.push_back(std::make_unique<SurfelInterface[]>(chunkSize));
}

bool SurfelCollection::storageMeets(std::uintptr_t low, std::uintptr_t high) const
{
    const auto meets = [low, high](const SurfelInterface* block, std::size_t size) {
        const auto begin = reinterpret_cast<std::uintptr_t>(block);
        return size > 0 && begin <= high && low < begin + size * sizeof(SurfelInterface);
    };
    if (meets(first.get(), firstCapacity))
        return true;
    for (const std::unique_ptr<SurfelInterface[]>& chunk : chunks) {
        if (chunk && meets(chunk.get(), chunkSize))
            return true;
    }
    return false;
}

std::vector<SurfelCollection::Run> SurfelCollection::runsFor(unsigned added) const
{
    std::vector<Run> runs;
    const std::size_t end = std::size_t(count) + added;
    for (std::size_t start = count; start < end;) {
        // A run ends where the storage does: at the end of the first block or of a chunk.
        const std::size_t bound = start < firstCapacity
                                      ? firstCapacity
                                      : firstCapacity + ((start - firstCapacity) / chunkSize + 1) * chunkSize;
        const std::size_t stop = std::min(bound, end);
        runs.push_back({start, stop - start});
        start = stop;
    }
    return runs;
}
