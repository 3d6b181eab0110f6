#include "VomexPrimitive.h"

#include "SimpleColorTexture.h"
#include "VomexTexture.h"

#include <QTextStream>

VomexPrimitive::VomexPrimitive(const QString& name_, VomexTexture* texture_)
    : VomexNode(name_), texture(texture_ ? texture_ : defaultTexture())
{
}

void VomexPrimitive::setTexture(VomexTexture* newTexture)
{
    texture = newTexture ? newTexture : defaultTexture();
}

VomexAttribute* VomexPrimitive::getAttribute(const Vector3D& p)
{
    const double v = getValue(p);
    if (!(v >= 0.0))
        return nullptr;
    return texture->getAttribute(p);
}

QRgb VomexPrimitive::colorAt(const Vector3D& p) const
{
    const double v = getValue(p);
    if (!(v >= 0.0))
        return noColor;
    return texture->colorAt(p);
}

void VomexPrimitive::colorsAt(const Vector3D* points, std::size_t count, QRgb* colors) const
{
    claimWhere([this](const Vector3D& p) { return getValue(p); }, points, count, colors);
}

bool VomexPrimitive::isComplete() const
{
    return !left && !right;
}

void VomexPrimitive::writeHyperFunModel(QTextStream& stream)
{
    stream << "my_model(x[3],a[1],s[3])\n{\n";
    writeHyperFunDeclarations(stream);
    writeHyperFunBody(stream);
    stream << "\n}\n";
}

QString VomexPrimitive::problem() const
{
    return {};
}

QString VomexPrimitive::textureName() const
{
    return texture->getName();
}
