#pragma once

#include <QString>

class Object;
class VomexOperator;
class VomexPrimitive;

// What the scene file reader needs to rebuild a tree: new nodes by the kind words of their records, and,
// optionally, a scene object that shows each primitive read.
class NodeFactory
{
public:
    // A new primitive of the kind ("sphere", "block", ...) with default values, owned by the caller; null
    // when there is no such kind.
    virtual VomexPrimitive* createPrimitive(const QString& kind) = 0;
    // A new operator of the kind ("union"), owned by the caller; null when there is no such kind.
    virtual VomexOperator* createOperator(const QString& kind) = 0;
    // A new scene object showing primitive, placed for owner, not yet in the scene and owned by the caller;
    // null when primitives are not to be shown.
    virtual Object* createPrimitiveObject(VomexPrimitive* primitive, Object* owner) = 0;

protected:
    ~NodeFactory() = default;
};
