#pragma once

#include "engine/BestFit.h"

// The straight line y = m * x + c. Only y is observed: x values are exact,
// residuals are vertical distances and adjustment moves points vertically.
// Unknowns: gradient m, Y-intercept c.
class BestFitLine : public BestFit {
public:
    explicit BestFitLine(std::ostream& report);

protected:
    double Misclosure(double x, double y) override;
    void SetProvisionals() override;
    void FormEquations() override;
    void ObservationCorrection(std::int32_t i, double& cx, double& cy) override;
    void PrintSolution(std::ostream& stream) override;
};
