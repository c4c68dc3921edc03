// The main form against a real document: start-up, the figure combo box,
// the two confirmation state machines fed by real clicks, and the layout.
// The confirmation box is canned; no modal box ever opens.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLayout>
#include <QMainWindow>
#include <QMenu>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyleOptionComboBox>
#include <QTest>
#include <QUndoStack>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "document/CHalvemorrinDoc.h"
#include "document/ReportSink.h"
#include "tests/views/ViewsTestSupport.h"
#include "views/CHalvemorrinView.h"
#include "views/PlotWnd.h"
#include "views/PointsGrid.h"
#include "views/SolutionGrid.h"

// Sizes and rectangles in failure messages as numbers, not bytes.
void PrintTo(const QSize& size, std::ostream* os)
{
    *os << size.width() << " x " << size.height();
}

// googletest finds PrintTo by argument-dependent lookup, so each overload must stand in the
// namespace of its type: these two outside the unnamed namespace, those for the case types further
// down inside it.
void PrintTo(const QRect& rect, std::ostream* os)
{
    *os << "(" << rect.x() << ", " << rect.y() << ") " << rect.width() << " x " << rect.height();
}

namespace {

constexpr int kYes = 6;
constexpr int kNo = 7;
constexpr int kCancel = 2;
// Or-ed into an answer when the box's tick is set: kYes | kTicked is 0x01000006. The bit lies
// above those of the three answers, so the view can read the answer and the tick separately.
constexpr int kTicked = 0x01000000;

// 574 x 259 dialog units.
const QSize kDefaultSize(861, 421);

// Compared word for word with what the view asks after a click in the plot, so a change of the
// view's wording has to be made here too. The grid's removal asks with a text of its own.
const QString kAddText = "Add this clicked point to the adjustment?";
const QString kAddCaption = "Add Observation";
const QString kRemoveText = "Remove the nearest point from the adjustment?";
const QString kRemoveCaption = "Remove Observation";

// Counts the adjustments by the separator each report starts with.
class CountingSink : public ReportSink {
public:
    // Left empty so that a cleared report does not reset the count: reports only grows, and a test
    // that fits more than once compares it with an earlier value.
    void ClearReport() override {}
    void AppendReportLine(const std::string& line) override
    {
        if (line == CHalvemorrinDoc::ReportSeparator())
            ++reports;
    }
    int reports = 0;
};

// One question as the view put it. The owner is kept only to be compared with the address of the
// view.
struct AskedBox {
    QWidget* owner;
    QString text;
    QString caption;
};

// Answers the view's questions from a list, and records them.
class CannedBox {
public:
    // The function captures this, so the CannedBox must outlive the view that holds it.
    // FormFixture declares box before view for that reason.
    CHalvemorrinView::ConfirmationBox Function()
    {
        return [this](QWidget* owner, const QString& text, const QString& caption) {
            asked.push_back({owner, text, caption});
            // A question nobody expected fails the test but still gets an answer, since front() on
            // an empty deque is undefined. The answer is a No without the tick, so the document is
            // not changed and a further unexpected question is reported as well.
            if (answers.empty()) {
                ADD_FAILURE() << "unexpected box: " << text.toStdString();
                return kNo;
            }
            // Answers are used up from the front, one a question, so a test can check afterwards
            // that the list is empty to know that each was asked for.
            const int answer = answers.front();
            answers.pop_front();
            return answer;
        };
    }

    std::deque<int> answers;
    std::vector<AskedBox> asked;
};

QStringList ComboItems(const QComboBox& combo)
{
    QStringList items;
    for (int i = 0; i < combo.count(); ++i)
        items << combo.itemText(i);
    return items;
}

// Column -1 of a grid is its heading column, and row -1 its heading row; the cells count from 0.
// The list has one entry for each row, so comparing it also checks the number of rows.
QStringList RowHeadings(const GridCtrl& grid)
{
    QStringList headings;
    for (int row = 0; row < grid.RowCount(); ++row)
        headings << grid.DisplayText(-1, row);
    return headings;
}

// Looks at the cells from column 0 on and not at the heading, so the single row of an empty grid
// counts as empty although its heading reads "1".
bool RowIsEmpty(const GridCtrl& grid, int row)
{
    for (int column = 0; column < grid.ColumnCount(); ++column)
        if (!grid.DisplayText(column, row).isEmpty())
            return false;
    return true;
}

// A view on a document, not yet through its first initial update.
class FormFixture : public ::testing::Test {
protected:
    // Does not call OnInitialUpdate, so a test can prepare the document first. The sink and the
    // box are set before the test body runs, so its first fit is already counted and its first
    // question already canned.
    FormFixture() : view(&doc)
    {
        doc.SetReportSink(&sink);
        view.SetConfirmationBox(box.Function());
        view.resize(kDefaultSize);
        view.show();
    }

    static void Settle() { SettleLayouts(); }
    void Generate(FitShape figure, int count = 20) { GenerateWithFixedSeed(doc, figure, count); }

    // Points are x and y in turn: {0, 0, 1, 1, 2, 3} is three points. They are put into the
    // document directly and fitted at once; whether the fit succeeded is left for the test to
    // check.
    void SetPoints(std::vector<double> points)
    {
        doc.m_points = std::move(points);
        doc.RunAdjustment();
    }

    // PixelOf and WorldAt use the range the plot shows at that moment, so a pixel is good only
    // until the plot changes its range. PixelOf also gives whole pixels: WorldAt(PixelOf(x, y)) is
    // near (x, y), not equal to it.
    QPoint PixelOf(double x, double y) const { return view.Plot()->Renderer().WorldToClient(x, y); }
    QPointF WorldAt(const QPoint& pixel) const
    {
        return view.Plot()->Renderer().ClientToWorld(pixel);
    }

    void ClickPlot(Qt::MouseButton button, const QPoint& pixel)
    {
        QTest::mouseClick(view.Plot(), button, {}, pixel);
    }

    // Finds the first label whose text matches exactly. Without one the test is marked failed and
    // the result is null.
    QLabel* Label(const QString& text) const
    {
        for (QLabel* label : view.Form()->findChildren<QLabel*>())
            if (label->text() == text)
                return label;
        ADD_FAILURE() << "no label " << text.toStdString();
        return nullptr;
    }

    // "Remove row from adjustment" from the context menu of a row.
    void RemoveGridRow(int row)
    {
        PointsGrid& grid = *view.PointsGridCtrl();
        // Stands in for showing the menu: it returns the action that carries RemoveRow as its
        // data, as if the user had picked it, or null when the menu has none. The action is found
        // by its data, so its wording may change.
        grid.SetMenuRunner([](QMenu& menu, const QPoint&) -> QAction* {
            for (QAction* action : menu.actions())
                if (action->data().toInt() == PointsGrid::RemoveRow)
                    return action;
            return nullptr;
        });
        // The row counts from 0 as the grid shows it, so after a sort it is the sorted row and not
        // the point's place in the document. The empty position does not matter, since the runner
        // ignores it.
        grid.OpenContextMenu(0, row, GridCtrl::CellArea, QPoint());
    }

    // The order of these members matters. They are destroyed from the last to the first, so the
    // view goes before the document it points to, and both go before the box and the sink they
    // call.
    CountingSink sink;
    CannedBox box;
    CHalvemorrinDoc doc;
    CHalvemorrinView view;
};

// The usual starting point: the first initial update is done and the layout has settled, so the
// plot has its final size and the pixels worked out by PixelOf are where the clicks land.
class FormTest : public FormFixture {
protected:
    FormTest()
    {
        view.OnInitialUpdate();
        Settle();
    }
};

// ---- Start-up

TEST_F(FormFixture, UpdatesBeforeTheFirstInitialUpdateChangeNothing)
{
    // The fit notifies a view that has not filled its combo box or its grids yet. The notice must
    // pass without effect, hence no items and no rows although the document now has three points.
    SetPoints({0, 0, 1, 1, 2, 3});
    EXPECT_EQ(view.ShapeCombo()->count(), 0);
    EXPECT_EQ(view.PointsGridCtrl()->RowCount(), 0);
    EXPECT_FALSE(view.Plot()->Renderer().HasPoints());
}

TEST_F(FormFixture, StartsWithLineEmptyGridsAndOnlyTheAxes)
{
    // Set to something other than Line, so that the check of m_shape below shows that the initial
    // update puts the document back to the combo box's first item.
    doc.m_shape = Ellipse;
    view.OnInitialUpdate();
    Settle();

    EXPECT_EQ(ComboItems(*view.ShapeCombo()), (QStringList{"Line", "Circle", "Ellipse"}));
    EXPECT_EQ(view.ShapeCombo()->currentIndex(), 0);
    EXPECT_EQ(doc.m_shape, Line);
    // Setting the figure up is no adjustment.
    EXPECT_EQ(sink.reports, 0);

    const GridCtrl* points = view.PointsGridCtrl();
    const GridCtrl* solution = view.SolutionGridCtrl();
    for (const GridCtrl* grid : {points, solution}) {
        // A grid without data keeps one blank row headed "1", so an empty grid is recognised by
        // that row and not by a row count of 0.
        EXPECT_TRUE(grid->isVisible());
        EXPECT_EQ(RowHeadings(*grid), QStringList{"1"});
        EXPECT_TRUE(RowIsEmpty(*grid, 0));
    }
    EXPECT_EQ(view.PointsGridCtrl()->ColumnCount(), 5);
    EXPECT_EQ(view.PointsGridCtrl()->DisplayText(0, -1), "Prov. X");
    EXPECT_EQ(view.SolutionGridCtrl()->DisplayText(0, -1), "Solution");

    const PlotRenderer& plot = view.Plot()->Renderer();
    EXPECT_FALSE(plot.HasPoints());
    EXPECT_EQ(plot.XMin(), -1.0);
    EXPECT_EQ(plot.XMax(), 1.0);
    // Nothing but white, the grid and the lines x = 0 and y = 0 inside the
    // frame of axes.
    const QImage image = view.Plot()->grab().toImage();
    // The area inside the frame of axes, worked out by the same function the renderer offers for
    // it, so the tick labels and the frame are not examined.
    const QRect inside = PlotRenderer::DataArea(view.Plot()->contentsRect());
    int zero = 0;
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x) {
            // A pixel is counted if it has the colour of the two zero lines, passed over if it has
            // that of the grid, and must otherwise be white. ASSERT ends the test at the first
            // wrong pixel, which gives one message instead of thousands.
            const QRgb pixel = image.pixel(x, y);
            if (pixel == qRgb(125, 135, 160))
                ++zero;
            else if (pixel != qRgb(226, 229, 236))
                ASSERT_EQ(pixel, qRgb(255, 255, 255)) << "at " << x << ", " << y;
        }
    // A line across and a line down, one pixel wide and crossing in one pixel, have width + height
    // - 1 pixels together. The bound lets two of them be missing.
    EXPECT_GT(zero, inside.width() + inside.height() - 4);
    // The placeholders made room for the grids and are gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The grids carry the object names of the placeholders they replaced, so a placeholder still
    // alive would appear as a second entry. Deleting through deleteLater needs the event sent by
    // hand above, because the test runs no event loop.
    EXPECT_EQ(view.Form()->findChildren<QFrame*>("pointsGrid"),
              QList<QFrame*>{view.PointsGridCtrl()});
    EXPECT_EQ(view.Form()->findChildren<QFrame*>("solutionGrid"),
              QList<QFrame*>{view.SolutionGridCtrl()});
}

TEST_F(FormFixture, ShowsADocumentReadBeforeTheFirstInitialUpdate)
{
    // The three points lie on y = 2x + 1, which gives the gradient 2.000000 below. The document is
    // already fitted as a line, so the initial update must show that result and not fit again: the
    // count of reports stays at 1.
    SetPoints({0, 1, 1, 3, 2, 5});
    ASSERT_EQ(sink.reports, 1);
    view.OnInitialUpdate();

    EXPECT_EQ(sink.reports, 1);
    EXPECT_EQ(view.PointsGridCtrl()->RowCount(), 3);
    EXPECT_EQ(view.SolutionGridCtrl()->DisplayText(-1, 0), "Line gradient");
    EXPECT_EQ(view.SolutionGridCtrl()->DisplayText(0, 0), "2.000000");
    EXPECT_TRUE(view.Plot()->Renderer().HasPoints());
}

TEST_F(FormFixture, RefitsAsALineADocumentReadForAnotherFigure)
{
    // SetPoints makes the first report, for the circle. The initial update chooses Line and has to
    // fit again, which is the second; without it the three values of the circle would stand under
    // the combo box's "Line".
    doc.m_shape = Circle;
    SetPoints({0, 1, 1, 3, 2, 5, 3, 7.1});
    ASSERT_EQ(sink.reports, 1);
    view.OnInitialUpdate();

    // The combo box says "Line"; the results must be the line's.
    EXPECT_EQ(sink.reports, 2);
    EXPECT_EQ(doc.m_shape, Line);
    EXPECT_EQ(doc.m_solution.size(), 2u);
    EXPECT_EQ(view.ShapeCombo()->currentText(), "Line");
    EXPECT_EQ(RowHeadings(*view.SolutionGridCtrl()), (QStringList{"Line gradient", "Y-intercept"}));
}

// ---- The figure combo box

struct ChoiceCase {
    // One key pressed in the combo box while it shows `from`. The labels are the expected row
    // headings of the solution grid, and their number is also the expected number of solved
    // values.
    const char* name;
    FitShape from;
    Qt::Key key;
    FitShape to;
    QStringList labels;
};

void PrintTo(const ChoiceCase& c, std::ostream* os) { *os << c.name; }

class FormChoice : public FormTest, public ::testing::WithParamInterface<ChoiceCase> {};

TEST_P(FormChoice, StoresTheFigureAndFitsItOnce)
{
    const ChoiceCase& c = GetParam();
    // Points of an ellipse serve each of the three figures. Generating them sets the document to
    // Ellipse, so the starting figure is set again afterwards and fitted, which also moves the
    // combo box there.
    Generate(Ellipse);
    doc.m_shape = c.from;
    doc.RunAdjustment();
    ASSERT_EQ(view.ShapeCombo()->currentIndex(), int(c.from));

    // The spy and the count start only here, after the fits of the preparation, so exactly one
    // update and one report must come from the key.
    QSignalSpy updates(&doc, &CHalvemorrinDoc::updateAllViews);
    const int reportsBefore = sink.reports;
    // A real key goes through the combo box's own handling, as a user's choice does: Down takes
    // the next item, End the last and Home the first.
    QTest::keyClick(view.ShapeCombo(), c.key);

    EXPECT_EQ(doc.m_shape, c.to);
    EXPECT_EQ(view.ShapeCombo()->currentIndex(), int(c.to));
    EXPECT_EQ(sink.reports - reportsBefore, 1);
    EXPECT_EQ(updates.count(), 1);
    EXPECT_EQ(RowHeadings(*view.SolutionGridCtrl()), c.labels);
    EXPECT_EQ(doc.m_solution.size(), std::size_t(c.labels.size()));
    EXPECT_EQ(view.Plot()->Renderer().Figure(), c.to);
}

INSTANTIATE_TEST_SUITE_P(
    Choices, FormChoice,
    ::testing::Values(
        ChoiceCase{"LineToCircle", Line, Qt::Key_Down, Circle,
                   {"Centre X", "Centre Y", "Circle radius"}},
        ChoiceCase{"LineToEllipse", Line, Qt::Key_End, Ellipse,
                   {"Centre X", "Centre Y", "Major axis", "Minor axis",
                    "Ellipse rotation (radians)"}},
        ChoiceCase{"EllipseToLine", Ellipse, Qt::Key_Home, Line, {"Line gradient", "Y-intercept"}}),
    [](const ::testing::TestParamInfo<ChoiceCase>& info) { return info.param.name; });

TEST_F(FormTest, ChoosingCircleWithoutPointsStoresItAndShowsTheEmptyForm)
{
    QSignalSpy updates(&doc, &CHalvemorrinDoc::updateAllViews);
    // From Line, Down chooses Circle. With no points there is nothing to adjust, so the figure is
    // stored and the views are told once, but no report is written.
    QTest::keyClick(view.ShapeCombo(), Qt::Key_Down);
    EXPECT_EQ(doc.m_shape, Circle);
    EXPECT_EQ(updates.count(), 1);
    EXPECT_EQ(sink.reports, 0);
    EXPECT_EQ(RowHeadings(*view.SolutionGridCtrl()), QStringList{"1"});
}

TEST_F(FormTest, FollowsAFigureChangedByGenerationWithoutASecondFit)
{
    ASSERT_EQ(view.ShapeCombo()->currentIndex(), int(Line));
    QSignalSpy updates(&doc, &CHalvemorrinDoc::updateAllViews);
    // Here the document changes the figure and the combo box follows. If moving the combo box were
    // taken for a user's choice, it would fit again and both counts below would be 2.
    Generate(Circle);

    EXPECT_EQ(view.ShapeCombo()->currentText(), "Circle");
    EXPECT_EQ(doc.m_shape, Circle);
    // The one adjustment of the generation, with no empty document shown
    // on the way.
    EXPECT_EQ(updates.count(), 1);
    EXPECT_EQ(sink.reports, 1);
}

// A figure whose fit the user cancels is not left chosen over the results
// of the one before.
TEST_F(FormTest, ACancelledFitOfAnotherFigureShowsTheFormerFigureAgain)
{
    SetPoints({0, 1, 1, 3, 2, 5, 3, 7.5, 4, 9});
    // A copy, so that it still holds the line's values for the comparison after the cancelled fit.
    const auto solution = doc.m_solution;
    // Cancels before the work starts and then runs it anyway, so the fit itself has to notice the
    // cancelled progress and give up.
    doc.SetWorkRunner([](const QString&, WorkProgress& progress, const std::function<void()>& work) {
        progress.Cancel();
        work();
    });
    // FitShape values serve as indexes of the combo box, so its items must stay in the order Line,
    // Circle, Ellipse. The choice starts a fit, which the runner cancels before this call returns.
    view.ShapeCombo()->setCurrentIndex(Ellipse);
    EXPECT_EQ(view.ShapeCombo()->currentText(), "Line");
    EXPECT_EQ(doc.m_shape, Line);
    EXPECT_EQ(doc.m_solution, solution);
    EXPECT_EQ(view.SolutionGridCtrl()->DisplayText(-1, 0), "Line gradient");
}

// 20 circle points generated, fitted and shown, end to end.
TEST_F(FormTest, ShowsTwentyGeneratedCirclePointsFitted)
{
    Generate(Circle);

    ASSERT_EQ(doc.m_solution.size(), 3u);
    // Around the default circle: centre (0, 100), radius 50, error level 1.
    EXPECT_NEAR(doc.m_solution[0], 0.0, 1.0);
    EXPECT_NEAR(doc.m_solution[1], 100.0, 1.0);
    EXPECT_NEAR(doc.m_solution[2], 50.0, 1.0);

    const PointsGrid& points = *view.PointsGridCtrl();
    ASSERT_EQ(points.RowCount(), 20);
    EXPECT_EQ(points.DisplayText(-1, 19), "20");
    // Coordinates are stored in pairs and residuals one a point: row 19 reads its provisional X
    // from element 38, its adjusted Y from element 39 and its residual from element 19.
    for (int row = 0; row < 20; ++row) {
        const std::size_t i = std::size_t(row);
        EXPECT_EQ(points.Number(PointsGrid::ProvisionalX, row), doc.m_points[2 * i]);
        EXPECT_EQ(points.Number(PointsGrid::AdjustedY, row), doc.m_adjustedPoints[2 * i + 1]);
        EXPECT_EQ(points.Number(PointsGrid::Residual, row), doc.m_residuals[i]);
    }
    const SolutionGrid& solution = *view.SolutionGridCtrl();
    EXPECT_EQ(RowHeadings(solution), (QStringList{"Centre X", "Centre Y", "Circle radius"}));
    EXPECT_EQ(solution.DisplayText(0, 2), QString::number(doc.m_solution[2], 'f', 6));

    const PlotRenderer& plot = view.Plot()->Renderer();
    EXPECT_EQ(plot.Figure(), Circle);
    // The plot must hold the very numbers of the document, compared without tolerance; they are
    // handed over and not calculated anew.
    EXPECT_EQ(plot.Provisional(), doc.m_points);
    EXPECT_EQ(plot.Adjusted(), doc.m_adjustedPoints);
    EXPECT_EQ(plot.Parameters(), doc.m_solution);
}

// The form shows the result it was given and the settings that made it:
// the orthogonal method's columns and flagged point come from the result,
// whatever the document's settings for the next fit say, and a cancelled
// fit leaves the very same result and its settings in place.
TEST_F(FormTest, ShowsTheColumnsOfTheResultsMethod)
{
    // Twelve points 30 degrees apart on the circle round (3, 2) with radius 10. Point 4 lies 0.5
    // outside it, 50 times the sigma of 0.01 set below; the others are off by 0.002 at most, since
    // (k * 7) % 5 - 2 runs from -2 to 2.
    std::vector<double> points;
    for (int k = 0; k < 12; ++k) {
        const double phi = k * 3.141592653589793 / 6 + 0.1;
        const double r = 10 + (k == 4 ? 0.5 : 0.001 * ((k * 7) % 5 - 2));
        points.push_back(3 + r * std::cos(phi));
        points.push_back(2 + r * std::sin(phi));
    }
    doc.m_shape = Circle;
    doc.m_settings.method = FitMethod::Orthogonal;
    doc.m_settings.aprioriSigma = 0.01;
    SetPoints(points);
    // Holding the pointer keeps this result alive. The comparison of pointers after the cancelled
    // fit therefore means the same object, and not a new one that happens to have the same
    // address.
    const std::shared_ptr<const FitResult> shown = doc.Result();
    ASSERT_NE(shown, nullptr);
    ASSERT_TRUE(shown->Solved());

    // Run three times: after the fit, after a change of the settings alone, and after a cancelled
    // fit. It compares with the result kept in `shown`, so it also fails if the view shows newer
    // numbers in the same columns.
    const auto expectOrthogonalCircle = [&] {
        EXPECT_EQ(view.SolutionGridCtrl()->ColumnCount(), 2);
        EXPECT_EQ(RowHeadings(*view.SolutionGridCtrl()), (QStringList{"Centre X", "Centre Y", "Circle radius"}));
        EXPECT_EQ(view.SolutionGridCtrl()->DisplayText(1, 2), QString::number(shown->StdDevs()[2], 'f', 6));
        EXPECT_EQ(view.PointsGridCtrl()->ColumnCount(), 8);
        EXPECT_EQ(view.PointsGridCtrl()->Number(PointsGrid::MinimalDetectableBias, 4), shown->Mdb()[4]);
        EXPECT_EQ(view.PointsGridCtrl()->Number(PointsGrid::BiasToNoise, 11), shown->BiasToNoise()[11]);
        EXPECT_EQ(view.Plot()->Renderer().Flagged(), (std::vector<std::size_t>{4}));
        EXPECT_EQ(view.Plot()->Renderer().Figure(), Circle);
    };
    expectOrthogonalCircle();

    // Settings for the next fit, not yet made, change nothing shown.
    doc.m_settings.method = FitMethod::Condition;
    // Assigning the setting tells nobody, so the view is updated by hand. It must take its columns
    // from the settings of the result, not from those just changed.
    view.OnUpdate();
    expectOrthogonalCircle();

    // A cancelled fit by the condition method: the same result, its
    // settings back, the same columns.
    doc.SetWorkRunner([](const QString&, WorkProgress& progress, const std::function<void()>& work) {
        progress.Cancel();
        work();
    });
    // A cancelled fit returns false. The document gives up the Condition setting as well and goes
    // back to Orthogonal, so that the settings still describe the result it keeps.
    EXPECT_FALSE(doc.RunAdjustment());
    EXPECT_EQ(doc.Result(), shown);
    EXPECT_EQ(doc.m_settings.method, FitMethod::Orthogonal);
    expectOrthogonalCircle();

    // Fitted by the condition method, the columns are the condition's.
    doc.SetWorkRunner(nullptr);
    // With the cancelling runner removed, the same setting now leads to a new result: the solution
    // grid goes from 2 columns to 1, the points grid from 8 to 5, and no point is flagged.
    doc.m_settings.method = FitMethod::Condition;
    EXPECT_TRUE(doc.RunAdjustment());
    EXPECT_EQ(view.SolutionGridCtrl()->ColumnCount(), 1);
    EXPECT_EQ(view.PointsGridCtrl()->ColumnCount(), 5);
    EXPECT_TRUE(view.Plot()->Renderer().Flagged().empty());
}

// The robust estimation's rejected points are greyed in the points grid
// and crossed in the plot, with either method, until a fit without it.
TEST_F(FormTest, ShowsTheRejectedPointsOfTheResult)
{
    // The same circle as in the test above, but with two points, 4 and 9, each 0.8 outside it, 80
    // times the sigma of 0.01. These are the two the robust estimation must reject.
    std::vector<double> points;
    for (int k = 0; k < 12; ++k) {
        const double phi = k * 3.141592653589793 / 6 + 0.1;
        const double r = 10 + (k == 4 || k == 9 ? 0.8 : 0.001 * ((k * 7) % 5 - 2));
        points.push_back(3 + r * std::cos(phi));
        points.push_back(2 + r * std::sin(phi));
    }
    doc.m_shape = Circle;
    doc.m_settings.robust = RobustMethod::Lmeds;
    doc.m_settings.aprioriSigma = 0.01;
    // An invalid value for the foreground role means the ordinary text colour, so a valid one
    // marks a row as greyed. One cell, the provisional X, stands for its row.
    const auto greyed = [&](int row) {
        const QAbstractItemModel* model = view.PointsGridCtrl()->model();
        return model->data(model->index(row, PointsGrid::ProvisionalX), Qt::ForegroundRole).isValid();
    };
    for (FitMethod method : {FitMethod::Condition, FitMethod::Orthogonal}) {
        doc.m_settings.method = method;
        // Fits again with the method just set. The points are passed by copy, so the second turn
        // of the loop starts from the same ones.
        SetPoints(points);
        ASSERT_NE(doc.Result(), nullptr);
        ASSERT_EQ(doc.Result()->Rejected(), (std::vector<std::int32_t>{4, 9}));
        EXPECT_EQ(view.Plot()->Renderer().Rejected(), (std::vector<std::size_t>{4, 9}));
        for (int row = 0; row < 12; ++row)
            EXPECT_EQ(greyed(row), row == 4 || row == 9) << row;
    }
    // The method is still Orthogonal from the last turn of the loop; only the robust estimation is
    // switched off. The marks in the plot and in the grid must go with it.
    doc.m_settings.robust = RobustMethod::None;
    EXPECT_TRUE(doc.RunAdjustment());
    EXPECT_TRUE(view.Plot()->Renderer().Rejected().empty());
    EXPECT_FALSE(greyed(4));
}

TEST_F(FormTest, ShowsTheDocumentsDecimals)
{
    // Set before the points, because the fit is what makes the view read it: 2 is then written as
    // 2.00 and 5 as 5.00.
    doc.m_decimals = 2;
    SetPoints({0, 1, 1, 3, 2, 5});
    EXPECT_EQ(view.SolutionGridCtrl()->DisplayText(0, 0), "2.00");
    EXPECT_EQ(view.PointsGridCtrl()->DisplayText(PointsGrid::ProvisionalY, 2), "5.00");
}

TEST_F(FormTest, AFailedFitShowsThePointsWithoutResults)
{
    // Every point on one x: the line model has no provisional line.
    SetPoints({1, 0, 1, 1, 1, 2});
    // No solution is the precondition of what follows: the three provisional points stay visible
    // in the grid and in the plot, while the cells that need a result are blank and the solution
    // grid falls back to its empty row.
    ASSERT_TRUE(doc.m_solution.empty());

    const PointsGrid& points = *view.PointsGridCtrl();
    ASSERT_EQ(points.RowCount(), 3);
    EXPECT_EQ(points.DisplayText(PointsGrid::ProvisionalY, 2), "2.000000");
    EXPECT_TRUE(points.DisplayText(PointsGrid::AdjustedX, 0).isEmpty());
    EXPECT_TRUE(points.DisplayText(PointsGrid::Residual, 0).isEmpty());
    EXPECT_EQ(RowHeadings(*view.SolutionGridCtrl()), QStringList{"1"});
    EXPECT_TRUE(view.Plot()->Renderer().HasPoints());
    EXPECT_TRUE(view.Plot()->Renderer().Parameters().empty());
}

// ---- New and Open

TEST_F(FormTest, NewKeepsTheFigureAndShowsTheEmptyDocument)
{
    Generate(Ellipse);
    // Yes with the tick: the click below adds its point, and later clicks of this kind are not
    // asked about. The end of the test relies on it.
    box.answers = {kYes | kTicked};
    ClickPlot(Qt::LeftButton, PixelOf(0, 100));

    // New is the document's step followed by the view's initial update, here its second. Unlike
    // the first, it must keep the chosen figure, and it must not fill the combo box with the three
    // names again.
    ASSERT_TRUE(doc.OnNewDocument());
    view.OnInitialUpdate();

    EXPECT_EQ(view.ShapeCombo()->currentText(), "Ellipse");
    EXPECT_EQ(doc.m_shape, Ellipse);
    EXPECT_EQ(ComboItems(*view.ShapeCombo()), (QStringList{"Line", "Circle", "Ellipse"}));
    EXPECT_EQ(RowHeadings(*view.PointsGridCtrl()), QStringList{"1"});
    EXPECT_TRUE(RowIsEmpty(*view.PointsGridCtrl(), 0));
    EXPECT_EQ(RowHeadings(*view.SolutionGridCtrl()), QStringList{"1"});
    EXPECT_FALSE(view.Plot()->Renderer().HasPoints());

    // The remembered answer outlives the document.
    ClickPlot(Qt::LeftButton, PixelOf(0.5, 0.5));
    // Still the one question from before New. The list of answers is empty by now, so another
    // question would fail the test by itself; the two numbers are the one point added without
    // asking.
    EXPECT_EQ(box.asked.size(), 1u);
    EXPECT_EQ(doc.m_points.size(), 2u);
}

// ---- The confirmations

enum class Request { Add, Remove };

// A series of equal clicks: requests is how many are made, boxes how many of them bring up a
// question, and done how many change the points.
struct MachineCase {
    const char* name;
    std::vector<int> answers;
    int requests;
    int boxes;
    int done;
};

void PrintTo(const MachineCase& c, std::ostream* os) { *os << c.name; }

// The last case traced: the first click is answered No and does nothing, the second Yes, the third
// Yes with the tick, and the fourth and fifth act without a question. That makes 3 boxes and 4
// changes in 5 clicks.
const MachineCase kMachineCases[] = {
    {"NoDoesNothing", {kNo}, 1, 1, 0},
    {"CancelDoesNothing", {kCancel}, 1, 1, 0},
    {"YesActsAndAsksAgain", {kYes, kYes}, 2, 2, 2},
    {"NoThenYes", {kNo, kYes}, 2, 2, 1},
    {"YesTickedActsEveryTimeWithoutAsking", {kYes | kTicked}, 3, 1, 3},
    {"NoTickedIgnoresEveryTimeWithoutAsking", {kNo | kTicked}, 3, 1, 0},
    {"AskedUntilTicked", {kNo, kYes, kYes | kTicked}, 5, 3, 4},
};

// Each of the seven cases runs for adding and for removing, 14 tests, since the two kinds of
// request keep separate answers but must follow the same rules.
class FormConfirmation
    : public FormTest,
      public ::testing::WithParamInterface<std::tuple<Request, MachineCase>> {};

TEST_P(FormConfirmation, FollowsTheAnswersAndTheTick)
{
    const Request request = std::get<0>(GetParam());
    const MachineCase& c = std::get<1>(GetParam());
    // Seven points, so that the most a case removes, four, still leaves three and each right click
    // finds a point.
    SetPoints({0, 0, 10, 0, 0, 10, 10, 10, 5, 5, 2, 8, 8, 3});
    box.answers.assign(c.answers.begin(), c.answers.end());

    const std::vector<double> before = doc.m_points;
    std::vector<double> clicked;
    for (int i = 0; i < c.requests; ++i) {
        if (request == Request::Add) {
            const QPoint pixel = PixelOf(2.5 + i, 4.5);
            // Noted before the click, because an added point may change the range of the plot. The
            // point added is the position of the whole pixel, which is only near (2.5 + i, 4.5),
            // so this value is what the document must hold.
            const QPointF world = WorldAt(pixel);
            clicked.push_back(world.x());
            clicked.push_back(world.y());
            ClickPlot(Qt::LeftButton, pixel);
        } else {
            // On the first point, so that it is the nearest.
            ClickPlot(Qt::RightButton, PixelOf(doc.m_points[0], doc.m_points[1]));
        }
        // Every change is fitted and shown before the click returns.
        ASSERT_EQ(view.PointsGridCtrl()->RowCount(), int(doc.m_points.size() / 2));
        ASSERT_EQ(view.Plot()->Renderer().Provisional(), doc.m_points);
    }

    EXPECT_EQ(int(box.asked.size()), c.boxes);
    // An answer left over would mean that a question was left out.
    EXPECT_TRUE(box.answers.empty());
    if (request == Request::Add) {
        // The points of the accepted clicks follow the old ones, in order.
        ASSERT_EQ(doc.m_points.size(), before.size() + 2 * std::size_t(c.done));
        EXPECT_TRUE(std::equal(before.begin(), before.end(), doc.m_points.begin()));
        // Walks through the clicks and the added points together, skipping clicks that were
        // refused. For NoThenYes two clicks were noted and one point added: next moves from 0 to 2
        // and matches there. Exact comparison is right, since both numbers come from converting
        // the same pixel.
        std::size_t next = 0;
        for (std::size_t i = before.size(); i < doc.m_points.size(); i += 2) {
            while (next < clicked.size() && clicked[next] != doc.m_points[i])
                next += 2;
            ASSERT_LT(next, clicked.size()) << "added a point never clicked";
            EXPECT_EQ(clicked[next + 1], doc.m_points[i + 1]);
            next += 2;
        }
    } else {
        // Each accepted removal takes the first point, so after `done` of them the first 2 * done
        // numbers are missing and the rest keep their order. With 4 removals that is 8 of the 14
        // numbers.
        EXPECT_EQ(doc.m_points, std::vector<double>(before.begin() + 2 * c.done, before.end()));
    }
    for (const AskedBox& asked : box.asked) {
        EXPECT_EQ(asked.owner, &view);
        EXPECT_EQ(asked.text, request == Request::Add ? kAddText : kRemoveText);
        EXPECT_EQ(asked.caption, request == Request::Add ? kAddCaption : kRemoveCaption);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Machines, FormConfirmation,
    ::testing::Combine(::testing::Values(Request::Add, Request::Remove),
                       ::testing::ValuesIn(kMachineCases)),
    [](const ::testing::TestParamInfo<std::tuple<Request, MachineCase>>& info) {
        // The prefix keeps the names unique, because both requests use the same seven cases.
        return std::string(std::get<0>(info.param) == Request::Add ? "Add" : "Remove") +
               std::get<1>(info.param).name;
    });

TEST_F(FormTest, SilencingAddsLeavesRemovalsAsking)
{
    SetPoints({0, 0, 10, 0, 0, 10});
    // No with the tick, for adding only: the first click is refused after a question, the second
    // without one, so a single box has been asked.
    box.answers = {kNo | kTicked};
    ClickPlot(Qt::LeftButton, PixelOf(5, 5));
    ClickPlot(Qt::LeftButton, PixelOf(6, 6));
    ASSERT_EQ(box.asked.size(), 1u);

    // Two answers for three clicks. The removals use them up; the left click comes last and must
    // stay silent, or it would find the list empty and fail. Only (10, 0) goes, as the second
    // removal is refused.
    box.answers = {kYes, kNo};
    ClickPlot(Qt::RightButton, PixelOf(10, 0));
    ClickPlot(Qt::RightButton, PixelOf(0, 10));
    ClickPlot(Qt::LeftButton, PixelOf(7, 7));

    ASSERT_EQ(box.asked.size(), 3u);
    EXPECT_EQ(box.asked[1].caption, kRemoveCaption);
    EXPECT_EQ(box.asked[2].caption, kRemoveCaption);
    EXPECT_EQ(doc.m_points, (std::vector<double>{0, 0, 0, 10}));
}

TEST_F(FormTest, GridRemovalSharesThePlotsSilencedAnswer)
{
    SetPoints({0, 0, 10, 0, 0, 10, 10, 10, 5, 5});
    box.answers = {kYes | kTicked};
    ClickPlot(Qt::RightButton, PixelOf(10, 0));
    ASSERT_EQ(doc.m_points, (std::vector<double>{0, 0, 0, 10, 10, 10, 5, 5}));

    // Row 2 counts from 0 and is now (10, 10), since the click has already taken (10, 0) out. The
    // answer ticked in the plot holds here too, so the point goes without a question.
    RemoveGridRow(2);
    EXPECT_EQ(box.asked.size(), 1u);
    EXPECT_EQ(doc.m_points, (std::vector<double>{0, 0, 0, 10, 5, 5}));
    EXPECT_EQ(view.PointsGridCtrl()->RowCount(), 3);
}

TEST_F(FormTest, GridRemovalAsksWhileThePlotsRemovalsAsk)
{
    SetPoints({0, 0, 10, 0, 0, 10, 10, 10});
    // The first removal of row 1 is refused and leaves the 8 numbers as they were. The second is
    // accepted with the tick and takes out (10, 0), and from then on the plot does not ask either.
    box.answers = {kNo, kYes | kTicked};
    RemoveGridRow(1);
    ASSERT_EQ(doc.m_points.size(), 8u);
    RemoveGridRow(1);
    EXPECT_EQ(doc.m_points, (std::vector<double>{0, 0, 0, 10, 10, 10}));
    // Silenced from the grid, the plot's right click removes at once.
    ClickPlot(Qt::RightButton, PixelOf(0, 0));
    EXPECT_EQ(doc.m_points, (std::vector<double>{0, 10, 10, 10}));
    ASSERT_EQ(box.asked.size(), 2u);
    // The grid's question names the row's point.
    EXPECT_EQ(box.asked[0].text, QStringLiteral("Remove point 2 from the adjustment?"));
}

TEST_F(FormTest, RemovalFromAnEmptyDocumentChangesNothing)
{
    box.answers = {kYes};
    ClickPlot(Qt::RightButton, PixelOf(0, 0));
    EXPECT_TRUE(doc.m_points.empty());
    EXPECT_EQ(sink.reports, 0);
    EXPECT_EQ(RowHeadings(*view.PointsGridCtrl()), QStringList{"1"});
}

TEST_F(FormTest, SortedGridRowRemovesThatRowsPoint)
{
    SetPoints({3, 30, 1, 10, 2, 20});
    box.answers = {kYes};
    // Sorted by x, the first row shows (1, 10), which is the second point of the document. The
    // removal must translate the row into that point, and the document keeps its own order, as the
    // result {3, 30, 2, 20} shows.
    ASSERT_TRUE(view.PointsGridCtrl()->SortRows(PointsGrid::ProvisionalX, true));
    RemoveGridRow(0);
    EXPECT_EQ(doc.m_points, (std::vector<double>{3, 30, 2, 20}));
}

TEST_F(FormTest, RowsSelectedInTheGridAreRingedInThePlot)
{
    SetPoints({3, 30, 1, 10, 2, 20});
    PointsGrid& grid = *view.PointsGridCtrl();
    ASSERT_TRUE(grid.SortRows(PointsGrid::ProvisionalX, true));  // rows 2 3 1
    // In the order 2 3 1 the middle row shows the third point, so the plot must ring index 2 and
    // not index 1, the row's own number.
    grid.selectRow(1);
    EXPECT_EQ(view.Plot()->Renderer().Highlighted(), (std::vector<std::size_t>{2}));
    grid.clearSelection();
    EXPECT_TRUE(view.Plot()->Renderer().Highlighted().empty());

    // A change of the points refills the grid; nothing stays ringed.
    grid.selectRow(0);
    // Checked first, so that the empty lists after the fit mean something. The fit changes only
    // the figure, yet it refills the grid, and the selection and the rings must go together.
    ASSERT_FALSE(view.Plot()->Renderer().Highlighted().empty());
    doc.m_shape = Circle;
    doc.RunAdjustment();
    EXPECT_TRUE(grid.SelectedPoints().empty());
    EXPECT_TRUE(view.Plot()->Renderer().Highlighted().empty());
}

TEST_F(FormTest, ReplacedPointsAreShownFittedButAClickKeepsTheZoom)
{
    Generate(Circle);
    PlotWnd& plot = *view.Plot();
    const QPoint centre = plot.Renderer().WorldToClient(0, 100);
    // A turn of 360 is three notches of an ordinary wheel, 120 each, with the pointer on the
    // centre of the circle. It takes the plot out of its fitted state, which the rest of the test
    // depends on.
    QWheelEvent wheel(QPointF(centre), QPointF(plot.mapToGlobal(centre)), QPoint(), QPoint(0, 360),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&plot, &wheel);
    ASSERT_FALSE(plot.Renderer().IsFitted());

    // A point added keeps the user's view.
    box.answers = {kYes};
    // The generation made 20 points, 40 numbers; the click adds one more point, which makes 42.
    ClickPlot(Qt::LeftButton, centre + QPoint(10, 10));
    EXPECT_EQ(doc.m_points.size(), 42u);
    EXPECT_FALSE(plot.Renderer().IsFitted());

    // Undoing it too; undoing the generation shows the old points fitted.
    doc.UndoStack()->undo();
    EXPECT_FALSE(plot.Renderer().IsFitted());
    // The first undo took back the click, this one the generation. That replaces the points as a
    // whole, so the zoom made for the old ones is dropped.
    doc.UndoStack()->undo();
    EXPECT_TRUE(plot.Renderer().IsFitted());

    // Brings the generated points back, and the same wheel event is sent again, so that the plot
    // is zoomed once more before New has to fit it.
    doc.UndoStack()->redo();
    QApplication::sendEvent(&plot, &wheel);
    doc.OnNewDocument();
    EXPECT_TRUE(plot.Renderer().IsFitted());
}

// ---- Layout


struct SizeCase {
    const char* name;
    QSize window;
};

void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.name; }

class FormLayout : public FormTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(FormLayout, GrowsThePlotAndThePointsGridOnly)
{
    const QSize window = GetParam().window;
    view.resize(window);
    Settle();

    // A scroll bar in one direction takes its room from the other.
    const QSize form = view.viewport()->size().expandedTo(kDefaultSize);
    // The form follows the viewport but never gets smaller than its default size. In a window of
    // 600 x 721 it stays 861 wide, and its height is 721 less the horizontal scroll bar.
    EXPECT_EQ(view.Form()->size(), form);
    if (window.width() >= kDefaultSize.width() && window.height() >= kDefaultSize.height()) {
        EXPECT_EQ(form, window);
    }
    // The room gained over the default size, which is never negative here. For the window of 1261
    // x 721 it is 400 across and 300 down.
    const int wider = form.width() - kDefaultSize.width();
    const int taller = form.height() - kDefaultSize.height();

    // The template's edges at 1.5 pixels a unit across and 1.625 down.
    EXPECT_EQ(InForm(view.PlotTabs()), QRect(462, 11, 389 + wider, 399 + taller));
    // The solution grid keeps its size and only moves down by the height gained. The plot takes
    // both gains: in the window of 1261 x 721 its tabs are 789 x 699.
    EXPECT_EQ(InForm(view.SolutionGridCtrl()), QRect(11, 286 + taller, 439, 124));
    EXPECT_EQ(InForm(view.ShapeCombo()).y(), 11);
    EXPECT_EQ(view.ShapeCombo()->width(), 93);
    const QRect points = InForm(view.PointsGridCtrl());
    EXPECT_EQ(points.left(), 11);
    EXPECT_EQ(points.width(), 441);
    const QLabel* pointsLabel = Label("Points:");
    const QLabel* solutionLabel = Label("Solution:");
    // QRect::bottom() is the last row inside the rectangle, so 1 leads to the first row below it
    // and the other 5 are the gap.
    EXPECT_EQ(points.top(), InForm(pointsLabel).bottom() + 1 + 5);
    EXPECT_EQ(InForm(solutionLabel).top(), points.bottom() + 1 + 5);
    EXPECT_EQ(InForm(view.SolutionGridCtrl()).top(),
              InForm(solutionLabel).bottom() + 1 + 5);

    // Too little room in one direction is enough for a scroll bar. The check goes both ways: a
    // window at least as large as the default must have nothing to scroll.
    const bool scrolls = window.width() < kDefaultSize.width() ||
                         window.height() < kDefaultSize.height();
    EXPECT_EQ(view.horizontalScrollBar()->maximum() > 0 || view.verticalScrollBar()->maximum() > 0,
              scrolls);
}

INSTANTIATE_TEST_SUITE_P(Sizes, FormLayout,
                         ::testing::Values(SizeCase{"Default", kDefaultSize},
                                           SizeCase{"Larger", QSize(1261, 721)},
                                           SizeCase{"Narrower", QSize(600, 721)},
                                           SizeCase{"Lower", QSize(1261, 300)},
                                           SizeCase{"Smaller", QSize(400, 200)}),
                         [](const ::testing::TestParamInfo<SizeCase>& info) {
                             return info.param.name;
                         });

struct FontCase {
    int pointSize;
    // The grids' rows keep one height, and their columns fit the usual
    // sizes of font without scrolling.
    bool gridsHoldTheFont;
};

void PrintTo(const FontCase& c, std::ostream* os) { *os << c.pointSize << " pt"; }

// Whatever the font, no control covers another and every text has room.
class FormFont : public FormTest, public ::testing::WithParamInterface<FontCase> {};

TEST_P(FormFont, KeepsTheControlsApart)
{
    QFont font = view.font();
    font.setPointSize(GetParam().pointSize);
    view.setFont(font);
    Generate(Ellipse);
    view.resize(kDefaultSize);
    Settle();

    const QSize form = view.Form()->size();
    // At least, not exactly: with a large font the form may need more than its default size, and
    // the view then scrolls.
    EXPECT_GE(form.width(), kDefaultSize.width());
    EXPECT_GE(form.height(), kDefaultSize.height());

    std::vector<QWidget*> controls{view.ShapeCombo(), view.PointsGridCtrl(),
                                   view.SolutionGridCtrl(), view.PlotTabs()};
    for (QLabel* label : view.Form()->findChildren<QLabel*>()) {
        EXPECT_GE(label->width(), label->sizeHint().width()) << label->text().toStdString();
        EXPECT_GE(label->height(), label->sizeHint().height()) << label->text().toStdString();
        controls.push_back(label);
    }
    // The four controls and three labels. A label added to the form or lost from it changes this
    // number, so the check of overlaps cannot leave one out unnoticed.
    ASSERT_EQ(controls.size(), 7u);
    for (std::size_t i = 0; i < controls.size(); ++i) {
        EXPECT_TRUE(QRect(QPoint(), form).contains(InForm(controls[i])))
            << controls[i]->metaObject()->className();
        // Starts after i, so each pair is compared once: 21 pairs for 7 controls.
        for (std::size_t j = i + 1; j < controls.size(); ++j)
            EXPECT_FALSE(InForm(controls[i]).intersects(InForm(controls[j])))
                << controls[i]->metaObject()->className() << " and "
                << controls[j]->metaObject()->className();
    }
    QStyleOptionComboBox option;
    // Asks the style for the part of the combo box that is left for text beside its arrow; the
    // width of the whole box would promise too much room.
    option.initFrom(view.ShapeCombo());
    option.editable = false;
    const QRect field = view.ShapeCombo()->style()->subControlRect(
        QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, view.ShapeCombo());
    const QFontMetrics metrics = view.ShapeCombo()->fontMetrics();
    for (const QString& item : ComboItems(*view.ShapeCombo()))
        EXPECT_GE(field.width(), metrics.horizontalAdvance(item)) << item.toStdString();
    // The ellipse's five parameters show without scrolling, and no number
    // in either grid is cut off (the columns widen; the grid may scroll).
    if (GetParam().gridsHoldTheFont) {
        // Only for the fonts up to 12 points. The grid keeps its height, so with the larger ones
        // its five rows may need to scroll.
        EXPECT_EQ(view.SolutionGridCtrl()->verticalScrollBar()->maximum(), 0);
    }
    for (GridCtrl* grid : {static_cast<GridCtrl*>(view.PointsGridCtrl()),
                           static_cast<GridCtrl*>(view.SolutionGridCtrl())}) {
        // Measured with the grid's own font, which need not be the one set on the view. The text
        // must be strictly narrower than its column; the heading column, -1, is not looked at.
        const QFontMetrics cells(grid->font());
        for (int column = 0; column < grid->ColumnCount(); ++column)
            for (int row = 0; row < grid->RowCount(); ++row)
                EXPECT_LT(cells.horizontalAdvance(grid->DisplayText(column, row)),
                          grid->columnWidth(column))
                    << "column " << column << " row " << row;
    }
}

INSTANTIATE_TEST_SUITE_P(PointSizes, FormFont,
                         ::testing::Values(FontCase{8, true}, FontCase{9, true},
                                           FontCase{12, true}, FontCase{16, false},
                                           FontCase{24, false}),
                         [](const ::testing::TestParamInfo<FontCase>& info) {
                             return std::to_string(info.param.pointSize) + "pt";
                         });

// ---- The window around the view

class FormWindow : public ::testing::Test {
protected:
    // The window takes ownership of the view, so the view is created with new and never deleted
    // here. The document is declared before the window and thus outlives both.
    FormWindow() : view(new CHalvemorrinView(&doc))
    {
        window.setCentralWidget(view);
    }

    CHalvemorrinDoc doc;
    QMainWindow window;
    CHalvemorrinView* view;
};

TEST_F(FormWindow, FirstInitialUpdateShrinksALargerWindowToTheForm)
{
    window.resize(1400, 900);
    window.show();
    // The size of the view inside the window is dependable only once the window is really shown,
    // so the initial update waits for that.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    view->OnInitialUpdate();
    QApplication::processEvents();
    EXPECT_EQ(view->size(), view->sizeHint());
    EXPECT_EQ(view->sizeHint(), kDefaultSize);

    // Later the size is the user's.
    window.resize(1400, 900);
    QApplication::processEvents();
    // The second initial update, as after New or Open, must leave the size alone: only the first
    // one fits the window to the form.
    view->OnInitialUpdate();
    QApplication::processEvents();
    EXPECT_GT(view->width(), kDefaultSize.width());
    EXPECT_GT(view->height(), kDefaultSize.height());
}

TEST_F(FormWindow, NeverEnlargesASmallerWindow)
{
    window.resize(500, 300);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    view->OnInitialUpdate();
    QApplication::processEvents();
    // The window is smaller than the form of 861 x 421 both ways. It keeps its size and the form
    // scrolls.
    EXPECT_EQ(window.size(), QSize(500, 300));
}

TEST_F(FormWindow, ShrinksOnlyTheDirectionWithRoomToSpare)
{
    // Wider than the form but lower: 1400 against 861, and 300 against 421. Only the width may
    // shrink, and the form, cut off below, needs its vertical scroll bar.
    window.resize(1400, 300);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    view->OnInitialUpdate();
    QApplication::processEvents();
    EXPECT_EQ(window.height(), 300);
    // The vertical scroll bar keeps its room beside the form.
    EXPECT_EQ(view->width(),
              kDefaultSize.width() + view->style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    // Had the width shrunk to the bare 861, the vertical bar would cover part of the form and call
    // for a horizontal bar as well.
    EXPECT_EQ(view->horizontalScrollBar()->maximum(), 0);
}

// ---- Screenshots

// Each figure fitted on the form at its default size. The pictures are
// written when HALVEMORRIN_SCREENSHOT_DIR names a directory.
const char* const kFigureNames[] = {"Line", "Circle", "Ellipse"};

class FormShots : public FormTest, public ::testing::WithParamInterface<FitShape> {};

TEST_P(FormShots, ShowsTheFittedFigure)
{
    Generate(GetParam());
    Settle();
    ASSERT_FALSE(doc.m_solution.empty());
    // All twenty rows are there to scroll to.
    EXPECT_GT(view.PointsGridCtrl()->verticalScrollBar()->maximum(), 0);
    EXPECT_TRUE(view.PointsGridCtrl()->verticalScrollBar()->isVisible());

    const QImage image = view.grab().toImage();
    // The picture is in device pixels, so this holds at a scale of 1 only; the loop below relies
    // on it to use widget coordinates as pixels.
    ASSERT_EQ(image.size(), kDefaultSize);
    // The fitted figure is drawn in black (smoothed to dark grey) inside the
    // plot.
    const QRect plot = InForm(view.Plot());
    // contentsRect counts from the plot's own corner, so it is moved to where the plot lies in the
    // form to find the same pixels in the picture of the view. The texts outside the plot, which
    // are dark too, are left out.
    const QRect inside = view.Plot()->contentsRect().translated(plot.topLeft());
    int black = 0;
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            if (const QRgb pixel = image.pixel(x, y);
                qRed(pixel) < 100 && qGreen(pixel) < 100 && qBlue(pixel) < 100)
                ++black;
    // A low bound that shows a figure is drawn at all, without tying the test to its exact shape
    // or its smoothing.
    EXPECT_GT(black, 100);

    const QString dir = qEnvironmentVariable("HALVEMORRIN_SCREENSHOT_DIR");
    if (!dir.isEmpty()) {
        // The figure's enum value is the index into kFigureNames, so the names there must keep the
        // order of FitShape.
        const QString name = QString(kFigureNames[GetParam()]).toLower();
        const QString path = QDir(dir).filePath(QString("form-%1.png").arg(name));
        // QImage::save does not create directories, so the one named must exist already or the
        // test fails with the path in the message.
        EXPECT_TRUE(image.save(path)) << path.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Figures, FormShots, ::testing::Values(Line, Circle, Ellipse),
                         [](const ::testing::TestParamInfo<FitShape>& info) {
                             return std::string(kFigureNames[info.param]);
                         });

} // namespace
