#include "VomexNode.h"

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
