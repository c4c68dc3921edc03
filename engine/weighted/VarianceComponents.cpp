/*
 * Estimates one variance factor per group of points by refitting until the factors stop moving.
 * Groups numbers the groups, and the names, factors, sums and estimated flags all share that
 * index. In each round ScaledPrecision turns the factors into point precisions, FitUsedPoints fits
 * with them, and Sums weighs each group's residuals against those same precisions to correct its
 * factor. One more fit with the final factors makes the result, which carries the components only
 * if it converged.
 */
#include "engine/weighted/VarianceComponents.h"

#include <cmath>
#include <iomanip>
#include <map>
#include <sstream>
#include <string>
#include <utility>

#include "engine/ExcludedPoints.h"
#include "engine/report/ReportNumbers.h"

namespace {

constexpr int kMaxRounds = 100;
constexpr double kSettled = 1e-10;
// Below this redundancy a group's residuals say nothing of its variance.
constexpr double kLeastRedundancy = 1e-6;
// A group whose residuals are this small beside its a priori variance fits
// the figure exactly: its factor would fall to 0, and a weight without end
// would break the next round's fit rather than estimate anything.
constexpr double kLeastRatio = 1e-20;

// The groups in the order of their first point, and each point's group.
std::vector<std::string> Groups(std::size_t n, const PointData& data, std::vector<std::size_t>& groupOf)
{
    std::vector<std::string> names;
    std::map<std::string, std::size_t> index;
    groupOf.assign(n, 0);
    for (std::size_t i = 0; i < n; ++i) {
        const std::string name = data.groups.empty() ? std::string() : data.groups[i];
        // emplace leaves a known name alone and returns its entry, so names grows only at a first
        // meeting: points in groups A, B, A give the names A, B and the indices 0, 1, 0.
        const auto found = index.emplace(name, names.size());
        if (found.second)
            names.push_back(name);
        groupOf[i] = found.first->second;
    }
    return names;
}

// A group's Omega and redundancy in one fit.
struct GroupSums {
    double omega = 0;
    double redundancy = 0;
    std::size_t points = 0;
};

std::vector<GroupSums> Sums(const std::vector<double>& points, const PointData& data, const PointPrecision& scaled,
                            const std::vector<std::size_t>& groupOf, std::size_t groups, const FitResult& fit)
{
    std::vector<GroupSums> sums(groups);
    const std::vector<double>& adjusted = fit.Adjusted();
    const std::vector<double>& redundancy = fit.Redundancy();
    for (std::size_t i = 0; i < groupOf.size(); ++i) {
        if (!data.Used(i))
            continue;
        // This must be the scaled covariance the fit was weighted with, so that Omega over
        // redundancy is the correction still missing from the current factor.
        const PointCovariance s = scaled.Covariance(i);
        const double vx = adjusted[2 * i] - points[2 * i];
        const double vy = adjusted[2 * i + 1] - points[2 * i + 1];
        const double det = s.xx * s.yy - s.xy * s.xy;
        GroupSums& g = sums[groupOf[i]];
        // This is v^T S^-1 v with the 2 x 2 inverse written out. For variances 4 and 1, no
        // covariance and v = (2, 1) it gives (4 * 1 + 1 * 4) / 4 = 2.
        g.omega += (vx * vx * s.yy - 2 * vx * vy * s.xy + vy * vy * s.xx) / det;
        g.redundancy += redundancy[i];
        ++g.points;
    }
    return sums;
}

std::string Block(const FitResult::Fields& f, int rounds)
{
    std::ostringstream s;
    s << "***********************************" << std::endl;
    s << "Variance components by group" << std::endl;
    s << std::left << std::setw(20) << "Group" << std::right << std::setw(8) << "Points" << std::setw(14)
      << "Redundancy" << std::setw(14) << "Std. dev." << std::endl;
    for (const VarianceComponent& g : f.varianceComponents)
        s << std::left << std::setw(20) << (g.group.empty() ? std::string("(none)") : g.group) << std::right
          << std::setw(8) << g.points << std::setw(14) << Significant(g.redundancy) << std::setw(14)
          << Significant(g.sigma) << std::endl;
    for (const VarianceComponent& g : f.varianceComponents)
        if (!g.estimated)
            s << "Group " << (g.group.empty() ? std::string("(none)") : g.group)
              << (g.redundancy > kLeastRedundancy ? ": its points fit the figure exactly"
                                                   : ": its redundancy is near 0")
              << ", its variance cannot be estimated and keeps its factor." << std::endl;
    if (f.varianceComponentsSettled)
        s << "Settled after " << rounds << (rounds == 1 ? " round." : " rounds.") << std::endl;
    else
        s << "The estimation did not settle in " << kMaxRounds << " rounds." << std::endl;
    return s.str();
}

} // namespace

// Standard deviations take the root of the factor and the covariance takes the factor itself,
// which keeps the correlation: factor 4 turns 0.02, 0.02 and 0.0001 into 0.04, 0.04 and 0.0004, a
// correlation of 0.25 both times.
PointPrecision ScaledPrecision(std::size_t pointCount, const PointPrecision& precision, double sigma0,
                               const std::vector<std::size_t>& groupOf, const std::vector<double>& factors)
{
    PointPrecision scaled;
    scaled.sx.resize(pointCount);
    scaled.sy.resize(pointCount);
    if (!precision.sxy.empty())
        scaled.sxy.resize(pointCount);
    for (std::size_t i = 0; i < pointCount; ++i) {
        const double factor = factors[groupOf[i]];
        const double root = std::sqrt(factor);
        scaled.sx[i] = (precision.Empty() ? sigma0 : precision.sx[i]) * root;
        scaled.sy[i] = (precision.Empty() ? sigma0 : precision.sy[i]) * root;
        if (!precision.sxy.empty())
            scaled.sxy[i] = precision.sxy[i] * factor;
    }
    return scaled;
}

FitResult FitVarianceComponents(const std::vector<double>& points, const PointData& data, FitShape shape,
                                std::int32_t verbosity, const FitSettings& settings, FitObserver* observer)
{
    const std::size_t n = points.size() / 2;
    std::string why;
    if (!settings.IsValid(&why))
        return RefusedFit(shape, verbosity, settings, why);
    // Groups indexes a non-empty group list by point, so its length has to match before that call.
    if (!data.groups.empty() && data.groups.size() != n)
        return RefusedFit(shape, verbosity, settings, "The points' groups do not match the points.");
    std::vector<std::size_t> groupOf;
    const std::vector<std::string> names = Groups(n, data, groupOf);
    std::vector<double> factors(names.size(), 1.0);
    const double sigma0 = data.precision.Empty() ? settings.aprioriSigma : 1.0;

    FitSettings round = settings;
    // Sums needs the adjusted points and the redundancy numbers, so the rounds ask for them
    // whatever the caller chose; the last fit uses the caller's own settings.
    round.pointResults = true;
    round.pointStatistics = true;
    PointData scaled = data;
    std::vector<GroupSums> sums;
    std::vector<bool> estimated(names.size(), true);
    bool settled = false;
    int rounds = 0;
    while (!settled && rounds < kMaxRounds) {
        ++rounds;
        scaled.precision = ScaledPrecision(n, data.precision, sigma0, groupOf, factors);
        const FitResult fit = FitUsedPoints(points, scaled, shape, 0, round, observer);
        // The round ran at verbosity 0 with its own switches, so the unsolved fit is repeated as
        // the caller asked for it, still with the factors reached so far.
        if (!fit.Solved())
            return FitUsedPoints(points, scaled, shape, verbosity, settings, observer);
        sums = Sums(points, data, scaled.precision, groupOf, names.size(), fit);
        settled = true;
        for (std::size_t g = 0; g < names.size(); ++g) {
            // A group whose points are all excluded has redundancy 0 and gives no finite ratio
            // here; the redundancy test on the next line then leaves its factor alone.
            const double ratio = sums[g].omega / sums[g].redundancy;
            estimated[g] = sums[g].redundancy > kLeastRedundancy && ratio > kLeastRatio;
            if (!estimated[g])
                continue;
            // Omega 9 at redundancy 4 takes a factor of 1 to 2.25. If the residuals then stay the
            // same, the next Omega is 9 / 2.25 = 4, the ratio is 1 and the factor rests.
            const double next = factors[g] * ratio;
            // The negated comparison makes a NaN count as not settled.
            if (!(std::fabs(next - factors[g]) < kSettled * factors[g]))
                settled = false;
            factors[g] = next;
        }
    }

    FitResult::Fields block;
    block.varianceComponentsMade = true;
    block.varianceComponentsSettled = settled;
    for (std::size_t g = 0; g < names.size(); ++g) {
        VarianceComponent c;
        c.group = names[g];
        c.points = sums[g].points;
        c.redundancy = sums[g].redundancy;
        c.factor = factors[g];
        c.sigma = std::sqrt(factors[g]) * sigma0;
        c.estimated = estimated[g];
        block.varianceComponents.push_back(c);
    }
    // The last round changed the factors after its fit, so the precision has to be built once
    // more.
    scaled.precision = ScaledPrecision(n, data.precision, sigma0, groupOf, factors);
    const FitResult final = FitUsedPoints(points, scaled, shape, verbosity, settings, observer,
                                          verbosity >= 1 ? Block(block, rounds) : std::string());
    FitResult::Fields f = final.AllFields();
    if (f.status == FitStatus::Converged) {
        f.varianceComponentsMade = true;
        f.varianceComponentsSettled = settled;
        f.varianceComponents = std::move(block.varianceComponents);
    }
    return FitResult(std::move(f));
}
