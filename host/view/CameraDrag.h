#pragma once

#include <QPoint>

class Renderer;

// A mouse drag that moves a renderer's camera: each move orbits it about its target, or pans it, by the
// pointer's travel since the last point, and asks for a frame. The renderer is told when the drag begins and
// ends, so that it draws reduced frames meanwhile. The view uses one for the camera gestures it keeps from
// every tool, the navigation tool one for its own drags.
class CameraDrag final
{
public:
    enum class Mode
    {
        None,
        Orbit,
        Pan
    };

    // renderer is not owned and must outlive the drag.
    explicit CameraDrag(Renderer* renderer_) : renderer(renderer_) {}
    ~CameraDrag();
    CameraDrag(const CameraDrag&) = delete;
    CameraDrag& operator=(const CameraDrag&) = delete;

    void begin(Mode mode, QPoint at);
    // Moves the camera by the travel from the last point to at; nothing outside a drag.
    void moveTo(QPoint at);
    // Nothing outside a drag.
    void end();
    bool isActive() const { return current != Mode::None; }
    Mode mode() const { return current; }

private:
    Renderer* renderer;
    Mode current = Mode::None;
    QPoint last;
};
