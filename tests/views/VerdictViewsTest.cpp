// The form's verdict views against a real document: the results panel,
// the residual tab and the plot's confidence region follow every fit, and
// a fit without a solution says why in both.
#include <gtest/gtest.h>

#include <QLabel>
#include <QTabWidget>

#include "document/CHalvemorrinDoc.h"
#include "document/ReportSink.h"
#include "engine/ConfidenceRegion.h"
#include "views/CHalvemorrinView.h"
#include "views/PlotWnd.h"
#include "views/ResidualWnd.h"
#include "views/ResultsPanel.h"
#include "ViewsTestSupport.h"

namespace {

class QuietSink : public ReportSink {
public:
    void ClearReport() override {}
    void AppendReportLine(const std::string&) override {}
};

class VerdictViewsTest : public ::testing::Test {
protected:
    VerdictViewsTest() : view(&doc)
    {
        doc.SetReportSink(&sink);
        view.resize(1000, 600);
        view.show();
        view.OnInitialUpdate();
        SettleLayouts();
    }

    void FitGgs(FitShape figure)
    {
        doc.m_points = {1, 7, 2, 6, 5, 8, 7, 7, 9, 5, 3, 7};
        doc.m_settings.method = FitMethod::Orthogonal;
        doc.m_shape = figure;
        doc.RunAdjustment();
        SettleLayouts();
    }

    QuietSink sink;
    CHalvemorrinDoc doc;
    CHalvemorrinView view;
};

TEST_F(VerdictViewsTest, ThePlotSharesItsPlaceWithTheResidualTab)
{
    QTabWidget* tabs = view.PlotTabs();
    ASSERT_EQ(tabs->count(), 2);
    EXPECT_EQ(tabs->widget(0), view.Plot());
    EXPECT_EQ(tabs->widget(1), view.ResidualView());
    EXPECT_EQ(tabs->tabText(1), "Residuals");
    EXPECT_EQ(tabs->currentIndex(), 0);
}

TEST_F(VerdictViewsTest, EachFitRefillsThePanelAndTheResidualView)
{
    FitGgs(Circle);
    const auto result = doc.Result();
    ASSERT_TRUE(result && result->Solved());
    EXPECT_EQ(view.Results()->Shown().unknowns.size(), 3u);
    EXPECT_TRUE(view.Results()->Shown().unknowns[0].value.startsWith("4.7"));
    const ResidualSeries& series = view.ResidualView()->Renderer().Series();
    ASSERT_EQ(series.along.size(), 6u);
    EXPECT_EQ(series.figure, Circle);
    EXPECT_EQ(series.method, FitMethod::Orthogonal);
    EXPECT_EQ(series.sigma, result->StdDev());
    EXPECT_EQ(*series.residuals, result->Residuals());

    // Two points sharing one x fit no line: the panel and the residual view
    // give the reason, and nothing of the circle stays.
    doc.m_points = {2, 1, 2, 5, 2, 9};
    doc.m_settings.method = FitMethod::Condition;
    doc.m_shape = Line;
    doc.RunAdjustment();
    SettleLayouts();
    ASSERT_FALSE(doc.Result()->Solved());
    const QString reason = QString::fromStdString(doc.Result()->Message());
    EXPECT_TRUE(reason.startsWith("No solution."));
    EXPECT_EQ(view.Results()->Headline()->text(), reason);
    EXPECT_TRUE(view.Results()->Shown().unknowns.empty());
    EXPECT_TRUE(view.ResidualView()->Renderer().Series().Empty());
    EXPECT_FALSE(view.Plot()->Renderer().HasConfidence());
}

TEST_F(VerdictViewsTest, TheConfidenceRegionFollowsTheSwitchAndTheFigure)
{
    FitGgs(Circle);
    EXPECT_FALSE(view.ConfidenceShown());
    EXPECT_FALSE(view.Plot()->Renderer().HasConfidence());
    view.SetConfidenceShown(true);
    ASSERT_TRUE(view.Plot()->Renderer().HasConfidence());
    const ConfidenceEllipse& shown = view.Plot()->Renderer().ConfidenceEllipseShown();
    // The axes from the result's own 2 x 2 covariance, here by its
    // characteristic polynomial: lambda² - (a + c) lambda + (ac - b²) = 0.
    const auto result = doc.Result();
    const double sx = result->StdDevs()[0];
    const double sy = result->StdDevs()[1];
    const double rho = result->Correlations()[1];
    const double a = sx * sx, c = sy * sy, b = rho * sx * sy;
    const double root = std::sqrt((a + c) * (a + c) - 4 * (a * c - b * b));
    const double f = result->DegreesOfFreedom();
    const double k2 = 2 * f / 2 * (std::pow(0.05, -2 / f) - 1);
    EXPECT_NEAR(shown.semiMajor, std::sqrt(k2 * (a + c + root) / 2), 1e-9);
    EXPECT_NEAR(shown.semiMinor, std::sqrt(k2 * (a + c - root) / 2), 1e-9);
    EXPECT_DOUBLE_EQ(shown.centreX, result->Solution()[0]);

    // A refit keeps it; a line gets a band instead; off takes it away.
    FitGgs(Line);
    ASSERT_TRUE(view.Plot()->Renderer().HasConfidence());
    EXPECT_TRUE(view.Plot()->Renderer().ConfidenceBandShown().valid);
    EXPECT_FALSE(view.Plot()->Renderer().ConfidenceEllipseShown().valid);
    // And the plot's copy for files and paper draws the same.
    EXPECT_TRUE(view.Plot()->Picture().HasConfidence());
    view.SetConfidenceShown(false);
    EXPECT_FALSE(view.Plot()->Renderer().HasConfidence());
}

} // namespace
