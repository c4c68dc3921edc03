// The damped iteration of the orthogonal circle and ellipse (BestFit.h):
// Marquardt's steps, several starts, the figure that grows without bound
// and the unknown the points turn out not to determine.

#include "engine/BestFit.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "engine/solver/StepControl.h"

void BestFit::AlternativeStarts(std::vector<Matrix>&)
{
}

std::string BestFit::UnboundedReason() const
{
    return std::string();
}

bool BestFit::HoldUndetermined(const Matrix*, double)
{
    return false;
}

void BestFit::Warn(std::string code, std::string line)
{
    m_warnings.emplace_back(std::move(code), std::move(line));
}

FitStatus BestFit::IterateDamped(std::int32_t& iterations)
{
    std::vector<Matrix> starts;
    AlternativeStarts(starts);
    FitStatus status = FitStatus::Converged;
    if (starts.empty()) {
        status = DampedRun(iterations);
    } else {
        // Each start is iterated without its lines in the report; the best
        // is then iterated once more (a step or two from where it ended),
        // and that run is the one the report shows.
        starts.insert(starts.begin(), unknownVector);
        m_writer.SetVerbosity(std::min(verbosity, 1));
        Matrix best;
        double bestOmega = std::numeric_limits<double>::infinity();
        FitStatus failure = FitStatus::NotConverged;
        std::string failureReason;
        for (const Matrix& start : starts) {
            unknownVector = start;
            m_rejection.clear();
            const FitStatus run = DampedRun(iterations);
            if (run == FitStatus::Cancelled) {
                m_writer.SetVerbosity(verbosity);
                return run;
            }
            if (run == FitStatus::Converged) {
                if (m_equations.objective < bestOmega) {
                    bestOmega = m_equations.objective;
                    best = unknownVector;
                }
            } else if (failure != FitStatus::Unbounded) {
                // That the figure grows without bound says most about the
                // points, whatever the other starts did.
                failure = run;
                failureReason = m_rejection;
            }
        }
        m_writer.SetVerbosity(verbosity);
        m_rejection.clear();
        if (best.size1() == 0) {
            m_rejection = failureReason;
            return failure;
        }
        unknownVector = best;
        status = DampedRun(iterations);
    }
    if (status != FitStatus::Converged)
        return status;
    const Matrix cofactor = UnknownsCofactor();
    if (HoldUndetermined(&cofactor, m_equations.objective))
        status = DampedRun(iterations);
    return status;
}

FitStatus BestFit::DampedRun(std::int32_t& iterations)
{
    Damping damping;
    const std::int32_t limit = iterations + kMaxDampedIterations;
    const std::size_t rows = std::size_t(pointCount);
    std::int32_t rejections = 0;
    if (!Observe(iterations, rejections))
        return FitStatus::Cancelled;
    FormNormalEquations();
    for (;;) {
        m_writer.Equations(unknownVector, lMatrix);
        if (!AllFinite(m_equations.normal) || !AllFinite(m_equations.rhs))
            return FitStatus::NotFinite;

        // The undamped step: the one convergence is judged by, and the
        // normal matrix the precision comes from.
        Matrix rhs = m_equations.rhs;
        HoldUnknowns(heldUnknowns, normalMatrix, rhs);
        const bool invertible = InvertMatrix(normalMatrix, normalInverse);
        if (invertible) {
            ublas::noalias(increment) = ublas::prod(normalInverse, rhs);
            if (AllFinite(increment)) {
                const Matrix base = unknownVector;
                unknownVector += increment;
                if (IncrementVanished()) {
                    ++iterations;
                    m_writer.Increment(increment);
                    m_writer.ImprovedUnknowns(unknownVector);
                    return FitStatus::Converged;
                }
                unknownVector = base;
            }
        }
        if (iterations >= limit)
            return FitStatus::NotConverged;

        const Matrix base = unknownVector;
        const Matrix baseFormed = formedUnknowns;
        const NormalEquations baseEquations = m_equations;
        for (;;) {
            Matrix step;
            bool lowers = false;
            if (DampedIncrement(baseEquations.normal, baseEquations.rhs, damping.Lambda(), heldUnknowns, step)) {
                unknownVector = base + step;
                if (!Observe(iterations, rejections))
                    return FitStatus::Cancelled;
                FormNormalEquations();
                lowers = Damping::Lowers(m_equations.objective, baseEquations.objective,
                                         baseEquations.roundingScale2, rows);
            }
            if (lowers) {
                ++iterations;
                increment = step;
                m_writer.Increment(increment);
                m_writer.ImprovedUnknowns(unknownVector);
                damping.Accepted();
                rejections = 0;
                break;
            }
            ++rejections;
            if (step.size1() != 0)
                m_writer.RejectedIncrement(step);
            unknownVector = base;
            formedUnknowns = baseFormed;
            m_equations = baseEquations;
            normalMatrix = m_equations.normal;
            if (!damping.Rejected()) {
                // No step, however short, lowers the sum: it is as low as
                // rounding lets it be, and the undamped step is taken as
                // it is, as the halving method takes its last halving.
                if (!invertible)
                    return FitStatus::Singular;
                ++iterations;
                HoldUnknowns(heldUnknowns, normalMatrix, rhs);
                m_writer.Increment(increment);
                unknownVector += increment;
                m_writer.ImprovedUnknowns(unknownVector);
                return AllFinite(unknownVector) ? FitStatus::Converged : FitStatus::NotFinite;
            }
        }
        const std::string unbounded = UnboundedReason();
        if (!unbounded.empty()) {
            m_rejection = unbounded;
            return FitStatus::Unbounded;
        }
        if (HoldUndetermined(nullptr, m_equations.objective))
            normalMatrix = m_equations.normal;
    }
}
