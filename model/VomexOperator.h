#pragma once

#include "VomexNode.h"

// An inner node of a constructive tree that combines the fields and colours of its two children.
class VomexOperator : public VomexNode
{
public:
    // True when both children are present.
    bool isComplete() const override;

protected:
    explicit VomexOperator(const QString& name);
};
