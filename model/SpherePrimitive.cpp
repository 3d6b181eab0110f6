#include "SpherePrimitive.h"

#include "VomexTexture.h"

#include <QTextStream>

#include <cmath>

SpherePrimitive::SpherePrimitive(const QString& name_, const Vector3D& center_, float radius_,
                                 VomexTexture* texture_)
    : VomexPrimitive(name_, texture_), center(center_), radius(radius_)
{
}

double SpherePrimitive::getValue(const Vector3D& p) const
{
    return radius - p.distance(center);
}

void SpherePrimitive::colorsAt(const Vector3D* points, std::size_t count, QRgb* colors) const
{
    claimWhere([this](const Vector3D& p) { return SpherePrimitive::getValue(p); }, points, count, colors);
}

std::optional<ClaimBox> SpherePrimitive::claimBox() const
{
    // Outside the cube about the centre every point is farther than the radius.
    return ClaimBox::around(center, center, std::fabs(radius));
}

BoundingBox SpherePrimitive::getBoundingBox()
{
    BoundingBox box{center.x() - radius, center.y() - radius, center.z() - radius,
                    center.x() + radius, center.y() + radius, center.z() + radius};
    scaleBox(box, 1.2);
    return box;
}

void SpherePrimitive::writeHyperFunDeclarations(QTextStream& stream)
{
    stream << "array center_" << name << "[3];\n"
           << "array color_" << name << "[3];\n\n";
}

void SpherePrimitive::writeHyperFunBody(QTextStream& stream)
{
    stream << "center_" << name << " = [" << center.x() << ", " << center.y() << ", " << center.z() << "];\n";
    stream << "radius_" << name << " = " << radius << ";\n";
    stream << colorVariable() << " = ";
    texture->writeHyperFunBody(stream);
    stream << ";\n";
    stream << name << " = hfSphere (x,center_" << name << ", radius_" << name << ");\n\n";
}

QStringList SpherePrimitive::hyperFunVariables() const
{
    return VomexNode::hyperFunVariables()
           << QStringLiteral("center_") + name << QStringLiteral("radius_") + name;
}

void SpherePrimitive::save(QTextStream& stream)
{
    stream << "primitive sphere " << name << " " << center.x() << " " << center.y() << " " << center.z()
           << " " << radius << " " << textureName();
}

void SpherePrimitive::load(QTextStream& stream)
{
    stream >> name >> center[0] >> center[1] >> center[2] >> radius;
}

QString SpherePrimitive::problem() const
{
    if (!isFinite(center) || !std::isfinite(radius))
        return name + QStringLiteral(": the centre and the radius must be finite numbers");
    return {};
}
