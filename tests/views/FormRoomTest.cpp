// The main form's room and tips: the splitter between the grids and the
// plot, the figure combo box's and the headings' tips, the meaning the
// Residual heading gives (checked against the numbers the grid shows) and
// the plot's point tip. Set HALVEMORRIN_SCREENSHOT_DIR to a directory to
// have the form written there at 1600 x 1000 and 1024 x 768.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSplitter>
#include <QTest>
#include <QToolTip>

#include <cmath>
#include <string>
#include <vector>

#include "document/CHalvemorrinDoc.h"
#include "document/ReportSink.h"
#include "tests/views/ViewsTestSupport.h"
#include "views/CHalvemorrinView.h"
#include "views/NumberFormat.h"
#include "views/PlotWnd.h"
#include "views/PointsGrid.h"
#include "views/SolutionGrid.h"

namespace {

const QSize kDefaultSize(861, 421);

class QuietSink : public ReportSink {
public:
    void ClearReport() override {}
    void AppendReportLine(const std::string&) override {}
};

class FormRoom : public ::testing::Test {
protected:
    FormRoom() : view(&doc)
    {
        doc.SetReportSink(&sink);
        view.resize(kDefaultSize);
        view.show();
        view.OnInitialUpdate();
        Settle();
    }

    static void Settle() { SettleLayouts(); }
    void Generate(FitShape figure, int count = 20) { GenerateWithFixedSeed(doc, figure, count); }

    QuietSink sink;
    CHalvemorrinDoc doc;
    CHalvemorrinView view;
};

// The grids' share of the splitter: every column of the orthogonal
// method's points grid shows whole once the window has the room, the
// default size keeps its layout, and a dragged splitter keeps the user's
// width.
class FormSplit : public FormRoom {
protected:
    void FitOrthogonally()
    {
        doc.m_settings.method = FitMethod::Orthogonal;
        Generate(Circle);
        Settle();
        // With the standardized residuals, the MDB and the bias-to-noise.
        ASSERT_EQ(view.PointsGridCtrl()->ColumnCount(), 8);
    }

    // Every column, the row headings and the frame, counted here from the
    // grid's own parts.
    int ColumnsWidth() const
    {
        const PointsGrid& grid = *view.PointsGridCtrl();
        int width = grid.verticalHeader()->width() + 2 * grid.frameWidth();
        for (int column = 0; column < grid.ColumnCount(); ++column)
            width += grid.columnWidth(column);
        return width;
    }
};

TEST_F(FormSplit, TheGridsTakeTheRoomTheirColumnsNeedAndThePlotTheRest)
{
    FitOrthogonally();
    // At the default size the columns do not all fit; the layout is
    // today's.
    EXPECT_EQ(InForm(view.PointsGridCtrl()).width(), 441);
    EXPECT_EQ(InForm(view.PlotTabs()), QRect(462, 11, 389, 399));
    EXPECT_GT(ColumnsWidth(), 441);

    for (const QSize window : {QSize(1600, 1000), QSize(1280, 800)}) {
        SCOPED_TRACE(window.width());
        view.resize(window);
        Settle();
        const QRect points = InForm(view.PointsGridCtrl());
        const QRect plot = InForm(view.PlotTabs());
        EXPECT_GE(points.width(), ColumnsWidth());
        EXPECT_EQ(view.PointsGridCtrl()->horizontalScrollBar()->maximum(), 0);
        // No more than the columns and a scroll bar.
        EXPECT_LE(points.width(), ColumnsWidth() + 30);
        // The plot takes the rest, right up to the form's right margin.
        EXPECT_EQ(plot.left(), points.right() + 1 + 10);
        EXPECT_EQ(plot.right(), window.width() - 11);
        EXPECT_GE(plot.width(), 389);
    }
    // Back at the default size, the default layout.
    view.resize(kDefaultSize);
    Settle();
    EXPECT_EQ(InForm(view.PointsGridCtrl()).width(), 441);
    EXPECT_EQ(InForm(view.PlotTabs()), QRect(462, 11, 389, 399));
}

TEST_F(FormSplit, ADraggedSplitterKeepsTheUsersWidth)
{
    FitOrthogonally();
    view.resize(1024, 768);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    Settle();
    QSplitterHandle* handle = view.Splitter()->handle(1);
    ASSERT_NE(handle, nullptr);
    const int before = InForm(view.PointsGridCtrl()).width();
    // Drag the handle 100 pixels to the left.
    const QPoint grip = handle->rect().center();
    QTest::mousePress(handle, Qt::LeftButton, Qt::NoModifier, grip);
    QMouseEvent move(QEvent::MouseMove, QPointF(grip - QPoint(100, 0)), handle->mapToGlobal(QPointF(grip - QPoint(100, 0))),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(handle, &move);
    QTest::mouseRelease(handle, Qt::LeftButton, Qt::NoModifier, grip - QPoint(100, 0));
    Settle();
    const int dragged = InForm(view.PointsGridCtrl()).width();
    EXPECT_EQ(dragged, before - 100);
    EXPECT_GT(view.PointsGridCtrl()->horizontalScrollBar()->maximum(), 0);

    // A larger window, a refill: the grids keep the user's width.
    view.resize(1600, 1000);
    Settle();
    doc.RunAdjustment();
    Settle();
    EXPECT_EQ(InForm(view.PointsGridCtrl()).width(), dragged);
    EXPECT_EQ(InForm(view.PlotTabs()).right(), 1600 - 11);
}

// ---- Tips

// The tip a widget shows for a rest of the pointer at `pos`, empty when it
// shows none. A tip being hidden stays on screen a moment, so a stand-in
// tip goes first: still there afterwards, it means no new tip was shown.
QString TipAt(QWidget* widget, const QPoint& pos)
{
    const QString standIn = QStringLiteral("stand-in tip");
    QToolTip::showText(widget->mapToGlobal(pos), standIn, widget);
    QHelpEvent help(QEvent::ToolTip, pos, widget->mapToGlobal(pos));
    QApplication::sendEvent(widget, &help);
    const QString shown = QToolTip::isVisible() ? QToolTip::text() : QString();
    return shown == standIn ? QString() : shown;
}

TEST_F(FormRoom, TheFigureComboBoxSaysWhatEachFigureFits)
{
    QComboBox& combo = *view.ShapeCombo();
    ASSERT_EQ(combo.count(), 3);
    const char* const words[] = {"straight line", "circle", "ellipse"};
    for (int i = 0; i < combo.count(); ++i) {
        const QString tip = combo.itemData(i, Qt::ToolTipRole).toString();
        EXPECT_TRUE(tip.startsWith(combo.itemText(i) + ":")) << tip.toStdString();
        EXPECT_TRUE(tip.contains(words[i])) << tip.toStdString();
    }
    // The box's own tip follows the figure shown.
    EXPECT_EQ(combo.toolTip(), combo.itemData(Line, Qt::ToolTipRole).toString());
    combo.setCurrentIndex(Ellipse);
    EXPECT_EQ(combo.toolTip(), combo.itemData(Ellipse, Qt::ToolTipRole).toString());
    Generate(Circle);
    EXPECT_EQ(combo.toolTip(), combo.itemData(Circle, Qt::ToolTipRole).toString());
}

TEST_F(FormRoom, EveryHeadingShowsItsTipWhereThePointerRests)
{
    doc.m_settings.method = FitMethod::Orthogonal;
    Generate(Circle);
    Settle();
    for (GridCtrl* grid : {static_cast<GridCtrl*>(view.PointsGridCtrl()),
                           static_cast<GridCtrl*>(view.SolutionGridCtrl())}) {
        QHeaderView* headings = grid->horizontalHeader();
        QStringList tips;
        for (int column = 0; column < grid->ColumnCount(); ++column) {
            SCOPED_TRACE(grid->DisplayText(column, -1).toStdString());
            const int middle = headings->sectionViewportPosition(column) + headings->sectionSize(column) / 2;
            const QString tip = TipAt(headings->viewport(), QPoint(middle, headings->height() / 2));
            EXPECT_FALSE(tip.isEmpty());
            EXPECT_EQ(tip, grid->HeadingToolTip(column));
            EXPECT_FALSE(tips.contains(tip));
            tips << tip;
        }
        // Beyond the last heading, none.
        const int beyond = headings->sectionViewportPosition(grid->ColumnCount() - 1)
                           + headings->sectionSize(grid->ColumnCount() - 1) + 2;
        if (beyond < headings->viewport()->width()) {
            EXPECT_TRUE(TipAt(headings->viewport(), QPoint(beyond, headings->height() / 2)).isEmpty());
        }
    }
}

// What the Residual heading says a residual is, and the residuals the grid
// shows, computed again here from the observed points and the solution.
struct MeaningCase {
    FitShape figure;
    FitMethod method;
    const char* says;
};

void PrintTo(const MeaningCase& c, std::ostream* os)
{
    *os << c.figure << (c.method == FitMethod::Orthogonal ? " orthogonal" : " condition");
}

// The residual of (x, y) as the tip describes it.
double DescribedResidual(const MeaningCase& c, const std::vector<double>& s, double x, double y)
{
    if (c.figure == Line) {
        const double vertical = s[0] * x + s[1] - y;
        // The orthogonal distance, positive below the line as well.
        return c.method == FitMethod::Orthogonal ? vertical / std::hypot(1.0, s[0]) : vertical;
    }
    if (c.figure == Circle) {
        const double dx = x - s[0];
        const double dy = y - s[1];
        return c.method == FitMethod::Orthogonal ? std::hypot(dx, dy) - s[2] : dx * dx + dy * dy - s[2] * s[2];
    }
    const double u = (x - s[0]) * std::cos(s[4]) + (y - s[1]) * std::sin(s[4]);
    const double v = -(x - s[0]) * std::sin(s[4]) + (y - s[1]) * std::cos(s[4]);
    const double a2 = s[2] * s[2];
    const double b2 = s[3] * s[3];
    return b2 * u * u + a2 * v * v - a2 * b2;
}

class FormMeaning : public FormRoom, public ::testing::WithParamInterface<MeaningCase> {};

TEST_P(FormMeaning, TheResidualHeadingSaysWhatTheResidualsAre)
{
    const MeaningCase c = GetParam();
    doc.m_settings.method = c.method;
    Generate(c.figure, 30);
    Settle();
    ASSERT_FALSE(doc.m_solution.empty());
    const PointsGrid& grid = *view.PointsGridCtrl();
    const QString tip = grid.HeadingToolTip(PointsGrid::Residual);
    EXPECT_TRUE(tip.contains(QString::fromUtf8(c.says))) << tip.toStdString();
    EXPECT_TRUE(tip.contains("in the points' units")) << tip.toStdString();
    EXPECT_EQ(tip, PointsGrid::ResidualMeaning(c.figure, c.method));

    if (c.figure == Ellipse && c.method == FitMethod::Orthogonal)
        return;  // a foot point has no closed form to compare with
    for (int row = 0; row < grid.RowCount(); ++row) {
        const double x = *grid.Number(PointsGrid::ProvisionalX, row);
        const double y = *grid.Number(PointsGrid::ProvisionalY, row);
        const double shown = *grid.Number(PointsGrid::Residual, row);
        const double expected = DescribedResidual(c, doc.m_solution, x, y);
        EXPECT_NEAR(shown, expected, 1e-6 * (1.0 + std::abs(expected))) << "row " << row;
    }
}

INSTANTIATE_TEST_SUITE_P(
    FiguresAndMethods, FormMeaning,
    ::testing::Values(MeaningCase{Line, FitMethod::Condition, "vertical distance"},
                      MeaningCase{Circle, FitMethod::Condition, "units squared"},
                      MeaningCase{Ellipse, FitMethod::Condition, "fourth power"},
                      MeaningCase{Line, FitMethod::Orthogonal, "orthogonal distance"},
                      MeaningCase{Circle, FitMethod::Orthogonal, "orthogonal distance"},
                      MeaningCase{Ellipse, FitMethod::Orthogonal, "orthogonal distance"}),
    [](const ::testing::TestParamInfo<MeaningCase>& info) {
        return std::string(info.param.figure == Line ? "Line" : info.param.figure == Circle ? "Circle" : "Ellipse")
               + (info.param.method == FitMethod::Orthogonal ? "Orthogonal" : "Condition");
    });

TEST_F(FormRoom, APointsTipNamesItsNumberCoordinatesAndResidual)
{
    Generate(Circle);
    Settle();
    PlotWnd& plot = *view.Plot();
    const std::vector<double>& points = doc.m_points;
    ASSERT_EQ(points.size(), 40u);
    // The point whose mark stands farthest from every other, so that the
    // pointer a pixel off it is nearest to it alone.
    std::size_t loneliest = 0;
    double apart = -1.0;
    for (std::size_t i = 0; i < 20; ++i) {
        double nearest = HUGE_VAL;
        for (std::size_t j = 0; j < 20; ++j)
            if (j != i)
                nearest = std::min(nearest, std::hypot(points[2 * i] - points[2 * j], points[2 * i + 1] - points[2 * j + 1]));
        if (nearest > apart) {
            apart = nearest;
            loneliest = i;
        }
    }
    const QPoint mark = plot.Renderer().WorldToClient(points[2 * loneliest], points[2 * loneliest + 1]);
    const QString tip = TipAt(&plot, mark + QPoint(1, -1));
    const QString expected = QString("Point %1\nx = %2\ny = %3\nResidual = %4")
                                 .arg(loneliest + 1)
                                 .arg(FormatNumber(points[2 * loneliest], doc.m_decimals),
                                      FormatNumber(points[2 * loneliest + 1], doc.m_decimals),
                                      FormatNumber(doc.m_residuals[loneliest], doc.m_decimals));
    EXPECT_EQ(tip, expected);
    EXPECT_EQ(plot.PointToolTip(mark), expected);
    // Far from every point, none.
    EXPECT_TRUE(plot.PointToolTip(mark + QPoint(40, 40)).isEmpty() || apart * plot.Renderer().ViewScale() < 60);
    EXPECT_TRUE(TipAt(&plot, QPoint(plot.width() - 3, 3)).isEmpty());

    // Without a fit there is no residual to name.
    doc.m_shape = Circle;
    doc.m_points = {points[0], points[1], points[2], points[3]};
    doc.RunAdjustment();
    Settle();
    ASSERT_TRUE(doc.m_residuals.empty());
    const QPoint first = plot.Renderer().WorldToClient(points[0], points[1]);
    EXPECT_EQ(plot.PointToolTip(first).count("\n"), 2) << plot.PointToolTip(first).toStdString();
    EXPECT_TRUE(plot.PointToolTip(first).startsWith("Point 1\n"));
}

// ---- Screenshots

TEST_F(FormRoom, ScreenshotsOfTheCircleExampleAtTwoWindowSizes)
{
    ASSERT_TRUE(doc.OnOpenDocument(QStringLiteral(HALVEMORRIN_EXAMPLES "/circle.txt")));
    view.ShapeCombo()->setCurrentIndex(Circle);
    Settle();
    ASSERT_FALSE(doc.m_solution.empty());
    for (const QSize window : {QSize(1600, 1000), QSize(1024, 768)}) {
        view.resize(window);
        Settle();
        EXPECT_EQ(view.PointsGridCtrl()->horizontalScrollBar()->maximum(), 0) << window.width();
        const QString dir = qEnvironmentVariable("HALVEMORRIN_SCREENSHOT_DIR");
        if (!dir.isEmpty()) {
            const QString path =
                QDir(dir).filePath(QString("form-circle-%1x%2.png").arg(window.width()).arg(window.height()));
            EXPECT_TRUE(view.grab().save(path)) << path.toStdString();
        }
    }
}

} // namespace
