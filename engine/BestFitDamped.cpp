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

std::string BestFit::UnboundedReason(const Matrix*) const
{
    return std::string();
}

std::int32_t BestFit::DampedIterationLimit() const
{
    return kMaxDampedIterations;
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
        // The run that ended lowest decides: a start that converged to a
        // larger sum found a worse local minimum than one whose figure went
        // on growing, or had not settled, at a smaller one.
        FitStatus bestStatus = FitStatus::NotConverged;
        std::string bestReason;
        for (const Matrix& start : starts) {
            unknownVector = start;
            ApplyHolds(unknownVector);
            m_rejection.clear();
            const FitStatus run = DampedRun(iterations);
            if (run == FitStatus::Cancelled) {
                m_writer.SetVerbosity(verbosity);
                return run;
            }
            const bool ended = run == FitStatus::Converged || run == FitStatus::Unbounded || run == FitStatus::NotConverged;
            if (ended && m_equations.objective < bestOmega) {
                bestOmega = m_equations.objective;
                best = unknownVector;
                bestStatus = run;
                bestReason = m_rejection;
            }
        }
        m_writer.SetVerbosity(verbosity);
        m_rejection.clear();
        if (bestStatus != FitStatus::Converged) {
            m_rejection = bestReason;
            return bestStatus;
        }
        unknownVector = best;
        status = DampedRun(iterations);
    }
    if (status != FitStatus::Converged)
        return status;
    // A figure that settled beyond any size the points can tell from its
    // straight or parabolic limit is that limit.
    const std::string unbounded = UnboundedReason(nullptr);
    if (!unbounded.empty()) {
        m_rejection = unbounded;
        return FitStatus::Unbounded;
    }
    const Matrix cofactor = UnknownsCofactor();
    if (HoldUndetermined(&cofactor, m_equations.objective))
        status = DampedRun(iterations);
    return status;
}

FitStatus BestFit::DampedRun(std::int32_t& iterations)
{
    Damping damping;
    const std::int32_t first = iterations;
    const std::int32_t runLimit = DampedIterationLimit();
    const std::int32_t limit = iterations + runLimit;
    Matrix halfway = unknownVector;
    Matrix anchor = unknownVector;
    double previousObjective = std::numeric_limits<double>::infinity();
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
            ClearHeld(normalInverse);
            ublas::noalias(increment) = ublas::prod(normalInverse, rhs);
            if (AllFinite(increment)) {
                const Matrix base = unknownVector;
                unknownVector += increment;
                if (IncrementVanished() || (iterations - first > kExpandAfter && Settled(previousObjective))) {
                    ++iterations;
                    m_writer.Increment(increment);
                    m_writer.ImprovedUnknowns(unknownVector);
                    return FitStatus::Converged;
                }
                unknownVector = base;
            }
        }
        if (iterations >= limit) {
            const std::string unbounded = UnboundedReason(&halfway);
            if (unbounded.empty())
                return FitStatus::NotConverged;
            m_rejection = unbounded;
            return FitStatus::Unbounded;
        }

        const Matrix base = unknownVector;
        const Matrix baseFormed = formedUnknowns;
        const NormalEquations baseEquations = m_equations;
        for (;;) {
            Matrix step;
            bool lowers = false;
            const bool inValley = acceleratesSteps && iterations - first >= kAccelerateAfter;
            if (DampedIncrement(baseEquations.normal, baseEquations.rhs, damping.Lambda(), heldUnknowns, step) &&
                (!inValley || Accelerate(baseEquations, damping.Lambda(), step))) {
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
                previousObjective = baseEquations.objective;
                if (iterations - first > kExpandAfter && (iterations - first) % kExpandEvery == 0) {
                    Expand(anchor, unknownVector - anchor);
                    anchor = unknownVector;
                }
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
        if (iterations == limit - runLimit / 2)
            halfway = unknownVector;
        const std::string unbounded = UnboundedReason(nullptr);
        if (!unbounded.empty()) {
            m_rejection = unbounded;
            return FitStatus::Unbounded;
        }
        if (HoldUndetermined(nullptr, m_equations.objective))
            normalMatrix = m_equations.normal;
    }
}

bool BestFit::Settled(double previousObjective) const
{
    // The increments of a figure that the points determine poorly (a short
    // noisy arc) may stop falling at a level above the limit, where the
    // rounding of the foot points, amplified by the normal matrix, leaves
    // them: once the sum no longer falls and every increment is a millionth
    // of its standard deviation, nothing the adjustment reports can change.
    const double omega = m_equations.objective;
    if (!(previousObjective - omega <= 1e-12 * omega) || DegreesOfFreedom() <= 0)
        return false;
    const double variance = omega / double(DegreesOfFreedom());
    for (std::size_t j = 0; j < increment.size1(); ++j) {
        if (heldUnknowns[j])
            continue;
        const double sigma = std::sqrt(variance * std::fabs(normalInverse(j, j)));
        if (!(std::fabs(increment(j, 0)) <= 1e-6 * sigma))
            return false;
    }
    return true;
}

void BestFit::Expand(const Matrix& base, const Matrix& step)
{
    // Along a long flat valley (a short arc whose best figure is large, or
    // grows without bound) the Gauss-Newton steps shrink by a near-constant
    // ratio, and hundreds of them add up to a distance a few longer steps
    // cover: the way of the last steps is doubled while the sum keeps
    // falling.
    Matrix best = unknownVector;
    Matrix bestFormed = formedUnknowns;
    NormalEquations bestEquations = m_equations;
    double scale = 1;
    bool lastIsBest = true;
    for (int k = 0; k < kMaxExpansions; ++k) {
        scale *= 2;
        unknownVector = base + scale * step;
        if (!AllFinite(unknownVector))
            break;
        FormNormalEquations();
        lastIsBest = m_equations.objective < bestEquations.objective;
        if (!lastIsBest)
            break;
        best = unknownVector;
        bestFormed = formedUnknowns;
        bestEquations = m_equations;
    }
    unknownVector = best;
    if (!lastIsBest && KeepsMatrices()) {
        FormNormalEquations();
        return;
    }
    formedUnknowns = bestFormed;
    m_equations = bestEquations;
    normalMatrix = m_equations.normal;
}

bool BestFit::Accelerate(const NormalEquations& equations, double lambda, Matrix& step)
{
    // Transtrum and Sethna's geodesic acceleration. Along a narrow curved
    // valley (a short arc whose best figure is large) the damped step runs
    // straight where the valley bends, and only a short one lowers the sum:
    // thousands of them follow the bend. The conditions' second derivative
    // along the step, from one more pass at a probe a small part of the way
    // (the rows stay those of the base), gives the correction that bends
    // the step with the valley to second order. A correction that is large
    // against the step says the expansion does not hold that far: the step
    // is taken back and damped more, as one that raised the sum.
    if (SolvesInBasis())
        return true;
    const std::size_t u = std::size_t(unknownCount);
    const double h = kProbeFraction;
    const Matrix probe = formedUnknowns + h * step;
    BeginCurvaturePass(probe);
    RunPass(u, m_curvatureSums,
            [this](std::size_t begin, std::size_t end, double* sums) { CurvatureBlock(begin, end, sums); });
    Matrix second(u, 1, 0.0);
    for (std::size_t b = 0; b + u <= m_curvatureSums.size(); b += u)
        for (std::size_t j = 0; j < u; ++j)
            second(j, 0) += m_curvatureSums[b + j];
    second *= 2 / (h * h);
    Matrix bend;
    if (!AllFinite(second) || !DampedIncrement(equations.normal, second, lambda, heldUnknowns, bend))
        return true;
    // Both measured in the scaling of the damping.
    double stepLength2 = 0;
    double bendLength2 = 0;
    for (std::size_t j = 0; j < u; ++j) {
        const double d = std::fabs(equations.normal(j, j));
        stepLength2 += d * step(j, 0) * step(j, 0);
        bendLength2 += d * bend(j, 0) * bend(j, 0);
    }
    if (!(2 * std::sqrt(bendLength2) <= kMaxBend * std::sqrt(stepLength2)))
        return false;
    step += 0.5 * bend;
    return true;
}
