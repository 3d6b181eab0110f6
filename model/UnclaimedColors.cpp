#include "UnclaimedColors.h"

#include "Scene.h"
#include "VomexAttribute.h"

UnclaimedColors::UnclaimedColors(VomexAttribute* defaultAttribute_, const std::vector<QRgb>* fileColors_)
    : defaultAttribute(defaultAttribute_), fileColors(fileColors_)
{
}

void UnclaimedColors::apply(SurfelInterface* surfel, std::uint32_t index, Scene* scene, bool notify) const
{
    if (fileColors)
        scene->setSurfelDiffuseColor(surfel, (*fileColors)[index], notify);
    else
        defaultAttribute->apply(surfel, scene, notify);
}
