#include "VomexOperator.h"

VomexOperator::VomexOperator(const QString& name) : VomexNode(name) {}

bool VomexOperator::isComplete() const
{
    return left && right;
}
