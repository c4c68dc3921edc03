// The heading above a report: what the pane, the report files and --report
// say the report is of.
#include "document/ReportHeading.h"

#include <gtest/gtest.h>

namespace {

TEST(ReportHeading, NamesTheFileFigureMethodSettingsAndTime)
{
    FitSettings orthogonal;
    orthogonal.method = FitMethod::Orthogonal;
    orthogonal.aprioriSigma = 0.005;
    orthogonal.alpha = 0.1;
    orthogonal.alphaOutlier = 1e-5;
    const struct {
        ReportHeading heading;
        std::vector<std::string> lines;
    } table[] = {
        {{"/data/ring.txt", Circle, FitSettings(), "2026-01-02 03:04:05"},
         {"Report of /data/ring.txt", "Figure: Circle, method: condition equations",
          "Settings: σ0 = 1, α = 0.05, α0 = 0.001 (the condition method makes no tests)",
          "Fitted: 2026-01-02 03:04:05"}},
        // The fewest digits that read back exactly: 0.1 is not 0.100000.
        {{"Untitled", Ellipse, orthogonal, "2027-12-31 23:59:59"},
         {"Report of Untitled", "Figure: Ellipse, method: orthogonal distances",
          "Settings: σ0 = 0.005, α = 0.1, α0 = 1e-05", "Fitted: 2027-12-31 23:59:59"}},
    };
    for (const auto& row : table)
        EXPECT_EQ(ReportHeadingLines(row.heading), row.lines);
    EXPECT_EQ(ShortestNumber(0.1 + 0.2), "0.30000000000000004");
}

} // namespace
