#include "SurfelCollection.h"

#include "Scene.h"

SurfelCollection::SurfelCollection() = default;
SurfelCollection::~SurfelCollection() = default;

SurfelInterface* SurfelCollection::addSurfel(bool notify)
{
    if ((count & (chunkSize - 1)) == 0 && (count >> chunkBits) == chunks.size())
        chunks.push_back(std::make_unique<SurfelInterface[]>(chunkSize));
    SurfelInterface* surfel = at(count);
    ++count;
    if (notify)
        Scene::getInstance()->emitRenderFrameSignal();
    return surfel;
}
