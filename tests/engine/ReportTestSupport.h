#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "engine/BestFit.h"

// One adjustment run the way the document makes it: a fresh report stream,
// a request with the points and the verbosity, a result asking for adjusted
// points and residuals.
struct FitRun {
    bool solved = false;
    std::vector<std::string> lines;
    FitData result;
    std::vector<double> adjusted;

    double Unknown(int j) const { return result.solution[j]; }
    double Residual(int i) const { return result.residuals[i]; }
};

inline std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::string::size_type start = 0;
    while (start < text.size()) {
        const auto end = text.find('\n', start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

inline FitRun RunFit(FitShape shape, std::vector<double> points, int verbosity = 1,
                     const FitOptions& options = FitOptions())
{
    FitRun run;
    std::ostringstream report;
    auto engine = CreateBestFit(shape, report, options);

    FitData request;
    request.pointCount = static_cast<std::int32_t>(points.size() / 2);
    request.points = points.empty() ? nullptr : points.data();
    request.verbosity = verbosity;

    run.adjusted.assign(points.size(), 0.0);
    run.result.points = run.adjusted.data();
    run.result.wantAdjusted = 1;
    run.result.wantResiduals = 1;
    run.result.wantPointStatistics = 1;

    run.solved = engine->Solve(request, run.result);
    run.lines = SplitLines(report.str());
    return run;
}

// Values of a line "label<number>" as written to the report.
inline std::string ValueAfter(const std::vector<std::string>& lines, const std::string& label)
{
    for (const auto& line : lines)
        if (line.compare(0, label.size(), label) == 0)
            return line.substr(label.size());
    return "<missing: " + label + ">";
}
