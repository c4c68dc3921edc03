#pragma once

#include <cstddef>
#include <string>
#include <vector>

// The axis of a stack of sections (a chimney, a shaft, tunnel rings): the
// straight line through the fitted centres, x and y each against the
// height z,
//
//   x(z) = x0 + (dx/dz) z,   y(z) = y0 + (dy/dz) z,
//
// by two weighted straight-line regressions, and the test of whether the
// axis stands vertical (both slopes zero).

// One section's centre, as its fit gave it.
struct AxisCentre {
    double z = 0;
    double x = 0;
    double y = 0;
    // The centre's a posteriori standard deviations and their correlation;
    // a standard deviation that is not finite and positive means the fit
    // gave none.
    double sigmaX = 0;
    double sigmaY = 0;
    double correlation = 0;
};

// The test that dx/dz = dy/dz = 0: the two slopes against their 2 x 2
// covariance, T = s' C^-1 s. With the centres' own precision (weights
// 1 / sigma^2) C is known and T is chi-square with 2 degrees of freedom;
// with unit weights C is scaled by the variance of the centres about the
// axis, pooled over x and y, and T / 2 is F with 2 and 2 (k - 2) degrees of
// freedom. `rejected` when the statistic exceeds the quantile at alpha.
struct VerticalityTest {
    bool made = false;
    double statistic = 0;        // T, or T / 2 for the F test
    double critical = 0;
    int degreesOfFreedom = 2;    // of the numerator
    int denominatorDegreesOfFreedom = 0;  // 0 for the chi-square test
    bool rejected = false;
};

struct AxisFitResult {
    bool solved = false;
    // Why there is no axis, as a sentence.
    std::string error;
    std::size_t sections = 0;
    // Whether every centre had a standard deviation to weight it by; unit
    // weights otherwise.
    bool centreWeights = false;
    // The point of the axis at the mean z of the sections, and its
    // standard deviations in x and y.
    double through[3] = {0, 0, 0};
    double throughStdDevs[2] = {0, 0};
    // dx/dz and dy/dz, their standard deviations and covariance.
    double slopes[2] = {0, 0};
    double slopeStdDevs[2] = {0, 0};
    double slopeCovariance = 0;
    // x0 and y0, the axis at z = 0, and their standard deviations.
    double intercepts[2] = {0, 0};
    double interceptStdDevs[2] = {0, 0};
    // With unit weights: the pooled standard deviation of a centre about
    // the axis; with the centres' weights, the same ratio (1 when their
    // precision is right).
    double stdDevUnitWeight = 0;
    VerticalityTest vertical;
};

// The axis through `centres` (two or more, not all at one z), with the
// verticality test at significance alpha.
AxisFitResult FitAxis(const std::vector<AxisCentre>& centres, double alpha);
