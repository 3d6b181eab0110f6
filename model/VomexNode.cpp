#include "VomexNode.h"

#include "Vector3D.h"

#include <vector>

VomexNode::VomexNode(const QString& name_) : name(name_) {}

void VomexNode::deleteChildren()
{
    // With an explicit list instead of recursion, a tree of any depth is deleted without running out of
    // stack.
    std::vector<VomexNode*> pending;
    for (VomexNode* child : {left, right})
        if (child)
            pending.push_back(child);
    while (!pending.empty()) {
        VomexNode* node = pending.back();
        pending.pop_back();
        for (VomexNode* child : {node->left, node->right})
            if (child)
                pending.push_back(child);
        delete node;
    }
}

QString VomexNode::colorVariable() const
{
    return parent ? QStringLiteral("color_") + name : QStringLiteral("s");
}

QStringList VomexNode::hyperFunVariables() const
{
    return {QStringLiteral("color_") + name};
}

void VomexNode::colorsAt(const Vector3D* points, std::size_t count, QRgb* colors) const
{
    for (std::size_t i = 0; i < count; ++i)
        if (colors[i] == noColor)
            colors[i] = colorAt(points[i]);
}
