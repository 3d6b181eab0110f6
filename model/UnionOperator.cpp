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

// A union lacking a child (only a tree built by hand can) is the child it has, and claims nothing
// without children.
double UnionOperator::getValue(const Vector3D& p) const
{
    if (!left || !right)
        return left ? left->getValue(p) : right ? right->getValue(p) : -1.0;
    const double f1 = left->getValue(p);
    const double f2 = right->getValue(p);
    return f1 + f2 + std::sqrt(f1 * f1 + f2 * f2);
}

VomexAttribute* UnionOperator::getAttribute(const Vector3D& p)
{
    if (VomexAttribute* attribute = left ? left->getAttribute(p) : nullptr)
        return attribute;
    return right ? right->getAttribute(p) : nullptr;
}

QRgb UnionOperator::colorAt(const Vector3D& p) const
{
    if (const QRgb color = left ? left->colorAt(p) : noColor; color != noColor)
        return color;
    return right ? right->colorAt(p) : noColor;
}

void UnionOperator::colorsAt(const Vector3D* points, std::size_t count, QRgb* colors) const
{
    if (left)
        left->colorsAt(points, count, colors);
    if (right)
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
    if (right)
        right->writeHyperFunDeclarations(stream);
    stream << "array color_" << name << "[3];\n\n";
    if (left)
        left->writeHyperFunDeclarations(stream);
}

void UnionOperator::writeHyperFunBody(QTextStream& stream)
{
    if (right)
        right->writeHyperFunBody(stream);
    if (left)
        left->writeHyperFunBody(stream);
    const QString l = left ? left->getName() : QString();
    const QString r = right ? right->getName() : QString();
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
