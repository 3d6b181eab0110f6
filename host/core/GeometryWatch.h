#pragma once

#include <atomic>
#include <cstdint>

class SurfelInterface;

// Notes which surfels the scene's setters moved, turned or resized (setSurfelPosition, setSurfelNormal,
// setSurfelRadius), as the span of their addresses, from the watch's construction or its last take on: for
// a renderer that keeps what it drew of the surfels that did not change. A watch registers with the scene for
// its lifetime; it is made and destroyed on the GUI thread while no setter runs, and the setters may note
// changes in it from any thread.
class GeometryWatch final
{
public:
    GeometryWatch();
    ~GeometryWatch();
    GeometryWatch(const GeometryWatch&) = delete;
    GeometryWatch& operator=(const GeometryWatch&) = delete;

    // The lowest and highest address of a changed surfel; empty when none changed.
    struct Span
    {
        std::uintptr_t low;
        std::uintptr_t high;
        bool empty() const { return low > high; }
    };
    // The span of the changes since the last take, and starts anew.
    Span take();

    // Called by the scene's setters.
    void note(const SurfelInterface* surfel);

private:
    std::atomic<std::uintptr_t> low{UINTPTR_MAX};
    std::atomic<std::uintptr_t> high{0};
};
