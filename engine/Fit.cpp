/*
 * Turns points, a figure and settings into a finished FitResult. Fit chooses between the
 * variance-component path and the ordinary one and has the result named after the caller's points.
 * PlainFit makes a single adjustment: it lets an engine write into a FitData record and a report
 * stream, moves the record into FitResult::Fields, then appends the precision and design-value
 * blocks. Failures travel the same way, as a status, a message and a last report line. The
 * remaining functions give read access to a result, build a refused one and split a report into
 * lines.
 */
#include "engine/Fit.h"

#include <memory>
#include <new>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>

#include "engine/BestFit.h"
#include "engine/DesignTests.h"
#include "engine/ExcludedPoints.h"
#include "engine/FigureTable.h"
#include "engine/report/ReportWriter.h"
#include "engine/robust/RobustFit.h"
#include "engine/weighted/VarianceComponents.h"
#include "engine/weighted/WeightedFit.h"

namespace {

// Takes over the vector's buffer, so a large per-point array changes owner without a copy. An
// empty vector still gives a non-null pointer.
SharedDoubles Share(std::vector<double>&& values)
{
    return std::make_shared<const std::vector<double>>(std::move(values));
}

// The converged result's unknowns, statistics and per-point values, taken
// from the engine's record; each large array is moved or copied once.
void TakeSolution(FitData& data, std::vector<double>&& adjusted, std::size_t n, FitResult::Fields& fields)
{
    // The record's arrays have a fixed size of five; only the first u entries belong to the
    // figure.
    const std::size_t u = std::size_t(data.unknownCount);
    fields.solution.assign(data.solution, data.solution + u);
    fields.stdDevs.assign(data.stdDevs, data.stdDevs + u);
    fields.stdDevsApriori.assign(data.stdDevsApriori, data.stdDevsApriori + u);
    // Packed u x u from the front, not with a stride of five: a line's matrix is the first 4
    // values, an ellipse's all 25.
    fields.correlations.assign(data.correlations, data.correlations + u * u);
    fields.iterations = data.iterations;
    fields.degreesOfFreedom = data.degreesOfFreedom;
    fields.variance = data.variance;
    fields.stdDev = data.stdDev;
    fields.globalCheckPassed = data.globalCheckPassed != 0;
    fields.unknownsCheckPassed = data.unknownsCheckPassed != 0;
    // Without pointResults these pointers stay null, which the accessors of FitResult turn into
    // empty sequences.
    if (fields.settings.pointResults) {
        fields.adjusted = Share(std::move(adjusted));
        std::vector<double> residuals;
        if (data.residuals)
            residuals.assign(data.residuals.get(), data.residuals.get() + n);
        // A unique_ptr array cannot be adopted by a vector, so the residuals were copied; freeing
        // the source now keeps both from staying in memory while the rest is taken over.
        data.residuals.reset();
        fields.residuals = Share(std::move(residuals));
        fields.redundancy = Share(std::move(data.redundancy));
        fields.standardizedResiduals = Share(std::move(data.standardizedResiduals));
    }
    fields.testsMade = data.testsMade != 0;
    fields.globalTest = data.globalTest;
    fields.outlierCritical = data.outlierCritical;
    fields.outliers = std::move(data.outliers);
    fields.outlierStatistics = std::move(data.outlierStatistics);
    fields.outliersExpected = data.outliersExpected;
    for (auto& warning : data.warnings)
        fields.warnings.push_back({std::move(warning.first), std::move(warning.second)});
    // The reliability figures.
    fields.reliabilityMade = data.reliabilityMade != 0;
    fields.nonCentrality = data.nonCentrality;
    if (fields.settings.pointResults && fields.reliabilityMade) {
        fields.mdb = Share(std::move(data.mdb));
        fields.biasToNoise = Share(std::move(data.biasToNoise));
        fields.centreShift = Share(std::move(data.centreShift));
    }
    fields.centreEllipseMade = data.centreEllipseMade != 0;
    fields.centreEllipse = data.centreEllipse;
    if (data.hasLine)
        fields.line = data.line;
}

// Held values and tests of design values: the tests (each a fit of its
// own with the value held) and the report's lines of both. A cancelled test
// cancels the whole fit.
void AddDesignTests(const std::vector<double>& points, const PointPrecision* precision, FitObserver* observer,
                    std::ostringstream& report, FitResult::Fields& fields)
{
    // FreeFit borrows addresses inside `fields`, so `fields` must not be replaced until
    // MakeDesignTests has returned.
    FreeFit free;
    free.solution = &fields.solution;
    free.stdDevs = &fields.stdDevs;
    free.correlations = &fields.correlations;
    // Multiplying the variance by its degrees of freedom gives back the sum of squares: 0.5 with 8
    // degrees of freedom gives 4.
    free.omega = fields.variance * double(fields.degreesOfFreedom);
    free.degreesOfFreedom = fields.degreesOfFreedom;
    free.line = fields.line ? &*fields.line : nullptr;
    bool cancelled = false;
    fields.designTests =
        MakeDesignTests(points, fields.shape, fields.settings, free, observer, cancelled, precision);
    if (cancelled) {
        const std::string line = ReportWriter::FailureLine(FitStatus::Cancelled, std::string());
        report << line << std::endl;
        // Starts from empty fields so that no unknowns or statistics of the completed fit survive
        // under a Cancelled status. The report stream is separate and keeps the text written
        // before.
        FitResult::Fields stopped;
        stopped.shape = fields.shape;
        stopped.verbosity = fields.verbosity;
        stopped.settings = fields.settings;
        stopped.status = FitStatus::Cancelled;
        stopped.message = line;
        fields = std::move(stopped);
        return;
    }
    ReportWriter::HeldAndDesignTests(report, fields.verbosity, fields.shape,
                                     fields.settings.designValues[fields.shape], fields.designTests);
}

} // namespace

FitResult Fit(const std::vector<double>& points, FitShape shape, std::int32_t verbosity,
              const FitSettings& settings, FitObserver* observer)
{
    return Fit(points, PointData(), shape, verbosity, settings, observer);
}

FitResult Fit(const std::vector<double>& points, const PointData& data, FitShape shape, std::int32_t verbosity,
              const FitSettings& settings, FitObserver* observer)
{
    // Both paths go through WithPointsNamed with the full point count, half the number of
    // coordinates.
    if (settings.varianceComponents)
        return WithPointsNamed(FitVarianceComponents(points, data, shape, verbosity, settings, observer),
                               points.size() / 2, data);
    return WithPointsNamed(FitUsedPoints(points, data, shape, verbosity, settings, observer), points.size() / 2,
                           data);
}

// Runs the engine inside a block of its own, so that its working record is released before the
// design tests start further fits. The outcome leaves that block only through `fields` and
// `report`.
FitResult PlainFit(const std::vector<double>& points, FitShape shape, std::int32_t verbosity,
                   const FitSettings& settings, FitObserver* observer,
                   const std::vector<std::int32_t>* pointNumbers, const PointPrecision* precision,
                   const std::vector<std::string>* ids)
{
    FitResult::Fields fields;
    fields.shape = shape;
    fields.verbosity = verbosity;
    fields.settings = settings;
    const bool pointResults = settings.pointResults;

    // Integer division ignores an unpaired last coordinate: 7 values count as 3 points.
    const std::size_t n = points.size() / 2;
    std::ostringstream report;
    {
        std::vector<double> adjusted;
        FitData request;
        request.pointCount = std::int32_t(n);
        // The record serves as result too, hence the non-const pointer; the
        // engine only reads a request's points.
        request.points = n == 0 ? nullptr : const_cast<double*>(points.data());
        request.verbosity = verbosity;

        FitData data;
        // The failures the engine cannot report itself end the report here.
        const auto fail = [&](FitStatus status, const std::string& line) {
            report << line << std::endl;
            data.status = status;
            data.message = line;
        };
        bool solved = false;
        std::unique_ptr<BestFit> engine;
        try {
            // Sized inside the try, so that running out of memory here is also reported as a
            // result. The buffer must not be resized after this, because data.points keeps its
            // address.
            adjusted.resize(pointResults ? 2 * n : 0);
            data.points = pointResults ? adjusted.data() : nullptr;
            data.wantAdjusted = pointResults ? 1 : 0;
            data.wantResiduals = pointResults ? 1 : 0;
            data.wantPointStatistics = pointResults && settings.pointStatistics ? 1 : 0;
            FitOptions options = settings.Options(observer);
            // designValues is indexed by the figure, so a value outside the table must not reach
            // it; such a fit goes on without held values, and a null engine ends it as
            // UnknownFigure.
            if (FindFigure(shape) != nullptr)
                options.held = settings.designValues[shape].held;
            options.pointNumbers = pointNumbers;
            options.precision = precision;
            options.pointIds = ids;
            engine = CreateBestFit(shape, report, options);
            if (engine == nullptr)
                fail(FitStatus::UnknownFigure, "No solution. Unknown figure.");
            else
                solved = engine->Solve(request, data);
        } catch (const std::out_of_range&) {
            // The line model's only error, reported as the program's
            // document reports it: after whatever was written so far.
            fail(FitStatus::SameX, "No solution. All points share one x value.");
        } catch (const std::bad_alloc&) {
            fail(FitStatus::OutOfMemory,
                 "No solution. Not enough memory to adjust " + std::to_string(n) + " points.");
        }
        // Copied whether or not the fit was solved, since a failed one has nothing else to hand
        // over.
        fields.status = data.status;
        fields.message = data.message;

        // The engine's own arrays go first, so that the result's do not add
        // up to more than the fit itself needed.
        engine.reset();
        if (solved) {
            try {
                TakeSolution(data, std::move(adjusted), n, fields);
            } catch (const std::bad_alloc&) {
                const std::string line = "No solution. Not enough memory to adjust " + std::to_string(n) + " points.";
                report << line << std::endl;
                // TakeSolution may have stopped halfway with Converged already set, so the partly
                // filled fields are discarded and only the request and the failure are kept.
                FitResult::Fields failed;
                failed.shape = shape;
                failed.verbosity = verbosity;
                failed.settings = settings;
                failed.status = FitStatus::OutOfMemory;
                failed.message = line;
                fields = std::move(failed);
            }
        }
    }
    // Tests the status rather than the engine's answer, because taking the solution over may have
    // failed since.
    if (precision != nullptr && fields.status == FitStatus::Converged)
        AddPrecisionResults(report, fields);
    // The FindFigure check has to come before the lookup in designValues, which it keeps in range.
    if (fields.status == FitStatus::Converged && FindFigure(shape) != nullptr &&
        !settings.designValues[shape].Empty())
        AddDesignTests(points, precision, observer, report, fields);
    // Read last, since the steps above still append to the stream, even when they replace
    // `fields`.
    fields.report = report.str();
    return FitResult(std::move(fields));
}

std::vector<std::string> FitResult::Lines() const
{
    return ReportLines(m.report);
}

const std::vector<double>& FitResult::Values(const SharedDoubles& values)
{
    // A static, because the caller receives a reference that must outlive this call.
    static const std::vector<double> kNone;
    return values != nullptr ? *values : kNone;
}

SharedDoubles FitResult::Shared(const SharedDoubles& values)
{
    // One empty vector shared by all callers, so they can dereference the pointer without a null
    // check.
    static const SharedDoubles kNone = std::make_shared<const std::vector<double>>();
    return values != nullptr ? values : kNone;
}

FitResult RefusedFit(FitShape shape, std::int32_t verbosity, const FitSettings& settings, const std::string& why)
{
    FitResult::Fields fields;
    fields.shape = shape;
    fields.verbosity = verbosity;
    fields.settings = settings;
    fields.status = FitStatus::Rejected;
    fields.message = "No solution. " + why;
    // The report ends its line, the message does not, as with the other failures.
    fields.report = fields.message + "\n";
    return FitResult(std::move(fields));
}

// Cuts at each line feed and resumes behind it. "a\n\nb\n" gives "a", "" and "b"; the start is
// then 5, the text's size, and the loop ends without a trailing empty line.
std::vector<std::string> ReportLines(const std::string& report)
{
    std::vector<std::string> lines;
    std::string::size_type start = 0;
    while (start < report.size()) {
        const auto end = report.find('\n', start);
        // The last line has no line feed, so what remains is taken whole.
        if (end == std::string::npos) {
            lines.push_back(report.substr(start));
            break;
        }
        lines.push_back(report.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}
