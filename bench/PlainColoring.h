#pragma once

#include "Vector3D.h"

#include <algorithm>
#include <vector>

// A sphere or a block as a plain loop sees it, without the tree: what the colouring benchmarks compare our
// colouring with.
struct PlainSphereOrBlock
{
    bool sphere;
    Vector3D a; // centre or corner
    Vector3D b; // (radius, -, -) or edge lengths
    unsigned argb;
};

// The colours a tree of these primitives gives the points, newest (first) primitive first, on one thread,
// with no virtual call and no host call; unclaimed points are grey.
inline void plainColors(const std::vector<Vector3D>& positions,
                        const std::vector<PlainSphereOrBlock>& primitives, std::vector<unsigned>& out)
{
    for (std::size_t i = 0; i < positions.size(); ++i) {
        const Vector3D p = positions[i];
        unsigned color = 0xFFA0A0A0u;
        for (const PlainSphereOrBlock& q : primitives) {
            double v;
            if (q.sphere) {
                v = q.b.x() - p.distance(q.a);
            } else {
                const Vector3D t = (p - q.a) * (q.a + q.b - p);
                v = std::min({t.x(), t.y(), t.z()});
            }
            if (v >= 0.0) {
                color = q.argb;
                break;
            }
        }
        out[i] = color;
    }
}
