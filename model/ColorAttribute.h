#pragma once

#include "VomexAttribute.h"

#include <QColor>

// A diffuse colour that paints surfels. The host receives it packed as 0xAARRGGBB with alpha always 255.
class ColorAttribute final : public VomexAttribute
{
public:
    ColorAttribute(int red, int green, int blue);
    explicit ColorAttribute(const QColor& color);

    void apply(SurfelInterface* surfel, Scene* scene, bool notify) override;

    QColor getColor() const { return color; }
    void setColor(const QColor& newColor);

    // The value apply passes to the host.
    unsigned getArgb() const { return packed; }
    // Whether v can be a component of a colour.
    static constexpr bool isComponent(int v) { return v >= 0 && v <= 255; }
    static constexpr unsigned pack(int red, int green, int blue)
    {
        return 0xFF000000u | (static_cast<unsigned>(red) << 16) | (static_cast<unsigned>(green) << 8) |
               static_cast<unsigned>(blue);
    }

private:
    QColor color;
    // Kept with the colour: surfels are painted by the million and QColor's accessors are not inline.
    unsigned packed;
};
