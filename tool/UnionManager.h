#pragma once

#include "OperatorManager.h"

// The factory of union operators; one instance, created on first use.
class UnionManager final : public OperatorManager
{
public:
    static UnionManager* getInstance();
    // Deletes the instance; the next getInstance makes a fresh one.
    static void destroyInstance();

    VomexOperator* createOperator() override;

private:
    UnionManager() = default;
    static UnionManager*& instance();
};
