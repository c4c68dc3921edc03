/*
 * Checks the output pane and its report list on their own, without the application: which lines
 * are held and in what order, how wide and how far the list scrolls, and what the copy and popup
 * commands do. A report begins with BeginReport, which takes the heading, and grows through the
 * append calls; the fit before it moves below a separator or is dropped, depending on the keep
 * setting. Appended lines are gathered until the event loop runs, so tests that look at scroll
 * bars process events first, while the list's own queries are used directly after appending.
 */
#include "shell/OutputWnd.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontInfo>
#include <QMainWindow>
#include <QMenu>
#include <QScrollBar>
#include <QTabWidget>

namespace {

// Reads the list row by row through Count and Line, so these are tested along with the order of
// the lines.
std::vector<QString> Lines(const COutputList& list)
{
    std::vector<QString> lines;
    for (int row = 0; row < list.Count(); ++row)
        lines.push_back(list.Line(row));
    return lines;
}

TEST(OutputPane, CaptionTabAndFont)
{
    COutputWnd pane;
    EXPECT_EQ(pane.windowTitle(), "Output");
    auto* tabs = pane.findChild<QTabWidget*>();
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(tabs->count(), 1);
    EXPECT_EQ(tabs->tabText(0), "Best Fit");
    EXPECT_EQ(tabs->tabPosition(), QTabWidget::South);
    // The page in the tab is the report list itself, with no container between them.
    EXPECT_EQ(tabs->widget(0), pane.ReportList());
    // Fixed pitch by what it draws: fontconfig leaves the flag off some
    // monospaced fonts.
    const QFontMetricsF metrics(pane.ReportList()->font());
    // In a proportional font ten i's are far narrower than ten M's, so equal widths show a fixed
    // pitch.
    EXPECT_EQ(metrics.horizontalAdvance(QStringLiteral("iiiiiiiiii")),
              metrics.horizontalAdvance(QStringLiteral("MMMMMMMMMM")));
    EXPECT_EQ(pane.ReportList()->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(pane.ReportList()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
}

TEST(OutputPane, LinesStayInOrderAndSeparate)
{
    COutputList list;
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.HorizontalExtent(), 0);

    list.AppendReportLine("b");
    // Equal neighbours and an empty line must each keep a row of their own: a report uses blank
    // lines, and merging them would shift everything after.
    list.AppendReportLines({"a", "a", "", "c"});
    EXPECT_EQ(Lines(list), (std::vector<QString>{"b", "a", "a", "", "c"}));
}

TEST(OutputPane, ExtentFollowsTheWidestLineAndSurvivesAClearUntilTheNextLine)
{
    COutputList list;
    const std::string wide(300, 'x');
    list.AppendReportLines({"short", wide, "mid-length line"});
    const int wideWidth = list.MeasureLine(QString::fromStdString(wide));
    EXPECT_EQ(list.HorizontalExtent(), wideWidth);
    // One pixel of difference is allowed for rounding between the list's measure and that of the
    // font.
    EXPECT_NEAR(wideWidth, QFontMetrics(list.font()).horizontalAdvance(QString::fromStdString(wide)), 1);

    list.ClearReport();
    EXPECT_EQ(list.Count(), 0);
    // Clearing empties the rows but leaves the extent alone. The next line then sets it from the
    // lines present, so "tiny" replaces the old width instead of being held against it.
    EXPECT_EQ(list.HorizontalExtent(), wideWidth);

    list.AppendReportLine("tiny");
    EXPECT_EQ(list.HorizontalExtent(), list.MeasureLine("tiny"));
}

TEST(OutputPane, AWideLineMakesTheHorizontalScrollBarUsable)
{
    COutputList list;
    list.resize(200, 120);
    list.show();
    list.AppendReportLine(std::string(500, '-'));
    // Lets the gathered line and the layout come through; the scroll range is not settled before
    // that.
    QApplication::processEvents();
    EXPECT_GT(list.horizontalScrollBar()->maximum(), 0);
    // The range ends where the last pixel of the widest line meets the right edge: an extent of
    // 3500 in a viewport of 180 gives a maximum of 3320.
    EXPECT_EQ(list.horizontalScrollBar()->maximum() + list.viewport()->width(),
              list.HorizontalExtent());
}

TEST(OutputPane, ScrollsToTheNewestLine)
{
    COutputList list;
    list.resize(300, 150);
    list.show();
    list.AppendReportLines({"one", "two"});
    QApplication::processEvents();
    // Two lines fit into the height, so there is nothing to scroll. The 200 that follow do not
    // fit.
    EXPECT_EQ(list.verticalScrollBar()->value(), 0);

    std::vector<std::string> many;
    for (int i = 0; i < 200; ++i)
        many.push_back("line " + std::to_string(i));
    list.AppendReportLines(many);
    QApplication::processEvents();
    // The rectangle is in viewport coordinates, so the last row is in view exactly when its lower
    // corner lies inside the viewport's rectangle.
    const QRect last = list.visualRect(list.model()->index(list.Count() - 1, 0));
    EXPECT_TRUE(list.viewport()->rect().contains(last.bottomLeft())) << last.y();
    EXPECT_EQ(list.verticalScrollBar()->value(), list.verticalScrollBar()->maximum());
}

TEST(OutputPane, CopyPutsSelectedLinesOrAllOnTheClipboard)
{
    COutputList list;
    list.AppendReportLines({"first", "second", "third"});

    // With nothing selected, copy takes all the lines; once lines are selected it takes just
    // those.
    list.OnCopyOutput();
    EXPECT_EQ(QApplication::clipboard()->text(), "first\nsecond\nthird");

    // Selected out of order: copied in list order.
    list.selectionModel()->select(list.model()->index(2, 0), QItemSelectionModel::Select);
    // The Select flag adds to the selection without clearing it, so rows 2 and 0 are now both
    // selected.
    list.selectionModel()->select(list.model()->index(0, 0), QItemSelectionModel::Select);
    list.OnCopyOutput();
    EXPECT_EQ(QApplication::clipboard()->text(), "first\nthird");
    EXPECT_EQ(list.Count(), 3);
}

TEST(OutputPane, PopupMenuCommands)
{
    QMainWindow frame;
    // The main window is the parent and deletes the pane, so it is created with new and never
    // deleted here.
    auto* pane = new COutputWnd(&frame);
    frame.addDockWidget(Qt::BottomDockWidgetArea, pane);
    frame.show();
    COutputList* list = pane->ReportList();
    list->AppendReportLines({"x", "y"});

    QStringList texts;
    QAction* clear = nullptr;
    QAction* hide = nullptr;
    // execMenu takes the place of opening the menu, which would wait for a user. The hook notes
    // the entries, with "|" for a separator, and triggers Clear and Hide while it has the menu in
    // hand.
    list->execMenu = [&](QMenu* menu, const QPoint&) {
        for (QAction* action : menu->actions()) {
            texts << (action->isSeparator() ? QString("|") : action->text());
            if (action->text() == "&Clear")
                clear = action;
            if (action->text() == "&Hide")
                hide = action;
        }
        clear->trigger();
        hide->trigger();
    };
    // Sent to the viewport, since that is the widget of a scroll area that receives mouse events.
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), list->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(list->viewport(), &event);

    EXPECT_EQ(texts, (QStringList{"&Copy", "Copy &all fits", "&Save all fits...", "&Clear", "|",
                                  "&Keep older fits", "|", "&Hide"}));
    EXPECT_EQ(list->Count(), 0);
    EXPECT_FALSE(pane->isVisible());
    pane->show();
    EXPECT_TRUE(pane->isVisible());
}

// Three fits, each a heading and its report, as the document sends them.
void ShowThreeFits(COutputList& list)
{
    for (const char* fit : {"1", "2", "3"}) {
        // The two bytes are the UTF-8 form of σ. The literal is split after them because a hex
        // escape takes in all hex digits that follow, and the 0 would become part of it.
        list.BeginReport({std::string("heading ") + fit, "Settings: \xcf\x83" "0 = 1"});
        list.AppendReportLines({std::string("report ") + fit + " a", std::string("report ") + fit + " b"});
    }
}

// The four lines that ShowThreeFits produces for one fit: two of heading, two of report.
QStringList Fit(const char* fit)
{
    const QString n = QLatin1String(fit);
    return {QStringLiteral("heading ") + n, QStringLiteral("Settings: σ0 = 1"), QStringLiteral("report ") + n + " a",
            QStringLiteral("report ") + n + " b"};
}

TEST(OutputPane, TheCurrentFitStandsOnTopAndOlderOnesAreKeptBelowASeparatorOrDropped)
{
    const QString older = COutputList::OlderFitsSeparator();
    // With older fits kept there are 4 + 1 + 8 = 13 lines: fit 3, the separator, then fit 2 before
    // fit 1, the newest first. Otherwise the 4 lines of fit 3 are all there is.
    const struct {
        bool keep;
        QStringList all;
    } table[] = {
        {true, Fit("3") + QStringList{older} + Fit("2") + Fit("1")},
        {false, Fit("3")},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.keep);
        COutputList list;
        EXPECT_TRUE(list.KeepsOlderFits());
        // Set before the fits are shown, because the setting decides what happens to the previous
        // fit when a new one begins.
        list.SetKeepOlderFits(row.keep);
        ShowThreeFits(list);
        EXPECT_EQ(list.Lines(), row.all);
        EXPECT_EQ(list.CurrentLines(), Fit("3"));
        EXPECT_EQ(list.CurrentCount(), 4);

        // Copy takes the current fit, Copy all fits every line.
        list.OnCopyOutput();
        EXPECT_EQ(QApplication::clipboard()->text(), Fit("3").join('\n'));
        list.OnCopyAllOutput();
        EXPECT_EQ(QApplication::clipboard()->text(), row.all.join('\n'));

        // No fit current (the points went): the last one is an older one.
        list.BeginReport({});
        EXPECT_TRUE(list.CurrentLines().isEmpty());
        // Without a current fit the separator becomes the first line and fit 3 heads the older
        // ones; if older fits are not kept, the list is empty.
        EXPECT_EQ(list.Lines(), row.keep ? QStringList{older} + Fit("3") + Fit("2") + Fit("1") : QStringList());
    }
}

TEST(OutputPane, SwitchingOlderFitsOffDropsThemAtOnceAndSaysSo)
{
    COutputList list;
    ShowThreeFits(list);
    // Records each value the signal carries. Three calls follow but just two entries are expected,
    // since setting false a second time changes nothing and must not be signalled.
    std::vector<bool> said;
    QObject::connect(&list, &COutputList::keepOlderFitsChanged, [&said](bool keep) { said.push_back(keep); });
    list.SetKeepOlderFits(false);
    EXPECT_EQ(list.Lines(), Fit("3"));
    list.SetKeepOlderFits(false);
    list.SetKeepOlderFits(true);
    EXPECT_EQ(said, (std::vector<bool>{false, true}));

    // Through the popup menu's check box too.
    list.execMenu = [](QMenu* menu, const QPoint&) {
        for (QAction* action : menu->actions())
            if (action->text() == "&Keep older fits") {
                EXPECT_TRUE(action->isChecked());
                // The entry is checked at this point because the setting was switched on again
                // above; triggering it switches the setting off.
                action->trigger();
            }
    };
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), QPoint(5, 5));
    QApplication::sendEvent(list.viewport(), &event);
    EXPECT_FALSE(list.KeepsOlderFits());
    EXPECT_EQ(said.back(), false);
}

TEST(OutputPane, LinesThatComeBeforeTheNextFitJoinTheCurrentReportAboveTheOlderOnes)
{
    COutputList list;
    ShowThreeFits(list);
    // Appended lines arrive late (gathered until the event loop runs).
    list.AppendReportLine("late");
    QApplication::processEvents();
    EXPECT_EQ(list.CurrentLines(), Fit("3") + QStringList{"late"});
    // Rows 0 to 3 are fit 3 and row 4 is the late line, so the separator has moved down to row 5.
    EXPECT_EQ(list.Line(5), COutputList::OlderFitsSeparator());
}

TEST(OutputPane, TheExtentCoversTheLinesShownAfterANewFit)
{
    for (const bool keep : {true, false}) {
        SCOPED_TRACE(keep);
        COutputList list;
        list.SetKeepOlderFits(keep);
        const std::string wide(300, 'x');
        list.BeginReport({"first"});
        list.AppendReportLines({wide});
        list.BeginReport({"second heading"});
        list.AppendReportLines({"short"});
        // If the first fit is kept, its wide line is still shown below and sets the extent. If it
        // is dropped, the widest line left is the second heading, so the extent must shrink to
        // that.
        EXPECT_EQ(list.HorizontalExtent(),
                  keep ? list.MeasureLine(QString::fromStdString(wide)) : list.MeasureLine("second heading"));
    }
}

} // namespace
