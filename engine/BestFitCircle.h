#pragma once

#include "engine/BestFit.h"

// The circle with centre (a, b) and radius r. Both coordinates of every point
// are observed; each point gives r^2 - (x - a)^2 - (y - b)^2 = 0, weighted by
// the reciprocal squared length of its gradient so that weighted residuals
// approximate squared radial distances. Unknowns: a, b, r.
class BestFitCircle : public BestFit {
public:
    explicit BestFitCircle(std::ostream& report);

protected:
    double Misclosure(double x, double y) override;
    void SetProvisionals() override;
    void FormEquations() override;
    void PrintSolution(std::ostream& stream) override;
};
