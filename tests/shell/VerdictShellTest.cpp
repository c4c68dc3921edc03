// The window's verdict: a failed fit says why in the status bar (not
// "Ready"), the results panel is docked beside the output pane, and View ›
// Confidence Regions is kept in the settings.
#include "ShellTestSupport.h"

#include <QActionGroup>
#include <QDir>
#include <QDockWidget>
#include <QLabel>
#include <QTabWidget>
#include <QTest>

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

// The residual vectors' factor is the user's, applied to the plot, named in
// its legend and kept for the next start.
TEST_F(VerdictShellTest, TheResidualVectorsFactorIsChosenAndKept)
{
    {
        auto app = Start(QStringLiteral(HALVEMORRIN_EXAMPLES "/circle.txt"));
        ASSERT_NE(app, nullptr);
        QActionGroup* scales = app->MainFrame()->ResidualScaleGroup();
        ASSERT_NE(scales->checkedAction(), nullptr);
        EXPECT_EQ(scales->checkedAction()->data().toDouble(), -1.0);
        const PlotRenderer& renderer = app->MainFrame()->View()->Plot()->Renderer();
        for (QAction* scale : scales->actions()) {
            if (scale->data().toDouble() != 100.0)
                continue;
            scale->trigger();
        }
        EXPECT_EQ(renderer.ResidualScale(), 100.0);
        for (QAction* scale : scales->actions())
            if (scale->data().toDouble() == 0.0)
                scale->trigger();
        EXPECT_EQ(renderer.ResidualScale(), 0.0);
        for (QAction* scale : scales->actions())
            if (scale->data().toDouble() == 1000.0)
                scale->trigger();
        app->Settings().Sync();
    }
    EXPECT_EQ(Stored(QStringLiteral("View/ResidualScale")).toDouble(), 1000.0);
    auto again = Start();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->MainFrame()->ResidualScaleGroup()->checkedAction()->data().toDouble(), 1000.0);
    EXPECT_EQ(again->MainFrame()->View()->Plot()->Renderer().ResidualScale(), 1000.0);

    // A stored value that is no factor is the default again.
    again.reset();
    Store(QStringLiteral("View/ResidualScale"), QStringLiteral("huge"));
    auto third = Start();
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third->MainFrame()->ResidualScaleGroup()->checkedAction()->data().toDouble(), -1.0);
}

// The example circle fitted orthogonally with its confidence ellipse, at the
// sizes users tried: the panel's rows are whole and both tabs draw. Set
// HALVEMORRIN_SCREENSHOT_DIR to have the plot and residual tabs written as
// verdict-plot-WxH.png and verdict-residuals-WxH.png.
TEST_F(VerdictShellTest, ThePanelAndBothTabsAreReadableAtTheSizesUsersTried)
{
    auto app = Start(QStringLiteral(HALVEMORRIN_EXAMPLES "/circle.txt"));
    ASSERT_NE(app, nullptr);
    CMainFrame& frame = *app->MainFrame();
    CHalvemorrinDoc& doc = *app->Document();
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    frame.ConfidenceAction()->setChecked(true);
    doc.m_settings.method = FitMethod::Orthogonal;
    doc.m_settings.aprioriSigma = 0.5;
    doc.m_shape = Circle;
    doc.RunAdjustment();
    ASSERT_TRUE(doc.Result()->Solved());
    const QString dir = qEnvironmentVariable("HALVEMORRIN_SCREENSHOT_DIR");
    for (const QSize size : {QSize(1600, 1000), QSize(1024, 768)}) {
        SCOPED_TRACE(size.width());
        frame.resize(size);
        for (int tab = 0; tab < 2; ++tab) {
            frame.View()->PlotTabs()->setCurrentIndex(tab);
            for (int i = 0; i < 10; ++i)
                QApplication::processEvents();
            // Every row of the panel shows its whole text.
            for (const QLabel* label : frame.View()->Results()->findChildren<QLabel*>())
                if (label->isVisible() && !label->wordWrap())
                    EXPECT_GE(label->width(), label->sizeHint().width()) << label->text().toStdString();
            if (!dir.isEmpty()) {
                const QString name = QString(tab == 0 ? "verdict-plot-%1x%2.png" : "verdict-residuals-%1x%2.png")
                                         .arg(size.width())
                                         .arg(size.height());
                EXPECT_TRUE(frame.grab().save(QDir(dir).filePath(name)));
            }
        }
    }
}

} // namespace
