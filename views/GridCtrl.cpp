/*
 * Shows the cells held in a GridModel as a table with headings on both sides, and adds context
 * menus, heading tips and copying as text. Calls that read or change cells go straight to the
 * model, with -1 as the row of a column heading and as the column of a row heading. RedrawAll
 * flushes the model and then repaints cells and headings. Attach puts the grid in a placeholder's
 * place and runs OnSetup once. Right clicks on cells, headings and the corner button meet in
 * eventFilter, which turns them into a column, row and section for OpenContextMenu.
 */
#include "views/GridCtrl.h"

#include "views/NumberFormat.h"

#include <QAbstractButton>
#include <QAction>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QHelpEvent>
#include <QStyle>
#include <QLayout>
#include <QMenu>
#include <QPainter>
#include <QPaintEvent>
#include <QToolTip>

#include <QItemSelectionModel>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// A heading bar that paints the part beyond its last heading in the grid's
// default background colour, like the cell area beside and below the cells.
class GridHeader : public QHeaderView {
public:
    GridHeader(Qt::Orientation orientation, GridCtrl* grid, int section)
        : QHeaderView(orientation, grid), m_grid(grid), m_section(section)
    {
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        // The base class paints the headings first and the strip beyond them is filled afterwards.
        // With headings 300 pixels long, scrolled by 100, the last one ends at 200, so a bar 250
        // wide is filled from 200 on. When the headings reach past the viewport, the rectangle is
        // empty and nothing is filled.
        QHeaderView::paintEvent(event);
        const int end = std::max(length() - offset(), 0);
        QRect rest = viewport()->rect();
        if (orientation() == Qt::Horizontal)
            rest.setLeft(end);
        else
            rest.setTop(end);
        if (rest.isEmpty())
            return;
        QPainter painter(viewport());
        painter.fillRect(rest.intersected(event->rect()), m_grid->DefaultBackground(m_section));
    }

private:
    GridCtrl* m_grid;
    // Handed to the grid's DefaultBackground, so that the column bar and the row bar can each have
    // a colour of their own.
    int m_section;
};

} // namespace

GridCtrl::GridCtrl(QWidget* parent)
    : QTableView(parent), m_model(new GridModel(this)), m_menu(new QMenu(this))
{
    // The headers are replaced before anything is set on them: the sizes, modes and event filters
    // below go to whatever horizontalHeader() and verticalHeader() return at that moment, and
    // would be lost with a header replaced later.
    setHorizontalHeader(new GridHeader(Qt::Horizontal, this, ColumnHeadings));
    setVerticalHeader(new GridHeader(Qt::Vertical, this, RowHeadings));
    setModel(m_model);

    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);

    QHeaderView* columns = horizontalHeader();
    columns->setSectionResizeMode(QHeaderView::Interactive);
    columns->setMinimumSectionSize(8);
    columns->setDefaultSectionSize(kDefaultColumnWidth);
    columns->setFixedHeight(kDefaultRowHeight);
    columns->setHighlightSections(false);
    columns->setSectionsClickable(false);

    // One fixed height for every row: the view then places a row by
    // arithmetic and never asks a million rows for their size.
    QHeaderView* rows = verticalHeader();
    // The minimum is lowered first, as it would otherwise follow the font and could hold rows
    // taller than kDefaultRowHeight.
    rows->setMinimumSectionSize(1);
    rows->setDefaultSectionSize(kDefaultRowHeight);
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setHighlightSections(false);
    rows->setSectionsClickable(false);

    // Mouse and help events arrive at the viewports, not at the headers or the grid, so each
    // viewport needs the filter. The corner button is found as a direct child of the table; it can
    // be missing, hence the null check.
    viewport()->installEventFilter(this);
    columns->viewport()->installEventFilter(this);
    rows->viewport()->installEventFilter(this);
    m_corner = findChild<QAbstractButton*>(QString(), Qt::FindDirectChildrenOnly);
    if (m_corner != nullptr)
        m_corner->installEventFilter(this);

    ApplyHeadingFont();
}

GridCtrl::~GridCtrl() = default;

// Takes over the placeholder's parent, geometry, object name, layout slot and visibility, then
// disposes of it. Null, or the grid itself, skips the move but still leads to the setup, so a grid
// without a placeholder can be set up too.
void GridCtrl::Attach(QWidget* placeholder)
{
    if (placeholder != nullptr && placeholder != this) {
        QWidget* parent = placeholder->parentWidget();
        setParent(parent);
        setGeometry(placeholder->geometry());
        if (!placeholder->objectName().isEmpty())
            setObjectName(placeholder->objectName());
        // replaceWidget hands back the layout item that held the placeholder, and the caller owns
        // it; deleting a null result is harmless.
        if (parent != nullptr && parent->layout() != nullptr)
            delete parent->layout()->replaceWidget(placeholder, this);
        // setParent hides a widget, so visibility has to be set again. It is read from the
        // placeholder before that one is hidden; the other way round the grid would always end up
        // hidden.
        setVisible(!placeholder->isHidden());
        placeholder->hide();
        placeholder->deleteLater();
    }
    ApplyHeadingFont();
    if (!m_setUp) {
        // Set before OnSetup runs, so a further Attach, even one made from within the setup, does
        // not set up twice.
        m_setUp = true;
        OnSetup();
        RedrawAll();
    }
}

int GridCtrl::RowCount() const
{
    return m_model->Rows();
}

void GridCtrl::SetRowCount(int rows)
{
    m_model->SetRows(rows);
}

int GridCtrl::ColumnCount() const
{
    return m_model->Columns();
}

void GridCtrl::SetColumnCount(int columns)
{
    m_model->SetColumns(columns);
}

void GridCtrl::SetText(int column, int row, QStringView text, CellAlignment alignment)
{
    m_model->SetText(column, row, text, alignment);
}

GridCell GridCtrl::Cell(int column, int row) const
{
    return m_model->Cell(column, row);
}

void GridCtrl::SetCell(int column, int row, const GridCell& cell)
{
    m_model->SetCell(column, row, cell);
}

std::optional<double> GridCtrl::Number(int column, int row) const
{
    return m_model->Number(column, row);
}

QString GridCtrl::DisplayText(int column, int row) const
{
    return m_model->DisplayText(column, row);
}

void GridCtrl::SetRowHeadingWidth(int pixels)
{
    verticalHeader()->setFixedWidth(std::max(pixels, 0));
}

// Column widths go back to the default along with the cells, because FitColumnToNumbers only
// widens and would otherwise keep the widths of earlier contents.
void GridCtrl::ResetCells()
{
    m_model->ResetCells();
    for (int column = 0; column < m_model->Columns(); ++column)
        horizontalHeader()->resizeSection(column, kDefaultColumnWidth);
}

void GridCtrl::FitColumnToNumbers(int column, double lowest, double highest, int decimals)
{
    // Written as a negation so that a NaN at either end is turned away as well as a reversed
    // range.
    if (!(lowest <= highest))
        return;
    const QFontMetrics metrics(font());
    // Room for the cell's text margins and the grid line on either side.
    const int padding = 2 * style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 8;
    // Nor narrower than its heading ("Std. residual" is wider than its
    // numbers).
    const int needed = std::max({metrics.horizontalAdvance(FormatNumber(lowest, decimals)) + padding,
                                 metrics.horizontalAdvance(FormatNumber(highest, decimals)) + padding,
                                 horizontalHeader()->sectionSizeHint(column)});
    // Only ever widens, so several calls for one column leave it wide enough for all of them, and
    // a wider column set by the user stays.
    if (needed > horizontalHeader()->sectionSize(column))
        horizontalHeader()->resizeSection(column, needed);
}

void GridCtrl::EnableContextMenu(bool enable)
{
    m_menuEnabled = enable;
}

void GridCtrl::ClearMenu()
{
    m_menu->clear();
}

// The command number travels in the action's data, where OpenContextMenu reads it back once the
// item is chosen.
void GridCtrl::AddMenuItem(int command, const QString& text)
{
    QAction* action = m_menu->addAction(text);
    action->setData(command);
}

bool GridCtrl::SortRows(int column, bool ascending)
{
    return m_model->SortRows(column, ascending);
}

void GridCtrl::RedrawAll()
{
    m_model->Flush();
    viewport()->update();
    horizontalHeader()->viewport()->update();
    verticalHeader()->viewport()->update();
}

// Marks the wanted cells, rows and columns, writes a heading line, then one line for each wanted
// row that has some content. No selection means the whole grid. Unselected cells inside a chosen
// column stay empty but keep their tab, so the columns still line up.
QString GridCtrl::CopyText(const QString& rowHeadingTitle, bool alwaysRowHeadings) const
{
    const int columns = ColumnCount();
    const int rows = RowCount();
    // Which cells are wanted, from the selection's ranges rather than one
    // index per cell: a million selected rows are five million cells.
    const QItemSelection selection = selectionModel()->selection();
    const bool everything = selection.isEmpty();
    std::vector<std::uint8_t> wanted;
    std::vector<bool> rowWanted;
    std::vector<bool> columnWanted(std::size_t(std::max(columns, 0)), everything);
    if (!everything) {
        wanted.assign(std::size_t(rows) * std::size_t(columns), 0);
        rowWanted.assign(std::size_t(rows), false);
        for (const QItemSelectionRange& range : selection) {
            for (int row = std::max(range.top(), 0); row <= std::min(range.bottom(), rows - 1); ++row) {
                rowWanted[std::size_t(row)] = true;
                for (int column = std::max(range.left(), 0); column <= std::min(range.right(), columns - 1);
                     ++column) {
                    // The flags lie row by row: with 5 columns, row 2 and column 3 give index 2 *
                    // 5 + 3 = 13. Overlapping ranges just set the same flag again, so no cell is
                    // copied twice.
                    wanted[std::size_t(row) * std::size_t(columns) + std::size_t(column)] = 1;
                    columnWanted[std::size_t(column)] = true;
                }
            }
        }
    }
    std::vector<int> chosenColumns;
    for (int column = 0; column < columns; ++column)
        if (columnWanted[std::size_t(column)])
            chosenColumns.push_back(column);
    // Row headings go along when asked for or when every column takes part; a selection of some
    // columns is copied without them.
    const bool headings = alwaysRowHeadings || int(chosenColumns.size()) == columns;

    // Built in one buffer, reserved ahead: a QString per cell, or a buffer
    // that doubles as it grows, would cost more than the text itself.
    QString out;
    const std::size_t rowCount = everything ? std::size_t(rows)
                                            : std::size_t(std::count(rowWanted.begin(), rowWanted.end(), true));
    // Reckons 20 characters a cell, with one more row and column for the headings: 1000 rows of 5
    // columns reserve 1001 * 6 * 20 = 120120. The cap limits only what is reserved ahead; the text
    // may still grow past it.
    out.reserve(qsizetype(std::min<std::size_t>((rowCount + 1) * (chosenColumns.size() + 1) * 20, 1u << 30)));
    if (headings)
        out += rowHeadingTitle;
    for (std::size_t i = 0; i < chosenColumns.size(); ++i) {
        if (headings || i > 0)
            out += QLatin1Char('\t');
        out += DisplayText(chosenColumns[i], -1);
    }
    out += QLatin1Char('\n');

    const GridModel& model = Model();
    QString line;
    for (int row = 0; row < rows; ++row) {
        if (!everything && !rowWanted[std::size_t(row)])
            continue;
        line.resize(0);
        bool any = false;
        for (std::size_t i = 0; i < chosenColumns.size(); ++i) {
            const int column = chosenColumns[i];
            // With row headings every cell is preceded by a tab, since the heading is put in front
            // of the finished line; without them the first cell starts the line.
            if (headings || i > 0)
                line += QLatin1Char('\t');
            if (!everything && wanted[std::size_t(row) * std::size_t(columns) + std::size_t(column)] == 0)
                continue;
            if (const std::optional<double> number = model.Number(column, row)) {
                // The shortest text that reads back to the same double.
                char digits[32];
                // The longest such text of a double has 24 characters, so 32 always suffice and
                // the error code need not be looked at.
                const auto end = std::to_chars(digits, digits + sizeof digits, *number).ptr;
                line += QLatin1StringView(digits, qsizetype(end - digits));
                any = true;
            } else {
                const QString text = model.DisplayText(column, row);
                any = any || !text.isEmpty();
                line += text;
            }
        }
        // A row without any text or number is left out altogether, even if it has a heading.
        if (!any)
            continue;
        if (headings)
            out += model.DisplayText(-1, row);
        out += line;
        out += QLatin1Char('\n');
    }
    out.squeeze();
    return out;
}

void GridCtrl::SetMenuRunner(MenuRunner runner)
{
    m_runMenu = std::move(runner);
}

void GridCtrl::OpenContextMenu(int column, int row, int section, const QPoint& globalPos)
{
    if (!m_menuEnabled)
        return;
    // OnMenuStart comes before the test for an empty menu, so that it can fill the menu for the
    // place clicked. False from it, or a menu without items, shows nothing.
    if (!OnMenuStart(column, row, section) || m_menu->isEmpty())
        return;
    QAction* chosen = m_runMenu ? m_runMenu(*m_menu, globalPos) : m_menu->exec(globalPos);
    // Null means the menu was closed without a choice. An action that is not in this menu, which a
    // replaced runner could return, is ignored too.
    if (chosen == nullptr || !m_menu->actions().contains(chosen))
        return;
    // The command may refill this grid (a removal re-runs the adjustment
    // and the view calls SetData before it returns), so nothing of the
    // menu is touched after it.
    const int command = chosen->data().toInt();
    OnMenuCommand(column, row, section, command);
}

void GridCtrl::OnSetup()
{
}

bool GridCtrl::OnMenuStart(int, int, int)
{
    // Refuses the menu, so OpenContextMenu stops before showing one.
    return false;
}

void GridCtrl::OnMenuCommand(int, int, int, int)
{
}

QColor GridCtrl::OnDefaultBackground(int)
{
    return palette().color(QPalette::Base);
}

void GridCtrl::paintEvent(QPaintEvent* event)
{
    QTableView::paintEvent(event);

    // The right and bottom edges of the cells in viewport coordinates, never below 0. In a grid
    // without rows or columns the subtracted rectangle is empty, so the whole area gets the
    // background colour.
    const int right = std::max(horizontalHeader()->length() - horizontalHeader()->offset(), 0);
    const int bottom = std::max(verticalHeader()->length() - verticalHeader()->offset(), 0);
    const QRect area = viewport()->rect();
    QRegion uncovered(area);
    uncovered -= QRect(0, 0, right, bottom);
    uncovered &= event->region();
    if (uncovered.isEmpty())
        return;
    QPainter painter(viewport());
    const QColor colour = OnDefaultBackground(CellArea);
    for (const QRect& rect : uncovered)
        painter.fillRect(rect, colour);
}

void GridCtrl::changeEvent(QEvent* event)
{
    QTableView::changeEvent(event);
    // The headings have a font set on them explicitly, so a new grid font has to be carried over
    // to them here. ApplyHeadingFont changes the headers' fonts and not the grid's, so it does not
    // lead back to this handler.
    if (event->type() == QEvent::FontChange)
        ApplyHeadingFont();
}

void GridCtrl::SetHeadingToolTip(int column, const QString& tip)
{
    if (column < 0)
        return;
    // Fills the gap with empty tips: column 3 on an empty list makes four entries, of which the
    // first three show nothing.
    while (m_headingTips.size() <= column)
        m_headingTips.append(QString());
    m_headingTips[column] = tip;
}

QString GridCtrl::HeadingToolTip(int column) const
{
    return column >= 0 && column < m_headingTips.size() ? m_headingTips[column] : QString();
}

bool GridCtrl::eventFilter(QObject* watched, QEvent* event)
{
    // The headings' tips live here rather than in the cell store, so that
    // they outlast every refill of the cells.
    if (event->type() == QEvent::ToolTip && watched == horizontalHeader()->viewport()) {
        auto* help = static_cast<QHelpEvent*>(event);
        const int column = horizontalHeader()->logicalIndexAt(help->pos());
        // Beyond the last heading the index is -1, for which HeadingToolTip returns an empty text,
        // and any tip still on screen is hidden.
        const QString tip = column < ColumnCount() ? HeadingToolTip(column) : QString();
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), tip, horizontalHeader()->viewport());
        return true;
    }
    if (event->type() != QEvent::ContextMenu || !m_menuEnabled)
        return QTableView::eventFilter(watched, event);

    auto* menuEvent = static_cast<QContextMenuEvent*>(event);
    const QPoint pos = menuEvent->pos();
    QPoint globalPos = menuEvent->globalPos();
    if (watched == viewport()) {
        int column = columnAt(pos.x());
        int row = rowAt(pos.y());
        // The menu key acts on the current cell, not on where the mouse is.
        if (menuEvent->reason() == QContextMenuEvent::Keyboard && currentIndex().isValid()) {
            column = currentIndex().column();
            row = currentIndex().row();
            globalPos = viewport()->mapToGlobal(visualRect(currentIndex()).center());
        }
        OpenContextMenu(column, row, CellArea, globalPos);
    } else if (watched == horizontalHeader()->viewport()) {
        OpenContextMenu(horizontalHeader()->logicalIndexAt(pos), -1, ColumnHeadings, globalPos);
    } else if (watched == verticalHeader()->viewport()) {
        OpenContextMenu(-1, verticalHeader()->logicalIndexAt(pos), RowHeadings, globalPos);
    } else if (watched == m_corner) {
        OpenContextMenu(-1, -1, CornerButton, globalPos);
    } else {
        return QTableView::eventFilter(watched, event);
    }
    // The event counts as handled even when no menu was shown, so it goes no further to the widget
    // under the mouse.
    event->accept();
    return true;
}

void GridCtrl::ApplyHeadingFont()
{
    QFont heading = font();
    // Two hundred steps heavier than the grid's own font, up to the heaviest named weight: normal
    // 400 becomes 600, while 800 stops at 900. Starting from font() each time keeps repeated calls
    // from adding up.
    heading.setWeight(QFont::Weight(std::min(heading.weight() + 200, int(QFont::Black))));
    horizontalHeader()->setFont(heading);
    verticalHeader()->setFont(heading);
}
