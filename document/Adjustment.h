#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/AdjustmentTests.h"
#include "engine/FitOptions.h"
#include "engine/FitShape.h"
#include "engine/FitStatus.h"

// One adjustment of a set of points as the program makes it: the document
// and the command line both go through FitPoints, so that they give the same
// report for the same points, figure and verbosity.
struct FitOutcome {
    FitShape shape = Line;
    FitMethod method = FitMethod::Condition;
    bool solved = false;
    // What came of the fit; Converged exactly when solved.
    FitStatus status = FitStatus::NoPoints;
    // On failure the "No solution." line that ends the report (without its
    // line end); empty when solved.
    std::string message;
    // The engine's report, every line ended by "\n".
    std::string report;

    // Filled only when solved.
    std::vector<double> solution;   // the unknowns in the model's order
    std::vector<double> residuals;  // one per point
    std::vector<double> adjusted;   // x and y interleaved, as the points
    std::int32_t iterations = 0;
    std::int32_t degreesOfFreedom = 0;
    double variance = 0;
    double stdDev = 0;
    bool globalCheckPassed = false;
    bool unknownsCheckPassed = false;

    // The precision, for both methods (FitData): the unknowns' standard
    // deviations (u) and correlations (u x u, row by row), and per point the
    // redundancy number and the standardized residual (not a number where
    // the redundancy is 0).
    std::vector<double> stdDevs;
    std::vector<double> correlations;
    std::vector<double> redundancy;
    std::vector<double> standardizedResiduals;
    // The orthogonal method's tests (testsMade): the global test and the
    // flagged points' 0-based indices.
    bool testsMade = false;
    GlobalTest globalTest;
    std::vector<std::int32_t> outliers;
};

// Fits `shape` to points (x and y interleaved) at the report's verbosity.
// Never throws for bad points: every failure, the line model's points that
// all share one x among them, ends in a "No solution." line of the report.
// Without pointResults the outcome has no adjusted points and no residuals,
// redundancies or standardized residuals (the report is the same): for a
// caller that only prints the report, which then needs no memory per point
// beyond the points themselves.
FitOutcome FitPoints(FitShape shape, std::int32_t verbosity, const std::vector<double>& points,
                     const FitOptions& options = FitOptions(), bool pointResults = true);

// The report's lines without their line ends, as the output pane lists them:
// empty lines inside the text stay, a text ending in a line feed gives no
// trailing empty line, an empty text no line at all.
std::vector<std::string> ReportLines(const std::string& report);
