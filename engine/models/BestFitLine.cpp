#include "engine/models/BestFitLine.h"

#include <cmath>
#include <limits>
#include <ostream>
#include <stdexcept>

#include "engine/FigureTable.h"

namespace {

// The spacing of the doubles near 1.
constexpr double kEpsilon = std::numeric_limits<double>::epsilon();

} // namespace

BestFitLine::BestFitLine(std::ostream& report)
    : RowModel(report, kFigures[Line])
{
    // The gradient is a ratio; only the intercept scales with the figure.
    unknownIsLength[0] = false;
}

void BestFitLine::SetProvisionals()
{
    // The provisional line joins the lower-left and upper-right corners of
    // the extents. With every x equal there is no such line; callers rely on
    // this exact exception and message.
    if (maxX - minX == 0)
        throw std::out_of_range("division by zero");
    const double m = (maxY - minY) / (maxX - minX);
    unknownVector(0, 0) = m;
    unknownVector(1, 0) = minY - minX * m;

    // Far from the origin the design column x is nearly a multiple of the
    // column of ones: the normal matrix is then so ill-conditioned that its
    // inverse loses most digits (at x about 1e8 and a spread of 10, all of
    // them). Its equations are solved for the gradient and the intercept
    // at the middle of the points instead (x - x0 in place of x), which
    // changes nothing in exact arithmetic. Nearer the origin the plain
    // normal equations are kept as they are, and so are they for x that
    // differ only by rounding: such points share one x as far as doubles
    // can tell, and determine no line.
    const double middle = (minX + maxX) * 0.5;
    const double spread = maxX - minX;
    if (std::fabs(middle) > kCentringRatio * spread && spread > kRoundingSpread * kEpsilon * std::fabs(middle))
        SolveInBasis(InterceptAt(middle));
}

void BestFitLine::Normalise()
{
    if (std::fabs(unknownVector(0, 0)) > kSteepGradient)
        Warn("steep_line", "Warning: the line is steeper than a gradient of 10: its vertical residuals say little "
                           "about it; the orthogonal method fits a line in any direction.");
}

bool BestFitLine::DescribeLine(double stdDev, double aprioriSigma, LineBearing& line) const
{
    const double m = unknownVector(0, 0);
    const double c = unknownVector(1, 0);
    // The mean x from the last normal equations, without a pass over the
    // points: with weights 1 their second row is (sum (x - x0), n) in the
    // basis of the intercept at x0 (x0 = 0 without one). A line fitted by
    // regression passes through the centroid (the residuals add up to 0), so
    // that the centroid is its own foot.
    const double x0 = SolvesInBasis() ? -Basis()(1, 0) : 0;
    const double cx = x0 + normalMatrix(0, 1) / normalMatrix(1, 1);
    const double norm2 = 1 + m * m;
    line.bearing = std::atan2(1.0, m);
    line.pointX = cx;
    line.pointY = m * cx + c;
    // d(bearing)/dm = -1/(1 + m^2); the line moves across itself at the
    // point by its vertical shift dm x + dc times 1/sqrt(1 + m^2).
    const double gradient[2] = {1, 0};
    const double shift[2] = {line.pointX, 1};
    const double qBearing = std::sqrt(CofactorOf(gradient)) / norm2;
    const double qOffset = std::sqrt(CofactorOf(shift) / norm2);
    line.bearingStdDev = stdDev * qBearing;
    line.offsetStdDev = stdDev * qOffset;
    line.bearingStdDevApriori = aprioriSigma * qBearing;
    line.offsetStdDevApriori = aprioriSigma * qOffset;
    return true;
}

Matrix BestFitLine::InterceptAt(double x0)
{
    Matrix basis(2, 2);
    basis(0, 0) = 1;
    basis(0, 1) = 0;
    basis(1, 0) = -x0;
    basis(1, 1) = 1;
    return basis;
}
