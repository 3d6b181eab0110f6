#include "SimpleColorTexture.h"

#include <QTextStream>

SimpleColorTexture::SimpleColorTexture(const QString& name_, ColorAttribute color)
    : VomexTexture(name_), attribute(std::move(color))
{
}

VomexAttribute* SimpleColorTexture::getAttribute(const Vector3D&)
{
    return &attribute;
}

QRgb SimpleColorTexture::colorAt(const Vector3D&) const
{
    return attribute.getArgb();
}

void SimpleColorTexture::writeHyperFunBody(QTextStream& stream)
{
    constexpr double toUnit = 0.00392156862745098;
    const QColor c = attribute.getColor();
    stream << "[" << c.red() * toUnit << ", " << c.green() * toUnit << ", " << c.blue() * toUnit << "]";
}

void SimpleColorTexture::save(QTextStream& stream)
{
    const QColor c = attribute.getColor();
    stream << "SimpleColorTexture " << name << " " << c.red() << " " << c.green() << " " << c.blue();
}

void SimpleColorTexture::load(QTextStream& stream)
{
    int red = 0, green = 0, blue = 0;
    stream >> name >> red >> green >> blue;
    badColor = !ColorAttribute::isComponent(red) || !ColorAttribute::isComponent(green) ||
               !ColorAttribute::isComponent(blue);
    if (!badColor)
        attribute.setColor(QColor(red, green, blue));
}

QString SimpleColorTexture::problem() const
{
    return badColor ? name + QStringLiteral(": colour components must be 0 to 255") : QString();
}

SimpleColorTexture* defaultTexture()
{
    static SimpleColorTexture texture(QStringLiteral("default"), {0, 0, 0});
    return &texture;
}
