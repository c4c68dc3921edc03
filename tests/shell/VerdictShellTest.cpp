// The window's verdict: a failed fit says why in the status bar (not
// "Ready"), the results panel is docked beside the output pane, and View ›
// Confidence Regions is kept in the settings.
#include "ShellTestSupport.h"

#include <QDockWidget>
#include <QLabel>

#include "document/CHalvemorrinDoc.h"
#include "views/CHalvemorrinView.h"
#include "views/PlotWnd.h"
#include "views/ResultsPanel.h"

namespace {

class VerdictShellTest : public ShellTest {};

TEST_F(VerdictShellTest, AFailedFitSaysWhyInTheStatusBarUntilAFitSucceeds)
{
    auto app = Start();
    ASSERT_NE(app, nullptr);
    CMainFrame& frame = *app->MainFrame();
    CHalvemorrinDoc& doc = *app->Document();
    EXPECT_EQ(frame.MessageArea()->text(), "Ready");

    doc.m_points = {2, 1, 2, 5, 2, 9};
    doc.m_shape = Line;
    doc.RunAdjustment();
    ASSERT_FALSE(doc.Result()->Solved());
    const QString reason = QString::fromStdString(doc.Result()->Message());
    ASSERT_TRUE(reason.startsWith("No solution."));
    EXPECT_EQ(frame.MessageArea()->text(), reason);
    EXPECT_EQ(frame.View()->Results()->Headline()->text(), reason);

    // A refill without a new fit keeps the reason; a solution clears it.
    frame.View()->OnUpdate();
    EXPECT_EQ(frame.MessageArea()->text(), reason);
    doc.m_points = {0, 0, 1, 1, 2, 2.5};
    doc.RunAdjustment();
    ASSERT_TRUE(doc.Result()->Solved());
    EXPECT_EQ(frame.MessageArea()->text(), "Ready");
}

TEST_F(VerdictShellTest, TheResultsPanelIsDockedBesideTheOutputPane)
{
    auto app = Start(QStringLiteral(HALVEMORRIN_EXAMPLES "/circle.txt"));
    ASSERT_NE(app, nullptr);
    CMainFrame& frame = *app->MainFrame();
    QDockWidget* dock = frame.ResultsDock();
    ASSERT_NE(dock, nullptr);
    EXPECT_EQ(dock->widget(), frame.View()->Results());
    EXPECT_EQ(frame.dockWidgetArea(dock), Qt::BottomDockWidgetArea);
    EXPECT_TRUE(frame.View()->Results()->Headline()->text().startsWith("Solved"));
}

TEST_F(VerdictShellTest, TheConfidenceSwitchIsKeptInTheSettings)
{
    {
        auto app = Start(QStringLiteral(HALVEMORRIN_EXAMPLES "/circle.txt"));
        ASSERT_NE(app, nullptr);
        QAction* toggle = app->MainFrame()->ConfidenceAction();
        EXPECT_FALSE(toggle->isChecked());
        EXPECT_FALSE(app->MainFrame()->View()->ConfidenceShown());
        toggle->trigger();
        EXPECT_TRUE(app->MainFrame()->View()->ConfidenceShown());
        EXPECT_TRUE(app->MainFrame()->View()->Plot()->Renderer().HasConfidence());
        app->Settings().Sync();
    }
    EXPECT_TRUE(Stored(QStringLiteral("View/ConfidenceRegions")).toBool());
    auto again = Start();
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(again->MainFrame()->ConfidenceAction()->isChecked());
    EXPECT_TRUE(again->MainFrame()->View()->ConfidenceShown());
}

} // namespace
