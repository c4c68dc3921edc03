/*
 * Runs a fit whose points bring their own precision, and adds the results that only such a fit
 * has. Fit fixes the a priori sigma at 1, checks the precision against those settings and hands
 * both to PlainFit. AddPrecisionResults completes the fields first and prints them afterwards,
 * because the report block reads what it has just filled in.
 */
#include "engine/weighted/WeightedFit.h"

#include <cmath>
#include <iomanip>
#include <limits>
#include <ostream>
#include <sstream>
#include <string>

#include "engine/Fit.h"
#include "engine/FigureTable.h"
#include "engine/report/ReportNumbers.h"
#include "engine/report/ReportWriter.h"
#include "engine/robust/RobustFit.h"

namespace {

// Labels padded as the report's precision blocks pad them.
std::string Padded(std::string label, std::size_t width = 35)
{
    // A label longer than the width is kept whole and pushes its columns to the right rather than
    // being cut.
    if (label.size() < width)
        label.resize(width, ' ');
    return label;
}

std::string Column(double value)
{
    std::ostringstream text;
    text << std::setw(14) << (std::isfinite(value) ? Significant(value) : std::string("undefined"));
    return text.str();
}

void PrecisionBlock(std::ostream& report, const FitResult::Fields& fields)
{
    report << "***********************************" << std::endl;
    report << (fields.settings.method == FitMethod::Orthogonal ? "Orthogonal distances" : "Condition equations")
           << ": precision per point" << std::endl;
    report << Padded("Weighted sum of squares (Omega)") << Significant(fields.weightedSumOfSquares) << std::endl;
    report << Padded("A priori std. dev. unit weight") << Significant(1.0) << std::endl;
    report << Padded("A posteriori std. dev. unit weight") << Significant(fields.stdDev) << std::endl;
    report << Padded("Std. dev. of the unknowns") << std::setw(14) << "a priori" << std::setw(14)
           << "a posteriori" << std::endl;
    // stdDevsApriori is indexed by the length of stdDevs, so it must already have been brought to
    // that length.
    for (std::size_t j = 0; j < fields.stdDevs.size(); ++j)
        report << Padded(UnknownName(FindFigure(fields.shape), j)) << Column(fields.stdDevsApriori[j])
               << Column(fields.stdDevs[j]) << std::endl;
    report << "The covariance of the unknowns (their std. devs. and correlations above and" << std::endl;
    report << "the centre's ellipse) is scaled by the a posteriori variance of unit weight," << std::endl;
    report << "Omega / f; the a priori std. devs. take the points' given std. devs. as" << std::endl;
    report << "absolute (sigma0 = 1), as the global test and the MDB do." << std::endl;
}

} // namespace

void AddPrecisionResults(std::ostream& report, FitResult::Fields& fields)
{
    fields.precisionMade = true;
    // This undoes variance = Omega / f: a variance of 1.5 with 8 degrees of freedom gives Omega
    // 12.
    fields.weightedSumOfSquares = fields.variance * double(fields.degreesOfFreedom);
    // The a priori standard deviations, sigma0 sqrt(Q(j, j)) with sigma0 = 1,
    // come with the solution (TakeSolution): from the cofactor matrix, not
    // from the a posteriori ones, so that an exact fit has them too.
    fields.stdDevsApriori.resize(fields.stdDevs.size(), std::numeric_limits<double>::quiet_NaN());
    if (fields.verbosity >= 1)
        PrecisionBlock(report, fields);
}

FitResult Fit(const std::vector<double>& points, const PointPrecision& precision, FitShape shape,
              std::int32_t verbosity, const FitSettings& settings, FitObserver* observer)
{
    // Without a precision the other overload runs, and the caller's aprioriSigma stays in force.
    if (precision.Empty())
        return Fit(points, shape, verbosity, settings, observer);
    FitSettings weighted = settings;
    // The given standard deviations are absolute, so another sigma would scale them a second time.
    // The check, the fit and a refused result all get this changed copy.
    weighted.aprioriSigma = 1;
    std::string why;
    if (!precision.IsValid(points.size() / 2, shape, weighted, &why))
        return RefusedFit(shape, verbosity, weighted, why);
    return PlainFit(points, shape, verbosity, weighted, observer, nullptr, &precision);
}
