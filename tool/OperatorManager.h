#pragma once

class VomexOperator;

// A factory of one operator kind, registered with the tool under the kind's word.
class OperatorManager
{
public:
    virtual ~OperatorManager() = default;
    // A new operator, owned by the caller.
    virtual VomexOperator* createOperator() = 0;
};
