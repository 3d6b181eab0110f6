#include "FrameBuffer.h"

#include "Object.h"
#include "Scene.h"
#include "SurfelCollection.h"

#include <algorithm>

void FrameBuffer::begin(const Camera& camera, QRgb background)
{
    beginWithoutClearing(camera);
    std::fill(inverseDepth.begin(), inverseDepth.end(), 0.0f);
    std::fill(surfelIds.begin(), surfelIds.end(), noSurfel);
    colors.fill(background);
}

void FrameBuffer::beginWithoutClearing(const Camera& camera)
{
    frameCamera = camera;
    const int w = camera.width();
    const int h = camera.height();
    if (w != frameWidth || h != frameHeight) {
        frameWidth = w;
        frameHeight = h;
        colors = QImage(w, h, QImage::Format_RGB32);
    }
    const std::size_t n = std::size_t(w) * std::size_t(h);
    inverseDepth.resize(n);
    surfelIds.resize(n);
    // A view that kept the last frame shares its pixels; drawing must not change them under it.
    colors.detach();
    drawn.clear();
}

bool FrameBuffer::resolve(int x, int y, Object*& object, std::uint32_t& index) const
{
    if (!inside(x, y))
        return false;
    const std::uint32_t id = surfelIds[std::size_t(y) * std::size_t(frameWidth) + std::size_t(x)];
    if (id == noSurfel)
        return false;
    const auto after = std::upper_bound(drawn.begin(), drawn.end(), id,
                                        [](std::uint32_t v, const DrawnObject& d) { return v < d.firstId; });
    if (after == drawn.begin())
        return false;
    const DrawnObject& d = *(after - 1);
    if (id - d.firstId >= d.surfelCount)
        return false;
    // Only an object that is still in the scene may be looked at; its id tells it from a newer object at
    // the same address.
    Scene* scene = Scene::getInstance();
    if (!scene->containsObject(d.object) || d.object->getId() != d.objectId)
        return false;
    object = d.object;
    index = id - d.firstId;
    return true;
}

Object* FrameBuffer::getObjectAt(int x, int y) const
{
    Object* object = nullptr;
    std::uint32_t index = 0;
    return resolve(x, y, object, index) ? object : nullptr;
}

SurfelInterface* FrameBuffer::getSurfelAt(int x, int y) const
{
    Object* object = nullptr;
    std::uint32_t index = 0;
    if (!resolve(x, y, object, index))
        return nullptr;
    SurfelCollection* surfels = object->getSurfelCollection();
    return index < surfels->getNofSurfels() ? surfels->getSurfel(index) : nullptr;
}

float FrameBuffer::getDepth(int x, int y) const
{
    if (!inside(x, y))
        return farDepth;
    const float inverse = inverseDepth[std::size_t(y) * std::size_t(frameWidth) + std::size_t(x)];
    return inverse > 0.0f ? 1.0f / inverse : farDepth;
}

std::size_t FrameBuffer::coveredPixelCount() const
{
    return std::size_t(
        std::count_if(surfelIds.begin(), surfelIds.end(), [](std::uint32_t id) { return id != noSurfel; }));
}
