#pragma once

#include "engine/StatisticalTests.h"

#include <cstdint>
#include <vector>

#include "engine/DesignValues.h"
#include "engine/FitSettings.h"
#include "engine/FitShape.h"
#include "engine/LineBearing.h"

class FitObserver;
struct PointPrecision;

// The tests of design values (FitSettings::designValues' `tested`) over a
// converged free fit: for each, the difference of the free unknown from the
// value, its t statistic against Student's two-sided quantile, and the F
// statistic of holding it, (Omega_held - Omega) / (Omega / f), from a fit of
// the same points with the value held, against F(1 - alpha; 1, f); alpha is
// the settings' significance of the global test and f the free fit's
// degrees of freedom. The t test is the linearised form of the F test
// (t^2 = F for a linear model); the F test decides.

// The free fit's numbers the tests need.
struct FreeFit {
    const std::vector<double>* solution = nullptr;
    const std::vector<double>* stdDevs = nullptr;
    const std::vector<double>* correlations = nullptr;  // u x u, row by row
    double omega = 0;  // the sum of squared (weighted) residuals
    std::int32_t degreesOfFreedom = 0;
    // A line's bearing and its standard deviation, for a tested bearing;
    // null for the other figures.
    const LineBearing* line = nullptr;
};

// StudentTwoSidedCritical, the t test's critical value, is in
// StatisticalTests.h.

// The quantile F(1, f) exceeds with probability alpha: the square of
// Student's two-sided one, since F(1, f) is t(f) squared.
double FisherOneUpperQuantile(double degreesOfFreedom, double alpha);

// The tests of the tested values of `shape`, in the order of its unknowns;
// each held fit is told to `observer` as the free fit was. `cancelled` is
// set when the observer stopped one (the tests are then incomplete).
// With a precision per point (null for none) the held fits are weighted
// as the free one was.
std::vector<DesignTest> MakeDesignTests(const std::vector<double>& points, FitShape shape,
                                        const FitSettings& settings, const FreeFit& free,
                                        FitObserver* observer, bool& cancelled,
                                        const PointPrecision* precision = nullptr);
