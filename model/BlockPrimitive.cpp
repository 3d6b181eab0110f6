#include "BlockPrimitive.h"

#include "VomexTexture.h"

#include <QTextStream>

#include <algorithm>
#include <cmath>

BlockPrimitive::BlockPrimitive(const QString& name_, const Vector3D& corner_, float dx, float dy, float dz,
                               VomexTexture* texture_)
    : VomexPrimitive(name_, texture_), corner(corner_), size(dx, dy, dz)
{
}

double BlockPrimitive::getValue(const Vector3D& p) const
{
    const Vector3D t = (p - corner) * (corner + size - p);
    return std::min({t.x(), t.y(), t.z()});
}

void BlockPrimitive::colorsAt(const Vector3D* points, std::size_t count, QRgb* colors) const
{
    claimWhere([this](const Vector3D& p) { return BlockPrimitive::getValue(p); }, points, count, colors);
}

std::optional<ClaimBox> BlockPrimitive::claimBox() const
{
    // A point outside the block on some axis makes that axis's product negative.
    return ClaimBox::around(corner, corner + size);
}

BoundingBox BlockPrimitive::getBoundingBox()
{
    const Vector3D reach(std::fabs(size.x()) + 1, std::fabs(size.y()) + 1, std::fabs(size.z()) + 1);
    BoundingBox box{corner.x() - reach.x(), corner.y() - reach.y(), corner.z() - reach.z(),
                    corner.x() + reach.x(), corner.y() + reach.y(), corner.z() + reach.z()};
    scaleBox(box, 1.5);
    return box;
}

void BlockPrimitive::writeHyperFunDeclarations(QTextStream& stream)
{
    stream << "array center_" << name << "[3];\n"
           << "array color_" << name << "[3];\n\n";
}

void BlockPrimitive::writeHyperFunBody(QTextStream& stream)
{
    stream << "center_" << name << " = [" << corner.x() << ", " << corner.y() << ", " << corner.z() << "];\n";
    stream << colorVariable() << " = ";
    texture->writeHyperFunBody(stream);
    stream << ";\n";
    stream << name << " = hfBlock (x,center_" << name << ", " << size.x() << ", " << size.y() << ", "
           << size.z() << ");\n\n";
}

QStringList BlockPrimitive::hyperFunVariables() const
{
    return VomexNode::hyperFunVariables() << QStringLiteral("center_") + name;
}

void BlockPrimitive::save(QTextStream& stream)
{
    stream << "primitive block " << name << " " << corner.x() << " " << corner.y() << " " << corner.z() << " "
           << size.x() << " " << size.y() << " " << size.z() << " " << textureName();
}

void BlockPrimitive::load(QTextStream& stream)
{
    stream >> name >> corner[0] >> corner[1] >> corner[2] >> size[0] >> size[1] >> size[2];
}

QString BlockPrimitive::problem() const
{
    if (!isFinite(corner) || !isFinite(size))
        return name + QStringLiteral(": the corner and the edge lengths must be finite numbers");
    return {};
}
