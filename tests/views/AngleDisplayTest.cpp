// Angle units in the window: the solution grid's rotation row and its
// standard deviation, and the Results panel's rotation and bearing, in
// radians, degrees or gon, the rotation reduced to half a turn so that one
// ellipse shows one rotation from both methods.
#include <gtest/gtest.h>

#include <QApplication>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/Fit.h"
#include "views/AngleDisplay.h"
#include "views/ResultsPanel.h"
#include "views/SolutionGrid.h"

namespace {

constexpr double kPi = 3.141592653589793;

// 16 points of the ellipse centred at (3, -2), semi-axes 10 and 5, turned
// by 3 radians: the condition method gives 3 + pi, the orthogonal 3.
std::vector<double> Ellipse3()
{
    std::vector<double> points;
    for (int i = 0; i < 16; ++i) {
        const double t = 0.7 + 2 * kPi * i / 16;
        const double u = 10 * std::cos(t);
        const double v = 5 * std::sin(t);
        points.push_back(3 + u * std::cos(3.0) - v * std::sin(3.0));
        points.push_back(-2 + u * std::sin(3.0) + v * std::cos(3.0));
    }
    return points;
}

std::shared_ptr<const FitResult> Fitted(const std::vector<double>& points, FitShape shape, FitMethod method)
{
    FitSettings settings;
    settings.method = method;
    return std::make_shared<const FitResult>(Fit(points, shape, 1, settings));
}

struct UnitCase {
    AngleUnit unit;
    const char* label;
    double perRadian;
};

const UnitCase kUnits[] = {
    {AngleUnit::Radians, "Ellipse rotation (radians)", 1},
    {AngleUnit::Degrees, "Ellipse rotation (°)", 180 / kPi},
    {AngleUnit::Gon, "Ellipse rotation (gon)", 200 / kPi},
};

TEST(AngleDisplay, TheGridShowsOneEllipsesRotationAlikeForBothMethodsInEachUnit)
{
    const std::vector<double> points = Ellipse3();
    const auto condition = Fitted(points, Ellipse, FitMethod::Condition);
    const auto orthogonal = Fitted(points, Ellipse, FitMethod::Orthogonal);
    ASSERT_TRUE(condition->Solved());
    ASSERT_TRUE(orthogonal->Solved());
    // What the adjustment gives stays: a half turn apart.
    ASSERT_NEAR(condition->Solution()[4] - orthogonal->Solution()[4], kPi, 1e-6);

    SolutionGrid grid;
    grid.resize(300, 200);
    grid.Attach();
    for (const UnitCase& c : kUnits) {
        SCOPED_TRACE(c.label);
        grid.SetAngleUnit(c.unit);
        for (const auto& result : {condition, orthogonal}) {
            grid.SetData(Ellipse, 6, result->Solution(), result->StdDevs());
            ASSERT_EQ(grid.RowCount(), 5);
            EXPECT_EQ(grid.DisplayText(-1, 4), QString::fromUtf8(c.label));
            EXPECT_EQ(grid.DisplayText(-1, 0), QStringLiteral("Centre X"));
            EXPECT_NEAR(grid.DisplayText(0, 4).toDouble(), 3.0 * c.perRadian, 0.5e-6);
            EXPECT_NEAR(grid.DisplayText(1, 4).toDouble(), result->StdDevs()[4] * c.perRadian, 0.5e-6);
            // Lengths are lengths whatever the unit.
            EXPECT_NEAR(grid.DisplayText(0, 2).toDouble(), 10, 0.5e-6);
        }
    }
}

TEST(AngleDisplay, AValueWrittenAsTheHalfTurnIsShownAsZero)
{
    struct Case {
        double radians;
        AngleUnit unit;
        int places;
        double shown;
    };
    const Case cases[] = {
        // 180 - 2.9e-7 degrees is written 180.000000 with six decimals,
        // 180 - 5.7e-7 is not, nor is the first with twelve.
        {kPi - 5e-9, AngleUnit::Degrees, 6, 0},
        {kPi - 1e-8, AngleUnit::Degrees, 6, 180 - 1e-8 * 180 / kPi},
        {kPi - 5e-9, AngleUnit::Degrees, 12, 180 - 5e-9 * 180 / kPi},
        {kPi - 1e-3, AngleUnit::Radians, 2, 0},
        {kPi - 1e-3, AngleUnit::Radians, 3, kPi - 1e-3},
        {2 * kPi + 0.5, AngleUnit::Gon, 6, 0.5 * 200 / kPi},
        {-kPi / 2, AngleUnit::Degrees, 6, 90},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.radians);
        EXPECT_NEAR(ShownRotation(c.radians, c.unit, c.places), c.shown, 1e-12);
    }
}

TEST(AngleDisplay, TheResultsPanelNamesTheUnitOfTheRotationAndTheBearing)
{
    const auto ellipse = Fitted(Ellipse3(), Ellipse, FitMethod::Condition);
    ResultsPanel panel;
    panel.SetAngleUnit(AngleUnit::Degrees);
    panel.SetResult(ellipse, 4);
    const ResultsPanel::Summary& shown = panel.Shown();
    ASSERT_EQ(shown.unknowns.size(), 5u);
    EXPECT_EQ(shown.unknowns[4].name, QString::fromUtf8("Ellipse rotation (°)"));
    EXPECT_TRUE(shown.unknowns[4].value.startsWith(QString::fromUtf8("171.8873 ± ")))
        << shown.unknowns[4].value.toStdString();

    // A north-south line, which has no gradient, has its bearing: north,
    // 0 in every unit, with its standard deviation.
    std::vector<double> points;
    for (int i = 0; i < 8; ++i) {
        points.push_back(5 + (i % 2 == 0 ? 0.01 : -0.01) * (i % 4 < 2 ? 1 : -1));
        points.push_back(i);
    }
    const auto line = Fitted(points, Line, FitMethod::Orthogonal);
    ASSERT_TRUE(line->Solved());
    ASSERT_TRUE(line->BearingOfLine().has_value());
    for (const UnitCase& c : kUnits) {
        SCOPED_TRACE(c.label);
        panel.SetAngleUnit(c.unit);
        panel.SetResult(line, 6);
        const std::vector<ResultsPanel::Row>& rows = panel.Shown().unknowns;
        ASSERT_EQ(rows.size(), 3u);
        EXPECT_EQ(rows[2].name, BearingLabel(c.unit));
        const double bearing = ShownRotation(line->BearingOfLine()->bearing, AngleUnit::Radians, 17);
        EXPECT_NEAR(rows[2].value.section(QStringLiteral(" ± "), 0, 0).toDouble(), bearing * c.perRadian, 0.5e-6);
        EXPECT_NEAR(rows[2].value.section(QStringLiteral(" ± "), 1).toDouble(),
                    line->BearingOfLine()->bearingStdDev * c.perRadian, 0.5e-6);
    }
}

} // namespace
