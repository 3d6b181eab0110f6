#pragma once

#include "NodeFactory.h"

// The scene file reader's node factory for a reader without the tool (the batch command): the default
// primitive of each word of PrimitiveKinds, as the tool's managers make it, a union for "union", and no
// scene objects. The record's values and name replace the defaults.
class DefaultNodeFactory final : public NodeFactory
{
public:
    VomexPrimitive* createPrimitive(const QString& kind) override;
    VomexOperator* createOperator(const QString& kind) override;
    Object* createPrimitiveObject(VomexPrimitive* primitive, Object* owner) override;
};
