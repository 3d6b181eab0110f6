#pragma once

class RendererInterface;
class Scene;
class Transformer;

// What a primitive manager's gesture works with, handed to it with every event by the tool: the renderer
// whose frame buffer it picks in and on whose view it draws its previews, the transformer between that
// view's pixels and the active object's frame, and the scene it reads the active object from and adds the
// objects it generates to. Nothing is owned. Made afresh for each event, since the editor may register
// another main renderer, or none, between two events.
struct GestureContext
{
    // Null when the editor has none.
    RendererInterface* renderer;
    const Transformer* transformer;
    Scene* scene;

    // The editor's: its main renderer, its scene transformer and its scene, as they are now.
    static GestureContext editor();
};
