#pragma once

#include <cstdint>
#include <functional>
#include <utility>

// Where an adjustment stands when it is about to form its next equations:
// what a FitObserver is shown.
struct IterationSummary {
    // The iterations completed so far: 0 before the first.
    std::int32_t iteration = 0;
    // The increments halved since the last completed iteration (only a
    // method that halves growing steps halves any).
    std::int32_t halvings = 0;
    std::int32_t pointCount = 0;
    std::int32_t unknownCount = 0;
    // The unknownCount unknowns the next equations are formed at; valid
    // during the call only.
    const double* unknowns = nullptr;
    // l^T P l of the last equations formed (0 before the first): the
    // weighted sum of squared misclosures at the unknowns of the iteration
    // before.
    double objective = 0;
};

// Told of every step of an adjustment, and asked whether to go on: handed
// to the engine through SolveOptions::observer. It is called on the thread
// that runs the fit, before the equations of every iteration (also those
// formed again after a halved increment).
class FitObserver {
public:
    enum class Decision {
        Continue,
        // Ends the fit with FitStatus::Cancelled and its "No solution." line.
        Stop,
    };

    virtual ~FitObserver() = default;
    virtual Decision OnIteration(const IterationSummary& summary) = 0;
};

// A FitObserver made of a function, for a caller that needs no class.
class FunctionObserver : public FitObserver {
public:
    using Function = std::function<Decision(const IterationSummary&)>;
    explicit FunctionObserver(Function function)
        : m_function(std::move(function))
    {
    }
    Decision OnIteration(const IterationSummary& summary) override { return m_function(summary); }

private:
    Function m_function;
};
