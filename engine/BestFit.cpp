#include "engine/BestFit.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <ostream>
#include <stdexcept>
#include <string>
#include <utility>

#include "engine/BestFitCircle.h"
#include "engine/BestFitEllipse.h"
#include "engine/BestFitLine.h"
#include "engine/BestFitOrthogonalCircle.h"
#include "engine/BestFitOrthogonalEllipse.h"
#include "engine/BestFitOrthogonalLine.h"
#include "engine/BlockPool.h"
#include "engine/FigureTable.h"

namespace {

// The spacing of the doubles near 1.
constexpr double kEpsilon = std::numeric_limits<double>::epsilon();

bool AllFinite(const Matrix& m)
{
    for (auto it = m.data().begin(); it != m.data().end(); ++it)
        if (!std::isfinite(*it))
            return false;
    return true;
}

} // namespace

BestFit::BestFit(std::ostream& report, const FigureInfo& figure)
    : BestFit(report, figure.unknownCount)
{
    m_figure = &figure;
}

BestFit::BestFit(std::ostream& report, std::int32_t unknownCount)
    : report(report)
    , unknownCount(unknownCount)
    , unknownVector(unknownCount, 1)
    , increment(unknownCount, 1)
    , formedUnknowns(unknownCount, 1)
    , unknownIsLength(std::size_t(unknownCount), true)
    , m_writer(report, 1)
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
    m_rejection = std::move(reason);
}

void BestFit::RejectStart(FitStatus status, std::string reason)
{
    m_rejection = std::move(reason);
    m_startStatus = status;
}

void BestFit::ExchangeUnknowns(std::size_t j, std::size_t k)
{
    const std::size_t u = m_cofactors.size1();
    if (j >= u || k >= u)
        return;
    for (std::size_t i = 0; i < u; ++i)
        std::swap(m_cofactors(j, i), m_cofactors(k, i));
    for (std::size_t i = 0; i < u; ++i)
        std::swap(m_cofactors(i, j), m_cofactors(i, k));
}

void BestFit::NegateUnknown(std::size_t j)
{
    const std::size_t u = m_cofactors.size1();
    if (j >= u)
        return;
    for (std::size_t i = 0; i < u; ++i) {
        m_cofactors(j, i) = -m_cofactors(j, i);
        m_cofactors(i, j) = -m_cofactors(i, j);
    }
}

void BestFit::PointStatistics(std::size_t i, const double* a, double p, double v)
{
    // r = 1 - p a' Q a with Q the inverse normal matrix the increment came
    // from, the same iteration as the row; in the basis the equations were
    // solved in, where Q is well conditioned, when they were.
    const std::size_t u = std::size_t(unknownCount);
    double row[5];
    ToSolveBasis(a, row);
    double quadratic = 0;
    for (std::size_t j = 0; j < u; ++j) {
        double qa = 0;
        for (std::size_t k = 0; k < u; ++k)
            qa += normalInverse(j, k) * row[k];
        quadratic += row[j] * qa;
    }
    const double r = 1 - p * quadratic;
    m_redundancy[i] = r;
    m_standardized[i] = StandardizedResidual(v, p, r, m_options.aprioriSigma);
    if (makesTests)
        m_weightedResiduals[i] = v * std::sqrt(p);
}

void BestFit::ToSolveBasis(const double* a, double* reduced) const
{
    const std::size_t u = std::size_t(unknownCount);
    for (std::size_t k = 0; k < u; ++k) {
        if (m_solvesInBasis) {
            double t = 0;
            for (std::size_t j = 0; j < u; ++j)
                t += m_basis(j, k) * a[j];
            reduced[k] = t;
        } else {
            reduced[k] = a[k];
        }
    }
}

void BestFit::LastRow(std::size_t i, double* a, double& p)
{
    for (std::size_t k = 0; k < std::size_t(unknownCount); ++k)
        a[k] = designMatrix(i, k);
    p = weightMatrix(i, i);
}

bool BestFit::Fail(FitData& result, FitStatus status, const std::string& line)
{
    m_writer.Failure(line);
    result.status = status;
    result.message = line;
    return false;
}

bool BestFit::Solve(const FitData& request, FitData& result)
{
    verbosity = request.verbosity;
    m_writer.SetVerbosity(verbosity);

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
    m_wantsPointStatistics = (result.wantResiduals != 0 && result.wantPointStatistics != 0) || makesTests;
    if (m_wantsPointStatistics) {
        m_redundancy.assign(n, 0.0);
        m_standardized.assign(n, 0.0);
    }
    if (makesTests)
        m_weightedResiduals.assign(n, 0.0);
    // With a row kernel and a report that prints no per-point matrix, the
    // passes read the caller's points and write the adjusted points and the
    // residuals straight into the result: the engine then holds nothing per
    // point. Otherwise the points are copied into observations and adjusted
    // there, as the report shows them.
    m_direct = HasRowKernel() && !KeepsMatrices();
    if (m_direct) {
        m_givenPoints = request.points;
    } else {
        residualVector.resize(n, 1, false);
        observations.resize(n, 2, false);
        for (std::size_t i = 0; i < n; ++i) {
            observations(i, 0) = request.points[2 * i];
            observations(i, 1) = request.points[2 * i + 1];
        }
        m_givenPoints = &observations.data()[0];
        m_adjustedPoints = &observations.data()[0];
        m_residualValues = &residualVector.data()[0];
        if (KeepsMatrices()) {
            lMatrix.resize(n, 1, false);
            m_globalCheck.resize(n, false);
        }
        if (!HasRowKernel()) {
            designMatrix.resize(n, std::size_t(unknownCount), false);
            lMatrix.resize(n, 1, false);
            weightMatrix.resize(n, n, 0, 0, false);
        }
    }

    // The extents, a block at a time, then over the blocks in order: the
    // comparisons keep the first of equal values as one loop over all
    // points would.
    m_requestPoints = request.points;
    RunPass(4, m_blockSums, true, &BestFit::ExtentsBlock);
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
    case FitStatus::NoFigure:
    case FitStatus::VerticalLine:
        return Fail(result, status, "No solution. " + m_rejection);
    case FitStatus::Cancelled:
        return Fail(result, status, "No solution. The adjustment was cancelled.");
    default:
        // Iterate returns only the outcomes above.
        return Fail(result, FitStatus::NotFinite, "No solution. Internal error.");
    }

    if (m_direct) {
        if (result.wantAdjusted && result.points != nullptr)
            m_adjustedPoints = result.points;
        if (result.wantResiduals) {
            m_residualArray.reset(new double[n]);
            m_residualValues = m_residualArray.get();
        }
    }
    FinishAdjustment();
    ComputeStatistics(iterations);
    ComputePrecision();
    Record();
    m_writer.Results(m_record);
    FillResult(result);
    FillPrecision(result);
    m_pool.reset();
    return true;
}

void BestFit::RunPass(std::size_t stride, std::vector<double>& sums, bool parallel,
                      void (BestFit::*block)(std::size_t, std::size_t, double*))
{
    const std::size_t n = std::size_t(pointCount);
    const std::size_t blocks = (n + kBlockRows - 1) / kBlockRows;
    sums.assign(blocks * stride, 0.0);
    const auto work = [&](std::size_t first, std::size_t last) {
        for (std::size_t b = first; b < last; ++b)
            (this->*block)(b * kBlockRows, std::min(n, (b + 1) * kBlockRows), &sums[b * stride]);
    };
    const int threads = parallel ? BlockPool::ThreadsFor(blocks, m_options.threads, minBlocksPerThread) : 1;
    if (threads <= 1) {
        work(0, blocks);
        return;
    }
    // One pool for the whole Solve: starting threads for every pass would
    // cost more than a pass of a hundred thousand points.
    if (!m_pool || m_pool->Threads() != threads)
        m_pool = std::make_unique<BlockPool>(threads);
    m_pool->Run(blocks, work);
}

void BestFit::FormNormalEquations()
{
    const std::size_t u = std::size_t(unknownCount);
    const bool kernel = HasRowKernel();
    formedUnknowns = unknownVector;
    if (kernel)
        BeginEquationsPass();
    else
        FormEquations();

    const std::size_t stride = EquationSumsSize();
    RunPass(stride, m_blockSums, kernel, &BestFit::EquationsBlock);

    // The blocks' sums in block order: the same numbers on any number of
    // threads.
    normalMatrix.resize(u, u, false);
    m_normalRhs.resize(u, 1, false);
    normalMatrix.clear();
    m_normalRhs.clear();
    double scale2 = 0;
    double objective = 0;
    const std::size_t blocks = m_blockSums.size() / stride;
    for (std::size_t b = 0; b < blocks; ++b) {
        const double* sums = &m_blockSums[b * stride];
        for (std::size_t j = 0; j < u; ++j)
            for (std::size_t k = 0; k < u; ++k)
                normalMatrix(j, k) += sums[j * u + k];
        for (std::size_t j = 0; j < u; ++j)
            m_normalRhs(j, 0) += sums[u * u + j];
        scale2 += sums[u * u + u];
        objective += sums[u * u + u + 1];
    }
    m_roundingScale2 = scale2 / double(pointCount);
    m_objective = objective;
}

FitStatus BestFit::Iterate(std::int32_t& iterations)
{
    m_writer.Observations(observations);

    SetProvisionals();
    if (!m_rejection.empty())
        return m_startStatus;

    iterations = 0;
    double previousObjective = 0;
    int halvings = 0;
    for (;;) {
        if (m_options.cancelled && m_options.cancelled())
            return FitStatus::Cancelled;
        FormNormalEquations();
        if (halvesGrowingSteps && iterations > 0 && halvings < kMaxHalvings) {
            // The sum grew by more than its rounding: the linearisation did
            // not hold as far as the last increment went. Go back half way.
            const double rounding = 16 * kEpsilon * kEpsilon * m_roundingScale2 * double(pointCount);
            if (!std::isfinite(m_objective) || m_objective > previousObjective * (1 + 1e-10) + rounding) {
                ++halvings;
                increment *= 0.5;
                unknownVector -= increment;
                m_writer.HalvedIncrement(increment);
                continue;
            }
        }
        halvings = 0;
        previousObjective = m_objective;
        m_writer.Equations(unknownVector, lMatrix);

        // A non-number increment is never "greater than" the threshold, so
        // without these checks degenerate points would pass as converged.
        // Every weight and l-value reaches N or t multiplied by something,
        // and a non-finite one leaves a non-finite element there (even
        // times 0), so checking the two small results checks them all.
        if (!AllFinite(normalMatrix) || !AllFinite(m_normalRhs))
            return FitStatus::NotFinite;

        if (!InvertMatrix(normalMatrix, normalInverse))
            return FitStatus::Singular;

        if (m_solvesInBasis) {
            const Matrix reduced = ublas::prod(normalInverse, m_normalRhs);
            ublas::noalias(increment) = ublas::prod(m_basis, reduced);
        } else {
            ublas::noalias(increment) = ublas::prod(normalInverse, m_normalRhs);
        }
        m_writer.Increment(increment);
        if (!AllFinite(increment))
            return FitStatus::NotFinite;

        ++iterations;
        unknownVector += increment;
        m_writer.ImprovedUnknowns(unknownVector);
        if (!AllFinite(unknownVector))
            return FitStatus::NotFinite;

        bool converged = true;
        for (std::size_t j = 0; j < increment.size1(); ++j)
            if (std::fabs(increment(j, 0)) > ConvergenceLimit(j))
                converged = false;
        if (converged)
            break;
        if (iterations == kMaxIterations)
            return FitStatus::NotConverged;
    }

    // The precision of the unknowns as they are, before Normalise
    // rearranges them (and this copy with them).
    m_cofactors = UnknownsCofactor();
    Normalise();
    if (!m_rejection.empty())
        return FitStatus::Rejected;
    return FitStatus::Converged;
}

void BestFit::SolveInBasis(const Matrix& basis)
{
    m_basis = basis;
    m_solvesInBasis = true;
}

Matrix BestFit::UnknownsCofactor() const
{
    if (!m_solvesInBasis)
        return normalInverse;
    const Matrix half = ublas::prod(m_basis, normalInverse);
    return ublas::prod(half, ublas::trans(m_basis));
}

double BestFit::ConvergenceLimit(std::size_t j) const
{
    double limit = kConvergenceLimit;
    const double size = std::max(maxX - minX, maxY - minY);
    if (unknownIsLength[j] && size > 0 && size < 1)
        limit *= size;

    // Element (j, j) of the cofactor matrix, B N^-1 B^T in a basis B.
    double cofactor = normalInverse(j, j);
    if (m_solvesInBasis) {
        // Summed as the two matrix products would be: (B N^-1) first.
        cofactor = 0;
        for (std::size_t l = 0; l < normalInverse.size2(); ++l) {
            double half = 0;
            for (std::size_t k = 0; k < normalInverse.size1(); ++k)
                half += m_basis(j, k) * normalInverse(k, l);
            cofactor += half * m_basis(j, l);
        }
    }
    const double propagated = std::sqrt(m_roundingScale2 * std::fabs(cofactor));
    const double rounding = kRoundingFactor * kEpsilon * (std::fabs(unknownVector(j, 0)) + propagated);
    // A rounding level that overflowed says nothing.
    if (rounding > limit && rounding <= std::numeric_limits<double>::max())
        limit = rounding;
    return limit;
}

void BestFit::ExtentsBlock(std::size_t begin, std::size_t end, double* extents)
{
    double minimumX = std::numeric_limits<double>::max();
    double maximumX = -std::numeric_limits<double>::max();
    double minimumY = std::numeric_limits<double>::max();
    double maximumY = -std::numeric_limits<double>::max();
    for (std::size_t i = begin; i < end; ++i) {
        const double x = m_requestPoints[2 * i];
        const double y = m_requestPoints[2 * i + 1];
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
}

void BestFit::EquationsBlock(std::size_t begin, std::size_t end, double* sums)
{
    // The stored rows, summed exactly as RowModel sums the rows it forms.
    const std::size_t u = std::size_t(unknownCount);
    double* normal = sums;
    double* rhs = sums + u * u;
    std::vector<double> row(u);
    std::vector<double> weighted(u);
    for (std::size_t i = begin; i < end; ++i) {
        for (std::size_t k = 0; k < u; ++k) {
            if (m_solvesInBasis) {
                double t = 0;
                for (std::size_t j = 0; j < u; ++j)
                    t += m_basis(j, k) * designMatrix(i, j);
                row[k] = t;
            } else {
                row[k] = designMatrix(i, k);
            }
        }
        const double p = weightMatrix(i, i);
        for (std::size_t k = 0; k < u; ++k)
            weighted[k] = p * row[k];
        const double pl = p * lMatrix(i, 0);
        for (std::size_t j = 0; j < u; ++j) {
            for (std::size_t k = 0; k < u; ++k)
                normal[j * u + k] += row[j] * weighted[k];
            rhs[j] += row[j] * pl;
        }
        sums[u * u + u + 1] += pl * lMatrix(i, 0);
    }
}

void BestFit::ResidualBlock(std::size_t begin, std::size_t end, double* sums)
{
    const std::size_t u = std::size_t(unknownCount);
    double* w = sums;
    for (std::size_t i = begin; i < end; ++i) {
        double t = 0;
        for (std::size_t k = 0; k < u; ++k)
            t += designMatrix(i, k) * increment(k, 0);
        const double v = t - lMatrix(i, 0);
        residualVector(i, 0) = v;

        double cx = 0;
        double cy = 0;
        ObservationCorrection(std::int32_t(i), cx, cy);
        observations(i, 0) += cx;
        observations(i, 1) += cy;
        const double g = Misclosure(observations(i, 0), observations(i, 1));
        if (KeepsMatrices())
            m_globalCheck(i) = g;
        if (!(std::fabs(g) < 0.01))
            sums[u + 1] += 1;

        const double p = weightMatrix(i, i);
        for (std::size_t j = 0; j < u; ++j)
            w[j] += p * designMatrix(i, j) * v;
        sums[u] += v * (p * v);
        if (KeepsPointStatistics()) {
            double a[5];
            for (std::size_t k = 0; k < u && k < 5; ++k)
                a[k] = designMatrix(i, k);
            PointStatistics(i, a, p, v);
        }
    }
}

void BestFit::FinishAdjustment()
{
    const std::size_t u = std::size_t(unknownCount);
    const bool kernel = HasRowKernel();
    if (kernel)
        BeginResidualPass();
    const std::size_t stride = ResidualSumsSize();
    RunPass(stride, m_blockSums, kernel, &BestFit::ResidualBlock);

    Matrix w(u, 1);
    w.clear();
    double omega = 0;
    double failures = 0;
    const std::size_t blocks = m_blockSums.size() / stride;
    for (std::size_t b = 0; b < blocks; ++b) {
        const double* sums = &m_blockSums[b * stride];
        for (std::size_t j = 0; j < u; ++j)
            w(j, 0) += sums[j];
        omega += sums[u];
        failures += sums[u + 1];
    }
    m_omega = omega;

    // w = (A^T * P) * v; should vanish when delta solves the normal equations.
    bool unknownsPass = true;
    for (std::size_t j = 0; j < u; ++j)
        if (!(std::fabs(w(j, 0)) <= 1e-9))
            unknownsPass = false;
    m_globalCheckPassed = failures == 0;
    m_unknownsCheckPassed = unknownsPass;
    m_aTPv = w;
}

void BestFit::ComputeStatistics(std::int32_t iterations)
{
    const std::int32_t degreesOfFreedom = pointCount - unknownCount;
    const double variance = m_omega / degreesOfFreedom;
    const double stdDev = std::sqrt(variance);
    m_iterations = iterations;
    m_variance = variance;
    m_stdDev = stdDev;
}

void BestFit::FillPrecision(FitData& result)
{
    const AdjustmentRecord& r = m_record;
    const std::size_t u = std::size_t(unknownCount);
    for (std::size_t j = 0; j < u; ++j)
        result.stdDevs[j] = r.stdDevs[j];
    for (std::size_t j = 0; j < u * u; ++j)
        result.correlations[j] = r.correlations[j];
    if (result.wantResiduals && m_wantsPointStatistics) {
        result.redundancy = std::move(m_redundancy);
        result.standardizedResiduals = std::move(m_standardized);
    }
    result.testsMade = r.testsMade ? 1 : 0;
    if (r.testsMade) {
        result.globalTest = r.globalTest;
        result.outlierCritical = r.outlierCritical;
        result.outliers = r.outliers;
    }
}

void BestFit::ComputePrecision()
{
    const std::size_t u = std::size_t(unknownCount);
    for (std::size_t j = 0; j < u; ++j)
        m_stdDevs[j] = m_stdDev * std::sqrt(m_cofactors(j, j));
    for (std::size_t j = 0; j < u; ++j)
        for (std::size_t k = 0; k < u; ++k)
            // The inverse is symmetric but for rounding: both halves alike.
            m_correlations[j * u + k] =
                j == k ? 1.0
                       : 0.5 * (m_cofactors(j, k) + m_cofactors(k, j)) / std::sqrt(m_cofactors(j, j) * m_cofactors(k, k));

    if (!makesTests)
        return;
    m_globalTest = GlobalModelTest(m_omega, pointCount - unknownCount, m_options.aprioriSigma, m_options.alpha);
    m_outlierCritical = OutlierCriticalValue(m_options.alphaOutlier);
    SearchOutliers();
}

void BestFit::SearchOutliers()
{
    const std::size_t n = std::size_t(pointCount);
    const std::size_t u = std::size_t(unknownCount);
    m_outliers.clear();
    m_foundOrder.clear();
    m_foundStatistic.clear();
    m_flagged.assign(n, 0);
    m_searchCofactor = normalInverse;
    m_searchShift.assign(u, 0.0);
    const double k = m_outlierCritical;
    if (!std::isfinite(k) || !ValidSigma(m_options.aprioriSigma))
        return;

    // How far taking one point out can move another's standardized
    // residual: by Cauchy-Schwarz in the metric of Q, |w_j| sqrt(h_j / r_j)
    // times sqrt(h_i / r_i), with h = 1 - r the point's leverage. `spread`
    // is the largest second factor.
    double spread = 0;
    for (std::size_t i = 0; i < n; ++i)
        if (m_redundancy[i] > 1e-10)
            spread = std::max(spread, std::sqrt(std::max(0.0, 1 - m_redundancy[i]) / m_redundancy[i]));

    // The first round is the plain test of every point, which the residual
    // pass has made already.
    OutlierRound round;
    for (std::size_t i = 0; i < n; ++i)
        CountCandidate(round, i, m_standardized[i], m_redundancy[i]);

    const bool kernel = HasRowKernel();
    for (int rounds = 0; round.count > 0; ++rounds) {
        // Together the candidates could move no verdict by more than this:
        // with many points and few outliers (or many chance ones among a
        // million) they are flagged at once, as their plain test has them.
        if (round.influence * spread < kJointOutlierInfluence || rounds == kMaxOutlierRounds) {
            if (rounds == 0) {
                for (std::size_t i = 0; i < n; ++i) {
                    if (std::fabs(m_standardized[i]) > k) {
                        m_flagged[i] = 1;
                        m_foundOrder.push_back(std::int32_t(i));
                        m_foundStatistic.push_back(m_standardized[i]);
                    }
                }
            } else {
                m_markingStatistic.assign(n, 0.0);
                m_marking = true;
                RunPass(kOutlierSums, m_blockSums, kernel, &BestFit::OutlierBlock);
                m_marking = false;
                for (std::size_t i = 0; i < n; ++i) {
                    if (m_flagged[i] == 2) {
                        m_flagged[i] = 1;
                        m_foundOrder.push_back(std::int32_t(i));
                        m_foundStatistic.push_back(m_markingStatistic[i]);
                    }
                }
                m_markingStatistic = std::vector<double>();
            }
            break;
        }

        const std::size_t worst = round.worst;
        m_flagged[worst] = 1;
        m_foundOrder.push_back(std::int32_t(worst));
        m_foundStatistic.push_back(round.statistic);

        // Take the point's observation out: with g = Q a, r = 1 - p a' g and
        // its current residual v, the unknowns change by g p v / r and the
        // cofactor matrix by p g g' / r (Sherman-Morrison).
        double a[5];
        double reduced[5];
        double p = 0;
        LastRow(worst, a, p);
        ToSolveBasis(a, reduced);
        double g[5];
        double ag = 0;
        double shift = 0;
        for (std::size_t j = 0; j < u; ++j) {
            g[j] = 0;
            for (std::size_t m = 0; m < u; ++m)
                g[j] += m_searchCofactor(j, m) * reduced[m];
            ag += reduced[j] * g[j];
            shift += reduced[j] * m_searchShift[j];
        }
        const double r = 1 - p * ag;
        const double v = m_weightedResiduals[worst] / std::sqrt(p) + shift;
        // A point that alone fixes part of the figure cannot be taken out.
        if (!(r > 1e-10) || !std::isfinite(v))
            break;
        for (std::size_t j = 0; j < u; ++j) {
            m_searchShift[j] += g[j] * p * v / r;
            for (std::size_t m = 0; m < u; ++m)
                m_searchCofactor(j, m) += p * g[j] * g[m] / r;
        }

        // The others, tested again without it.
        RunPass(kOutlierSums, m_blockSums, kernel, &BestFit::OutlierBlock);
        round = OutlierRound();
        const std::size_t blocks = m_blockSums.size() / kOutlierSums;
        for (std::size_t b = 0; b < blocks; ++b) {
            const double* sums = &m_blockSums[b * kOutlierSums];
            if (sums[0] >= 0 && (round.count == 0 || std::fabs(sums[1]) > std::fabs(round.statistic))) {
                round.worst = std::size_t(sums[0]);
                round.statistic = sums[1];
            }
            round.count += std::size_t(sums[2]);
            round.influence += sums[3];
        }
    }
    for (std::size_t i = 0; i < n; ++i)
        if (m_flagged[i] != 0)
            m_outliers.push_back(std::int32_t(i));
}

void BestFit::CountCandidate(OutlierRound& round, std::size_t i, double w, double r) const
{
    if (!(std::fabs(w) > m_outlierCritical))
        return;
    if (round.count == 0 || std::fabs(w) > std::fabs(round.statistic)) {
        round.worst = i;
        round.statistic = w;
    }
    ++round.count;
    round.influence += std::fabs(w) * std::sqrt(std::max(0.0, 1 - r) / r);
}

void BestFit::OutlierBlock(std::size_t begin, std::size_t end, double* sums)
{
    // sums: the largest |w| and its point (-1 for none), that w, the number
    // of candidates and their summed influence (see SearchOutliers).
    const std::size_t u = std::size_t(unknownCount);
    OutlierRound round;
    for (std::size_t i = begin; i < end; ++i) {
        if (m_flagged[i] != 0)
            continue;
        double a[5];
        double reduced[5];
        double p = 0;
        LastRow(i, a, p);
        ToSolveBasis(a, reduced);
        double shift = 0;
        double quadratic = 0;
        for (std::size_t j = 0; j < u; ++j) {
            shift += reduced[j] * m_searchShift[j];
            double qa = 0;
            for (std::size_t m = 0; m < u; ++m)
                qa += m_searchCofactor(j, m) * reduced[m];
            quadratic += reduced[j] * qa;
        }
        const double r = 1 - p * quadratic;
        const double w = StandardizedResidual(m_weightedResiduals[i] / std::sqrt(p) + shift, p, r, m_options.aprioriSigma);
        if (m_marking) {
            // Only this block's own rows.
            if (std::fabs(w) > m_outlierCritical) {
                m_flagged[i] = 2;
                m_markingStatistic[i] = w;
            }
            continue;
        }
        CountCandidate(round, i, w, r);
    }
    sums[0] = round.count > 0 ? double(round.worst) : -1;
    sums[1] = round.statistic;
    sums[2] = double(round.count);
    sums[3] = round.influence;
}

void BestFit::Record()
{
    AdjustmentRecord& r = m_record;
    r.figure = m_figure;
    r.verbosity = verbosity;
    r.pointCount = pointCount;
    r.unknownCount = unknownCount;
    r.iterations = m_iterations;
    r.degreesOfFreedom = pointCount - unknownCount;
    r.variance = m_variance;
    r.stdDev = m_stdDev;
    r.unknowns = unknownVector;
    r.globalCheckPassed = m_globalCheckPassed;
    r.unknownsCheckPassed = m_unknownsCheckPassed;
    r.aTPv = m_aTPv;
    r.residuals = KeepsMatrices() ? &residualVector : nullptr;
    r.adjusted = KeepsMatrices() ? &observations : nullptr;
    r.globalCheck = KeepsMatrices() ? &m_globalCheck : nullptr;
    const std::size_t u = std::size_t(unknownCount);
    for (std::size_t j = 0; j < u; ++j)
        r.stdDevs[j] = m_stdDevs[j];
    for (std::size_t j = 0; j < u * u; ++j)
        r.correlations[j] = m_correlations[j];
    r.testsMade = makesTests;
    r.aprioriSigma = m_options.aprioriSigma;
    r.alpha = m_options.alpha;
    r.alphaOutlier = m_options.alphaOutlier;
    r.globalTest = m_globalTest;
    r.outlierCritical = m_outlierCritical;
    r.redundancy = m_wantsPointStatistics ? &m_redundancy : nullptr;
    r.standardized = m_wantsPointStatistics ? &m_standardized : nullptr;
    r.outliers = m_outliers;
    r.foundOrder = m_foundOrder;
    r.foundStatistic = m_foundStatistic;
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
    for (std::size_t j = 0; j < std::size_t(unknownCount); ++j)
        result.solution[j] = r.unknowns(j, 0);
    if (m_direct) {
        // The passes wrote the adjusted points into the result already.
        if (result.wantResiduals)
            result.residuals = std::move(m_residualArray);
        return;
    }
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
    std::unique_ptr<BestFit> engine;
    if (options.method == FitMethod::Orthogonal) {
        switch (shape) {
        case Line:
            engine = std::make_unique<BestFitOrthogonalLine>(report);
            break;
        case Circle:
            engine = std::make_unique<BestFitOrthogonalCircle>(report);
            break;
        case Ellipse:
            engine = std::make_unique<BestFitOrthogonalEllipse>(report);
            break;
        }
    } else {
        engine = CreateBestFit(shape, report);
    }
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
