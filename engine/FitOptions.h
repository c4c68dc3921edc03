#pragma once

#include <array>
#include <optional>
#include <string>
#include <cstdint>
#include <vector>

class FitObserver;
struct PointPrecision;

// How the adjustment is made: the method, the a priori precision and the
// significance levels of the tests, and how the work may be shared and
// stopped. The defaults give the classic condition adjustment exactly.
enum class FitMethod {
    // The linearised condition equations of each figure (the default).
    Condition,
    // The rigorous orthogonal-distance adjustment: both coordinates of every
    // point observed with equal precision.
    Orthogonal,
};

// Which outlier test the orthogonal method's data snooping makes.
enum class OutlierTest {
    // Baarda's w with the a priori sigma against the normal quantile of
    // alpha0 (the default).
    Baarda,
    // Pope's tau with the a posteriori sigma against the tau distribution's
    // quantile of alpha0.
    Pope,
    // Baarda's w against the normal quantile of the Sidak significance that
    // keeps the chance of a false flag among all n points at alpha0.
    Sidak,
};

// How a Solve works, whatever its method: what an engine object takes
// after it has been made for its method (BestFit::SetOptions).
struct SolveOptions {
    // A priori standard deviation of one coordinate, for the global test and
    // the standardized residuals.
    double aprioriSigma = 1;
    // Significance of the global test of the model.
    double alpha = 0.05;
    // Significance of each point's outlier test (data snooping).
    double alphaOutlier = 0.001;

    // Outlier tests: the test and the power beta0 its non-centrality is for.
    OutlierTest outlierTest = OutlierTest::Baarda;
    double power = 0.80;

    // Threads the passes over the points may use; 0 means one per core. The
    // results are the same, bit for bit, whatever the number.
    int threads = 0;

    // Told of the iterations and asked, before each, whether to go on
    // (engine/FitObserver.h); null for none. It must outlive the Solve.
    FitObserver* observer = nullptr;

    // Held values: unknown j keeps held[j], when it has one, while the
    // others are adjusted (the figure's FitSettings::designValues).
    std::array<std::optional<double>, 5> held{};
    // Robust estimation: the points are a selection of the caller's, and
    // this gives each one's 0-based index there for the report's point
    // numbers (null: the points are the caller's own, numbered from 1).
    const std::vector<std::int32_t>* pointNumbers = nullptr;
    // Names of points: each point's name in the caller's numbering, for
    // the report's lists that name points (null or empty: numbers only).
    const std::vector<std::string>* pointIds = nullptr;
    // Precision per point: each point's covariance for the orthogonal
    // models' weighted rows (engine/weighted/GaussHelmert.h); null for
    // equal precision. It must outlive the Solve.
    const PointPrecision* precision = nullptr;
};

// Everything CreateBestFit takes: the method chooses the model, the rest
// goes to its Solve.
struct FitOptions : SolveOptions {
    FitMethod method = FitMethod::Condition;
};
