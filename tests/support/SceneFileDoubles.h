#pragma once

#include "DefaultNodeFactory.h"
#include "Object.h"
#include "PlainTextureLibrary.h"
#include "VomexPrimitive.h"

// The batch command's node factory, with an empty scene object made for each primitive read when asked, so
// that what the reader does with such objects shows.
class ObjectMakingFactory final : public NodeFactory
{
public:
    explicit ObjectMakingFactory(bool makeObjects_) : makeObjects(makeObjects_) {}

    VomexPrimitive* createPrimitive(const QString& kind) override { return nodes.createPrimitive(kind); }
    VomexOperator* createOperator(const QString& kind) override { return nodes.createOperator(kind); }
    Object* createPrimitiveObject(VomexPrimitive* primitive, Object*) override
    {
        return makeObjects ? new Object("Vomex" + primitive->getName()) : nullptr;
    }

private:
    DefaultNodeFactory nodes;
    bool makeObjects;
};
