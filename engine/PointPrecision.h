#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "engine/FitSettings.h"
#include "engine/FitShape.h"

// One point's 2 x 2 covariance matrix: the variances of x and y and their
// covariance.
struct PointCovariance {
    double xx = 1;
    double yy = 1;
    double xy = 0;
};

// The precision of every point, held beside the points for the weighted
// adjustment of either method (Fit in engine/Fit.h): per point the standard
// deviations of x and y and (when sxy is not empty) the covariance of the
// two, in the points' units. The standard deviations are absolute: the a
// priori variance of unit weight is 1. All empty: every point has the same
// precision, and the fit is the plain one.
struct PointPrecision {
    // The largest size of a correlation a point may have.
    static constexpr double kMaxCorrelation = 1 - 1e-12;

    std::vector<double> sx;
    std::vector<double> sy;
    std::vector<double> sxy;

    bool Empty() const { return sx.empty() && sy.empty() && sxy.empty(); }

    PointCovariance Covariance(std::size_t i) const
    {
        PointCovariance c;
        c.xx = sx[i] * sx[i];
        c.yy = sy[i] * sy[i];
        c.xy = sxy.empty() ? 0.0 : sxy[i];
        return c;
    }

    // True when a fit of `pointCount` points of `shape` with `settings` can
    // use this precision: one value per point in sx and sy (and sxy, unless
    // it is empty), each standard deviation finite and greater than 0, each
    // covariance matrix positive definite (|sxy| < sx sy) and no robust
    // estimation. Otherwise `why` (when given) says
    // what is wrong, naming the first point at fault from 1.
    bool IsValid(std::size_t pointCount, FitShape shape, const FitSettings& settings, std::string* why) const;
};
