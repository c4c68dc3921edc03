#pragma once

#include <cstdint>

// The records of an adjustment's reliability (Baarda) that the engine hands
// to the report and the result: how large an error each point's outlier
// test would still miss, and how precisely the figure's centre is known.

// The standard ellipse of the centre from the 2 x 2 covariance of its
// coordinates (a posteriori, as the standard deviations are): semi-axes
// a >= b, the major axis's angle counter-clockwise from +x in [0, pi), and
// the factors that widen it to a 95 % confidence region with the a priori
// variance known (sqrt of the chi-square quantile, 2 degrees of freedom) or
// estimated (sqrt(2 F(0.95; 2, f))).
struct CentreEllipse {
    double a = 0;
    double b = 0;
    double angle = 0;
    double scaleAPriori = 0;
    double scaleAPosteriori = 0;
};

// One point's reliability figures: its 0-based index, its redundancy
// number, the minimal detectable bias, the bias-to-noise ratio and (for a
// figure with a centre, else not a number) how far an undetected error of
// that size moves the centre.
struct ReliabilityRow {
    std::int32_t point = 0;
    double redundancy = 0;
    double mdb = 0;
    double biasToNoise = 0;
    double centreShift = 0;
};
