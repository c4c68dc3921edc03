#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/ReliabilityFigures.h"
#include "engine/FitOptions.h"
#include "engine/StatisticalTests.h"
#include "engine/LineBearing.h"
#include "engine/solver/MatrixAlgebra.h"

struct FigureInfo;

// Everything a converged adjustment has to tell, gathered by the driver
// once its numerics are done: the report is written from it and the
// caller's FitData filled from it, so that the two cannot say different
// things. The per-point matrices are those the verbosity keeps (null
// otherwise); they belong to the engine and live as long as its Solve.
struct AdjustmentRecord {
    // The figure whose labels the solution is written with; null for a
    // model that belongs to no figure (it writes no solution lines).
    const FigureInfo* figure = nullptr;
    std::int32_t verbosity = 1;
    std::int32_t pointCount = 0;
    std::int32_t unknownCount = 0;
    std::int32_t iterations = 0;
    std::int32_t degreesOfFreedom = 0;
    double variance = 0;
    double stdDev = 0;

    // u x 1: the adjusted, normalised unknowns.
    Matrix unknowns;

    // The two checks, and (A^T P) v, which the check of the unknowns
    // compares with 1e-9.
    bool globalCheckPassed = false;
    bool unknownsCheckPassed = false;
    Matrix aTPv;

    // At verbosity 2 and more: v, the adjusted points and each point's
    // global-check value.
    const Matrix* residuals = nullptr;
    const Matrix* adjusted = nullptr;
    const Vector* globalCheck = nullptr;

    // The precision of the unknowns (both methods): u standard deviations,
    // u x u correlations row by row.
    double stdDevs[5] = {0, 0, 0, 0, 0};
    double correlations[25] = {};

    // The tests of the model, when the method makes them.
    bool testsMade = false;
    double aprioriSigma = 1;
    double alpha = 0.05;
    double alphaOutlier = 0.001;
    GlobalTest globalTest;
    double outlierCritical = 0;
    // Per point, when the tests are made or the caller wants them.
    const std::vector<double>* redundancy = nullptr;
    const std::vector<double>* standardized = nullptr;
    // The flagged points in point order, and in the order the search found
    // them, each with its standardized residual at the time.
    std::vector<std::int32_t> outliers;
    std::vector<std::int32_t> foundOrder;
    std::vector<double> foundStatistic;

    // Outlier tests: the test made, each point's significance (Sidak's
    // share of alpha0) and how many points it flags by chance; the
    // statistic of each flagged point in the order of `outliers`; the
    // critical value of each point found one at a time (the first of
    // foundOrder) and of those flagged at once after them.
    OutlierTest outlierTest = OutlierTest::Baarda;
    double outlierSignificance = 0;
    double outliersExpected = 0;
    std::vector<double> outlierStatistics;
    std::vector<double> roundCritical;
    double lastCritical = 0;

    // Lines that qualify the solution (an unknown the points do not
    // determine), written after the precision.
    std::vector<std::string> warnings;

    // The reliability figures, with the tests: lambda0 and the power it is
    // for, the weakest points (by redundancy, at most kReliabilityRows of
    // them, weakest first) and how many points there are beyond them, and
    // for a figure with a centre its standard ellipse.
    static constexpr std::size_t kReliabilityRows = 50;
    bool reliabilityMade = false;
    double nonCentrality = 0;
    double power = 0;
    std::vector<ReliabilityRow> weakest;
    std::size_t morePoints = 0;
    bool centreEllipseMade = false;
    CentreEllipse centreEllipse;
    // Robust estimation: each point's 0-based index among all the caller's
    // points, for the numbers the report gives (null: its own order).
    const std::vector<std::int32_t>* pointNumbers = nullptr;
    // Names of points, in the caller's numbering (null: numbers only).
    const std::vector<std::string>* pointIds = nullptr;
    // A line in any direction: a line's bearing, point and their precision
    // (hasLine for a line only).
    bool hasLine = false;
    LineBearing line;
};
