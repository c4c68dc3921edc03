#pragma once

#include <cstdint>

// The statistical tests of an adjustment: the global test of the model and
// the outlier test of each point (Baarda's data snooping), with the
// quantiles they compare against.

// The p-quantile of the chi-square distribution with `degreesOfFreedom`;
// not a number unless degreesOfFreedom > 0 and 0 < p < 1.
double ChiSquareQuantile(double degreesOfFreedom, double p);

// The quantile the chi-square distribution with `degreesOfFreedom` exceeds
// with probability alpha, the critical value of a one-sided test: the
// (1 - alpha)-quantile, computed from the upper tail so that an alpha far
// below the double's rounding at 1 (1e-20, 1e-300) still has its value. Not
// a number unless degreesOfFreedom > 0 and 0 < alpha < 1.
double ChiSquareUpperQuantile(double degreesOfFreedom, double alpha);

// The p-quantile of the standard normal distribution; not a number unless
// 0 < p < 1.
double NormalQuantile(double p);

// True for an a priori standard deviation the tests can use: finite and
// greater than 0.
bool ValidSigma(double sigma);

// True for a significance level the tests can use: 0 < alpha < 1. Every
// such alpha has a finite critical value, down to the smallest double.
bool ValidSignificance(double alpha);

// The global test of the model: the sum of squared (weighted) residuals
// over the a priori variance is chi-square distributed with the degrees of
// freedom when the model and the a priori precision are right. The test is
// one-sided: it fails when the residuals are too large for that precision.
struct GlobalTest {
    double statistic = 0;              // Omega / sigma^2
    std::int32_t degreesOfFreedom = 0;
    double critical = 0;               // the chi-square quantile exceeded with probability alpha
    bool passed = false;               // statistic <= critical
};

// The test for the sum of squared residuals `omega`. The statistic and the
// critical value are not numbers for a sigma or an alpha the test cannot
// use; it then does not pass.
GlobalTest GlobalModelTest(double omega, std::int32_t degreesOfFreedom, double aprioriSigma, double alpha);

// The critical value of a standardized residual at the significance
// alphaOutlier of each point's two-sided test: the normal quantile at
// 1 - alphaOutlier / 2 (3.29 for 0.001), for any 0 < alphaOutlier < 1.
double OutlierCriticalValue(double alphaOutlier);

// The standardized residual of Baarda's w-test: the residual v of weight p
// over its a priori standard deviation sigma * sqrt(redundancy / p). Not a
// number when the redundancy is too small for the residual to say anything
// (the point alone fixes part of the figure).
double StandardizedResidual(double v, double weight, double redundancy, double aprioriSigma);

// Baarda's non-centrality parameter lambda0 of the outlier test: the shift
// of the standardized residual's square that a test at significance alpha0
// (two-sided) detects with probability beta0, (z(1 - alpha0/2) + z(beta0))^2
// (17.0746 at alpha0 = 0.001 and beta0 = 0.80). Not a number unless both
// lie strictly between 0 and 1.
double NonCentrality(double alpha0, double beta0);

// The p-quantile of Fisher's F distribution with d1 and d2 degrees of
// freedom; not a number unless both are greater than 0 and 0 < p < 1.
double FisherQuantile(double d1, double d2, double p);

// The p-quantile of Student's t with d degrees of freedom; not a number
// unless d is greater than 0 and 0 < p < 1.
double StudentQuantile(double degreesOfFreedom, double p);

// The critical value of a two-sided t test at significance alpha with d
// degrees of freedom, from the upper tail so that a small alpha keeps its
// digits; not a number unless d > 0 and 0 < alpha < 1.
double StudentTwoSidedCritical(double degreesOfFreedom, double alpha);
// The critical value of Pope's tau test at the significance alpha0 of each
// point's two-sided test, with `degreesOfFreedom` f of the adjustment: tau
// = sqrt(f) t / sqrt(f - 1 + t^2) with t Student's quantile exceeded with
// probability alpha0 / 2 at f - 1 degrees of freedom. Below sqrt(f), which
// no tau can pass. Not a number unless f >= 2 and 0 < alpha0 < 1.
double TauCriticalValue(double alpha0, double degreesOfFreedom);

// The significance of each of n tests that keeps the chance of any false
// rejection among them at alpha0 (Sidak): 1 - (1 - alpha0)^(1 / n). Not a
// number unless n >= 1 and 0 < alpha0 < 1.
double SidakSignificance(double alpha0, double tests);
