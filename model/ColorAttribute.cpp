#include "ColorAttribute.h"

#include "Scene.h"

ColorAttribute::ColorAttribute(int red, int green, int blue) : ColorAttribute(QColor(red, green, blue)) {}

ColorAttribute::ColorAttribute(const QColor& color_)
    : color(color_), packed(pack(color_.red(), color_.green(), color_.blue()))
{
}

void ColorAttribute::setColor(const QColor& newColor)
{
    color = newColor;
    packed = pack(color.red(), color.green(), color.blue());
}

void ColorAttribute::apply(SurfelInterface* surfel, Scene* scene, bool notify)
{
    scene->setSurfelDiffuseColor(surfel, getArgb(), notify);
}
