#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/StatisticalTests.h"
#include "engine/FitSettings.h"
#include "engine/FitShape.h"
#include "engine/FitStatus.h"
#include "engine/LineBearing.h"

// A sequence of doubles that nobody changes once it is made, so that the
// views can show a million residuals without copying them.
using SharedDoubles = std::shared_ptr<const std::vector<double>>;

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

        // A line in any direction: a solved line's bearing, point and
        // their precision; none for the other figures and on failure.
        std::optional<LineBearing> line;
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
    const std::optional<LineBearing>& BearingOfLine() const { return m.line; }

private:
    static const std::vector<double>& Values(const SharedDoubles& values);
    static SharedDoubles Shared(const SharedDoubles& values);

    Fields m;
};

// The report's lines without their line ends, as the output pane lists them:
// empty lines inside the text stay, a text ending in a line feed gives no
// trailing empty line, an empty text no line at all.
std::vector<std::string> ReportLines(const std::string& report);
