#pragma once

#include <QString>

class Object;

// The editor's built-in sample objects, made of white surfels whose discs close the surface.
class SampleObject final
{
public:
    static constexpr unsigned defaultSurfelCount = 200000;

    // The editor's sample: a knotted tube with a bumpy skin, about 200 units across and centred on the
    // origin, of about surfelCount surfels in a spatially coherent order. Owned by the caller.
    static Object* create(const QString& name, unsigned surfelCount = defaultSurfelCount);

    // A sphere of the given radius about the origin covered evenly by surfelCount surfels on a Fibonacci
    // spiral, each with its outward normal. Owned by the caller.
    static Object* createSphere(const QString& name, unsigned surfelCount, float radius = 1.0f);
};
