#include "DefaultNodeFactory.h"

#include "PrimitiveKinds.h"
#include "UnionOperator.h"

VomexPrimitive* DefaultNodeFactory::createPrimitive(const QString& kind)
{
    const PrimitiveKinds::Kind* row = PrimitiveKinds::find(kind);
    return row ? row->create(row->nameBase) : nullptr;
}

VomexOperator* DefaultNodeFactory::createOperator(const QString& kind)
{
    return kind == QLatin1String("union") ? new UnionOperator : nullptr;
}

Object* DefaultNodeFactory::createPrimitiveObject(VomexPrimitive*, Object*)
{
    return nullptr;
}
