#pragma once

class Scene;
class SurfelInterface;

// What the model decides for one surfel; applying it changes the surfel through the host scene.
class VomexAttribute
{
public:
    // notify: the host refreshes its view after this change.
    virtual void apply(SurfelInterface* surfel, Scene* scene, bool notify) = 0;
    virtual ~VomexAttribute() = default;
};
