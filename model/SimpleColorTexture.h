#pragma once

#include "ColorAttribute.h"
#include "VomexTexture.h"

// A texture of one colour for every point.
class SimpleColorTexture final : public VomexTexture
{
public:
    SimpleColorTexture(const QString& name, ColorAttribute color);

    // Its own attribute, whatever p is.
    VomexAttribute* getAttribute(const Vector3D& p) override;
    QRgb colorAt(const Vector3D& p) const override;
    void writeHyperFunBody(QTextStream& stream) override;
    void save(QTextStream& stream) override;
    // Reads the name and the three components; components outside 0 to 255 leave the colour as it was and
    // set problem().
    void load(QTextStream& stream) override;
    QString problem() const override;

    QColor getColor() const { return attribute.getColor(); }
    void setColor(const QColor& color) { attribute.setColor(color); }

private:
    ColorAttribute attribute;
    bool badColor = false;
};

// The black texture named "default" that primitives carry until their real texture is known. It lives as long
// as the plug-in and is never part of the texture library.
SimpleColorTexture* defaultTexture();
