#include "GeometryWatch.h"

#include "Scene.h"

GeometryWatch::GeometryWatch()
{
    Scene::getInstance()->watchGeometry(this, true);
}

GeometryWatch::~GeometryWatch()
{
    Scene::getInstance()->watchGeometry(this, false);
}

GeometryWatch::Span GeometryWatch::take()
{
    return {low.exchange(UINTPTR_MAX, std::memory_order_relaxed),
            high.exchange(0, std::memory_order_relaxed)};
}

void GeometryWatch::note(const SurfelInterface* surfel)
{
    const auto address = reinterpret_cast<std::uintptr_t>(surfel);
    // Most changes fall inside the span already: one load each, no write.
    std::uintptr_t seen = low.load(std::memory_order_relaxed);
    while (address < seen && !low.compare_exchange_weak(seen, address, std::memory_order_relaxed)) {
    }
    seen = high.load(std::memory_order_relaxed);
    while (address > seen && !high.compare_exchange_weak(seen, address, std::memory_order_relaxed)) {
    }
}
