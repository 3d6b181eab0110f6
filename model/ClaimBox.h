#pragma once

#include "Vector3D.h"

#include <algorithm>
#include <cmath>

// An axis-aligned box outside which a primitive's field is below zero, so that colouring need not evaluate
// the primitive at points outside it. Unlike the box a primitive is polygonized in, it promises something:
// every point outside it is unclaimed. The bounds are doubles, compared with the float coordinates of
// surfels.
struct ClaimBox
{
    double low[3];
    double high[3];

    bool contains(const Vector3D& p) const
    {
        return p.x() >= low[0] && p.x() <= high[0] && p.y() >= low[1] && p.y() <= high[1] &&
               p.z() >= low[2] && p.z() <= high[2];
    }
    bool intersects(const double otherLow[3], const double otherHigh[3]) const
    {
        return low[0] <= otherHigh[0] && otherLow[0] <= high[0] && low[1] <= otherHigh[1] &&
               otherLow[1] <= high[1] && low[2] <= otherHigh[2] && otherLow[2] <= high[2];
    }

    // The box from a to b on every axis (in either order), widened so that rounding in a field's float
    // arithmetic at the very edge cannot claim a point just outside it.
    static ClaimBox around(const Vector3D& a, const Vector3D& b, double reach = 0.0)
    {
        ClaimBox box;
        for (int i = 0; i < 3; ++i) {
            const double lo = std::min(a[i], b[i]) - reach;
            const double hi = std::max(a[i], b[i]) + reach;
            const double slack = 1e-5 * (std::fabs(lo) + std::fabs(hi) + (hi - lo)) + 1e-30;
            box.low[i] = lo - slack;
            box.high[i] = hi + slack;
        }
        return box;
    }
};
