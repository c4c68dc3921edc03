#include "document/Adjustment.h"

#include <memory>
#include <new>
#include <sstream>
#include <stdexcept>
#include <string>

#include "engine/BestFit.h"

FitOutcome FitPoints(FitShape shape, std::int32_t verbosity, const std::vector<double>& points,
                     const FitOptions& options, bool pointResults)
{
    FitOutcome outcome;
    outcome.shape = shape;
    outcome.method = options.method;

    const std::size_t n = points.size() / 2;
    std::ostringstream report;
    {
        std::vector<double> adjusted(pointResults ? 2 * n : 0);

        FitData request;
        request.pointCount = std::int32_t(n);
        // The record serves as result too, hence the non-const pointer; the
        // engine only reads a request's points.
        request.points = n == 0 ? nullptr : const_cast<double*>(points.data());
        request.verbosity = verbosity;

        FitData result;
        result.points = pointResults ? adjusted.data() : nullptr;
        result.wantAdjusted = pointResults ? 1 : 0;
        result.wantResiduals = pointResults ? 1 : 0;
        result.wantPointStatistics = pointResults ? 1 : 0;

        // The failures the engine cannot report itself end the report here.
        const auto fail = [&](FitStatus status, const std::string& line) {
            report << line << std::endl;
            result.status = status;
            result.message = line;
        };
        std::unique_ptr<BestFit> engine = CreateBestFit(shape, report, options);
        if (engine == nullptr) {
            fail(FitStatus::UnknownFigure, "No solution. Unknown figure.");
        } else {
            try {
                outcome.solved = engine->Solve(request, result);
            } catch (const std::out_of_range&) {
                // The line model's only error, reported as the program's
                // document reports it: after whatever was written so far.
                fail(FitStatus::SameX, "No solution. All points share one x value.");
            } catch (const std::bad_alloc&) {
                fail(FitStatus::OutOfMemory,
                     "No solution. Not enough memory to adjust " + std::to_string(n) + " points.");
            }
        }
        outcome.status = result.status;
        outcome.message = result.message;

        // The engine's own arrays go first, and each of the result's goes
        // as soon as it is copied, so that the copies do not add up to more
        // than the fit itself needed.
        engine.reset();

        if (outcome.solved) {
            outcome.adjusted = std::move(adjusted);
            outcome.solution.assign(result.solution, result.solution + result.unknownCount);
            if (result.residuals)
                outcome.residuals.assign(result.residuals.get(), result.residuals.get() + n);
            result.residuals.reset();
            outcome.iterations = result.iterations;
            outcome.degreesOfFreedom = result.degreesOfFreedom;
            outcome.variance = result.variance;
            outcome.stdDev = result.stdDev;
            outcome.globalCheckPassed = result.globalCheckPassed != 0;
            outcome.unknownsCheckPassed = result.unknownsCheckPassed != 0;
            const std::size_t u = std::size_t(result.unknownCount);
            outcome.stdDevs.assign(result.stdDevs, result.stdDevs + u);
            outcome.correlations.assign(result.correlations, result.correlations + u * u);
            outcome.redundancy = std::move(result.redundancy);
            outcome.standardizedResiduals = std::move(result.standardizedResiduals);
            outcome.testsMade = result.testsMade != 0;
            outcome.globalTest = result.globalTest;
            outcome.outliers = std::move(result.outliers);
        }
    }
    outcome.report = report.str();
    return outcome;
}

std::vector<std::string> ReportLines(const std::string& report)
{
    std::vector<std::string> lines;
    std::string::size_type start = 0;
    while (start < report.size()) {
        const auto end = report.find('\n', start);
        if (end == std::string::npos) {
            lines.push_back(report.substr(start));
            break;
        }
        lines.push_back(report.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}
