#pragma once

// A fitted line as a direction, which every line has, rather than as a
// gradient and an intercept, which a line running north-south has not.
struct LineBearing {
    // Radians clockwise from +y (north), in [0, pi): the direction
    // (sin bearing, cos bearing) and its opposite.
    double bearing = 0;
    // The foot of the points' centroid on the line.
    double pointX = 0;
    double pointY = 0;
    // The standard deviations of the bearing and of the line's position
    // across itself at that point: a posteriori (scaled by the adjustment's
    // s0, as the unknowns' are) and a priori (from the options' sigma).
    double bearingStdDev = 0;
    double offsetStdDev = 0;
    double bearingStdDevApriori = 0;
    double offsetStdDevApriori = 0;
};
