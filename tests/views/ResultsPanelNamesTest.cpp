// The results panel names the flagged points by the names the points carry.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/Fit.h"
#include "views/ResultsPanel.h"

namespace {

// 24 points around a circle of radius 10, with gross errors of 2 on the
// points at the indices given.
std::vector<double> CircleWithErrors(const std::vector<int>& gross)
{
    std::vector<double> points;
    for (int i = 0; i < 24; ++i) {
        const double t = 6.283185307179586 * i / 24;
        bool bad = false;
        for (const int g : gross)
            bad = bad || g == i;
        const double r = 10.0 + (bad ? 2.0 : 0.01 * ((i % 3) - 1));
        points.insert(points.end(), {r * std::cos(t), r * std::sin(t)});
    }
    return points;
}

QString Flagged(const std::vector<double>& points, const PointData& data, const std::vector<std::int32_t>& expected)
{
    FitSettings settings;
    settings.method = FitMethod::Orthogonal;
    settings.aprioriSigma = 0.01;
    const auto result = std::make_shared<const FitResult>(Fit(points, data, Circle, 1, settings));
    EXPECT_TRUE(result->Solved());
    EXPECT_EQ(result->Outliers(), expected);
    ResultsPanel panel;
    panel.SetResult(result, 3);
    for (const ResultsPanel::Row& row : panel.Shown().statistics)
        if (row.name == QStringLiteral("Flagged points"))
            return row.value;
    ADD_FAILURE() << "no row of flagged points";
    return QString();
}

TEST(ResultsPanelNamesTest, FlaggedPointsAreNamedByTheirNamesWhenTheyHaveThem)
{
    // Names that are not the points' numbers, so that a number shown in
    // place of a name is seen; one with a comma and one with a blank at
    // its end, which would read as other names unquoted.
    PointData named;
    for (int i = 0; i < 24; ++i)
        named.ids.push_back("P-" + std::to_string(101 + i));
    named.ids[8] = "A,7";
    named.ids[16] = "K1 ";
    const std::vector<double> three = CircleWithErrors({1, 8, 16});
    const struct {
        const char* what;
        const PointData* data;
        const char* shown;
    } cases[] = {
        {"names", &named, "3 (points P-102, \"A,7\", \"K1 \")"},
        {"no names", nullptr, "3 (points 2, 9, 17)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Flagged(three, c.data != nullptr ? *c.data : PointData(), {1, 8, 16}).toStdString(), c.shown);
    }

    // One point, and more than the row names.
    EXPECT_EQ(Flagged(CircleWithErrors({4}), named, {4}).toStdString(), "1 (point P-105)");
    EXPECT_EQ(Flagged(CircleWithErrors({0, 3, 6, 9, 12, 15, 18}), named, {0, 3, 6, 9, 12, 15, 18}).toStdString(),
              "7 (points P-101, P-104, P-107, P-110, P-113, …)");
}

} // namespace
