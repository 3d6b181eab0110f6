#include "PrimitiveKinds.h"

#include "BlockPrimitive.h"
#include "ConvPointPrimitive.h"
#include "RbfPrimitive.h"
#include "SimpleColorTexture.h"
#include "SpherePrimitive.h"

namespace {

VomexPrimitive* createSphere(const QString& name)
{
    return new SpherePrimitive(name, Vector3D(0, 0, 0), 0.0f, defaultTexture());
}

// A convolution primitive and an RBF need points: three at the origin stand in until a record gives theirs.
VomexPrimitive* createConvPoint(const QString& name)
{
    return new ConvPointPrimitive(name, 1.0, new QVector<Vector3D>(3, Vector3D(0, 0, 0)), defaultTexture(),
                                  0.00001);
}

VomexPrimitive* createRbf(const QString& name)
{
    return new RbfPrimitive(name, new QVector<Vector3D>(3, Vector3D(0, 0, 0)), defaultTexture());
}

VomexPrimitive* createBlock(const QString& name)
{
    return new BlockPrimitive(name, Vector3D(0, 0, 0), 1, 1, 1, defaultTexture());
}

constexpr PrimitiveKinds::Kind row(const char* word, const char* nameBase, const char* icon,
                                   VomexPrimitive* (*create)(const QString&))
{
    return {QLatin1String(word), QLatin1String(nameBase), QLatin1String(icon), create};
}

// One row per kind, in the order the settings panel lists them; Row numbers them for the named rows.
constexpr PrimitiveKinds::Kind kinds[] = {
    row("sphere", "Sphere", "Resources/VomexSphereIcon.png", &createSphere),
    row("convpoint", "ConvPoint", "Resources/VomexConvolutionIcon.png", &createConvPoint),
    row("rbf", "Rbf", "Resources/VomexRbfIcon.png", &createRbf),
    row("block", "Block", "Resources/VomexBlockIcon.png", &createBlock),
};

enum Row
{
    sphereRow,
    convPointRow,
    rbfRow,
    blockRow
};

} // namespace

std::span<const PrimitiveKinds::Kind> PrimitiveKinds::all()
{
    return kinds;
}

const PrimitiveKinds::Kind* PrimitiveKinds::find(const QString& word)
{
    for (const Kind& kind : kinds)
        if (word == kind.word)
            return &kind;
    return nullptr;
}

const PrimitiveKinds::Kind& PrimitiveKinds::sphere()
{
    return kinds[sphereRow];
}

const PrimitiveKinds::Kind& PrimitiveKinds::convPoint()
{
    return kinds[convPointRow];
}

const PrimitiveKinds::Kind& PrimitiveKinds::rbf()
{
    return kinds[rbfRow];
}

const PrimitiveKinds::Kind& PrimitiveKinds::block()
{
    return kinds[blockRow];
}
