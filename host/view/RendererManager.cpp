#include "RendererManager.h"

#include "Renderer.h"

RendererManager* RendererManager::getInstance()
{
    static RendererManager manager;
    return &manager;
}

RendererInterface* RendererManager::getMainRenderer() const
{
    return main;
}
