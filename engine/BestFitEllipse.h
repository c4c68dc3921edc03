#pragma once

#include "engine/BestFit.h"

// The general ellipse with centre (xc, yc), semi-axes a and b and rotation t
// (radians, from the x axis towards the y axis). With dx = x - xc,
// dy = y - yc, u = dx cos t + dy sin t and w = dy cos t - dx sin t, each
// point gives b^2 u^2 + a^2 w^2 - a^2 b^2 = 0, weighted like the circle's.
// Unknowns: xc, yc, a, b, t; after convergence a is the larger semi-axis and
// t lies in [0, kFullTurn] (FigureTable.h).
class BestFitEllipse : public BestFit {
public:
    explicit BestFitEllipse(std::ostream& report);

    // Below this fraction of the larger side of the points' extents the
    // smaller semi-axis counts as collapsed.
    static constexpr double kCollapseRatio = 1e-6;

protected:
    double Misclosure(double x, double y) override;
    void SetProvisionals() override;
    void FormEquations() override;
    void PrintSolution(std::ostream& stream) override;
    void Normalise() override;
};
