#include "CameraDrag.h"

#include "Renderer.h"

CameraDrag::~CameraDrag()
{
    end();
}

void CameraDrag::begin(Mode mode, QPoint at)
{
    if (current == Mode::None && mode != Mode::None)
        renderer->beginCameraDrag();
    else if (current != Mode::None && mode == Mode::None)
        renderer->endCameraDrag();
    current = mode;
    last = at;
}

void CameraDrag::end()
{
    if (current == Mode::None)
        return;
    current = Mode::None;
    renderer->endCameraDrag();
}

void CameraDrag::moveTo(QPoint at)
{
    if (current == Mode::None)
        return;
    const QPoint delta = at - last;
    last = at;
    if (current == Mode::Orbit)
        renderer->camera().orbit(delta.x(), delta.y());
    else
        renderer->camera().pan(delta.x(), delta.y());
    renderer->requestFrame();
}
