/*
 * Reads the editor's shared instances on each call, so a kept context can go stale.
 */
#include "GestureContext.h"

#include "RendererManager.h"
#include "Scene.h"
#include "Transformer.h"

GestureContext GestureContext::editor()
{
    return {RendererManager::getInstance()->getMainRenderer(), Transformer::getSceneTransformer(),
            Scene::getInstance()};
}
