#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/StatisticalTests.h"
#include "engine/FitStatus.h"
#include "engine/ReliabilityFigures.h"
#include "engine/LineBearing.h"

// The plain record exchanged between the caller and the engine. The same type
// serves as the request (read by Solve) and as the result (written by Solve
// only when the adjustment succeeds, but for `status` and `message`, which
// every Solve writes).
struct FitData {
    // Request: the number of points in `points`. Result: n, the points used.
    std::int32_t pointCount = 0;

    // Request: 2 * pointCount values, x and y interleaved, owned by the caller
    // and only read. Result: a caller-owned buffer of 2 * n doubles that
    // receives the adjusted points when `wantAdjusted` is set.
    double* points = nullptr;

    // Request: the report detail level. Result: the level that was used.
    std::int32_t verbosity = 1;

    // Result: u, the number of unknowns of the model.
    std::int32_t unknownCount = 0;

    // Result: the first u entries hold the adjusted unknowns in the model's
    // order. Five is the largest u of any model.
    double solution[5] = {0, 0, 0, 0, 0};

    // Result flags set by the caller: write the adjusted points into
    // `points`, and allocate and fill `residuals`.
    std::uint8_t wantAdjusted = 0;
    std::uint8_t wantResiduals = 0;

    // Result: one residual per point, allocated by the engine on success.
    std::unique_ptr<double[]> residuals;

    // Result: what the report's verdict lines and statistics block state,
    // filled at every verbosity (the report shows them only from 1 up), so
    // that a caller need not read them back from six-decimal text.
    std::int32_t iterations = 0;
    std::int32_t degreesOfFreedom = 0;
    double variance = 0;
    double stdDev = 0;
    std::uint8_t globalCheckPassed = 0;
    std::uint8_t unknownsCheckPassed = 0;

    // Result: the precision of the unknowns, filled with the statistics at
    // every verbosity, for both methods. With the cofactor matrix Q = N^-1
    // of the last iteration's normal matrix: the standard deviation of
    // unknown j, stdDev * sqrt(Q(j, j)), and the correlations
    // Q(j, k) / sqrt(Q(j, j) Q(k, k)), u x u row by row.
    double stdDevs[5] = {0, 0, 0, 0, 0};
    double correlations[25] = {};
    // The a priori standard deviations, aprioriSigma * sqrt(Q(j, j)): known
    // from the design alone, so an exact fit has them too.
    double stdDevsApriori[5] = {0, 0, 0, 0, 0};

    // Result flag set by the caller: with `wantResiduals`, also fill
    // `redundancy` and `standardizedResiduals` (16 bytes a point more).
    std::uint8_t wantPointStatistics = 0;

    // Result, when `wantResiduals` and `wantPointStatistics` are set (and
    // always for the orthogonal method): one value per point. The
    // redundancy number 1 - p a' Q a (the share of the point's own variance
    // left in its residual; they sum to n - u) and the standardized residual
    // v sqrt(p) / (sigma sqrt(redundancy)) with the a priori sigma of the
    // options, not a number where the redundancy is 0.
    std::vector<double> redundancy;
    std::vector<double> standardizedResiduals;

    // Result: the tests of the model, made by the orthogonal method only
    // (`testsMade`): the global test, the critical value of the outlier test
    // and the 0-based indices of the points it flags, in point order.
    std::uint8_t testsMade = 0;
    GlobalTest globalTest;
    double outlierCritical = 0;
    std::vector<std::int32_t> outliers;
    // Outlier tests: the statistic of each flagged point as its decision
    // used it, in the order of `outliers`, and how many points the test
    // flags by chance.
    std::vector<double> outlierStatistics;
    double outliersExpected = 0;

    // Result: what qualifies a converged solution, as a stable code and the
    // report's line: "rotation_undefined" when an ellipse's semi-axes agree
    // within their precision (its rotation is then held at 0 and its
    // standard deviation is not a number).
    std::vector<std::pair<std::string, std::string>> warnings;

    // Result, written by every Solve: what came of it.
    FitStatus status = FitStatus::NoPoints;
    // Result: after a failure the "No solution." line that ends the report,
    // without its line end; empty after a success.
    std::string message;

    // Result, reliability figures (with the tests: the orthogonal method).
    // The non-centrality lambda0 of the outlier test at its alpha0 and the
    // power of the settings; per point, when `wantResiduals` is set (as
    // the tests' own redundancy numbers, whatever `wantPointStatistics`
    // says), the minimal detectable bias, the
    // bias-to-noise ratio and, for a figure with a centre (else empty), the
    // centre's shift by an undetected error of that size; for a figure with
    // a centre its standard ellipse (`centreEllipseMade`).
    std::uint8_t reliabilityMade = 0;
    double nonCentrality = 0;
    std::vector<double> mdb;
    std::vector<double> biasToNoise;
    std::vector<double> centreShift;
    std::uint8_t centreEllipseMade = 0;
    CentreEllipse centreEllipse;
    // A line in any direction. Result, for a line that converged (either
    // method): its bearing, a point on it and their precision.
    bool hasLine = false;
    LineBearing line;
};
