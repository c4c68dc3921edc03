#pragma once

#include <cstdint>
#include <vector>

class FitObserver;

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

    // Threads the passes over the points may use; 0 means one per core. The
    // results are the same, bit for bit, whatever the number.
    int threads = 0;

    // Told of the iterations and asked, before each, whether to go on
    // (engine/FitObserver.h); null for none. It must outlive the Solve.
    FitObserver* observer = nullptr;

    // Robust estimation: the points are a selection of the caller's, and
    // this gives each one's 0-based index there for the report's point
    // numbers (null: the points are the caller's own, numbered from 1).
    const std::vector<std::int32_t>* pointNumbers = nullptr;
};

// Everything CreateBestFit takes: the method chooses the model, the rest
// goes to its Solve.
struct FitOptions : SolveOptions {
    FitMethod method = FitMethod::Condition;
};
