#include "BoundingBox.h"

#include "Vector3D.h"

void scaleBox(BoundingBox& box, double factor)
{
    Vector3D lo{float(box[0]), float(box[1]), float(box[2])};
    Vector3D hi{float(box[3]), float(box[4]), float(box[5])};
    const Vector3D middle = (lo + hi) / 2.0f;
    const float k = float(factor) - 1.0f;
    lo = lo + (lo - middle) * k;
    hi = hi + (hi - middle) * k;
    for (int i = 0; i < 3; ++i) {
        box[i] = lo[i];
        box[3 + i] = hi[i];
    }
}
