/*
 * Tests design values against a free fit that has already been made, by fitting the same points
 * again under each tested condition and comparing the sums of squared residuals. MakeDesignTests
 * first goes through the tested unknowns one at a time, then runs the ellipse's a = b test with a
 * circle fit. Each test gets its t statistic from the free fit's numbers alone and its F statistic
 * from the second fit; when that fit has no solution, t decides instead. A cancelled fit ends the
 * whole run at once.
 */
#include "engine/DesignTests.h"

#include <algorithm>
#include <cmath>
#include <limits>


#include "engine/Fit.h"
#include "engine/FigureTable.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The difference of two rotations of an ellipse, which repeats every half
// turn: in [-quarter turn, quarter turn).
double RotationDifference(double difference)
{
    const double half = 0.5 * kFullTurn;
    // fmod keeps the sign of its argument and leaves less than half a turn in size, so one
    // addition or subtraction is enough to reach the range.
    double reduced = std::fmod(difference, half);
    if (reduced >= 0.5 * half)
        reduced -= half;
    else if (reduced < -0.5 * half)
        reduced += half;
    return reduced;
}

// The difference of two bearings, which repeat every half turn: in
// [-quarter turn, quarter turn).
double BearingDifference(double difference)
{
    const double half = 3.14159265358979323846;
    // Bearings on either side of north come out close: 3.1 against 0.1 differs by 3.0, which
    // reduces to about -0.14.
    double reduced = std::fmod(difference, half);
    if (reduced >= 0.5 * half)
        reduced -= half;
    else if (reduced < -0.5 * half)
        reduced += half;
    return reduced;
}

} // namespace

double FisherOneUpperQuantile(double degreesOfFreedom, double alpha)
{
    // For alpha = 0.05 and 10 degrees of freedom t is about 2.228 and the result about 4.96.
    const double t = StudentTwoSidedCritical(degreesOfFreedom, alpha);
    return t * t;
}

// The caller must supply `free.solution` and `free.stdDevs`, the latter as long as the former,
// since both are read without a null check. `free.degreesOfFreedom` must be positive, as omega is
// divided by it.
std::vector<DesignTest> MakeDesignTests(const std::vector<double>& points, FitShape shape,
                                        const FitSettings& settings, const FreeFit& free,
                                        FitObserver* observer, bool& cancelled,
                                        const PointPrecision* precision)
{
    cancelled = false;
    std::vector<DesignTest> tests;
    if (FindFigure(shape) == nullptr)
        return tests;
    const DesignValues& values = settings.designValues[shape];
    const double f = double(free.degreesOfFreedom);
    for (int j = 0; j < DesignValues::kSize; ++j) {
        const bool bearing = shape == Line && j == DesignValues::kLineBearing;
        // The bearing's index lies past a line's two unknowns, so its test depends on `free.line`
        // and not on the length of the solution.
        if (!values.tested[j] || (bearing ? free.line == nullptr : std::size_t(j) >= free.solution->size()))
            continue;
        DesignTest test;
        test.unknown = j;
        test.value = *values.tested[j];
        if (bearing) {
            test.difference = BearingDifference(free.line->bearing - test.value);
            test.stdDev = free.line->bearingStdDev;
        } else {
            test.difference = (*free.solution)[std::size_t(j)] - test.value;
            test.stdDev = (*free.stdDevs)[std::size_t(j)];
        }
        // Unknown 4 is the rotation. It has to be reduced before t is formed, or two nearly equal
        // directions half a turn apart would give a huge t.
        if (shape == Ellipse && j == 4)
            test.difference = RotationDifference(test.difference);
        test.t = test.difference / test.stdDev;
        test.tCritical = StudentTwoSidedCritical(f, settings.alpha);
        test.fCritical = FisherOneUpperQuantile(f, settings.alpha);

        // The same fit with the value held, the others as they were.
        FitSettings held = settings;
        // Clearing everything drops the tested values and the a = b test from the second fit. The
        // values already held are then put back, so that the F test measures the cost of this one
        // extra condition only.
        held.designValues = {};
        held.designValues[shape].held = values.held;
        held.designValues[shape].held[j] = test.value;
        // Only the status, variance and degrees of freedom of the held fit are read.
        held.pointResults = false;
        const FitResult heldFit = precision != nullptr ? Fit(points, *precision, shape, -1, held, observer)
                                                       : Fit(points, shape, -1, held, observer);
        if (heldFit.Status() == FitStatus::Cancelled) {
            cancelled = true;
            return tests;
        }
        if (heldFit.Solved()) {
            // Variance times degrees of freedom gives the sum of squares back. A held variance of
            // 0.5 with 11 degrees of freedom gives 5.5; against a free omega of 4 with f = 10 the
            // statistic is (5.5 - 4) / 0.4 = 3.75, below 4.96, so the value is not rejected at
            // alpha = 0.05.
            const double heldOmega = heldFit.Variance() * double(heldFit.DegreesOfFreedom());
            test.f = (heldOmega - free.omega) / (free.omega / f);
            test.rejected = test.f > test.fCritical;
        } else {
            // A comparison with NaN is false, so `rejected` has to come from t here.
            test.f = kNaN;
            test.rejected = std::fabs(test.t) > test.tCritical;
        }
        tests.push_back(test);
    }
    if (values.testRound && shape == Ellipse && free.solution->size() == 5 && free.stdDevs->size() == 5) {
        DesignTest test;
        test.unknown = DesignTest::kRound;
        const double sa = (*free.stdDevs)[2];
        const double sb = (*free.stdDevs)[3];
        // Row 2, column 3 of the 5 x 5 matrix, the correlation of a and b. Without a full matrix
        // they are taken as uncorrelated.
        const double rho = free.correlations != nullptr && free.correlations->size() == 25 ? (*free.correlations)[2 * 5 + 3]
                                                                                            : 0.0;
        test.difference = (*free.solution)[2] - (*free.solution)[3];
        test.stdDev = std::sqrt(std::max(0.0, sa * sa + sb * sb - 2 * rho * sa * sb));
        test.t = test.difference / test.stdDev;
        test.tCritical = StudentTwoSidedCritical(f, settings.alpha);
        // Two degrees of freedom in the numerator: a circle has three unknowns, an ellipse five.
        test.fCritical = FisherQuantile(2, f, 1 - settings.alpha);
        // The circle of the same points, held as the ellipse was where it can be.
        FitSettings round = settings;
        round.designValues = {};
        round.pointResults = false;
        const FitResult circle = precision != nullptr ? Fit(points, *precision, Circle, -1, round, observer)
                                                      : Fit(points, Circle, -1, round, observer);
        if (circle.Status() == FitStatus::Cancelled) {
            cancelled = true;
            return tests;
        }
        if (circle.Solved()) {
            const double circleOmega = circle.Variance() * double(circle.DegreesOfFreedom());
            // A circle sum below the free one counts as no loss instead of giving a negative
            // statistic. Sums of 7 and 4 with f = 10 give 3 / 2 / 0.4 = 3.75.
            test.f = std::max(0.0, circleOmega - free.omega) / 2 / (free.omega / f);
            test.rejected = test.f > test.fCritical;
        } else {
            test.f = kNaN;
            test.rejected = std::fabs(test.t) > test.tCritical;
        }
        tests.push_back(test);
    }
    return tests;
}
