#pragma once

class QTextStream;

// Something of the constructive model that writes itself as HyperFun text.
class VomexElement
{
public:
    // A self-contained HyperFun function for this element alone.
    virtual void writeHyperFunModel(QTextStream& stream) = 0;
    // The array declarations this element's statements need (for an operator, those of its whole subtree).
    virtual void writeHyperFunDeclarations(QTextStream& stream) = 0;
    // The statements that compute this element's field and colour (for a texture, its colour expression).
    virtual void writeHyperFunBody(QTextStream& stream) = 0;

protected:
    ~VomexElement() = default;
};
