#include "ColorVomexTree.h"

#include "ColorAttribute.h"
#include "VomexNode.h"

namespace {
const ColorAttribute& unclaimedGrey()
{
    static const ColorAttribute grey(160, 160, 160);
    return grey;
}
} // namespace

ColorVomexTree::ColorVomexTree() : VomexTree(new ColorAttribute(unclaimedGrey())) {}

void ColorVomexTree::writeHyperFun(QTextStream& stream)
{
    stream << "my_model(x[3],a[1],s[3])\n{\n";
    root->writeHyperFunDeclarations(stream);
    stream << "\n";
    root->writeHyperFunBody(stream);
    stream << "my_model = " << root->getName() << ";\n}\n";
}

void ColorVomexTree::writeHyperFunDeclarations(QTextStream& stream)
{
    root->writeHyperFunDeclarations(stream);
}

void ColorVomexTree::writeHyperFunBody(QTextStream& stream)
{
    root->writeHyperFunBody(stream);
}
