#pragma once

#include "VomexPrimitive.h"

#include <cstddef>

struct PointBlock;

// A primitive whose field is a sum over a list of points (the convolution and RBF kinds), evaluated a block
// of points at a time: the kind gives the field over one block, this class gathers any run of points into
// blocks for valuesAt and colorsAt.
class PointFieldPrimitive : public VomexPrimitive
{
public:
    // getValue at each of count points into values, which holds count doubles: the very same double for
    // every point, whichever points share the call. Const and thread-safe: colouring calls it from worker
    // threads.
    void valuesAt(const Vector3D* points, std::size_t count, double* values) const;
    // Evaluates only the points whose entry of colors is still noColor.
    void colorsAt(const Vector3D* points, std::size_t count, QRgb* colors) const override;

protected:
    using VomexPrimitive::VomexPrimitive;

    // getValue at the first block.count points of block into values, the same double as getValue for each.
    // Const and thread-safe, as valuesAt.
    virtual void blockValues(const PointBlock& block, double* values) const = 0;
};
