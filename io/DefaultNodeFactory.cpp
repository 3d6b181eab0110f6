#include "DefaultNodeFactory.h"

#include "BlockPrimitive.h"
#include "ConvPointPrimitive.h"
#include "RbfPrimitive.h"
#include "SimpleColorTexture.h"
#include "SpherePrimitive.h"
#include "UnionOperator.h"

VomexPrimitive* DefaultNodeFactory::createPrimitive(const QString& kind)
{
    if (kind == QLatin1String("sphere"))
        return new SpherePrimitive(QStringLiteral("Sphere"), {0, 0, 0}, 0.0f, defaultTexture());
    if (kind == QLatin1String("block"))
        return new BlockPrimitive(QStringLiteral("Block"), {0, 0, 0}, 1, 1, 1, defaultTexture());
    if (kind == QLatin1String("convpoint"))
        return new ConvPointPrimitive(QStringLiteral("ConvPoint"), 1.0, new QVector<Vector3D>(3), defaultTexture(),
                                      0.00001);
    if (kind == QLatin1String("rbf"))
        return new RbfPrimitive(QStringLiteral("Rbf"), new QVector<Vector3D>(3), defaultTexture());
    return nullptr;
}

VomexOperator* DefaultNodeFactory::createOperator(const QString& kind)
{
    return kind == QLatin1String("union") ? new UnionOperator : nullptr;
}

Object* DefaultNodeFactory::createPrimitiveObject(VomexPrimitive*, Object*)
{
    return nullptr;
}
