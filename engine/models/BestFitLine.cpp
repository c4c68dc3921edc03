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

Matrix BestFitLine::InterceptAt(double x0)
{
    Matrix basis(2, 2);
    basis(0, 0) = 1;
    basis(0, 1) = 0;
    basis(1, 0) = -x0;
    basis(1, 1) = 1;
    return basis;
}
