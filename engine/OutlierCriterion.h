#pragma once

#include <cstdint>

#include "engine/FitOptions.h"

// What an outlier test of each point compares with, for the test chosen:
// the significance of each point's test (alpha0, or Sidak's share of it for
// n points), the critical value of its statistic at the adjustment's
// degrees of freedom, and how many of the points a correct model flags by
// chance (n times that significance).
struct OutlierCriterion {
    OutlierTest kind = OutlierTest::Baarda;
    double significance = 0;
    double critical = 0;
    double expectedByChance = 0;
};

// Not-a-number fields for an alpha0 the tests cannot use, and a
// not-a-number critical value where the test has too few degrees of
// freedom (Pope's needs 2).
OutlierCriterion MakeOutlierCriterion(OutlierTest kind, double alpha0, std::int64_t points,
                                      std::int64_t degreesOfFreedom);

// The JSON's and the command line's name of a test: "baarda", "pope",
// "sidak".
const char* OutlierTestKey(OutlierTest kind);
