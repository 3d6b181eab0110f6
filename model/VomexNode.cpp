#include "VomexNode.h"

#include "Vector3D.h"

VomexNode::VomexNode(const QString& name) : name(name) {}

void VomexNode::deleteChildren()
{
    for (VomexNode* child : {left, right}) {
        if (child) {
            child->deleteChildren();
            delete child;
        }
    }
}

QString VomexNode::colorVariable() const
{
    return parent ? QStringLiteral("color_") + name : QStringLiteral("s");
}

void VomexNode::colorsAt(const Vector3D* points, std::size_t count, QRgb* colors) const
{
    for (std::size_t i = 0; i < count; ++i)
        if (colors[i] == noColor)
            colors[i] = colorAt(points[i]);
}
