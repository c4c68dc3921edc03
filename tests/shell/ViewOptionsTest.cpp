// Tools > Options and the window's own settings: the dialog shows the
// view's angle unit and whether clicks still ask, and OK hands both back to
// the view; the unit is kept for the next start, the click questions ask
// again once the box is ticked after a "Don't ask me again". Set
// HALVEMORRIN_SCREENSHOT_DIR to have the window with an ellipse in degrees
// and the Options dialog written there.
#include "ShellTestSupport.h"

#include <QComboBox>
#include <QDir>
#include <QTest>

#include <cmath>
#include <string>

#include "document/COptionsDlg.h"
#include "views/CHalvemorrinView.h"
#include "views/ConfirmationMessageBox.h"
#include "views/ResultsPanel.h"
#include "views/SolutionGrid.h"

namespace {

class ViewOptionsTest : public ShellTest {
protected:
    // Starts with an Options dialog that records what it is offered and
    // answers with `answer` (OK), or cancels when there is none.
    std::unique_ptr<CHalvemorrinApp> StartWithOptions(const QString& file = QString())
    {
        ShellPrompts p = prompts.Make();
        p.runOptionsDialog = [this](QWidget*, OptionsSettings& settings) {
            offered.push_back(settings);
            if (!answer)
                return false;
            settings.angleUnit = answer->angleUnit;
            settings.askClicks = answer->askClicks;
            return true;
        };
        auto app = std::make_unique<CHalvemorrinApp>(std::make_unique<AppSettings>(SettingsPath()), std::move(p));
        WindowArguments commandLine;
        commandLine.fileName = file;
        if (!app->InitInstance(commandLine))
            return nullptr;
        return app;
    }

    void Options(CHalvemorrinApp& app) { app.MainFrame()->Action(CommandId::ToolsOptions)->trigger(); }

    std::vector<OptionsSettings> offered;
    std::optional<OptionsSettings> answer;
};

TEST_F(ViewOptionsTest, TickingTheBoxAsksAgainAfterDontAskMeAgain)
{
    auto app = StartWithOptions();
    ASSERT_NE(app, nullptr);
    CHalvemorrinView& view = *app->MainFrame()->View();
    int asked = 0;
    // Yes, and "Don't ask me again" ticked.
    view.SetConfirmationBox([&asked](QWidget*, const QString&, const QString&) {
        ++asked;
        return ConfirmationMessageBox::kAnswerYes | ConfirmationMessageBox::kDontAskAgain;
    });
    view.OnAddObservation(1, 2);
    view.OnRemoveObservation(1, 2);
    view.OnAddObservation(3, 4);
    view.OnRemoveObservation(3, 4);
    EXPECT_EQ(asked, 2);

    // The dialog shows that clicks no longer ask; Cancel changes nothing.
    Options(*app);
    ASSERT_EQ(offered.size(), 1u);
    EXPECT_FALSE(offered[0].askClicks);
    view.OnAddObservation(5, 6);
    EXPECT_EQ(asked, 2);

    // Ticked on OK: both questions ask again, and the dialog says so.
    OptionsSettings ticked;
    ticked.askClicks = true;
    answer = ticked;
    Options(*app);
    EXPECT_TRUE(view.AsksClicks());
    view.SetConfirmationBox([&asked](QWidget*, const QString&, const QString&) {
        ++asked;
        return ConfirmationMessageBox::kAnswerNo;
    });
    const std::size_t points = app->Document()->m_points.size();
    view.OnAddObservation(7, 8);
    view.OnRemoveObservation(7, 8);
    EXPECT_EQ(asked, 4);
    EXPECT_EQ(app->Document()->m_points.size(), points);
    answer.reset();
    Options(*app);
    ASSERT_EQ(offered.size(), 3u);
    EXPECT_TRUE(offered[2].askClicks);

    // Cleared on OK: the clicks go ahead without a question.
    OptionsSettings cleared;
    cleared.askClicks = false;
    answer = cleared;
    Options(*app);
    view.OnAddObservation(9, 10);
    EXPECT_EQ(asked, 4);
    EXPECT_EQ(app->Document()->m_points.size(), points + 2);
}

TEST_F(ViewOptionsTest, TheAngleUnitIsTheViewsAndKeptForTheNextStart)
{
    const QString file = WriteFile("ellipse.txt", QByteArray::fromStdString([] {
        std::string text = "16\n";
        for (int i = 0; i < 16; ++i) {
            const double t = 0.7 + 6.283185307179586 * i / 16;
            const double u = 10 * std::cos(t);
            const double v = 5 * std::sin(t);
            text += std::to_string(3 + u * std::cos(3.0) - v * std::sin(3.0)) + "," +
                    std::to_string(-2 + u * std::sin(3.0) + v * std::cos(3.0)) + "\n";
        }
        return text;
    }()));
    {
        auto app = StartWithOptions(file);
        ASSERT_NE(app, nullptr);
        CHalvemorrinView& view = *app->MainFrame()->View();
        view.ShapeCombo()->setCurrentIndex(Ellipse);
        ASSERT_EQ(view.SolutionGridCtrl()->DisplayText(-1, 4), QStringLiteral("Ellipse rotation (radians)"));
        // The condition method's 3 + pi, shown as the 3 it stands for.
        EXPECT_NEAR(view.SolutionGridCtrl()->DisplayText(0, 4).toDouble(), 3.0, 1e-5);

        OptionsSettings degrees;
        degrees.angleUnit = AngleUnit::Degrees;
        answer = degrees;
        Options(*app);
        ASSERT_EQ(offered.size(), 1u);
        EXPECT_EQ(offered[0].angleUnit, AngleUnit::Radians);
        EXPECT_EQ(view.AngleUnitShown(), AngleUnit::Degrees);
        EXPECT_EQ(Stored(QStringLiteral("View/AngleUnit")).toString(), QStringLiteral("deg"));
        EXPECT_EQ(view.SolutionGridCtrl()->DisplayText(-1, 4), QString::fromUtf8("Ellipse rotation (°)"));
        EXPECT_NEAR(view.SolutionGridCtrl()->DisplayText(0, 4).toDouble(), 171.887339, 1e-5);
        const ResultsPanel::Summary& panel = view.Results()->Shown();
        ASSERT_EQ(panel.unknowns.size(), 5u);
        EXPECT_EQ(panel.unknowns[4].name, QString::fromUtf8("Ellipse rotation (°)"));

        const QString dir = qEnvironmentVariable("HALVEMORRIN_SCREENSHOT_DIR");
        if (!dir.isEmpty()) {
            CMainFrame& frame = *app->MainFrame();
            frame.resize(1200, 800);
            frame.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
            for (int i = 0; i < 10; ++i)
                QApplication::processEvents();
            EXPECT_TRUE(frame.grab().save(QDir(dir).filePath("window-ellipse-degrees.png")));
            OptionsSettings shown;
            shown.figure = Ellipse;
            shown.angleUnit = AngleUnit::Degrees;
            shown.askClicks = false;
            COptionsDlg dialog(&shown, &frame);
            dialog.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
            EXPECT_TRUE(dialog.grab().save(QDir(dir).filePath("options-dialog.png")));
        }
        app->Document()->SetModifiedFlag(false);
        ASSERT_TRUE(Quit(*app));
    }

    // The next start shows degrees again and offers them.
    auto app = StartWithOptions();
    ASSERT_NE(app, nullptr);
    EXPECT_EQ(app->MainFrame()->View()->AngleUnitShown(), AngleUnit::Degrees);
    answer.reset();
    Options(*app);
    ASSERT_EQ(offered.size(), 2u);
    EXPECT_EQ(offered[1].angleUnit, AngleUnit::Degrees);
    // Another text in the settings is radians.
    Store(QStringLiteral("View/AngleUnit"), QStringLiteral("furlongs"));
    EXPECT_EQ(AppSettings(SettingsPath()).AngleUnitShown(), AngleUnit::Radians);
}

} // namespace
