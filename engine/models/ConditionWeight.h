#pragma once

#include <cstddef>

#include "engine/PointPrecision.h"

// The weight and the correction of a condition equation whose gradient with
// respect to the point's coordinates is g = (gx, gy), for a point of
// covariance S: the condition's variance is g^T S g, so its weight is the
// reciprocal, and the point moves by S g k with k = p v, the Gauss-Helmert
// correction of one condition (k = p v). With S the identity they are the unweighted
// model's 1 / |g|^2 and g p v.

inline double ConditionWeight(double gx, double gy, const PointCovariance& s)
{
    return 1 / (gx * (s.xx * gx + s.xy * gy) + gy * (s.xy * gx + s.yy * gy));
}

// Without a precision exactly the default correction (RowModel.h), so that
// the plain report keeps every digit.
inline void ConditionCorrection(const PointPrecision* precision, std::size_t i, double gx, double gy, double p, double v,
                                double& cx, double& cy)
{
    if (precision == nullptr) {
        cx = gx * p * v;
        cy = gy * p * v;
        return;
    }
    const PointCovariance s = precision->Covariance(i);
    cx = (s.xx * gx + s.xy * gy) * p * v;
    cy = (s.xy * gx + s.yy * gy) * p * v;
}
