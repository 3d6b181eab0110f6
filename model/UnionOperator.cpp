#include "UnionOperator.h"

#include "StringTools.h"

#include <QTextStream>

#include <cmath>

namespace {
QString nextUnionName()
{
    static unsigned counter = 0;
    return StringTools::appendSequenceNumber(QStringLiteral("Union"), counter++, 4);
}
} // namespace

UnionOperator::UnionOperator() : VomexOperator(nextUnionName()) {}

double UnionOperator::getValue(const Vector3D& p) const
{
    const double f1 = left->getValue(p);
    const double f2 = right->getValue(p);
    return f1 + f2 + std::sqrt(f1 * f1 + f2 * f2);
}

VomexAttribute* UnionOperator::getAttribute(const Vector3D& p)
{
    if (VomexAttribute* attribute = left->getAttribute(p))
        return attribute;
    return right->getAttribute(p);
}

QRgb UnionOperator::colorAt(const Vector3D& p) const
{
    if (const QRgb color = left->colorAt(p); color != noColor)
        return color;
    return right->colorAt(p);
}

void UnionOperator::colorsAt(const Vector3D* points, std::size_t count, QRgb* colors) const
{
    left->colorsAt(points, count, colors);
    right->colorsAt(points, count, colors);
}

void UnionOperator::writeHyperFunModel(QTextStream& stream)
{
    stream << "my_model(x[3], a[1], s[3])\n{\n";
    writeHyperFunDeclarations(stream);
    writeHyperFunBody(stream);
    stream << "\n}\n";
}

void UnionOperator::writeHyperFunDeclarations(QTextStream& stream)
{
    right->writeHyperFunDeclarations(stream);
    stream << "array color_" << name << "[3];\n\n";
    left->writeHyperFunDeclarations(stream);
}

void UnionOperator::writeHyperFunBody(QTextStream& stream)
{
    right->writeHyperFunBody(stream);
    left->writeHyperFunBody(stream);
    const QString l = left->getName();
    const QString r = right->getName();
    stream << name << " = hfA_Union(" << l << ", " << r << ", " << colorVariable() << ", color_" << l
           << ", color_" << r << ", 1);\n";
}

void UnionOperator::save(QTextStream& stream)
{
    stream << "operator union " << name;
}

void UnionOperator::load(QTextStream& stream)
{
    stream >> name;
}
