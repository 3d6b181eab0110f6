#pragma once

#include "VomexOperator.h"

// The union of two subtrees (an R-function). Where both claim a point the left subtree's colour wins, which
// makes the most recently inserted primitive paint over older ones.
class UnionOperator final : public VomexOperator
{
public:
    // Named "Union" followed by a counter shared by all trees since the plug-in was loaded.
    UnionOperator();

    // f1 + f2 + sqrt(f1² + f2²): not negative exactly where one of the children is not negative.
    double getValue(const Vector3D& p) const override;
    VomexAttribute* getAttribute(const Vector3D& p) override;
    QRgb colorAt(const Vector3D& p) const override;
    // The left subtree colours first; the right one only sees what is left unclaimed.
    void colorsAt(const Vector3D* points, std::size_t count, QRgb* colors) const override;
    void writeHyperFunModel(QTextStream& stream) override;
    void writeHyperFunDeclarations(QTextStream& stream) override;
    void writeHyperFunBody(QTextStream& stream) override;
    void save(QTextStream& stream) override;
    void load(QTextStream& stream) override;
};
