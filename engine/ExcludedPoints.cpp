/*
 * Fits only the points marked as used, then puts the result back in terms of all points.
 * FitUsedPoints splits the indices into kept and left out, checks flags, names and precision, and
 * passes the whole set straight to a fit when nothing is left out and there is no extra report
 * text. Otherwise it fits a compact copy of the kept points, merges the left-out ones into the
 * result and spreads the per-point figures over the full length. The list of kept indices ties the
 * two numberings together throughout.
 */
#include "engine/ExcludedPoints.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <utility>

#include "engine/PointPrecision.h"
#include "engine/report/PointNames.h"
#include "engine/robust/RobustFit.h"

namespace {

// The points the report names one by one in its list of points left out.
constexpr std::size_t kListedLeftOut = 50;

// Entry k of the result belongs to point kept[k], the same order as the compact copy of the
// points. An empty `sxy` stays empty, so the selection has covariances just when the original has
// them.
PointPrecision Selected(const PointPrecision& precision, const std::vector<std::int32_t>& kept)
{
    PointPrecision selected;
    for (const std::int32_t i : kept) {
        selected.sx.push_back(precision.sx[std::size_t(i)]);
        selected.sy.push_back(precision.sy[std::size_t(i)]);
        if (!precision.sxy.empty())
            selected.sxy.push_back(precision.sxy[std::size_t(i)]);
    }
    return selected;
}

// A per-point figure of the adjusted points only (the reliability's),
// spread over every point, not a number for those left out.
void Spread(SharedDoubles& values, const std::vector<std::int32_t>& kept, std::size_t n)
{
    // Anything not of one value per kept point, or absent, is left as it is.
    if (values == nullptr || values->size() != kept.size())
        return;
    std::vector<double> all(n, std::numeric_limits<double>::quiet_NaN());
    // With kept = {0, 2} and n = 3, the values {5, 7} become {5, NaN, 7}.
    for (std::size_t k = 0; k < kept.size(); ++k)
        all[std::size_t(kept[k])] = (*values)[k];
    values = std::make_shared<const std::vector<double>>(std::move(all));
}

std::string LeftOutLines(const std::vector<std::int32_t>& leftOut, const std::vector<std::string>* ids)
{
    std::ostringstream s;
    s << "***********************************" << std::endl;
    s << "Points left out of the adjustment: ";
    // Of 53 points left out, 50 are named and the line ends with "and 3 more".
    const std::size_t shown = std::min(leftOut.size(), kListedLeftOut);
    for (std::size_t k = 0; k < shown; ++k)
        s << (k == 0 ? "" : ", ") << PointName(std::size_t(leftOut[k]), ids);
    if (leftOut.size() > shown)
        s << " and " << leftOut.size() - shown << " more";
    s << std::endl;
    return s.str();
}

} // namespace

FitResult FitUsedPoints(const std::vector<double>& points, const PointData& data, FitShape shape,
                        std::int32_t verbosity, const FitSettings& settings, FitObserver* observer,
                        const std::string& lastBlocks)
{
    // The coordinates alternate x, y, so point i is at 2i and 2i + 1.
    const std::size_t n = points.size() / 2;
    const std::vector<std::string>* ids = data.ids.empty() ? nullptr : &data.ids;
    std::vector<std::int32_t> kept, leftOut;
    // Both lists come out in ascending order, and so the compact copy keeps the order of the
    // points.
    for (std::size_t i = 0; i < n; ++i)
        (data.Used(i) ? kept : leftOut).push_back(std::int32_t(i));

    // Empty flags or names are accepted as not given; otherwise there must be one per point, since
    // they are indexed by the original number.
    if ((!data.used.empty() && data.used.size() != n) || (!data.ids.empty() && data.ids.size() != n))
        return RefusedFit(shape, verbosity, settings, "The points' flags or names do not match the points.");
    const bool weighted = !data.precision.Empty();
    FitSettings adjusted = settings;
    if (weighted) {
        // The given standard deviations are absolute.
        adjusted.aprioriSigma = 1;
        std::string why;
        // Checked for all n points, before Selected indexes the precision by the kept ones.
        if (!data.precision.IsValid(n, shape, adjusted, &why))
            return RefusedFit(shape, verbosity, adjusted, why);
    }
    // Text in `lastBlocks` rules out this short way even with every point used, since it has to be
    // appended to the report below.
    if (leftOut.empty() && lastBlocks.empty()) {
        if (settings.RobustWanted())
            return RobustFit(points, shape, verbosity, settings, observer, ids);
        return PlainFit(points, shape, verbosity, adjusted, observer, nullptr,
                        weighted ? &data.precision : nullptr, ids);
    }
    if (settings.RobustWanted())
        return RefusedFit(shape, verbosity, settings,
                       "Robust estimation cannot be combined with points left out of the adjustment.");

    std::vector<double> usedPoints;
    usedPoints.reserve(2 * kept.size());
    for (const std::int32_t i : kept)
        usedPoints.insert(usedPoints.end(), {points[2 * std::size_t(i)], points[2 * std::size_t(i) + 1]});
    const PointPrecision precision = weighted ? Selected(data.precision, kept) : PointPrecision();
    // `ids` still covers every point while `usedPoints` holds the kept ones only; `kept` gives the
    // original index of each.
    const FitResult fit =
        PlainFit(usedPoints, shape, verbosity, adjusted, observer, &kept, weighted ? &precision : nullptr, ids);
    // Assigning a new vector gives the memory back, which clear() need not do, before the
    // full-length results are built.
    usedPoints = std::vector<double>();

    // The fields are changed in a copy, and a new result is built from it at the end.
    FitResult::Fields f = fit.AllFields();
    MergeSetAside(shape, points, leftOut, f);
    Spread(f.mdb, kept, n);
    Spread(f.biasToNoise, kept, n);
    Spread(f.centreShift, kept, n);
    // The caller's text must be appended before the list of points left out, which closes the
    // report. A fit that did not converge gets neither.
    if (f.status == FitStatus::Converged)
        f.report += lastBlocks;
    if (f.status == FitStatus::Converged && verbosity >= 1 && !leftOut.empty())
        f.report += LeftOutLines(leftOut, ids);
    return FitResult(std::move(f));
}

FitResult WithPointsNamed(const FitResult& result, std::size_t pointCount, const PointData& data)
{
    FitResult::Fields f = result.AllFields();
    // One flag per point is written out, whatever flags the result held before; the names are
    // likewise replaced, even by an empty list.
    f.used.assign(pointCount, true);
    for (std::size_t i = 0; i < pointCount; ++i)
        f.used[i] = data.Used(i);
    f.pointIds = data.ids;
    return FitResult(std::move(f));
}
