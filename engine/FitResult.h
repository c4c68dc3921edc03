#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/DesignValues.h"
#include "engine/StatisticalTests.h"
#include "engine/FitSettings.h"
#include "engine/FitShape.h"
#include "engine/FitStatus.h"
#include "engine/ReliabilityFigures.h"
#include "engine/LineBearing.h"

// A sequence of doubles that nobody changes once it is made, so that the
// views can show a million residuals without copying them.
using SharedDoubles = std::shared_ptr<const std::vector<double>>;

// One group's variance component: the group's name, how many of its
// points were adjusted, the sum of their redundancy numbers, its estimated
// standard deviation of unit weight (sqrt of its variance factor) times
// the a priori standard deviation, and whether it could be estimated.
struct VarianceComponent {
    std::string group;
    std::size_t points = 0;
    double redundancy = 0;
    double factor = 1;
    double sigma = 0;
    bool estimated = true;
};

struct FitWarning {
    std::string code;
    std::string message;
};

// Everything one adjustment gave, together with what it was asked: the
// figure, the verbosity and the settings. Made once by Fit (engine/Fit.h)
// and never changed after, so whoever shows a result shows the settings it
// belongs to. Handed around as std::shared_ptr<const FitResult>.
class FitResult {
public:
    // What a result is made of; Fit fills one (and a test may).
    struct Fields {
        FitShape shape = Line;
        std::int32_t verbosity = 1;
        FitSettings settings;

        FitStatus status = FitStatus::NoPoints;
        // After a failure the "No solution." line that ends the report,
        // without its line end; empty after a success.
        std::string message;
        // The engine's report, every line ended by "\n".
        std::string report;

        // The rest only when solved. The unknowns in the model's order,
        // their standard deviations (u) and correlations (u x u, row by
        // row), for both methods.
        std::vector<double> solution;
        std::vector<double> stdDevs;
        std::vector<double> correlations;

        std::int32_t iterations = 0;
        std::int32_t degreesOfFreedom = 0;
        double variance = 0;
        double stdDev = 0;
        bool globalCheckPassed = false;
        bool unknownsCheckPassed = false;

        // Per point, when the settings want them: the adjusted points (x and
        // y interleaved), the residuals, the redundancy numbers and the
        // standardized residuals (not a number where the redundancy is 0).
        SharedDoubles adjusted;
        SharedDoubles residuals;
        SharedDoubles redundancy;
        SharedDoubles standardizedResiduals;

        // The orthogonal method's tests (testsMade): the global test, the
        // critical value of the outlier test and the 0-based indices of the
        // points it flags, in point order.
        bool testsMade = false;
        GlobalTest globalTest;
        double outlierCritical = 0;
        std::vector<std::int32_t> outliers;

        // What qualifies a converged solution: a stable code (such as
        // "rotation_undefined") and the report's line that says it.
        std::vector<FitWarning> warnings;

        // The reliability figures (with the tests: the orthogonal method).
        // Per point, with pointResults (as the tests' own values): the minimal
        // detectable bias, the bias-to-noise ratio and, for a figure with a
        // centre (else empty), the centre's shift that an undetected error
        // of that size causes. For a figure with a centre, its standard
        // ellipse (centreEllipseMade).
        bool reliabilityMade = false;
        double nonCentrality = 0;
        SharedDoubles mdb;
        SharedDoubles biasToNoise;
        SharedDoubles centreShift;
        bool centreEllipseMade = false;
        CentreEllipse centreEllipse;
        // Outlier tests (testsMade): the statistic of each flagged point as
        // its decision used it (Baarda's w, Pope's tau), in the order of
        // `outliers`, and how many points the test flags by chance.
        std::vector<double> outlierStatistics;
        double outliersExpected = 0;
        // Held values and tests of design values: the tests of the
        // figure's tested values, in the order of its unknowns (the held
        // values are the settings').
        std::vector<DesignTest> designTests;
        // Robust estimation against gross errors (robustMade): the 0-based
        // indices of the points it rejected, in point order, the inlier
        // threshold it used (in the points' units) and the samples its
        // consensus search drew (0 without one). The settings say how.
        bool robustMade = false;
        std::vector<std::int32_t> rejected;
        double robustThreshold = 0;
        std::int32_t robustSamples = 0;
        // A line in any direction: a solved line's bearing, point and
        // their precision; none for the other figures and on failure.
        std::optional<LineBearing> line;
        // Precision per point (precisionMade: the orthogonal method's
        // weighted fit, engine/weighted/WeightedFit.h): the unknowns'
        // standard deviations a priori, from the points' given standard
        // deviations taken as absolute (sigma0 = 1), where stdDevs are
        // scaled by the a posteriori variance of unit weight; and the
        // weighted sum of squares Omega = sum v_i^T S_i^-1 v_i.
        bool precisionMade = false;
        std::vector<double> stdDevsApriori;
        double weightedSumOfSquares = 0;
        // Points left out and named (engine/PointData.h): one flag per point,
        // false for a point left out of the adjustment (its residual and
        // adjusted point come from the figure of the others), and each
        // point's name (empty when the points carry none).
        std::vector<bool> used;
        std::vector<std::string> pointIds;
        // Variance components by group (varianceComponentsMade): per group
        // its name, its points, the sum of their redundancy numbers and its
        // estimated standard deviation of unit weight times its a priori
        // one; whether the estimation settled, and a note per group it could
        // not estimate.
        bool varianceComponentsMade = false;
        std::vector<VarianceComponent> varianceComponents;
        bool varianceComponentsSettled = false;
    };

    explicit FitResult(Fields fields) : m(std::move(fields)) {}

    FitShape Shape() const { return m.shape; }
    std::int32_t Verbosity() const { return m.verbosity; }
    const FitSettings& Settings() const { return m.settings; }
    FitMethod Method() const { return m.settings.method; }

    FitStatus Status() const { return m.status; }
    bool Solved() const { return m.status == FitStatus::Converged; }
    const std::string& Message() const { return m.message; }
    const std::string& Report() const { return m.report; }
    // The report's lines without their line ends (see ReportLines).
    std::vector<std::string> Lines() const;

    const std::vector<double>& Solution() const { return m.solution; }
    const std::vector<double>& StdDevs() const { return m.stdDevs; }
    const std::vector<double>& Correlations() const { return m.correlations; }

    std::int32_t Iterations() const { return m.iterations; }
    std::int32_t DegreesOfFreedom() const { return m.degreesOfFreedom; }
    double Variance() const { return m.variance; }
    double StdDev() const { return m.stdDev; }
    bool GlobalCheckPassed() const { return m.globalCheckPassed; }
    bool UnknownsCheckPassed() const { return m.unknownsCheckPassed; }

    // Empty when not solved or not wanted.
    const std::vector<double>& Adjusted() const { return Values(m.adjusted); }
    const std::vector<double>& Residuals() const { return Values(m.residuals); }
    const std::vector<double>& Redundancy() const { return Values(m.redundancy); }
    const std::vector<double>& StandardizedResiduals() const { return Values(m.standardizedResiduals); }
    // The same to keep, without a copy; never null.
    SharedDoubles SharedAdjusted() const { return Shared(m.adjusted); }
    SharedDoubles SharedResiduals() const { return Shared(m.residuals); }
    SharedDoubles SharedStandardizedResiduals() const { return Shared(m.standardizedResiduals); }

    bool TestsMade() const { return m.testsMade; }
    const GlobalTest& GlobalModelTest() const { return m.globalTest; }
    double OutlierCritical() const { return m.outlierCritical; }
    const std::vector<std::int32_t>& Outliers() const { return m.outliers; }
    const std::vector<FitWarning>& Warnings() const { return m.warnings; }
    const std::vector<double>& OutlierStatistics() const { return m.outlierStatistics; }
    double OutliersExpected() const { return m.outliersExpected; }

    // The reliability figures; empty when not made or not wanted.
    bool ReliabilityMade() const { return m.reliabilityMade; }
    double NonCentrality() const { return m.nonCentrality; }
    const std::vector<double>& Mdb() const { return Values(m.mdb); }
    const std::vector<double>& BiasToNoise() const { return Values(m.biasToNoise); }
    const std::vector<double>& CentreShift() const { return Values(m.centreShift); }
    SharedDoubles SharedMdb() const { return Shared(m.mdb); }
    SharedDoubles SharedBiasToNoise() const { return Shared(m.biasToNoise); }
    bool CentreEllipseMade() const { return m.centreEllipseMade; }
    const CentreEllipse& CentreEllipseOfCentre() const { return m.centreEllipse; }
    const std::vector<DesignTest>& DesignTests() const { return m.designTests; }

    // Robust estimation.
    bool RobustMade() const { return m.robustMade; }
    const std::vector<std::int32_t>& Rejected() const { return m.rejected; }
    double RobustThreshold() const { return m.robustThreshold; }
    std::int32_t RobustSamples() const { return m.robustSamples; }
    // Everything at once, for a result made from another (the robust fit's
    // from that of the points it kept).
    const Fields& AllFields() const { return m; }
    const std::optional<LineBearing>& BearingOfLine() const { return m.line; }
    // Precision per point.
    bool PrecisionMade() const { return m.precisionMade; }
    const std::vector<double>& StdDevsApriori() const { return m.stdDevsApriori; }
    double WeightedSumOfSquares() const { return m.weightedSumOfSquares; }
    // Points left out and named.
    const std::vector<bool>& Used() const { return m.used; }
    const std::vector<std::string>& PointIds() const { return m.pointIds; }
    // Variance components by group.
    bool VarianceComponentsMade() const { return m.varianceComponentsMade; }
    const std::vector<VarianceComponent>& VarianceComponents() const { return m.varianceComponents; }
    bool VarianceComponentsSettled() const { return m.varianceComponentsSettled; }

private:
    static const std::vector<double>& Values(const SharedDoubles& values);
    static SharedDoubles Shared(const SharedDoubles& values);

    Fields m;
};

// The report's lines without their line ends, as the output pane lists them:
// empty lines inside the text stay, a text ending in a line feed gives no
// trailing empty line, an empty text no line at all.
// The result of a fit refused before it began: "No solution. " and why, as
// its message and its whole report.
FitResult RefusedFit(FitShape shape, std::int32_t verbosity, const FitSettings& settings, const std::string& why);

std::vector<std::string> ReportLines(const std::string& report);
