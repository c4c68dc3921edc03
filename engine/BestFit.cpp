#include "engine/BestFit.h"

#include <cmath>
#include <ostream>
#include <stdexcept>
#include <string>
#include <utility>

#include "engine/BestFitCircle.h"
#include "engine/BestFitEllipse.h"
#include "engine/BestFitLine.h"

namespace {

bool AllFinite(const Matrix& m)
{
    for (auto it = m.data().begin(); it != m.data().end(); ++it)
        if (!std::isfinite(*it))
            return false;
    return true;
}

} // namespace

BestFit::BestFit(std::ostream& report, std::int32_t unknownCount)
    : report(report)
    , unknownCount(unknownCount)
    , unknownVector(unknownCount, 1)
    , increment(unknownCount, 1)
{
}

BestFit::~BestFit() = default;

void BestFit::ObservationCorrection(std::int32_t i, double& cx, double& cy)
{
    cx = designMatrix(i, 0) * weightMatrix(i, i) * residualVector(i, 0);
    cy = designMatrix(i, 1) * weightMatrix(i, i) * residualVector(i, 0);
}

void BestFit::Normalise()
{
}

void BestFit::RejectSolution(std::string reason)
{
    rejection_ = std::move(reason);
}

bool BestFit::Fail(FitData& result, FitStatus status, const std::string& line)
{
    report << line << std::endl;
    result.status = status;
    result.message = line;
    return false;
}

bool BestFit::Solve(const FitData& request, FitData& result)
{
    verbosity = request.verbosity;

    if (request.points == nullptr || request.pointCount == 0)
        return Fail(result, FitStatus::NoPoints, "No solution. No input points.");
    if (request.pointCount < unknownCount + 1) {
        // Widened so that a nonsensical negative count cannot overflow.
        const std::int64_t missing =
            std::int64_t(unknownCount) + 1 - std::int64_t(request.pointCount);
        return Fail(result, FitStatus::TooFewPoints,
                    "No solution. Too few input points, need " + std::to_string(missing) + " or more.");
    }

    pointCount = request.pointCount;
    const std::size_t n = std::size_t(pointCount);
    const std::size_t u = std::size_t(unknownCount);
    residualVector.resize(n, 1, false);
    designMatrix.resize(n, u, false);
    lMatrix.resize(n, 1, false);
    weightMatrix.resize(n, n, 0, 0, false);
    observations.resize(n, 2, false);

    for (std::size_t i = 0; i < n; ++i) {
        const double x = request.points[2 * i];
        const double y = request.points[2 * i + 1];
        observations(i, 0) = x;
        observations(i, 1) = y;
        if (minX > x)
            minX = x;
        if (x > maxX)
            maxX = x;
        if (minY > y)
            minY = y;
        if (y > maxY)
            maxY = y;
    }

    std::int32_t iterations = 0;
    FitStatus status = FitStatus::Converged;
    try {
        status = Iterate(iterations);
    } catch (const std::out_of_range&) {
        // The line model's points that all share one x: the exception goes
        // on to the caller, who writes the report's last line, but the
        // result already says what happened.
        result.status = FitStatus::SameX;
        result.message.clear();
        throw;
    }
    switch (status) {
    case FitStatus::Converged:
        break;
    case FitStatus::Singular:
        return Fail(result, status, "No solution. Cannot invert matrix.");
    case FitStatus::NotConverged:
        return Fail(result, status, "No solution. Does not converge.");
    case FitStatus::NotFinite:
        return Fail(result, status,
                    "No solution. Degenerate input points (the adjustment produced values that are not finite).");
    case FitStatus::Rejected:
        return Fail(result, status, "No solution. " + rejection_);
    case FitStatus::Cancelled:
        return Fail(result, status, "No solution. The adjustment was cancelled.");
    default:
        // Iterate returns only the outcomes above.
        return Fail(result, FitStatus::NotFinite, "No solution. Internal error.");
    }

    ComputeResiduals();
    AdjustObservations();
    CheckAdjustment();
    WriteStatistics(iterations);
    WriteUnknownList();
    FillResult(result);
    return true;
}

FitStatus BestFit::Iterate(std::int32_t& iterations)
{
    if (verbosity >= 2)
        report << "Observations:    " << observations << std::endl;

    SetProvisionals();

    iterations = 0;
    for (;;) {
        if (options_.cancelled && options_.cancelled())
            return FitStatus::Cancelled;
        FormEquations();
        if (verbosity >= 2) {
            report << "Provisionals:    " << unknownVector << std::endl;
            report << "l-matrix:        " << lMatrix << std::endl;
        }

        // N = A^T * (P * A) and t = A^T * (P * l), in one pass over A.
        Matrix normal;
        Matrix t;
        FormNormalEquations(designMatrix, weightMatrix, lMatrix, normal, t);

        // A non-number increment is never "greater than" the threshold, so
        // without these checks degenerate points would pass as converged.
        // Every weight and l-value reaches N or t multiplied by something,
        // and a non-finite one leaves a non-finite element there (even
        // times 0), so checking the two small results checks them all.
        if (!AllFinite(normal) || !AllFinite(t))
            return FitStatus::NotFinite;

        Matrix inverse;
        if (!InvertMatrix(normal, inverse))
            return FitStatus::Singular;

        ublas::noalias(increment) = ublas::prod(inverse, t);
        if (verbosity >= 3)
            report << "Iter. solution   " << increment << std::endl;
        if (!AllFinite(increment))
            return FitStatus::NotFinite;

        ++iterations;
        unknownVector += increment;
        if (verbosity >= 3)
            report << "Iter adj unknowns" << unknownVector << std::endl;
        if (!AllFinite(unknownVector))
            return FitStatus::NotFinite;

        bool converged = true;
        for (std::size_t j = 0; j < increment.size1(); ++j)
            if (std::fabs(increment(j, 0)) > kConvergenceLimit)
                converged = false;
        if (converged)
            break;
        if (iterations == kMaxIterations)
            return FitStatus::NotConverged;
    }

    Normalise();
    if (!rejection_.empty())
        return FitStatus::Rejected;
    return FitStatus::Converged;
}

void BestFit::ComputeResiduals()
{
    // With A, l and delta of the last iteration: A is not re-formed at the
    // final unknowns.
    ublas::noalias(residualVector) = ublas::prod(designMatrix, increment) - lMatrix;
    if (verbosity >= 2)
        report << "Residuals:       " << residualVector << std::endl;
}

void BestFit::AdjustObservations()
{
    for (std::int32_t i = 0; i < pointCount; ++i) {
        double cx = 0;
        double cy = 0;
        ObservationCorrection(i, cx, cy);
        observations(i, 0) += cx;
        observations(i, 1) += cy;
    }
    if (verbosity >= 2)
        report << "Adj. observations" << observations << std::endl;
}

void BestFit::CheckAdjustment()
{
    const std::size_t n = std::size_t(pointCount);

    Vector globalCheck(n, 0.0);
    bool globalPasses = true;
    for (std::size_t i = 0; i < n; ++i) {
        globalCheck(i) = Misclosure(observations(i, 0), observations(i, 1));
        if (!(std::fabs(globalCheck(i)) < 0.01))
            globalPasses = false;
    }
    if (verbosity >= 2)
        report << "Global check:    " << globalCheck << std::endl;
    if (verbosity >= 1)
        report << "Global check of the adjustment     ***"
               << (globalPasses ? "PASSES***" : "FAILS***") << std::endl;

    // w = (A^T * P) * v; should vanish when delta solves the normal equations.
    Matrix w;
    WeightedTransposedProduct(designMatrix, weightMatrix, residualVector, true, w);
    bool unknownsPass = true;
    for (std::size_t j = 0; j < w.size1(); ++j)
        if (!(std::fabs(w(j, 0)) <= 1e-9))
            unknownsPass = false;
    globalCheckPassed_ = globalPasses;
    unknownsCheckPassed_ = unknownsPass;
    if (verbosity >= 2 && !unknownsPass)
        report << "aTPv             " << w << std::endl;
    if (verbosity >= 1)
        report << "Check of the evaluated unknowns    ***"
               << (unknownsPass ? "PASSES***" : "FAILS***") << std::endl;
}

void BestFit::WriteStatistics(std::int32_t iterations)
{
    Matrix omega;
    WeightedTransposedProduct(residualVector, weightMatrix, residualVector, false, omega);
    const std::int32_t degreesOfFreedom = pointCount - unknownCount;
    const double variance = omega(0, 0) / degreesOfFreedom;
    const double stdDev = std::sqrt(variance);
    iterations_ = iterations;
    variance_ = variance;
    stdDev_ = stdDev;

    if (verbosity < 1)
        return;
    report.precision(6);
    report.setf(std::ios::fixed, std::ios::floatfield);
    report << "Number of observations             " << pointCount << std::endl;
    report << "Number of unknowns                 " << unknownCount << std::endl;
    report << "Degrees of freedom                 " << degreesOfFreedom << std::endl;
    report << "Iterations until convergence       " << iterations << std::endl;
    report << "Variance                           " << variance << std::endl;
    report << "Std. dev. observation unit weight  " << stdDev << std::endl;
    report << "***********************************" << std::endl;
    PrintSolution(report);
}

void BestFit::WriteUnknownList()
{
    if (verbosity != 0)
        return;
    for (std::size_t j = 0; j < unknownVector.size1(); ++j)
        report << unknownVector(j, 0) << std::endl;
}

void BestFit::FillResult(FitData& result) const
{
    const std::size_t n = std::size_t(pointCount);
    result.pointCount = pointCount;
    result.unknownCount = unknownCount;
    result.verbosity = verbosity;
    result.iterations = iterations_;
    result.degreesOfFreedom = pointCount - unknownCount;
    result.variance = variance_;
    result.stdDev = stdDev_;
    result.globalCheckPassed = globalCheckPassed_ ? 1 : 0;
    result.unknownsCheckPassed = unknownsCheckPassed_ ? 1 : 0;
    result.status = FitStatus::Converged;
    result.message.clear();
    for (std::size_t j = 0; j < std::size_t(unknownCount); ++j)
        result.solution[j] = unknownVector(j, 0);
    if (result.wantResiduals) {
        result.residuals.reset(new double[n]);
        for (std::size_t i = 0; i < n; ++i)
            result.residuals[i] = residualVector(i, 0);
    }
    if (result.wantAdjusted && result.points != nullptr) {
        for (std::size_t i = 0; i < n; ++i) {
            result.points[2 * i] = observations(i, 0);
            result.points[2 * i + 1] = observations(i, 1);
        }
    }
}

std::unique_ptr<BestFit> CreateBestFit(FitShape shape, std::ostream& report, const FitOptions& options)
{
    if (options.method != FitMethod::Condition)
        return nullptr;
    std::unique_ptr<BestFit> engine = CreateBestFit(shape, report);
    if (engine)
        engine->SetOptions(options);
    return engine;
}

std::unique_ptr<BestFit> CreateBestFit(FitShape shape, std::ostream& report)
{
    switch (shape) {
    case Line:
        return std::make_unique<BestFitLine>(report);
    case Circle:
        return std::make_unique<BestFitCircle>(report);
    case Ellipse:
        return std::make_unique<BestFitEllipse>(report);
    }
    return nullptr;
}
