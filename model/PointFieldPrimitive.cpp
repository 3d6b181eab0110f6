#include "PointFieldPrimitive.h"

#include "PointList.h"

void PointFieldPrimitive::valuesAt(const Vector3D* points, std::size_t count, double* values) const
{
    valuesInBlocks([this](const PointBlock& block, double* out) { blockValues(block, out); }, points, count,
                   values);
}

void PointFieldPrimitive::colorsAt(const Vector3D* points, std::size_t count, QRgb* colors) const
{
    claimInBlocks([this](const PointBlock& block, double* out) { blockValues(block, out); }, *texture, points,
                  count, colors);
}
