#include "engine/robust/RobustFit.h"

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <limits>
#include <new>
#include <sstream>
#include <string>

#include "engine/StatisticalTests.h"
#include "engine/report/PointNames.h"
#include "engine/parallel/ThreadPool.h"
#include "engine/robust/Consensus.h"
#include "engine/robust/MinimalFits.h"
#include "engine/robust/Reweight.h"

namespace {

// Beyond this many points the search and the reweighting work on a seeded
// selection of them: a figure is fixed to a small fraction of the points'
// precision by 4096 of them, and the search then costs less than one pass
// of the rigorous adjustment over 10^5 points.
constexpr std::size_t kWorkingPoints = 4096;
// The rejected points the report names one by one.
constexpr std::size_t kReportedRejections = 50;
constexpr std::size_t kClassifyBlock = 16384;

std::size_t UnknownCount(FitShape shape)
{
    return shape == Line ? 2 : shape == Circle ? 3 : 5;
}

// All the points up to kWorkingPoints, else that many drawn by the seed
// (Floyd's selection), in point order.
std::vector<double> WorkingSet(const std::vector<double>& points, std::uint64_t seed)
{
    const std::size_t n = points.size() / 2;
    if (n <= kWorkingPoints)
        return points;
    std::vector<char> chosen(n, 0);
    const std::uint64_t stream = seed ^ 0x5bd1e9955bd1e995ULL;
    for (std::size_t j = n - kWorkingPoints; j < n; ++j) {
        const std::size_t t = std::size_t(CounterRandom(stream, j) % (j + 1));
        chosen[chosen[t] != 0 ? j : t] = 1;
    }
    std::vector<double> working;
    working.reserve(2 * kWorkingPoints);
    for (std::size_t i = 0; i < n; ++i)
        if (chosen[i] != 0) {
            working.push_back(points[2 * i]);
            working.push_back(points[2 * i + 1]);
        }
    return working;
}

// A threshold never below the rounding of the points' coordinates (some
// 4500 times their last bit: a micrometre at survey coordinates of 10^6 m),
// so that points without noise are not rejected for their last bits.
double ThresholdFloor(const std::vector<double>& points)
{
    double largest = 0;
    for (double value : points)
        if (std::isfinite(value))
            largest = std::max(largest, std::fabs(value));
    return std::max(largest, 1.0) * 1e-12;
}

std::vector<double> Distances(FitShape shape, const double* unknowns, const std::vector<double>& points)
{
    const FigureDistance distance(shape, unknowns);
    std::vector<double> d(points.size() / 2);
    for (std::size_t i = 0; i < d.size(); ++i)
        d[i] = distance(points[2 * i], points[2 * i + 1]);
    return d;
}

struct Estimate {
    bool found = false;
    double unknowns[5] = {0, 0, 0, 0, 0};
    double threshold = 0;
    std::size_t samples = 0;
};

// The consensus figure fitted again to its inliers until they no longer
// change (at most 20 rounds); an automatic threshold follows the inliers'
// root mean square distance.
void RefineOnInliers(FitShape shape, const std::vector<double>& working, bool automatic, double critical,
                     double floor, Estimate& e)
{
    const std::size_t m = working.size() / 2;
    const std::size_t u = UnknownCount(shape);
    std::vector<double> weights(m, -1.0);
    for (int round = 0; round < 20; ++round) {
        const std::vector<double> d = Distances(shape, e.unknowns, working);
        std::vector<double> next(m);
        std::size_t inliers = 0;
        for (std::size_t i = 0; i < m; ++i) {
            next[i] = std::fabs(d[i]) <= e.threshold ? 1 : 0;
            inliers += std::size_t(next[i]);
        }
        if (next == weights || inliers <= u)
            return;
        weights.swap(next);
        if (!WeightedFigureFit(shape, working.data(), m, weights, e.unknowns))
            return;
        if (automatic) {
            const std::vector<double> fitted = Distances(shape, e.unknowns, working);
            double sum = 0;
            for (std::size_t i = 0; i < m; ++i)
                sum += weights[i] * fitted[i] * fitted[i];
            e.threshold = std::max(critical * std::sqrt(sum / double(inliers - u)), floor);
        }
    }
}

// The points within the threshold of the estimate's figure.
std::vector<double> Inliers(FitShape shape, const std::vector<double>& points, const Estimate& e)
{
    const std::vector<double> d = Distances(shape, e.unknowns, points);
    std::vector<double> inliers;
    for (std::size_t i = 0; i < d.size(); ++i)
        if (std::fabs(d[i]) <= e.threshold)
            inliers.insert(inliers.end(), {points[2 * i], points[2 * i + 1]});
    return inliers;
}

Estimate EstimateFigure(FitShape shape, const std::vector<double>& working, const FitSettings& settings)
{
    Estimate e;
    const std::size_t m = working.size() / 2;
    const double critical = OutlierCriticalValue(settings.alphaOutlier);
    const double floor = ThresholdFloor(working);
    // A threshold that is given, or the outlier test's critical value times
    // the a priori standard deviation; with σ0 left at its meaningless
    // default of 1, that standard deviation is estimated from the points.
    const bool automatic = !(settings.robustThreshold > 0) && settings.aprioriSigma == 1;
    e.threshold = settings.robustThreshold > 0 ? settings.robustThreshold : critical * settings.aprioriSigma;
    if (settings.robust != RobustMethod::None) {
        const ConsensusOutcome c = ConsensusSearch(shape, working.data(), m, settings.robust,
                                                   automatic ? 0 : e.threshold, critical, settings.seed,
                                                   settings.threads);
        e.samples = c.samples;
        if (!c.found)
            return e;
        std::copy(c.unknowns, c.unknowns + 5, e.unknowns);
        if (automatic)
            e.threshold = std::max(critical * c.scale, floor);
        RefineOnInliers(shape, working, automatic, critical, floor, e);
    } else {
        if (!DirectStart(shape, working.data(), m, e.unknowns))
            return e;
        WeightedFigureFit(shape, working.data(), m, std::vector<double>(m, 1.0), e.unknowns);
    }
    if (settings.reweight != Reweighting::None) {
        if (automatic && settings.robust == RobustMethod::None) {
            std::vector<double> d = Distances(shape, e.unknowns, working);
            e.threshold = std::max(critical * MedianScale(d, UnknownCount(shape)), floor);
        }
        // After a consensus search over the points it kept: Huber's weights
        // never reach 0, and the gross errors' pull, bounded as it is, would
        // otherwise add up.
        const std::vector<double> reweighted =
            settings.robust != RobustMethod::None ? Inliers(shape, working, e) : working;
        Reweight(shape, reweighted.data(), reweighted.size() / 2, settings.reweight, e.threshold / critical,
                 e.unknowns);
    }
    e.found = true;
    return e;
}

// The points farther from the figure than the threshold, in point order,
// found in parallel blocks joined in block order.
std::vector<std::int32_t> Rejections(FitShape shape, const std::vector<double>& points, const Estimate& e,
                                     int threads)
{
    const std::size_t n = points.size() / 2;
    const std::size_t blocks = (n + kClassifyBlock - 1) / kClassifyBlock;
    std::vector<std::vector<std::int32_t>> found(blocks);
    const FigureDistance distance(shape, e.unknowns);
    ParallelFor(blocks, threads, [&](std::size_t b) {
        const std::size_t end = std::min(n, (b + 1) * kClassifyBlock);
        for (std::size_t i = b * kClassifyBlock; i < end; ++i)
            if (!(std::fabs(distance(points[2 * i], points[2 * i + 1])) <= e.threshold))
                found[b].push_back(std::int32_t(i));
    });
    std::vector<std::int32_t> rejected;
    for (const auto& block : found)
        rejected.insert(rejected.end(), block.begin(), block.end());
    return rejected;
}

} // namespace

// A rejected point's residual and adjusted point, from the adjusted
// figure, as the method gives them to the kept points: the orthogonal
// distance and the foot point, or the condition's residual.
static double ResidualOf(FitShape shape, FitMethod method, const double* u, double x, double y, double& ax, double& ay)
{
    const double d = FigureDistance(shape, u).Foot(x, y, ax, ay);
    if (method == FitMethod::Orthogonal)
        return d;
    if (shape == Line) {
        ax = x;
        ay = u[0] * x + u[1];
        return ay - y;
    }
    if (shape == Circle)
        return (x - u[0]) * (x - u[0]) + (y - u[1]) * (y - u[1]) - u[2] * u[2];
    const double dx = x - u[0], dy = y - u[1];
    const double p = dx * std::cos(u[4]) + dy * std::sin(u[4]);
    const double q = dy * std::cos(u[4]) - dx * std::sin(u[4]);
    const double a2 = u[2] * u[2], b2 = u[3] * u[3];
    return b2 * p * p + a2 * q * q - a2 * b2;
}

// Every point's values: the kept points' from the adjustment, the rejected
// ones' from its figure (redundancy 0, no standardized residual).
std::vector<double> MergeSetAside(FitShape shape, const std::vector<double>& points,
                                  const std::vector<std::int32_t>& rejected, FitResult::Fields& f)
{
    const std::size_t n = points.size() / 2;
    // The adjustment numbered the others from 0: its flagged points become
    // the caller's.
    std::vector<std::int32_t> others;
    others.reserve(n - rejected.size());
    for (std::size_t i = 0, r = 0; i < n; ++i) {
        if (r < rejected.size() && std::size_t(rejected[r]) == i)
            ++r;
        else
            others.push_back(std::int32_t(i));
    }
    for (std::int32_t& outlier : f.outliers)
        outlier = others[std::size_t(outlier)];
    std::vector<double> rejectedResiduals(rejected.size());
    if (f.status != FitStatus::Converged)
        return rejectedResiduals;
    const bool perPoint = f.residuals != nullptr && !f.residuals->empty();
    std::vector<double> adjusted, residuals, redundancy, standardized;
    const bool statistics = perPoint && f.redundancy != nullptr && !f.redundancy->empty();
    if (perPoint) {
        adjusted.reserve(2 * n);
        residuals.reserve(n);
        if (statistics)
            redundancy.reserve(n), standardized.reserve(n);
    }
    // The figure's unknowns in the five places FigureDistance reads.
    double u[5] = {0, 0, 0, 0, 0};
    std::copy(f.solution.begin(), f.solution.begin() + std::ptrdiff_t(std::min<std::size_t>(5, f.solution.size())), u);
    std::size_t kept = 0;
    std::size_t r = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const bool isRejected = r < rejected.size() && std::size_t(rejected[r]) == i;
        if (isRejected) {
            double ax = 0, ay = 0;
            rejectedResiduals[r] =
                ResidualOf(shape, f.settings.method, u, points[2 * i], points[2 * i + 1], ax, ay);
            if (perPoint) {
                adjusted.insert(adjusted.end(), {ax, ay});
                residuals.push_back(rejectedResiduals[r]);
                if (statistics)
                    redundancy.push_back(0), standardized.push_back(std::numeric_limits<double>::quiet_NaN());
            }
            ++r;
            continue;
        }
        if (perPoint) {
            adjusted.insert(adjusted.end(), {(*f.adjusted)[2 * kept], (*f.adjusted)[2 * kept + 1]});
            residuals.push_back((*f.residuals)[kept]);
            if (statistics)
                redundancy.push_back((*f.redundancy)[kept]), standardized.push_back((*f.standardizedResiduals)[kept]);
        }
        ++kept;
    }
    if (perPoint) {
        f.adjusted = std::make_shared<const std::vector<double>>(std::move(adjusted));
        f.residuals = std::make_shared<const std::vector<double>>(std::move(residuals));
        if (statistics) {
            f.redundancy = std::make_shared<const std::vector<double>>(std::move(redundancy));
            f.standardizedResiduals = std::make_shared<const std::vector<double>>(std::move(standardized));
        }
    }
    return rejectedResiduals;
}

namespace {

std::string Label(const std::string& text)
{
    std::string label = text;
    if (label.size() < 35)
        label.resize(35, ' ');
    return label;
}

// The report's last lines: how the points were chosen and which went.
std::string RobustLines(const FitResult::Fields& f, std::size_t n, const std::vector<double>& rejectedResiduals,
                        const std::vector<std::string>* ids)
{
    std::ostringstream s;
    s.precision(6);
    s.setf(std::ios::fixed, std::ios::floatfield);
    s << "***********************************" << std::endl;
    s << "Robust estimation against gross errors" << std::endl;
    s << Label("Consensus method") << RobustMethodName(f.settings.robust) << std::endl;
    s << Label("Reweighting") << ReweightingName(f.settings.reweight) << std::endl;
    if (f.settings.robust != RobustMethod::None) {
        s << Label("Seed") << f.settings.seed << std::endl;
        s << Label("Samples drawn") << f.robustSamples << std::endl;
    }
    s << Label("Inlier threshold") << f.robustThreshold << std::endl;
    s << Label("Points kept") << n - f.rejected.size() << std::endl;
    s << Label("Points rejected") << f.rejected.size() << std::endl;
    const std::size_t shown = std::min(f.rejected.size(), kReportedRejections);
    for (std::size_t r = 0; r < shown; ++r)
        s << Label("Rejected: point " + PointName(std::size_t(f.rejected[r]), ids)) << rejectedResiduals[r] << std::endl;
    if (f.rejected.size() > shown)
        s << "and " << f.rejected.size() - shown << " more" << std::endl;
    return s.str();
}

} // namespace

const char* RobustMethodName(RobustMethod method)
{
    return method == RobustMethod::Msac ? "msac" : method == RobustMethod::Lmeds ? "lmeds" : "none";
}

const char* ReweightingName(Reweighting reweighting)
{
    return reweighting == Reweighting::Huber ? "huber" : reweighting == Reweighting::Danish ? "danish" : "none";
}

namespace {

FitResult RobustFitOrThrow(const std::vector<double>& points, FitShape shape, std::int32_t verbosity,
                           const FitSettings& settings, FitObserver* observer, const std::vector<std::string>* ids)
{
    const std::size_t n = points.size() / 2;
    Estimate estimate;
    std::vector<std::int32_t> rejected;
    if (n > UnknownCount(shape)) {
        estimate = EstimateFigure(shape, WorkingSet(points, settings.seed), settings);
        if (estimate.found)
            rejected = Rejections(shape, points, estimate, settings.threads);
    }
    std::vector<double> kept;
    std::vector<std::int32_t> keptNumbers;
    kept.reserve(2 * (n - rejected.size()));
    keptNumbers.reserve(n - rejected.size());
    for (std::size_t i = 0, r = 0; i < n; ++i) {
        if (r < rejected.size() && std::size_t(rejected[r]) == i) {
            ++r;
            continue;
        }
        kept.insert(kept.end(), {points[2 * i], points[2 * i + 1]});
        keptNumbers.push_back(std::int32_t(i));
    }
    FitSettings plain = settings;
    plain.robust = RobustMethod::None;
    plain.reweight = Reweighting::None;
    const FitResult adjusted = PlainFit(kept, shape, verbosity, plain, observer, &keptNumbers, nullptr, ids);
    kept = std::vector<double>();

    FitResult::Fields f = adjusted.AllFields();
    f.settings = settings;
    f.robustMade = true;
    f.rejected = std::move(rejected);
    f.robustThreshold = estimate.threshold;
    f.robustSamples = std::int32_t(estimate.samples);
    const std::vector<double> rejectedResiduals = MergeSetAside(shape, points, f.rejected, f);
    if (f.status == FitStatus::Converged && verbosity >= 1)
        f.report += RobustLines(f, n, rejectedResiduals, ids);
    return FitResult(std::move(f));
}

} // namespace

FitResult RobustFit(const std::vector<double>& points, FitShape shape, std::int32_t verbosity,
                    const FitSettings& settings, FitObserver* observer, const std::vector<std::string>* ids)
{
    try {
        return RobustFitOrThrow(points, shape, verbosity, settings, observer, ids);
    } catch (const std::bad_alloc&) {
        // The search's and the selection's own arrays: the same answer as
        // the adjustment gives when its arrays do not fit.
        FitResult::Fields failed;
        failed.shape = shape;
        failed.verbosity = verbosity;
        failed.settings = settings;
        failed.status = FitStatus::OutOfMemory;
        failed.message = "No solution. Not enough memory to adjust " + std::to_string(points.size() / 2) + " points.";
        failed.report = failed.message + "\n";
        return FitResult(std::move(failed));
    }
}
