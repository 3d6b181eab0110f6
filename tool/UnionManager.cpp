/*
 * Keeps one manager behind a static pointer and has it make a new union operator on each call.
 */
#include "UnionManager.h"

#include "UnionOperator.h"

UnionManager*& UnionManager::instance()
{
    // Handed out by reference, so creation and destruction change the same pointer.
    static UnionManager* manager = nullptr;
    return manager;
}

UnionManager* UnionManager::getInstance()
{
    UnionManager*& manager = instance();
    if (!manager)
        manager = new UnionManager;
    return manager;
}

void UnionManager::destroyInstance()
{
    UnionManager*& manager = instance();
    delete manager;
    manager = nullptr;
}

VomexOperator* UnionManager::createOperator()
{
    return new UnionOperator;
}
