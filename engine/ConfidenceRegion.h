#pragma once

#include <cstdint>
#include <vector>

// Confidence regions of a fit, from the a posteriori standard deviations and
// correlations of its unknowns (FitResult::StdDevs, ::Correlations): where
// the figure's centre, or the line itself, lies with a given probability.
// Plain arithmetic on the result's numbers, so the window, the files and
// the tests draw the same region.

#include "engine/StatisticalTests.h"

// The quantiles of Fisher's F and Student's t are in StatisticalTests.h.

// The centre's joint confidence ellipse: the centre (x, y) lies inside it
// with probability `level`. Its semi-axes are the square roots of the 2 x 2
// covariance matrix's eigenvalues, scaled by sqrt(2 F(level; 2, f)) since
// the covariance is estimated with f degrees of freedom; `rotation` is the
// direction of the major axis from the x axis, in radians in (-pi/2, pi/2].
struct ConfidenceEllipse {
    bool valid = false;
    double centreX = 0;
    double centreY = 0;
    double semiMajor = 0;
    double semiMinor = 0;
    double rotation = 0;
};

// From the unknowns, their standard deviations and correlations (u x u, row
// by row) of a circle or an ellipse, whose first two unknowns are the
// centre; invalid when these are missing, not finite or f < 1.
ConfidenceEllipse CentreConfidenceEllipse(const std::vector<double>& solution, const std::vector<double>& stdDevs,
                                          const std::vector<double>& correlations,
                                          std::int32_t degreesOfFreedom, double level = 0.95);

// The confidence band of a line y = m x + c: at each x the line's height
// lies within HalfWidth(x) of m x + c with probability `level`, the
// half-width t(1 - (1 - level) / 2, f) sqrt(var(c) + x² var(m) + 2 x cov(m, c)).
struct ConfidenceBand {
    bool valid = false;
    double gradient = 0;
    double intercept = 0;
    double varGradient = 0;
    double varIntercept = 0;
    double covariance = 0;
    double t = 0;

    double HalfWidth(double x) const;
};

// From the line's unknowns (gradient, Y-intercept), their standard
// deviations and correlations; invalid when these are missing, not finite
// or f < 1.
ConfidenceBand LineConfidenceBand(const std::vector<double>& solution, const std::vector<double>& stdDevs,
                                  const std::vector<double>& correlations, std::int32_t degreesOfFreedom,
                                  double level = 0.95);
