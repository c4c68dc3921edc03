/*
 * Turns a chosen outlier test and its alpha0 into the limits for each point's statistic, with the
 * kind deciding both the significance used and the function that supplies the critical value.
 */
#include "engine/OutlierCriterion.h"

#include "engine/StatisticalTests.h"

#include <limits>

namespace {
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
} // namespace

OutlierCriterion MakeOutlierCriterion(OutlierTest kind, double alpha0, std::int64_t points,
                                      std::int64_t degreesOfFreedom)
{
    OutlierCriterion criterion;
    criterion.kind = kind;
    switch (kind) {
    case OutlierTest::Baarda:
        criterion.significance = ValidSignificance(alpha0) ? alpha0 : kNaN;
        criterion.critical = OutlierCriticalValue(alpha0);
        break;
    case OutlierTest::Pope:
        criterion.significance = ValidSignificance(alpha0) ? alpha0 : kNaN;
        criterion.critical = TauCriticalValue(alpha0, double(degreesOfFreedom));
        break;
    case OutlierTest::Sidak:
        criterion.significance = SidakSignificance(alpha0, double(points));
        // Computed from the adjusted significance, not from alpha0, so that both fields describe
        // the same test.
        criterion.critical = OutlierCriticalValue(criterion.significance);
        break;
    }
    // For Baarda, 2000 points at 0.001 give 2; a NaN significance makes this NaN as well.
    criterion.expectedByChance = double(points) * criterion.significance;
    return criterion;
}

const char* OutlierTestKey(OutlierTest kind)
{
    switch (kind) {
    case OutlierTest::Pope:
        return "pope";
    case OutlierTest::Sidak:
        return "sidak";
    case OutlierTest::Baarda:
        break;
    }
    return "baarda";
}
