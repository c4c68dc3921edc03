/*
 * Adjusts a figure's unknowns to measured points by iterated least squares, with hooks where a
 * figure can put in its own steps. Solve checks the request, lays out the point storage and
 * iterates; after convergence it makes the residual pass, the statistics, the precision and a
 * record, from which the report and the result are filled. Passes over the points run in blocks
 * whose sums are combined afterwards. The stages talk through members, so their order matters: the
 * inverse normal matrix and the cofactors left by the last iteration feed the stages after it.
 */
#include "engine/BestFit.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <ostream>
#include <stdexcept>
#include <string>
#include <utility>

#include "engine/FigureTable.h"
#include "engine/FitObserver.h"
#include "engine/solver/DataSnooping.h"
#include "engine/OutlierCriterion.h"
#include "engine/solver/Precision.h"
#include "engine/solver/StepControl.h"

BestFit::BestFit(std::ostream& report, const FigureInfo& figure, FitMethod method)
    : BestFit(report, figure.unknownCount, &figure, method)
{
}

// Without a row of the figure table the condition method applies, and the record's figure stays
// null.
BestFit::BestFit(std::ostream& report, std::int32_t unknownCount)
    : BestFit(report, unknownCount, nullptr, FitMethod::Condition)
{
}

// Each unknown starts out free and as a length; ConvergenceLimit passes the length flag on, so an
// unknown of another kind has to clear it.
BestFit::BestFit(std::ostream& report, std::int32_t unknownCount, const FigureInfo* figure, FitMethod method)
    : report(report)
    , unknownCount(unknownCount)
    , unknownVector(unknownCount, 1)
    , increment(unknownCount, 1)
    , formedUnknowns(unknownCount, 1)
    , unknownIsLength(std::size_t(unknownCount), true)
    , policy(PolicyOf(method))
    , heldUnknowns(std::size_t(unknownCount), false)
    , m_figure(figure)
    , m_method(method)
    , m_writer(report, 1)
{
}

BestFit::~BestFit() = default;

// The default takes the held values as the options give them. An override changes the copy in
// m_held, not the options, and does so before the flags are set, so holds it adds or removes are
// counted correctly.
void BestFit::TranslateHolds(std::array<std::optional<double>, 5>&)
{
}

void BestFit::TakeHolds()
{
    m_userHeld.assign(std::size_t(unknownCount), false);
    m_userHeldCount = 0;
    m_held = m_options.held;
    TranslateHolds(m_held);
    // A held value beyond the figure's unknowns is ignored: with three unknowns, slots 3 and 4
    // neither set a flag nor count towards m_userHeldCount.
    for (std::size_t j = 0; j < m_userHeld.size() && j < m_held.size(); ++j) {
        if (m_held[j]) {
            m_userHeld[j] = true;
            ++m_userHeldCount;
        }
    }
}

// Overwrites the provisional values before the first pass. The held values then stand through the
// iteration, because ClearHeld makes their increments exactly 0.
void BestFit::ApplyHolds(Matrix& unknowns)
{
    for (std::size_t j = 0; j < m_userHeld.size(); ++j) {
        if (!m_userHeld[j])
            continue;
        unknowns(j, 0) = *m_held[j];
        heldUnknowns[j] = true;
    }
}

// Row and column both go to zero, so a held unknown has neither variance nor covariance. With
// unknown 1 of three held, only the elements between unknowns 0 and 2 survive.
void BestFit::ClearHeld(Matrix& inverse) const
{
    for (std::size_t j = 0; j < m_userHeld.size(); ++j) {
        if (!m_userHeld[j])
            continue;
        for (std::size_t k = 0; k < m_userHeld.size(); ++k)
            inverse(j, k) = inverse(k, j) = 0;
    }
}

// Hook for rearranging the converged unknowns. The cofactors have been copied by then, so an
// override that swaps or negates unknowns must do the same to them with ExchangeUnknowns and
// NegateUnknown; it refuses the solution with RejectSolution.
void BestFit::Normalise()
{
}

// Hook for changing the unknowns into the form shown outside. It gets a copy of the unknowns, so
// unknownVector stays as adjusted, but the cofactors themselves, which ComputePrecision reads
// next.
void BestFit::PublishUnknowns(Matrix&, Matrix&) const
{
}

bool BestFit::DescribeLine(double, double, LineBearing&) const
{
    return false;
}

// The cofactor g' Q g of a quantity whose derivatives by the unknowns are g; times the variance of
// unit weight it is that quantity's variance. For g = (1, 0) it is just Q(0, 0). When the
// equations were solved in a basis, Q belongs to the reduced unknowns, so g is carried over first.
double BestFit::CofactorOf(const double* g) const
{
    const std::size_t u = std::size_t(unknownCount);
    // The fixed size limits a figure to five unknowns, as do the other row buffers here.
    double reduced[5];
    ToSolveBasis(m_solvesInBasis ? &m_basis : nullptr, u, g, reduced);
    double quadratic = 0;
    for (std::size_t j = 0; j < u; ++j)
        for (std::size_t k = 0; k < u; ++k)
            quadratic += reduced[j] * normalInverse(j, k) * reduced[k];
    return quadratic;
}

// Iterate recognises a rejection by the text not being empty, so the reason must say something.
void BestFit::RejectSolution(std::string reason)
{
    m_rejection = std::move(reason);
}

// For use from SetProvisionals: Iterate returns the status given here before any equations are
// formed.
void BestFit::RejectStart(FitStatus status, std::string reason)
{
    m_rejection = std::move(reason);
    m_startStatus = status;
}

void BestFit::ExchangeUnknowns(std::size_t j, std::size_t k)
{
    ::ExchangeUnknowns(m_cofactors, j, k);
}

void BestFit::NegateUnknown(std::size_t j)
{
    ::NegateUnknown(m_cofactors, j);
}

// Writes only the elements of point i, so blocks working on different points do not touch each
// other's values.
void BestFit::PointStatistics(std::size_t i, const double* a, double p, double v)
{
    // r = 1 - p a' Q a with Q the inverse normal matrix the increment came
    // from, the same iteration as the row; in the basis the equations were
    // solved in, where Q is well conditioned, when they were. The residual
    // pass calls this for every point: ToSolveBasis and RedundancyNumber
    // (Precision.h) written out on the members compile to fewer
    // instructions than the calls.
    const std::size_t u = std::size_t(unknownCount);
    double row[5];
    for (std::size_t k = 0; k < u; ++k) {
        if (m_solvesInBasis) {
            double t = 0;
            for (std::size_t j = 0; j < u; ++j)
                t += m_basis(j, k) * a[j];
            row[k] = t;
        } else {
            row[k] = a[k];
        }
    }
    double quadratic = 0;
    for (std::size_t j = 0; j < u; ++j) {
        double qa = 0;
        for (std::size_t k = 0; k < u; ++k)
            qa += normalInverse(j, k) * row[k];
        quadratic += row[j] * qa;
    }
    // The redundancy number is the share of a point's own error that shows in its residual: with p
    // = 1 and a' Q a = 0.25 it is 0.75, and near 0 an error stays almost hidden.
    const double r = 1 - p * quadratic;
    m_redundancy[i] = r;
    m_standardized[i] = StandardizedResidual(v, p, r, m_options.aprioriSigma);
    // Scaled to unit weight, so that points of different weight compare: v = 0.02 with p = 4 gives
    // 0.04.
    if (policy.makesTests)
        m_weightedResiduals[i] = v * std::sqrt(p);
}

// Puts the same line into the report and the result, and returns false so that Solve can return
// the call itself.
bool BestFit::Fail(FitData& result, FitStatus status, const std::string& line)
{
    m_writer.Failure(line);
    result.status = status;
    result.message = line;
    return false;
}

// Returns false with the status and message set when there is no solution. Points of a line model
// that share one x leave by exception instead, with the status already set.
bool BestFit::Solve(const FitData& request, FitData& result)
{
    verbosity = request.verbosity;
    m_writer.SetVerbosity(verbosity);

    if (request.points == nullptr || request.pointCount == 0)
        return Fail(result, FitStatus::NoPoints, "No solution. No input points.");
    // Must come before the count check, since each held unknown lowers the number of points needed
    // by one.
    TakeHolds();
    // One point more than there are free unknowns is needed, so that some redundancy is left to
    // estimate a variance from. With five unknowns, two of them held, that makes four points;
    // given two, the message asks for two more.
    if (request.pointCount < unknownCount - m_userHeldCount + 1) {
        // Widened so that a nonsensical negative count cannot overflow.
        const std::int64_t missing =
            std::int64_t(unknownCount) - m_userHeldCount + 1 - std::int64_t(request.pointCount);
        return Fail(result, FitStatus::TooFewPoints,
                    "No solution. Too few input points, need " + std::to_string(missing) + " or more.");
    }

    PreparePoints(request, result);
    FindExtents();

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
    if (status != FitStatus::Converged)
        return Fail(result, status, ReportWriter::FailureLine(status, m_rejection));

    const std::size_t n = std::size_t(pointCount);
    // The residual pass writes straight to these targets. The residual array is allocated only
    // now, so a fit that fails never needs it; its elements are uninitialised until the pass fills
    // them.
    if (m_direct) {
        if (result.wantAdjusted && result.points != nullptr)
            m_adjustedPoints = result.points;
        if (result.wantResiduals) {
            m_residualArray.reset(new double[n]);
            m_residualValues = m_residualArray.get();
        }
    }
    // The order is fixed: the statistics need the residual sums, and the precision needs the
    // standard deviation and the published cofactors. The report is written before FillPrecision,
    // which moves away the per-point vectors that the record only points to.
    FinishAdjustment();
    ComputeStatistics(iterations);
    m_published = unknownVector;
    PublishUnknowns(m_published, m_cofactors);
    ComputePrecision();
    Record();
    m_writer.Results(m_record);
    FillResult(result);
    FillPrecision(result);
    return true;
}

void BestFit::PreparePoints(const FitData& request, const FitData& result)
{
    pointCount = request.pointCount;
    const std::size_t n = std::size_t(pointCount);
    // The tests need the per-point values even when the caller asked for none of them.
    m_wantsPointStatistics = (result.wantResiduals != 0 && result.wantPointStatistics != 0) || policy.makesTests;
    // The reliability figures come with the tests' own per-point values.
    m_wantsReliabilityPoints = result.wantResiduals != 0;
    if (m_wantsPointStatistics) {
        m_redundancy.assign(n, 0.0);
        m_standardized.assign(n, 0.0);
    }
    if (policy.makesTests)
        m_weightedResiduals.assign(n, 0.0);
    m_requestPoints = request.points;
    // With a report that prints no per-point matrix, the passes read the
    // caller's points and write the adjusted points and the residuals
    // straight into the result: the engine then holds nothing per point.
    // Otherwise the points are copied into observations and adjusted there,
    // as the report shows them.
    m_direct = !KeepsMatrices();
    if (m_direct) {
        m_givenPoints = request.points;
        return;
    }
    residualVector.resize(n, 1, false);
    observations.resize(n, 2, false);
    for (std::size_t i = 0; i < n; ++i) {
        observations(i, 0) = request.points[2 * i];
        observations(i, 1) = request.points[2 * i + 1];
    }
    // Given and adjusted points share this storage, which relies on the matrix keeping a point's x
    // and y side by side, as the caller's array does. Once adjusted points are written here, the
    // measured ones remain only behind m_requestPoints.
    m_givenPoints = &observations.data()[0];
    m_adjustedPoints = &observations.data()[0];
    m_residualValues = &residualVector.data()[0];
    lMatrix.resize(n, 1, false);
    m_globalCheck.resize(n, false);
}

void BestFit::FindExtents()
{
    // A block at a time, then over the blocks in order: the comparisons
    // keep the first of equal values as one loop over all points would.
    const double* points = m_requestPoints;
    // The four numbers per block are extents here, not sums, in the order minimum x, maximum x,
    // minimum y, maximum y.
    RunPass(4, m_blockSums, [points](std::size_t begin, std::size_t end, double* extents) {
        double minimumX = std::numeric_limits<double>::max();
        double maximumX = -std::numeric_limits<double>::max();
        double minimumY = std::numeric_limits<double>::max();
        double maximumY = -std::numeric_limits<double>::max();
        for (std::size_t i = begin; i < end; ++i) {
            const double x = points[2 * i];
            const double y = points[2 * i + 1];
            // Comparisons with a coordinate that is not a number are false, so such a point leaves
            // the extents alone; SolveIncrement catches non-finite values later.
            if (minimumX > x)
                minimumX = x;
            if (x > maximumX)
                maximumX = x;
            if (minimumY > y)
                minimumY = y;
            if (y > maximumY)
                maximumY = y;
        }
        extents[0] = minimumX;
        extents[1] = maximumX;
        extents[2] = minimumY;
        extents[3] = maximumY;
    });
    for (std::size_t b = 0; b < m_blockSums.size(); b += 4) {
        const double* e = &m_blockSums[b];
        if (minX > e[0])
            minX = e[0];
        if (e[1] > maxX)
            maxX = e[1];
        if (minY > e[2])
            minY = e[2];
        if (e[3] > maxY)
            maxY = e[3];
    }
}

// Leaves stride numbers per block in sums, in block order, for the caller to combine. The block
// function gets a half-open range of point indices and may run on several threads, so it must
// write only to its own sums and its own points.
void BestFit::RunPass(std::size_t stride, std::vector<double>& sums, const PassRunner::Block& block)
{
    m_passes.Run(std::size_t(pointCount), stride, sums, m_options.threads, minBlocksPerThread, block);
}

void BestFit::FormNormalEquations()
{
    // Remembers where the equations were formed: unknownVector moves on by the increment, while
    // the inverse normal matrix still belongs to this position.
    formedUnknowns = unknownVector;
    BeginEquationsPass();
    RunPass(EquationSumsSize(), m_blockSums,
            [this](std::size_t begin, std::size_t end, double* sums) { EquationsBlock(begin, end, sums); });
    SumEquationBlocks(m_blockSums, std::size_t(unknownCount), std::size_t(pointCount), m_equations);
    normalMatrix = m_equations.normal;
}

// The failure status is set ahead of each check to what that check would report, so it names a
// failure even when the method returns true; look at the return value first.
bool BestFit::SolveIncrement(FitStatus& failure)
{
    // A non-number increment is never "greater than" the threshold, so
    // without these checks degenerate points would pass as converged.
    // Every weight and l-value reaches N or t multiplied by something,
    // and a non-finite one leaves a non-finite element there (even
    // times 0), so checking the two small results checks them all.
    failure = FitStatus::NotFinite;
    if (!AllFinite(normalMatrix) || !AllFinite(m_equations.rhs))
        return false;
    failure = FitStatus::Singular;
    if (m_userHeldCount > 0) {
        // The held unknowns are worked into copies, so that the normal matrix and right-hand side
        // stay as they were summed.
        Matrix held = normalMatrix;
        Matrix rhs = m_equations.rhs;
        HoldUnknowns(heldUnknowns, held, rhs);
        if (!InvertMatrix(held, normalInverse))
            return false;
        // Zero rows make the increments of the user's held unknowns exactly 0, so no rounding can
        // move them.
        ClearHeld(normalInverse);
        ublas::noalias(increment) = ublas::prod(normalInverse, rhs);
        m_writer.Increment(increment);
        failure = FitStatus::NotFinite;
        return AllFinite(increment);
    }
    if (!InvertMatrix(normalMatrix, normalInverse))
        return false;
    // Here the equations are those of reduced unknowns y, with increment = B y for the basis B:
    // the inverse gives y, and the basis turns it back into steps of the unknowns.
    if (m_solvesInBasis) {
        const Matrix reduced = ublas::prod(normalInverse, m_equations.rhs);
        ublas::noalias(increment) = ublas::prod(m_basis, reduced);
    } else {
        ublas::noalias(increment) = ublas::prod(normalInverse, m_equations.rhs);
    }
    m_writer.Increment(increment);
    failure = FitStatus::NotFinite;
    return AllFinite(increment);
}

FitStatus BestFit::Iterate(std::int32_t& iterations)
{
    m_writer.Observations(observations);

    SetProvisionals();
    // SetProvisionals may find that the points allow no start; nothing has been solved by then, so
    // the status comes from RejectStart.
    if (!m_rejection.empty())
        return m_startStatus;
    ApplyHolds(unknownVector);

    iterations = 0;
    const FitStatus status = dampsSteps ? IterateDamped(iterations) : IterateHalving(iterations);
    if (status != FitStatus::Converged)
        return status;

    // The precision of the unknowns as they are, before Normalise
    // rearranges them (and this copy with them).
    m_cofactors = UnknownsCofactor();
    // An unknown held by the fit itself, not by the options, has no known precision. Not-a-number
    // through its row and column keeps a zero cofactor from passing it off as exact.
    for (std::size_t j = 0; j < heldUnknowns.size(); ++j) {
        // A value held by the options is known exactly: its rows stay 0.
        if (!heldUnknowns[j] || m_userHeld[j])
            continue;
        for (std::size_t k = 0; k < heldUnknowns.size(); ++k) {
            m_cofactors(j, k) = std::numeric_limits<double>::quiet_NaN();
            m_cofactors(k, j) = std::numeric_limits<double>::quiet_NaN();
        }
    }
    Normalise();
    if (!m_rejection.empty())
        return FitStatus::Rejected;
    return FitStatus::Converged;
}

// Each round forms the equations at the current unknowns, which also gives the objective there.
// Only then can the last step be judged, and taken back by halves if the step control asks for it.
FitStatus BestFit::IterateHalving(std::int32_t& iterations)
{
    StepControl steps(policy.halvesGrowingSteps, kMaxHalvings);
    for (;;) {
        if (!Observe(iterations, steps.Halvings()))
            return FitStatus::Cancelled;
        FormNormalEquations();
        if (steps.Halve(iterations, m_equations.objective, m_equations.roundingScale2, std::size_t(pointCount))) {
            // Halving and subtracting goes back half of the last step. A step of 0.8 from 10 to
            // 10.8 is cut to 0.4 and lands on 10.4; a second halving gives 10.2. The equations are
            // then formed anew, without counting an iteration.
            increment *= 0.5;
            unknownVector -= increment;
            m_writer.HalvedIncrement(increment);
            continue;
        }
        m_writer.Equations(unknownVector, lMatrix);

        FitStatus failure = FitStatus::Converged;
        if (!SolveIncrement(failure))
            return failure;

        ++iterations;
        unknownVector += increment;
        m_writer.ImprovedUnknowns(unknownVector);
        // A finite increment can still push a large unknown past the range of a double.
        if (!AllFinite(unknownVector))
            return FitStatus::NotFinite;

        // Tested before the iteration limit, so a fit that settles in the very last round allowed
        // still counts as converged.
        if (IncrementVanished())
            return FitStatus::Converged;
        if (iterations == kMaxIterations)
            return FitStatus::NotConverged;
    }
}

// Each unknown is held against its own limit, and a single one above it keeps the iteration going:
// limits of 1e-9 and 1e-6 with increments of 1e-10 and -2e-6 give false.
bool BestFit::IncrementVanished() const
{
    bool converged = true;
    for (std::size_t j = 0; j < increment.size1(); ++j)
        if (std::fabs(increment(j, 0)) > ConvergenceLimit(j))
            converged = false;
    return converged;
}

// IterateHalving calls this before it forms the equations, so the objective reported there is that
// of the previous pass.
bool BestFit::Observe(std::int32_t iterations, std::int32_t halvings)
{
    if (m_options.observer == nullptr)
        return true;
    IterationSummary summary;
    summary.iteration = iterations;
    summary.halvings = halvings;
    summary.pointCount = pointCount;
    summary.unknownCount = unknownCount;
    // Points into the live vector: an observer that wants to keep the values must copy them during
    // the call.
    summary.unknowns = &unknownVector.data()[0];
    summary.objective = m_equations.objective;
    return m_options.observer->OnIteration(summary) == FitObserver::Decision::Continue;
}

void BestFit::SolveInBasis(const Matrix& basis)
{
    // The equations of the unknowns left free by a held one are solved as
    // they are: the line's one free unknown has a 1 x 1 normal matrix,
    // which no basis conditions better.
    if (m_userHeldCount > 0)
        return;
    // From here on normalInverse is that of the reduced unknowns. Code that reads it must allow
    // for the basis, as CofactorOf, PointStatistics and UnknownsCofactor do.
    m_basis = basis;
    m_solvesInBasis = true;
}

Matrix BestFit::UnknownsCofactor() const
{
    return ::UnknownsCofactor(normalInverse, m_solvesInBasis ? &m_basis : nullptr);
}

// Needs the extents, and the inverse and rounding scale of the current iteration, so it is
// meaningful only after SolveIncrement has succeeded.
double BestFit::ConvergenceLimit(std::size_t j) const
{
    ConvergenceInputs in;
    in.base = kConvergenceLimit;
    in.roundingFactor = kRoundingFactor;
    // The longer side of the box around the points: x from 0 to 30 and y from 0 to 12 give 30.
    in.figureSize = std::max(maxX - minX, maxY - minY);
    in.isLength = unknownIsLength[j];
    in.unknown = unknownVector(j, 0);
    in.cofactor = CofactorDiagonal(normalInverse, m_solvesInBasis ? &m_basis : nullptr, j);
    in.roundingScale2 = m_equations.roundingScale2;
    return ::ConvergenceLimit(in);
}

// Runs once, with the converged unknowns. It reuses m_blockSums, which is free because the
// equation sums have already been combined into m_equations.
void BestFit::FinishAdjustment()
{
    BeginResidualPass();
    RunPass(ResidualSumsSize(), m_blockSums,
            [this](std::size_t begin, std::size_t end, double* sums) { ResidualBlock(begin, end, sums); });
    m_residualSums = SumResidualBlocks(m_blockSums, std::size_t(unknownCount));
}

void BestFit::ComputeStatistics(std::int32_t iterations)
{
    const std::int32_t degreesOfFreedom = DegreesOfFreedom();
    m_iterations = iterations;
    // The weighted squared residuals per degree of freedom: 0.0012 over 12 gives a variance of
    // 0.0001 and a standard deviation of 0.01.
    m_variance = m_residualSums.omega / degreesOfFreedom;
    m_stdDev = std::sqrt(m_variance);
}

void BestFit::ComputePrecision()
{
    UnknownPrecision(m_cofactors, m_stdDev, m_record.stdDevs, m_record.correlations);
    // A held unknown is a constant: correlated with none of the others. Its
    // cofactors are exactly 0, wherever Normalise moved them.
    const std::size_t unknowns = std::size_t(unknownCount);
    for (std::size_t j = 0; j < unknowns && m_userHeldCount > 0; ++j) {
        if (m_cofactors(j, j) != 0)
            continue;
        // The usual quotient would be 0 / 0 for a constant, so the values are set outright. The
        // matrix is stored by rows: with three unknowns, the pair 1 and 2 sits at elements 5 and
        // 7.
        for (std::size_t k = 0; k < unknowns; ++k)
            m_record.correlations[j * unknowns + k] = m_record.correlations[k * unknowns + j] = j == k ? 1 : 0;
    }
    m_record.testsMade = policy.makesTests;
    if (!policy.makesTests)
        return;
    m_record.globalTest = GlobalModelTest(m_residualSums.omega, DegreesOfFreedom(), m_options.aprioriSigma,
                                          m_options.alpha);
    const OutlierCriterion criterion = MakeOutlierCriterion(m_options.outlierTest, m_options.alphaOutlier,
                                                            pointCount, pointCount - unknownCount);
    m_record.outlierCritical = criterion.critical;
    m_record.outlierTest = criterion.kind;
    m_record.outlierSignificance = criterion.significance;
    m_record.outliersExpected = criterion.expectedByChance;

    DataSnooping::Inputs in;
    in.points = std::size_t(pointCount);
    in.unknowns = std::size_t(unknownCount);
    in.critical = m_record.outlierCritical;
    in.aprioriSigma = m_options.aprioriSigma;
    // Pope's test measures residuals by the standard deviation estimated from this same fit, so
    // the search also needs omega and the degrees of freedom, and a function giving the critical
    // value for other degrees of freedom.
    if (criterion.kind == OutlierTest::Pope) {
        const double alpha0 = m_options.alphaOutlier;
        in.aposteriori = true;
        in.omega = m_residualSums.omega;
        in.degreesOfFreedom = double(pointCount - unknownCount);
        in.criticalFor = [alpha0](double f) { return TauCriticalValue(alpha0, f); };
    }
    // These are pointers to members, which must stay in place and unchanged by others until the
    // search has run.
    in.normalInverse = &normalInverse;
    in.redundancy = &m_redundancy;
    in.standardized = &m_standardized;
    in.weightedResiduals = &m_weightedResiduals;
    const Matrix* basis = m_solvesInBasis ? &m_basis : nullptr;
    const std::size_t u = std::size_t(unknownCount);
    // Gives the search a point's row in the same basis as normalInverse, since the two are
    // multiplied together.
    in.row = [this, basis, u](std::size_t i, double* reduced, double& p) {
        double a[5];
        LastRow(i, a, p);
        ToSolveBasis(basis, u, a, reduced);
    };
    in.pass = [this](std::size_t stride, std::vector<double>& sums, const PassRunner::Block& block) {
        RunPass(stride, sums, block);
    };
    DataSnooping snooping(std::move(in));
    snooping.Run();
    m_record.outliers = snooping.Outliers();
    m_record.foundOrder = snooping.FoundOrder();
    m_record.foundStatistic = snooping.FoundStatistic();
    ComputeReliability();
    m_record.outlierStatistics = snooping.OutlierStatistics();
    m_record.roundCritical = snooping.RoundCritical();
    m_record.lastCritical = snooping.LastCritical();
}

// Gathers what the report and the result both show, so that the two agree. The matrices and
// per-point vectors are passed as pointers, not copies, and are null when they were not kept or
// not computed.
void BestFit::Record()
{
    AdjustmentRecord& r = m_record;
    r.figure = m_figure;
    r.verbosity = verbosity;
    r.pointCount = pointCount;
    r.unknownCount = unknownCount;
    r.iterations = m_iterations;
    r.degreesOfFreedom = DegreesOfFreedom();
    r.variance = m_variance;
    r.stdDev = m_stdDev;
    r.unknowns = m_published;
    r.globalCheckPassed = m_residualSums.failures == 0;
    // A held unknown is not adjusted: (A^T P v) need not vanish for it.
    Matrix checked = m_residualSums.aTPv;
    // Only the copy is cleared for the check; the record's aTPv keeps the values as summed.
    for (std::size_t j = 0; j < m_userHeld.size() && j < checked.size1(); ++j)
        if (m_userHeld[j])
            checked(j, 0) = 0;
    r.unknownsCheckPassed = UnknownsCheckPasses(checked);
    r.aTPv = m_residualSums.aTPv;
    r.residuals = KeepsMatrices() ? &residualVector : nullptr;
    r.adjusted = KeepsMatrices() ? &observations : nullptr;
    r.globalCheck = KeepsMatrices() ? &m_globalCheck : nullptr;
    r.aprioriSigma = m_options.aprioriSigma;
    r.alpha = m_options.alpha;
    r.alphaOutlier = m_options.alphaOutlier;
    r.pointNumbers = m_options.pointNumbers;
    r.pointIds = m_options.pointIds;
    r.redundancy = m_wantsPointStatistics ? &m_redundancy : nullptr;
    r.standardized = m_wantsPointStatistics ? &m_standardized : nullptr;
    r.warnings.clear();
    for (const auto& warning : m_warnings)
        r.warnings.push_back(warning.second);
    r.hasLine = DescribeLine(m_stdDev, m_options.aprioriSigma, r.line);
}

void BestFit::FillPrecision(FitData& result)
{
    const AdjustmentRecord& r = m_record;
    const std::size_t u = std::size_t(unknownCount);
    for (std::size_t j = 0; j < u; ++j)
        result.stdDevs[j] = r.stdDevs[j];
    for (std::size_t j = 0; j < u * u; ++j)
        result.correlations[j] = r.correlations[j];
    // The same cofactors scaled by the a priori sigma in place of the estimated one: sigma 0.01
    // and cofactor 0.25 give 0.005.
    for (std::size_t j = 0; j < u && j < m_cofactors.size1(); ++j)
        result.stdDevsApriori[j] = m_options.aprioriSigma * std::sqrt(m_cofactors(j, j));
    if (result.wantResiduals && m_wantsPointStatistics) {
        // Moved, not copied, to spare memory with many points; the record's pointers lead to
        // given-away vectors afterwards.
        result.redundancy = std::move(m_redundancy);
        result.standardizedResiduals = std::move(m_standardized);
    }
    result.testsMade = r.testsMade ? 1 : 0;
    // Without tests these fields keep what they held before, so a reader must look at testsMade
    // first; reliabilityMade guards its own group in the same way.
    if (r.testsMade) {
        result.globalTest = r.globalTest;
        result.outlierCritical = r.outlierCritical;
        result.outliers = r.outliers;
        result.outlierStatistics = r.outlierStatistics;
        result.outliersExpected = r.outliersExpected;
    }
    result.reliabilityMade = r.reliabilityMade ? 1 : 0;
    if (r.reliabilityMade) {
        result.nonCentrality = r.nonCentrality;
        result.centreEllipseMade = r.centreEllipseMade ? 1 : 0;
        result.centreEllipse = r.centreEllipse;
        result.mdb = std::move(m_mdb);
        result.biasToNoise = std::move(m_biasToNoise);
        result.centreShift = std::move(m_centreShift);
    }
}

void BestFit::FillResult(FitData& result)
{
    const AdjustmentRecord& r = m_record;
    const std::size_t n = std::size_t(pointCount);
    result.pointCount = r.pointCount;
    result.unknownCount = r.unknownCount;
    result.verbosity = r.verbosity;
    result.iterations = r.iterations;
    result.degreesOfFreedom = r.degreesOfFreedom;
    result.variance = r.variance;
    result.stdDev = r.stdDev;
    result.globalCheckPassed = r.globalCheckPassed ? 1 : 0;
    result.unknownsCheckPassed = r.unknownsCheckPassed ? 1 : 0;
    result.status = FitStatus::Converged;
    result.message.clear();
    result.warnings = m_warnings;
    result.hasLine = r.hasLine;
    result.line = r.line;
    // The published form of the unknowns, matching the standard deviations, not the raw
    // unknownVector.
    for (std::size_t j = 0; j < std::size_t(unknownCount); ++j)
        result.solution[j] = r.unknowns(j, 0);
    if (m_direct) {
        // The passes wrote the adjusted points into the result already.
        if (result.wantResiduals)
            result.residuals = std::move(m_residualArray);
        return;
    }
    // Outside direct mode the values sit in the report's matrices, so they are copied out; point 3
    // goes to elements 6 and 7 of the caller's array.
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

