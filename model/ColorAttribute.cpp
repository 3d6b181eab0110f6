#include "ColorAttribute.h"

#include "Scene.h"

ColorAttribute::ColorAttribute(int red, int green, int blue) : color(red, green, blue) {}

ColorAttribute::ColorAttribute(const QColor& color) : color(color) {}

void ColorAttribute::apply(SurfelInterface* surfel, Scene* scene, bool notify)
{
    scene->setSurfelDiffuseColor(surfel, argb(), notify);
}
