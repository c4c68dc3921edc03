#include "views/PointsGrid.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QSignalBlocker>

#include <algorithm>
#include <charconv>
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
    headings->setSortIndicator(-1, Qt::AscendingOrder);
    setSortingEnabled(true);
    // A click on a row number selects the row.
    verticalHeader()->setSectionsClickable(true);
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &PointsGrid::selectedPointsChanged);
}

void PointsGrid::OnSetup()
{
    SetColumnCount(kColumnCount);
    SetRowCount(1);
    SetRowNumber(0);
    SetText(ProvisionalX, -1, tr("Prov. X"));
    SetText(ProvisionalY, -1, tr("Prov. Y"));
    SetText(AdjustedX, -1, tr("Adj. X"));
    SetText(AdjustedY, -1, tr("Adj. Y"));
    SetText(Residual, -1, tr("Residual"));
    EnableContextMenu(true);
}

void PointsGrid::SetData(int decimals, const std::vector<double>& provisional,
                         const std::vector<double>& adjusted,
                         const std::vector<double>& residuals)
{
    // The rows come back in input order and name other values: neither the
    // sort nor the selection holds any more.
    clearSelection();
    {
        const QSignalBlocker quiet(horizontalHeader());
        horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    }
    ResetCells();
    SetColumnCount(kColumnCount);

    const std::size_t points = provisional.size() / 2;
    if (points == 0) {
        ShowEmpty();
        RedrawAll();
        return;
    }

    const int places = std::clamp(decimals, 0, kMaxDecimals);
    const int rows = int(std::min<std::size_t>(points, std::size_t(std::numeric_limits<int>::max())));
    SetRowCount(rows);

    // The document hands over results as long as the points or none at
    // all; a shorter sequence leaves its missing cells empty rather than
    // reading past its end.
    const bool hasAdjusted = !adjusted.empty();
    const bool hasResiduals = !residuals.empty();
    GridModel& cells = Model();
    for (int row = 0; row < rows; ++row) {
        const std::size_t i = std::size_t(row);
        SetRowNumber(row);
        cells.SetNumber(ProvisionalX, row, provisional[2 * i], places, CellAlignment::Right);
        cells.SetNumber(ProvisionalY, row, provisional[2 * i + 1], places, CellAlignment::Right);
        if (hasAdjusted && 2 * i + 1 < adjusted.size()) {
            cells.SetNumber(AdjustedX, row, adjusted[2 * i], places, CellAlignment::Right);
            cells.SetNumber(AdjustedY, row, adjusted[2 * i + 1], places, CellAlignment::Right);
        } else {
            cells.SetText(AdjustedX, row, QStringView(), CellAlignment::Right);
            cells.SetText(AdjustedY, row, QStringView(), CellAlignment::Right);
        }
        if (hasResiduals && i < residuals.size())
            cells.SetNumber(Residual, row, residuals[i], places, CellAlignment::Right);
        else
            cells.SetText(Residual, row, QStringView(), CellAlignment::Right);
    }

    // The columns keep their default width unless a number would not fit:
    // a value cut off behind an ellipsis cannot be read or checked.
    const auto fit = [&](int column, const std::vector<double>& values, std::size_t first,
                         std::size_t stride) {
        double lowest = HUGE_VAL;
        double highest = -HUGE_VAL;
        for (std::size_t i = first; i < values.size(); i += stride) {
            lowest = std::min(lowest, values[i]);
            highest = std::max(highest, values[i]);
        }
        FitColumnToNumbers(column, lowest, highest, places);
    };
    fit(ProvisionalX, provisional, 0, 2);
    fit(ProvisionalY, provisional, 1, 2);
    if (hasAdjusted) {
        fit(AdjustedX, adjusted, 0, 2);
        fit(AdjustedY, adjusted, 1, 2);
    }
    if (hasResiduals)
        fit(Residual, residuals, 0, 1);
    RedrawAll();
}

bool PointsGrid::OnMenuStart(int column, int row, int section)
{
    ClearMenu();
    switch (section) {
    case CellArea:
    case RowHeadings:
        if (row < 0 || row >= RowCount())
            return false;
        AddMenuItem(RemoveRow, tr("Remove row from adjustment"));
        return true;
    case ColumnHeadings:
        if (column < 0 || column >= kColumnCount)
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
        if (x && y)
            emit removeObservationRequested(*x, *y);
        break;
    }
    default:
        break;
    }
}

void PointsGrid::Sort(int column, Qt::SortOrder order)
{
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
    for (std::size_t written = 0; written < chosen.size(); ++written)
        if (chosen[written])
            points.push_back(written);
    return points;
}

QColor PointsGrid::OnDefaultBackground(int)
{
    return palette().color(QPalette::Dark);
}

void PointsGrid::SetRowNumber(int row)
{
    // Written straight into the cell store: a million rows should not cost
    // a million temporary strings.
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, long(row) + 1).ptr;
    char16_t text[16];
    const auto length = std::size_t(end - digits);
    std::copy(digits, end, text);
    SetText(-1, row, QStringView(text, qsizetype(length)), CellAlignment::Centre);
}

void PointsGrid::ShowEmpty()
{
    SetRowCount(1);
    SetRowNumber(0);
    for (int column = 0; column < kColumnCount; ++column)
        SetText(column, 0, QStringView(), CellAlignment::Right);
}
