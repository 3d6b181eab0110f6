#include "VomexOperator.h"

VomexOperator::VomexOperator(const QString& name_) : VomexNode(name_) {}

bool VomexOperator::isComplete() const
{
    return left && right;
}
