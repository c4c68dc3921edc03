#pragma once

// What came of one adjustment. Solve records it in the result whether it
// succeeds or not, so that nothing above the engine has to read a reason
// back out of the report's text.
enum class FitStatus {
    Converged,     // a solution: the result is filled
    NoPoints,      // no points pointer, or 0 points
    TooFewPoints,  // fewer than u + 1 points
    Singular,      // the normal matrix cannot be inverted
    NotConverged,  // the iteration limit without a vanishing increment (50; 200 for
                   // the damped orthogonal circle and ellipse)
    NotFinite,     // the adjustment produced values that are not finite
    Rejected,      // the model refused its converged unknowns (a collapsing ellipse)
    SameX,         // the line's points all share one x
    Cancelled,     // stopped on the caller's request (FitObserver::Decision::Stop)
    NoFigure,      // the points determine no such figure (the orthogonal method's
                   // start: points on a line for a circle or an ellipse, no
                   // ellipse through them, no single best line)
    Unbounded,     // the orthogonal method's best circle or ellipse grows without bound
                   // (the points lie nearly on a straight line or a parabola)
    // Set by the caller, never by Solve itself.
    OutOfMemory,   // the matrices of the adjustment did not fit in memory
    UnknownFigure, // no model for the requested figure
};

// A stable lower-case name for the status, as the command line's JSON
// writes it: "converged", "no_points", "too_few_points", "singular",
// "not_converged", "not_finite", "rejected", "same_x", "out_of_memory",
// "unknown_figure", "cancelled", "no_figure", "unbounded".
inline const char* FitStatusKey(FitStatus status)
{
    switch (status) {
    case FitStatus::Converged:
        return "converged";
    case FitStatus::NoPoints:
        return "no_points";
    case FitStatus::TooFewPoints:
        return "too_few_points";
    case FitStatus::Singular:
        return "singular";
    case FitStatus::NotConverged:
        return "not_converged";
    case FitStatus::NotFinite:
        return "not_finite";
    case FitStatus::Rejected:
        return "rejected";
    case FitStatus::SameX:
        return "same_x";
    case FitStatus::OutOfMemory:
        return "out_of_memory";
    case FitStatus::UnknownFigure:
        return "unknown_figure";
    case FitStatus::Cancelled:
        return "cancelled";
    case FitStatus::NoFigure:
        return "no_figure";
    case FitStatus::Unbounded:
        return "unbounded";
    }
    return "unknown";
}
