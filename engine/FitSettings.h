#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "engine/DesignValues.h"
#include "engine/FitOptions.h"
#include "engine/FitShape.h"
#include "engine/robust/RobustOptions.h"

class FitObserver;

// Everything that chooses a fit beyond the figure and the report's
// verbosity: the one record of these settings for the window's Options
// dialog, the document and the command line alike. A FitResult carries the
// settings it was made with. The defaults give the classic condition
// adjustment exactly.
struct FitSettings {
    FitMethod method = FitMethod::Condition;
    // A priori standard deviation of one coordinate, for the global test and
    // the standardized residuals: finite and greater than 0.
    double aprioriSigma = 1;
    // Significance of the global test of the model: 0 < alpha < 1.
    double alpha = 0.05;
    // Significance of each point's outlier test (data snooping): 0 < alpha0 < 1.
    double alphaOutlier = 0.001;

    // Threads the passes over the points may use; 0 means one per core. The
    // results are the same, bit for bit, whatever the number.
    int threads = 0;

    // Which per-point results the result holds; the report is the same
    // whichever. pointResults: the adjusted points and the residuals (a
    // caller that only prints the report needs none, and the fit then needs
    // no memory per point beyond the points themselves). pointStatistics,
    // with pointResults: also the redundancy numbers and the standardized
    // residuals (16 bytes a point more); the orthogonal method, whose tests
    // need them, always gives them.
    bool pointResults = true;
    bool pointStatistics = true;

    // Outlier tests: which test the orthogonal method's data snooping makes,
    // and the power beta0 (0 < beta0 < 1) of the non-centrality
    // NonCentrality(alphaOutlier, power) that goes with it.
    OutlierTest outlierTest = OutlierTest::Baarda;
    double power = 0.80;

    // A precision per point is no setting: it is data held beside the points
    // (engine/PointPrecision.h, the overload of Fit that takes it).
    // Still to come, each as a field of this record (and so in IsValid, in
    // the Options dialog and on the command line), never as a parameter of
    // its own beside it:
    //  - a robust adjustment that lowers the weight of the points the
    //    outlier test flags.

    // Held values and tests of design values: per figure (indexed by
    // FitShape), the unknowns held at given values and the design values
    // tested; a fit uses those of its own figure. The orthogonal method
    // only: IsValid refuses them with the condition equations.
    std::array<DesignValues, 3> designValues{};

    // Robust estimation against gross errors (engine/robust/RobustFit.h):
    // a seeded consensus search, an iterative reweighting, or both, before
    // the adjustment of the points they keep. robustThreshold is the inlier
    // distance in the points' units; 0 takes the outlier test's critical
    // value times aprioriSigma, or, with aprioriSigma at its default of 1,
    // times a standard deviation estimated robustly from the points.
    RobustMethod robust = RobustMethod::None;
    Reweighting reweight = Reweighting::None;
    std::uint64_t seed = kDefaultRobustSeed;
    double robustThreshold = 0;
    bool RobustWanted() const { return robust != RobustMethod::None || reweight != Reweighting::None; }

    // Variance components by group (engine/weighted/VarianceComponents.h):
    // one variance factor per group of points, estimated before the final
    // weighted fit; the orthogonal method only, without robust estimation.
    bool varianceComponents = false;

    // The fields that IsValid may find at fault.
    enum class Field { None, AprioriSigma, Alpha, AlphaOutlier, Threads, Power, DesignValues, RobustThreshold, VarianceComponents };

    // True when a fit can use these settings; otherwise `why` (when given)
    // says what is wrong in a sentence and `at` (when given) names the field.
    bool IsValid(std::string* why, Field* at = nullptr) const;

    // The engine's options for these settings, told of the iterations by
    // `observer` (null for none): the one place the two meet.
    FitOptions Options(FitObserver* observer = nullptr) const;

    bool operator==(const FitSettings& other) const
    {
        return method == other.method && aprioriSigma == other.aprioriSigma && alpha == other.alpha &&
               alphaOutlier == other.alphaOutlier && threads == other.threads &&
               pointResults == other.pointResults && pointStatistics == other.pointStatistics &&
               outlierTest == other.outlierTest && power == other.power &&
               designValues == other.designValues &&
               robust == other.robust && reweight == other.reweight && seed == other.seed &&
               robustThreshold == other.robustThreshold && varianceComponents == other.varianceComponents;
    }
    bool operator!=(const FitSettings& other) const { return !(*this == other); }
};
