/*
 * Shows observed points, adjusted points and residuals in columns that read shared number
 * sequences, and turns menu commands into signals. SetSharedData rebuilds the basic columns and
 * drops the sort, the selection and the optional columns; SetStandardizedResiduals, SetReliability
 * and SetPointData then add theirs. A sort changes only the display order, so a row is translated
 * with WrittenRow before it leaves the grid as a point index. An empty grid still has one blank
 * row, so methods test the provisional x of a row, not the row count, to learn whether there are
 * points.
 */
#include "views/PointsGrid.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMenu>
#include <QSignalBlocker>

#include <algorithm>
#include <cmath>
#include <limits>

#include "views/NumberFormat.h"

PointsGrid::PointsGrid(QWidget* parent) : GridCtrl(parent)
{
    // A click on a heading sorts by that column, a second one the other way
    // round. The rows start unsorted.
    QHeaderView* headings = horizontalHeader();
    headings->setSectionsClickable(true);
    headings->setSortIndicatorShown(true);
    // Set before sorting is switched on, because Qt sorts at once by the column the indicator
    // names at that moment.
    headings->setSortIndicator(-1, Qt::AscendingOrder);
    setSortingEnabled(true);
    // A click on a row number selects the row.
    verticalHeader()->setSectionsClickable(true);
    // Bound to the selection model that exists now. Giving the view another model replaces that
    // object, and the connection would have to be made again.
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &PointsGrid::selectedPointsChanged);
}

void PointsGrid::OnSetup()
{
    SetColumnCount(kColumnCount);
    SetRowCount(1);
    // Column -1 addresses the row headings and row -1 the column headings.
    SetText(-1, 0, u"1", CellAlignment::Centre);
    SetText(ProvisionalX, -1, tr("Prov. X"));
    SetText(ProvisionalY, -1, tr("Prov. Y"));
    SetText(AdjustedX, -1, tr("Adj. X"));
    SetText(AdjustedY, -1, tr("Adj. Y"));
    SetText(Residual, -1, tr("Residual"));
    SetHeadingToolTip(ProvisionalX, tr("The point's x as observed (as read or entered), in the points' units"));
    SetHeadingToolTip(ProvisionalY, tr("The point's y as observed (as read or entered), in the points' units"));
    SetHeadingToolTip(AdjustedX, tr("The adjusted point's x: where the adjustment puts the observed point, "
                                    "in the points' units"));
    SetHeadingToolTip(AdjustedY, tr("The adjusted point's y: where the adjustment puts the observed point, "
                                    "in the points' units"));
    // Set once here; SetStandardizedResiduals later writes the heading's text but not its tip.
    SetHeadingToolTip(StandardizedResidual,
                      tr("The standardized residual w = v / (σ0·√r) of the orthogonal method, without unit;\n"
                         "beyond the outlier test's critical value the row is flagged"));
    // Only a starting text, until SetResidualMeaning is called for the figure and method in use.
    SetResidualMeaning(Line, FitMethod::Condition);
    EnableContextMenu(true);
}

void PointsGrid::SetData(int decimals, const std::vector<double>& provisional,
                         const std::vector<double>& adjusted,
                         const std::vector<double>& residuals)
{
    SetSharedData(decimals, ShareValues(provisional), ShareValues(adjusted),
                  ShareValues(residuals));
}

void PointsGrid::SetSharedData(int decimals, SharedValues provisional, SharedValues adjusted,
                               SharedValues residuals)
{
    // The rows come back in input order and name other values: neither the
    // sort nor the selection holds any more.
    clearSelection();
    {
        // With signals on, clearing the indicator would make the view sort the old rows once more.
        const QSignalBlocker quiet(horizontalHeader());
        horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    }
    ResetCells();
    // Back to the basic columns: those the optional setters added belonged to the former points.
    SetColumnCount(kColumnCount);
    m_data.reset();
    m_flagged = false;
    // -1 stands for a column that is not there; SetPointData sets both numbers when it appends the
    // columns.
    m_precisionColumn = -1;
    m_groupColumn = -1;

    // Two values make a point, and null counts as none. A single value left at the end is ignored:
    // 7 values give 3 points.
    const std::size_t points = provisional ? provisional->size() / 2 : 0;
    if (points == 0) {
        ShowEmpty();
        RedrawAll();
        return;
    }

    // Limits the decimals to what the number columns take; -2 becomes 0.
    const int places = std::clamp(decimals, 0, kMaxDecimals);
    // Rows are counted in int, so a longer sequence is cut at the largest int before the
    // conversion could overflow.
    const int rows = int(std::min<std::size_t>(points, std::size_t(std::numeric_limits<int>::max())));
    SetRowCount(rows);

    // The columns read the shared copies directly: a million rows cost the
    // grid no cells of its own, and a number becomes text only when its row
    // is in view. The document hands over results as long as the points or
    // none at all; a shorter sequence leaves its missing cells empty rather
    // than reading past its end.
    Model().NumberRowHeadings(CellAlignment::Centre);
    const std::size_t adjustedPairs = adjusted ? adjusted->size() / 2 : 0;
    // x and y lie alternately in one sequence, so both columns read it with stride 2, from 0 and
    // from 1. Of 3, 4, 5, 6 the x column shows 3 and 5, the y column 4 and 6.
    SetValueColumn(ProvisionalX, provisional, 0, 2, points, places);
    SetValueColumn(ProvisionalY, provisional, 1, 2, points, places);
    SetValueColumn(AdjustedX, adjusted, 0, 2, adjustedPairs, places);
    SetValueColumn(AdjustedY, adjusted, 1, 2, adjustedPairs, places);
    SetValueColumn(Residual, residuals, 0, 1, points, places);
    RedrawAll();
}

void PointsGrid::SetValueColumn(int column, const SharedValues& values, std::size_t first, std::size_t stride,
                                std::size_t count, int places)
{
    // Blank text cells stand in for a missing result, so the column keeps its place and alignment.
    if (!values || values->empty()) {
        Model().FillColumn(column, GridCell{CellType::Text, QString(), 0.0, CellAlignment::Right, -1});
        return;
    }
    Model().SetNumberColumn(column, values, first, stride, count, places, CellAlignment::Right);
    // The column keeps its default width unless a number would not fit: a
    // value cut off behind an ellipsis cannot be read or checked. A value
    // that is not a number (a point that cannot be tested) has no width.
    double lowest = HUGE_VAL;
    // The bounds start the wrong way round, so that the first finite value sets both. If there is
    // none, they are passed on like this.
    double highest = -HUGE_VAL;
    for (std::size_t i = first; i < values->size(); i += stride) {
        const double value = (*values)[i];
        if (!std::isfinite(value))
            continue;
        lowest = std::min(lowest, value);
        highest = std::max(highest, value);
    }
    FitColumnToNumbers(column, lowest, highest, places);
}

void PointsGrid::SetStandardizedResiduals(int decimals, SharedValues values,
                                          const std::vector<std::size_t>& flagged)
{
    // The count is set outright, not added to. SetPointData appends behind the columns it finds,
    // so it has to run after this method, which would otherwise cut its columns off.
    SetColumnCount(kColumnCount + 1);
    SetText(StandardizedResidual, -1, tr("Std. residual"));
    const int places = std::clamp(decimals, 0, kMaxDecimals);
    const bool points = Number(ProvisionalX, 0).has_value();
    // Without points a null sequence is passed, which leaves the column blank even if values were
    // given.
    SetValueColumn(StandardizedResidual, points ? values : SharedValues(), 0, 1, values ? values->size() : 0,
                   places);
    // Remembered for the context menu, which offers excluding the flagged points only when there
    // are some.
    m_flagged = points && !flagged.empty();
    Model().MarkRows(points ? flagged : std::vector<std::size_t>(),
                   tr("Flagged by the outlier test: its standardized residual exceeds the critical value."));
    RedrawAll();
}

void PointsGrid::SetReliability(int decimals, SharedValues mdb, SharedValues biasToNoise,
                                const std::vector<std::size_t>& weak)
{
    // The count follows from the number of the last column here, so it includes the standardized
    // residual before these two. As there, columns appended by SetPointData have to come later.
    SetColumnCount(BiasToNoise + 1);
    SetText(MinimalDetectableBias, -1, tr("MDB"));
    SetText(BiasToNoise, -1, tr("Bias/noise"));
    SetHeadingToolTip(MinimalDetectableBias,
                      tr("The minimal detectable bias σ0·√(λ0 / r): the smallest error in the point's orthogonal\n"
                         "distance that its outlier test finds with a power of 80 %, in the points' units"));
    SetHeadingToolTip(BiasToNoise, tr("The bias-to-noise ratio √(λ0·(1 − r) / r): how far an undetected error of\n"
                                      "the MDB moves the unknowns, in units of their standard deviations"));
    const int places = std::clamp(decimals, 0, kMaxDecimals);
    const bool points = Number(ProvisionalX, 0).has_value();
    SetValueColumn(MinimalDetectableBias, points ? mdb : SharedValues(), 0, 1, mdb ? mdb->size() : 0, places);
    SetValueColumn(BiasToNoise, points ? biasToNoise : SharedValues(), 0, 1,
                   biasToNoise ? biasToNoise->size() : 0, places);
    Model().TintCells(StandardizedResidual, points ? weak : std::vector<std::size_t>(),
                      tr("Weakly controlled: its redundancy number is below 0.1, so that an error there moves "
                         "the figure\nmore than its own residual shows."),
                      BiasToNoise);
}

void PointsGrid::SetRejected(const std::vector<std::size_t>& rejected)
{
    const bool points = Number(ProvisionalX, 0).has_value();
    Model().GreyRows(points ? rejected : std::vector<std::size_t>(),
                     tr("Rejected as a gross error by the robust estimation: not in the adjustment."));
    RedrawAll();
}

bool PointsGrid::OnMenuStart(int column, int row, int section)
{
    // Built anew for each opening, because the items and whether they are enabled depend on the
    // row and the selection.
    ClearMenu();
    switch (section) {
    case CellArea:
    case RowHeadings:
        // The blank row of an empty grid passes this test; OnMenuCommand does nothing for it
        // because it holds no numbers.
        if (row < 0 || row >= RowCount())
            return false;
        AddMenuItem(RemoveRow, tr("Remove row from adjustment"));
        AddUseItems(row);
        return true;
    case ColumnHeadings:
        if (column < 0 || column >= ColumnCount())
            return false;
        AddMenuItem(SortAscending, tr("Sort ascending"));
        AddMenuItem(SortDescending, tr("Sort descending"));
        return true;
    default:
        return false;
    }
}

void PointsGrid::OnMenuCommand(int column, int row, int, int command)
{
    switch (command) {
    case SortAscending:
    case SortDescending:
        Sort(column, command == SortAscending ? Qt::AscendingOrder : Qt::DescendingOrder);
        break;
    case RemoveRow: {
        // The stored doubles, not the rounded text, so that the document
        // finds exactly this row's point.
        const std::optional<double> x = Number(ProvisionalX, row);
        const std::optional<double> y = Number(ProvisionalY, row);
        if (x && y) {
            // Taken before the first signal, as x and y are: if a receiver refills the grid at
            // once, the display row no longer means this point. The two signals describe the same
            // point, by coordinates and by index, so a receiver connected to both hears of it
            // twice.
            const auto index = std::size_t(Model().WrittenRow(row));
            emit removeObservationRequested(*x, *y);
            emit removePointRequested(index);
        }
        break;
    }
    case ExcludeRows:
    case IncludeRows:
        // The signal carries the whole selection when the row is part of it, otherwise this row
        // alone.
        if (Number(ProvisionalX, row))
            emit pointsUseRequested(ChosenPoints(row), command == IncludeRows);
        break;
    case ExcludeFlagged:
        emit excludeFlaggedRequested();
        break;
    default:
        break;
    }
}

void PointsGrid::Sort(int column, Qt::SortOrder order)
{
    // If nothing was sorted, the indicator must not claim otherwise.
    if (!SortRows(column, order == Qt::AscendingOrder))
        return;
    {
        // The indicator only shows what was done; through the view it
        // would sort a second time.
        const QSignalBlocker quiet(horizontalHeader());
        horizontalHeader()->setSortIndicator(column, order);
    }
    RedrawAll();
}

QString PointsGrid::ResidualMeaning(FitShape figure, FitMethod method)
{
    // Tested before the figure, since one text serves all three. For the condition method the unit
    // changes with the figure: for a circle of radius 2 about the origin, the point (3, 0) has a
    // misclosure of 9 - 4 = 5, but an orthogonal distance of 1.
    if (method == FitMethod::Orthogonal)
        return tr("Residual: the point's signed orthogonal distance from the figure (to its nearest point),\n"
                  "positive outside the circle or the ellipse and below the line, in the points' units");
    switch (figure) {
    case Line:
        return tr("Residual: the vertical distance from the observed point to the line, adjusted y minus\n"
                  "observed y (positive below the line), in the points' units");
    case Circle:
        return tr("Residual: the misclosure of the circle's condition, (x − xc)² + (y − yc)² − r²,\n"
                  "a squared length (positive outside), in the points' units squared");
    case Ellipse:
        return tr("Residual: the misclosure of the ellipse's condition, b²·u² + a²·v² − a²·b² (u and v\n"
                  "along and across the major axis from the centre; positive outside),\n"
                  "in the points' units to the fourth power");
    }
    // Reached only for a value outside the three figures. With no default above, compilers can
    // warn when a new figure lacks its case.
    return QString();
}

void PointsGrid::SetResidualMeaning(FitShape figure, FitMethod method)
{
    SetHeadingToolTip(Residual, ResidualMeaning(figure, method));
}

std::vector<std::size_t> PointsGrid::SelectedPoints() const
{
    std::vector<std::size_t> points;
    const QItemSelection selection = selectionModel()->selection();
    // The one empty row of an empty grid is no point.
    if (selection.isEmpty() || !Number(ProvisionalX, 0))
        return points;
    // Rows may be selected through several cells and several ranges.
    std::vector<bool> chosen(static_cast<std::size_t>(RowCount()));
    for (const QItemSelectionRange& range : selection)
        for (int row = range.top(); row <= range.bottom(); ++row)
            if (row >= 0 && row < RowCount())
                chosen[std::size_t(Model().WrittenRow(row))] = true;
    // Collecting through flags removes duplicates and returns the indexes in ascending input
    // order, however the rows are sorted: if the two selected rows on display were written as 7
    // and 2, the result is 2, 7.
    for (std::size_t written = 0; written < chosen.size(); ++written)
        if (chosen[written])
            points.push_back(written);
    return points;
}

QColor PointsGrid::OnDefaultBackground(int)
{
    return palette().color(QPalette::Dark);
}

void PointsGrid::ShowEmpty()
{
    SetRowCount(1);
    SetText(-1, 0, u"1", CellAlignment::Centre);
    // Empty text, not a number: the missing value in this row is how the other methods recognise a
    // grid without points.
    for (int column = 0; column < kColumnCount; ++column)
        SetText(column, 0, QStringView(), CellAlignment::Right);
}

std::vector<std::size_t> PointsGrid::ChosenPoints(int row) const
{
    const auto point = std::size_t(Model().WrittenRow(row));
    std::vector<std::size_t> points = SelectedPoints();
    // A menu opened outside the selection acts on its own row only. With points 2 and 5 selected,
    // opening it on 5 gives both, on 8 just 8. AddUseItems and OnMenuCommand both ask here, so the
    // enabled items fit what the command will do.
    if (std::find(points.begin(), points.end(), point) == points.end())
        points.assign(1, point);
    return points;
}

void PointsGrid::AddUseItems(int row)
{
    if (!Number(ProvisionalX, row))
        return;
    bool anyUsed = false;
    bool anyLeftOut = false;
    for (const std::size_t point : ChosenPoints(row)) {
        // A point counts as used unless the data says otherwise: no data or a list too short for
        // it means used.
        const bool used = m_data == nullptr || m_data->used.size() <= point || m_data->used[point] != 0;
        anyUsed = anyUsed || used;
        anyLeftOut = anyLeftOut || !used;
    }
    // A mixed choice enables both excluding and including; a uniform one enables only the item
    // that would change something.
    ContextMenu().addSeparator();
    AddMenuItem(ExcludeRows, tr("Exclude from the fit"));
    // The last action is the one just added, so each of these calls must stay directly behind its
    // AddMenuItem.
    ContextMenu().actions().constLast()->setEnabled(anyUsed);
    AddMenuItem(IncludeRows, tr("Include in the fit"));
    ContextMenu().actions().constLast()->setEnabled(anyLeftOut);
    AddMenuItem(ExcludeFlagged, tr("Exclude flagged points and fit again"));
    ContextMenu().actions().constLast()->setEnabled(m_flagged);
}

void PointsGrid::SetPointData(int decimals, std::shared_ptr<const PointData> data)
{
    // Kept after this call and also when there are no points, because the context menu reads the
    // use flags from it later.
    m_data = std::move(data);
    m_precisionColumn = -1;
    m_groupColumn = -1;
    const bool points = Number(ProvisionalX, 0).has_value();
    if (m_data == nullptr || !points) {
        RedrawAll();
        return;
    }
    const PointData& d = *m_data;
    const int rows = RowCount();
    // Written right after SetSharedData, so that display rows are still
    // written rows; a sort later moves the names with their rows.
    if (!d.ids.empty())
        for (int row = 0; row < rows && std::size_t(row) < d.ids.size(); ++row)
            Model().SetText(-1, row, QString::fromStdString(d.ids[std::size_t(row)]), CellAlignment::Centre);

    const int places = std::clamp(decimals, 0, kMaxDecimals);
    const auto count = std::size_t(rows);
    const PointPrecision& precision = d.precision;
    // The deviations are shown only if both cover every row; the covariance is optional and adds a
    // third column.
    if (precision.sx.size() >= count && precision.sy.size() >= count) {
        // The old count is the number of the first new column, so it is read before the count
        // grows. With 8 columns present, σx, σy and σxy become 8, 9 and 10, and the count 11.
        m_precisionColumn = ColumnCount();
        const int columns = m_precisionColumn + (precision.sxy.size() >= count ? 3 : 2);
        SetColumnCount(columns);
        SetText(m_precisionColumn, -1, tr("σx"));
        SetText(m_precisionColumn + 1, -1, tr("σy"));
        SetHeadingToolTip(m_precisionColumn, tr("The standard deviation of the point's x, in the points' units"));
        SetHeadingToolTip(m_precisionColumn + 1, tr("The standard deviation of the point's y, in the points' units"));
        SetValueColumn(m_precisionColumn, ShareValues(precision.sx), 0, 1, count, places);
        SetValueColumn(m_precisionColumn + 1, ShareValues(precision.sy), 0, 1, count, places);
        if (columns == m_precisionColumn + 3) {
            SetText(m_precisionColumn + 2, -1, tr("σxy"));
            SetHeadingToolTip(m_precisionColumn + 2,
                              tr("The covariance of the point's x and y, in the points' units squared"));
            SetValueColumn(m_precisionColumn + 2, ShareValues(precision.sxy), 0, 1, count, places);
        }
    }
    // Groups too are shown for all rows or not at all. The count is read again, so the column
    // follows the precision columns if they were added: 11 in a grid that grew from 8, otherwise
    // 8.
    if (d.groups.size() >= count) {
        m_groupColumn = ColumnCount();
        SetColumnCount(m_groupColumn + 1);
        SetText(m_groupColumn, -1, tr("Group"));
        SetHeadingToolTip(m_groupColumn, tr("The group the point belongs to"));
        for (int row = 0; row < rows; ++row)
            Model().SetText(m_groupColumn, row, QString::fromStdString(d.groups[std::size_t(row)]),
                            CellAlignment::Left);
    }

    std::vector<std::size_t> excluded;
    // Stops at the shorter of the flags and the rows. Points beyond the flags are not greyed, in
    // line with the menu, which treats them as used.
    for (std::size_t i = 0; i < d.used.size() && i < count; ++i)
        if (d.used[i] == 0)
            excluded.push_back(i);
    Model().GreyMoreRows(excluded, tr("Excluded from the fit: its residual is from the figure of the other points."));
    RedrawAll();
}
