// The results CSV of named points: a name column ahead of the rest, which
// Import reads back as the names, and the table unchanged without names.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "document/PointList.h"
#include "document/ResultsCsv.h"
#include "engine/Fit.h"

namespace {

// Gander, Golub and Strebel's circle.
const std::vector<double> kGgs = {1, 7, 2, 6, 5, 8, 7, 7, 9, 5, 3, 7};

FitResult Orthogonal(const PointData& data)
{
    FitSettings settings;
    settings.method = FitMethod::Orthogonal;
    return Fit(kGgs, data, Circle, 1, settings);
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    EXPECT_EQ(start, text.size()) << "the text ends without a line end";
    return lines;
}

TEST(ResultsCsvNames, NamedPointsLeadWithTheirNamesAndTheRestIsAsWithout)
{
    PointData named;
    named.ids = {"K1", "K2", "A,7", "say \"x\"", "K5", "P-106"};
    const FitResult plainFit = Orthogonal(PointData());
    const std::string plain = ResultsCsvText(kGgs, &plainFit);
    const FitResult namedFit = Orthogonal(named);
    ASSERT_TRUE(namedFit.Solved());
    const std::vector<std::string> without = Lines(plain);
    const std::vector<std::string> with = Lines(ResultsCsvText(kGgs, &namedFit));
    ASSERT_EQ(with.size(), without.size());

    // Without names the heading is the one the table always had.
    std::size_t heading = 0;
    while (heading < without.size() && without[heading][0] == '#')
        ++heading;
    ASSERT_LT(heading, without.size());
    EXPECT_EQ(without[heading], "id,x,y,adjusted_x,adjusted_y,residual,standardized_residual,redundancy,flagged");
    EXPECT_EQ(with[heading], "name," + without[heading]);
    EXPECT_EQ(without[heading + 1].substr(0, 6), "1,1,7,");

    // Each row is the row without names behind its name, quoted as a CSV
    // cell where it holds a comma or a quote.
    const char* const cells[] = {"K1", "K2", "\"A,7\"", "\"say \"\"x\"\"\"", "K5", "P-106"};
    for (std::size_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(with[heading + 1 + i], std::string(cells[i]) + "," + without[heading + 1 + i]);
    }
    // The comment lines are the same.
    for (std::size_t i = 0; i < heading; ++i)
        EXPECT_EQ(with[i], without[i]);
}

TEST(ResultsCsvNames, ImportReadsTheNamesBack)
{
    PointData named;
    named.ids = {"K1", "K2", "K3", "P-104", "105", "Z"};
    const FitResult fit = Orthogonal(named);
    PointListOptions options;
    options.pointData = true;
    const PointListResult read = ReadPointList(ResultsCsvText(kGgs, &fit), options);
    ASSERT_FALSE(read.failed) << read.error.reason;
    EXPECT_EQ(read.points, kGgs);
    EXPECT_EQ(read.data.ids, named.ids);
}

} // namespace
