/*
 * Shows the parameters of one fit by rebuilding the grid's content on every SetData. Both
 * overloads end in Fill, which clears the cells, sets the columns and row labels, and passes each
 * column of values to FillValueColumn. The angle unit is kept between calls: a new one changes the
 * heading tips at once but reaches labels and values only at the next SetData. The label column's
 * width depends on the font and the figure table, not on the data.
 */
#include "views/SolutionGrid.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QStringList>

#include <algorithm>
#include <cmath>

#include "engine/FigureTable.h"
#include "views/AngleDisplay.h"
#include "views/NumberFormat.h"

SolutionGrid::SolutionGrid(QWidget* parent) : GridCtrl(parent)
{
}

QStringList SolutionGrid::Labels(FitShape figure)
{
    QStringList labels;
    if (const FigureInfo* info = FindFigure(figure))
        for (std::int32_t j = 0; j < info->unknownCount; ++j)
            labels << QString::fromLatin1(info->unknownNames[j]);
    return labels;
}

void SolutionGrid::OnSetup()
{
    // Row -1 addresses the column headings, just as column -1 addresses the row labels further
    // down.
    SetColumnCount(1);
    SetText(0, -1, tr("Solution"));
    ShowHeadingTips();
    FitLabelWidth();
    ShowEmpty();
}

void SolutionGrid::ShowHeadingTips()
{
    const QString unit = QString::fromUtf8(AngleUnitSymbol(m_angleUnit));
    SetHeadingToolTip(0, tr("The adjusted unknowns of the figure, in the points' units (the rotation in %1, "
                            "reduced to less than half a turn)")
                             .arg(unit));
    SetHeadingToolTip(1, tr("Each unknown's standard deviation s0·√Q(j, j), in the unknown's units"));
}

void SolutionGrid::SetAngleUnit(AngleUnit unit)
{
    m_angleUnit = unit;
    ShowHeadingTips();
}

void SolutionGrid::FitLabelWidth()
{
    // 160 pixels hold the longest label in the small dialog font the layout
    // was made for; a larger font widens the column rather than cutting off
    // "(radians)".
    const QFontMetrics metrics(verticalHeader()->font());
    // Every figure is measured, not just the one shown, so the column keeps its width when the
    // figure changes. With a widest label of 150 pixels and an average character of 7, the result
    // is max(160, 164) = 164.
    int widest = 0;
    for (const FigureInfo& figure : kFigures)
        for (const QString& label : Labels(figure.shape))
            widest = std::max(widest, metrics.horizontalAdvance(label));
    SetRowHeadingWidth(std::max(kLabelWidth, widest + 2 * metrics.averageCharWidth()));
}

void SolutionGrid::changeEvent(QEvent* event)
{
    GridCtrl::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        FitLabelWidth();
}

void SolutionGrid::SetData(FitShape figure, int decimals, const std::vector<double>& solution)
{
    Fill(figure, decimals, solution, nullptr);
}

void SolutionGrid::SetData(FitShape figure, int decimals, const std::vector<double>& solution,
                           const std::vector<double>& stdDevs)
{
    Fill(figure, decimals, solution, &stdDevs);
}

// A null `stdDevs` means no second column; an empty vector keeps that column, with blank cells.
void SolutionGrid::Fill(FitShape figure, int decimals, const std::vector<double>& solution,
                        const std::vector<double>* stdDevs)
{
    ResetCells();
    SetColumnCount(stdDevs != nullptr ? 2 : 1);
    if (stdDevs != nullptr)
        SetText(1, -1, tr("Std. dev."));
    if (solution.empty()) {
        // ShowEmpty writes to column 0 only, so the blank cell of a second column is set here.
        ShowEmpty();
        if (stdDevs != nullptr)
            SetText(1, 0, QStringView(), CellAlignment::Right);
        RedrawAll();
        return;
    }

    const int places = std::clamp(decimals, 0, kMaxDecimals);
    const QStringList labels = UnknownLabels(figure, m_angleUnit);
    // The labels decide the number of rows, so surplus values are not shown.
    SetRowCount(int(labels.size()));
    for (int row = 0; row < int(labels.size()); ++row)
        SetText(-1, row, labels[row], CellAlignment::Left);
    FillValueColumn(0, ShownUnknowns(figure, solution, m_angleUnit, places), int(labels.size()), places);
    if (stdDevs != nullptr)
        FillValueColumn(1, ShownStdDevs(figure, *stdDevs, m_angleUnit), int(labels.size()), places);
    RedrawAll();
}

void SolutionGrid::FillValueColumn(int column, const std::vector<double>& values, int rows, int places)
{
    // The document always sends all of a figure's values; a short sequence
    // leaves the rest of the rows without a value.
    // A value that is not a number (the gradient of a line running
    // north-south, which has none) is left empty too.
    std::vector<double> shown;
    for (int row = 0; row < rows; ++row) {
        // The range test must come first, since it guards the indexing. With 4 rows and values
        // {1.5, NaN, 2}, rows 1 and 3 stay blank and `shown` is {1.5, 2}.
        if (std::size_t(row) < values.size() && std::isfinite(values[std::size_t(row)])) {
            Model().SetNumber(column, row, values[std::size_t(row)], places, CellAlignment::Right);
            shown.push_back(values[std::size_t(row)]);
        } else {
            SetText(column, row, QStringView(), CellAlignment::Right);
        }
    }
    // Wider than the default only when a value would otherwise be cut off.
    if (!shown.empty()) {
        // Both extremes count because a minus sign takes room: -1000.25 is wider than 3.5.
        const auto [lowest, highest] = std::minmax_element(shown.begin(), shown.end());
        FitColumnToNumbers(column, *lowest, *highest, places);
    }
}

QColor SolutionGrid::OnDefaultBackground(int)
{
    return palette().color(QPalette::Dark);
}

void SolutionGrid::ShowEmpty()
{
    SetRowCount(1);
    SetText(-1, 0, u"1", CellAlignment::Left);
    SetText(0, 0, QStringView(), CellAlignment::Right);
}
