/*
 * Stores a grid's cells by column and serves them to Qt's views, keeping two row numberings apart:
 * the written row, by which storage and row marks are indexed, and the row on screen. Sorting
 * rearranges only the mapping m_order between the two. A column may be held compactly, as one
 * repeated cell, a strided slice of shared numbers or a running row number, until a write to a
 * single cell expands it into stored cells. Texts sit in one character pool that cells point into
 * by offset and length, with abandoned characters counted and squeezed out later. Writes mark the
 * model dirty, and one queued flush announces them together, while size changes reset the model.
 */
#include "views/GridModel.h"

#include <QColor>
#include <QLocale>
#include <QMetaObject>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>

#include "views/NumberFormat.h"

GridModel::GridModel(QObject* parent) : QAbstractTableModel(parent)
{
    // The row-heading column and the corner always exist.
    m_store.resize(1);
    // Both vectors are indexed by column + 1: slot 0 of m_store holds the row headings and slot 0
    // of m_headings the corner. Relayout keeps that extra slot whatever the column count.
    m_headings.resize(1);
}

int GridModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent is a cell, and cells of a table have no children, so Qt expects zero here.
    return parent.isValid() ? 0 : m_rows;
}

int GridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_columns;
}

namespace {

Qt::Alignment ToQt(CellAlignment alignment)
{
    switch (alignment) {
    case CellAlignment::Right:
        return Qt::AlignRight | Qt::AlignVCenter;
    case CellAlignment::Centre:
        return Qt::AlignHCenter | Qt::AlignVCenter;
    case CellAlignment::Left:
        break;
    }
    return Qt::AlignLeft | Qt::AlignVCenter;
}

// Clamps before narrowing, since a count outside eight bits would wrap: 300 would turn into 44.
// Any negative count becomes -1, which DisplayText reads as the shortest exact form.
std::int8_t ClampDecimals(int decimals)
{
    return std::int8_t(std::clamp(decimals, -1, kMaxDecimals));
}

// The background of marked rows: the plot's magenta of flagged points,
// light enough for black text.
const QColor kMarkedBackground(255, 205, 255);
// The background of tinted cells: amber, a warning rather than a verdict.
const QColor kTintedBackground(255, 226, 160);
// The text of greyed rows: readable, but plainly set aside.
const QColor kGreyedText(150, 150, 150);

} // namespace

// Answers for a cell by its place on screen; Read, IsMarked and IsGreyed translate the row to the
// written one themselves, so it must not be translated here as well.
QVariant GridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || !Contains(index.column(), index.row()))
        return QVariant();
    const CellRef cell = Read(index.column(), index.row());
    switch (role) {
    case Qt::DisplayRole:
        return DisplayText(cell);
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(int(ToQt(cell.alignment)));
    case NumberRole:
        // Hands out the unrounded number, unlike the display role, and nothing for text or empty
        // cells.
        return cell.type == CellType::Number ? QVariant(cell.number) : QVariant();
    case Qt::BackgroundRole:
        // A mark covers a tint, as a cell has one background. Grey works on the text colour
        // instead, so a row both marked and greyed shows both.
        if (IsMarked(index.row()))
            return QVariant(kMarkedBackground);
        return IsTinted(index.column(), index.row()) ? QVariant(kTintedBackground) : QVariant();
    case Qt::ToolTipRole:
        // One tip fits, so the order sets the priority: the row's mark, then its grey, then the
        // cell's tint.
        if (IsMarked(index.row()))
            return QVariant(m_markTip);
        if (IsGreyed(index.row()))
            return QVariant(GreyTip(index.row()));
        return IsTinted(index.column(), index.row()) ? QVariant(m_tintTip) : QVariant();
    case Qt::ForegroundRole:
        return IsGreyed(index.row()) ? QVariant(kGreyedText) : QVariant();
    default:
        return QVariant();
    }
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    const int column = orientation == Qt::Horizontal ? section : -1;
    const int row = orientation == Qt::Horizontal ? -1 : section;
    // Contains accepts -1 as a heading position, so a negative section has to be refused
    // separately or it would read the corner cell.
    if (section < 0 || !Contains(column, row))
        return QVariant();
    const CellRef cell = Read(column, row);
    switch (role) {
    case Qt::DisplayRole:
        return DisplayText(cell);
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(int(ToQt(cell.alignment)));
    case Qt::BackgroundRole:
        // Marks and greying belong to rows, so they colour the row headings and leave the column
        // headings plain.
        return orientation == Qt::Vertical && IsMarked(section) ? QVariant(kMarkedBackground) : QVariant();
    case Qt::ToolTipRole:
        if (orientation == Qt::Vertical && !IsMarked(section) && IsGreyed(section))
            return QVariant(GreyTip(section));
        return orientation == Qt::Vertical && IsMarked(section) ? QVariant(m_markTip) : QVariant();
    case Qt::ForegroundRole:
        return orientation == Qt::Vertical && IsGreyed(section) ? QVariant(kGreyedText) : QVariant();
    default:
        return QVariant();
    }
}

Qt::ItemFlags GridModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Nothing is editable: the grids only show what the document holds.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

void GridModel::sort(int column, Qt::SortOrder order)
{
    // Column -1 is refused by SortRows and leaves the present order as it is.
    SortRows(column, order == Qt::AscendingOrder);
}

void GridModel::SetRows(int rows)
{
    rows = std::max(rows, 0);
    if (rows == m_rows)
        return;
    // The reset makes attached views drop their indexes and selection, so no index into the old
    // size outlives the change. Relayout must run between the two calls.
    beginResetModel();
    Relayout(rows, m_columns);
    endResetModel();
}

void GridModel::SetColumns(int columns)
{
    columns = std::max(columns, 0);
    if (columns == m_columns)
        return;
    beginResetModel();
    Relayout(m_rows, columns);
    endResetModel();
}

bool GridModel::Contains(int column, int row) const
{
    // The lower bound is -1 on both axes, so the headings and the corner count as cells. Code that
    // wants value cells alone has to test for negatives itself.
    return column >= -1 && column < m_columns && row >= -1 && row < m_rows;
}

GridCell GridModel::Cell(int column, int row) const
{
    GridCell result;
    if (!Contains(column, row))
        return result;
    const CellRef cell = Read(column, row);
    result.type = cell.type;
    result.alignment = cell.alignment;
    result.decimals = cell.decimals;
    // Text() also covers generated row numbers, which carry no characters of their own, so the
    // copy holds the digits that are shown.
    if (cell.type == CellType::Text)
        result.text = Text(cell);
    else if (cell.type == CellType::Number)
        result.number = cell.number;
    return result;
}

void GridModel::SetCell(int column, int row, const GridCell& cell)
{
    switch (cell.type) {
    case CellType::Text:
        SetText(column, row, cell.text, cell.alignment);
        break;
    case CellType::Number:
        SetNumber(column, row, cell.number, cell.decimals, cell.alignment);
        break;
    case CellType::Empty:
        // An emptied cell still keeps its alignment and decimals. Release comes first so that the
        // characters of an old text are counted as dead.
        if (StoredCell* stored = Writable(column, row)) {
            Release(*stored);
            stored->alignment = cell.alignment;
            stored->decimals = ClampDecimals(cell.decimals);
            MarkDirty();
        }
        break;
    }
}

void GridModel::SetText(int column, int row, QStringView text, CellAlignment alignment)
{
    // The first write into a compact column expands it to one stored cell per row, so it costs
    // time and memory in proportion to the row count. Heading cells are stored singly and skip
    // that.
    StoredCell* cell = Writable(column, row);
    if (cell == nullptr)
        return;
    StoreText(*cell, text);
    cell->alignment = alignment;
    MarkDirty();
}

void GridModel::SetNumber(int column, int row, double value, int decimals, CellAlignment alignment)
{
    StoredCell* cell = Writable(column, row);
    if (cell == nullptr)
        return;
    // Must come before the type changes: Release recognises a text by its type, and its characters
    // would otherwise go uncounted.
    Release(*cell);
    cell->type = CellType::Number;
    cell->number = value;
    cell->alignment = alignment;
    // Clamped when stored as well as when shown, so that no caller can
    // hand the formatter a count it would misread.
    cell->decimals = ClampDecimals(decimals);
    MarkDirty();
}

QString GridModel::DisplayText(int column, int row) const
{
    return Contains(column, row) ? DisplayText(Read(column, row)) : QString();
}

std::optional<double> GridModel::Number(int column, int row) const
{
    if (!Contains(column, row))
        return std::nullopt;
    const CellRef cell = Read(column, row);
    if (cell.type != CellType::Number)
        return std::nullopt;
    return cell.number;
}

// Shows a slice of a shared array without copying it: row r reads element first + r * stride. Row
// headings are refused here, unlike in FillColumn.
void GridModel::SetNumberColumn(int column, SharedValues values, std::size_t first,
                                std::size_t stride, std::size_t count, int decimals,
                                CellAlignment alignment)
{
    if (column < 0 || column >= m_columns)
        return;
    Column& store = m_store[std::size_t(column) + 1];
    ReleaseColumn(store);
    stride = std::max<std::size_t>(stride, 1);
    // The number of elements the slice can reach. With 10 values, first 1 and stride 3 it is (10 -
    // 1 - 1) / 3 + 1 = 3, the elements 1, 4 and 7. The size test keeps the unsigned subtraction
    // from wrapping, and a null array leaves zero.
    std::size_t reach = 0;
    if (values && values->size() > first)
        reach = (values->size() - first - 1) / stride + 1;
    store.kind = Column::Kind::Numbers;
    // Rows from the limit on read as empty, which keeps Get inside the array. Taking m_rows into
    // the minimum also makes the narrowing to int fit.
    store.limit = int(std::min({reach, count, std::size_t(m_rows)}));
    store.fill = StoredCell();
    store.fill.type = CellType::Number;
    store.fill.alignment = alignment;
    store.fill.decimals = ClampDecimals(decimals);
    store.values = std::move(values);
    store.first = first;
    store.stride = stride;
    MarkDirty();
}

// Gives all present rows the same cell by storing it once. Column -1 fills the row headings; the
// column's own heading stays untouched. Rows added later are empty, because Relayout lowers a
// limit but does not raise it.
void GridModel::FillColumn(int column, const GridCell& cell)
{
    if (column < -1 || column >= m_columns)
        return;
    Column& store = m_store[std::size_t(column) + 1];
    ReleaseColumn(store);
    store.kind = Column::Kind::Uniform;
    store.limit = m_rows;
    store.fill = StoredCell();
    store.fill.alignment = cell.alignment;
    store.fill.decimals = ClampDecimals(cell.decimals);
    if (cell.type == CellType::Text) {
        StoreText(store.fill, cell.text);
    } else if (cell.type == CellType::Number) {
        store.fill.type = CellType::Number;
        store.fill.number = cell.number;
    }
    MarkDirty();
}

// Headings are generated as the written row + 1 and so stay with their rows in a sort: with the
// written rows shown in the order 2, 0, 1 they read 3, 1, 2.
void GridModel::NumberRowHeadings(CellAlignment alignment)
{
    Column& store = m_store[0];
    ReleaseColumn(store);
    store.kind = Column::Kind::RowNumbers;
    store.limit = m_rows;
    store.fill = StoredCell();
    store.fill.type = CellType::Text;
    store.fill.alignment = alignment;
    MarkDirty();
}

void GridModel::ResetCells()
{
    for (Column& column : m_store) {
        ReleaseColumn(column);
        column = Column();
    }
    // Declares the whole pool dead to force a compaction and a minimal reserve. The column
    // headings are still stored cells, so CompactPool carries their texts over.
    m_deadChars = m_pool.size();
    CompactPool();
    m_pool.shrink_to_fit();
    m_order.clear();
    m_order.shrink_to_fit();
    m_marked.clear();
    m_marked.shrink_to_fit();
    m_tinted.clear();
    m_tinted.shrink_to_fit();
    m_greyed.clear();
    m_greyed.shrink_to_fit();
    m_greyTips.clear();
    MarkDirty();
}

// Takes rows as they were written, not as shown, so marks stay on their data when the grid is
// sorted. A new call replaces the earlier marks and their tip; rows past the end are ignored.
void GridModel::MarkRows(const std::vector<std::size_t>& writtenRows, const QString& tip)
{
    m_marked.assign(std::size_t(m_rows), false);
    for (const std::size_t row : writtenRows)
        if (row < m_marked.size())
            m_marked[row] = true;
    m_markTip = tip;
    MarkDirty();
}

void GridModel::GreyRows(const std::vector<std::size_t>& writtenRows, const QString& tip)
{
    m_greyed.clear();
    m_greyTips.clear();
    GreyMoreRows(writtenRows, tip);
}

// Adds to the greying already there. A row stores the number of its tip, with 0 for not greyed:
// after two calls that both name row 4, it holds 1 and the second tip goes to the other rows. The
// number has eight bits, so calls after the 255th tip change nothing.
void GridModel::GreyMoreRows(const std::vector<std::size_t>& writtenRows, const QString& tip)
{
    if (writtenRows.empty())
        return;
    // The tip's number, from 1; a row keeps the tip it was greyed with first.
    if (m_greyTips.size() >= std::numeric_limits<std::uint8_t>::max())
        return;
    m_greyTips.push_back(tip);
    const auto which = std::uint8_t(m_greyTips.size());
    if (m_greyed.empty())
        m_greyed.assign(std::size_t(m_rows), 0);
    for (const std::size_t row : writtenRows)
        if (row < m_greyed.size() && m_greyed[row] == 0)
            m_greyed[row] = which;
    MarkDirty();
}

bool GridModel::IsGreyed(int row) const
{
    // Relies on GreyTip returning a null string for plain rows and a non-null one, even if empty,
    // for greyed rows.
    return !GreyTip(row).isNull();
}

QString GridModel::GreyTip(int row) const
{
    if (m_greyed.empty() || row < 0 || row >= m_rows)
        return QString();
    // The row comes in as shown and the grey list is in written order. The list keeps the size it
    // had when it was made, hence the test against its own length.
    const auto written = std::size_t(StorageRow(row));
    if (written >= m_greyed.size() || m_greyed[written] == 0)
        return QString();
    const QString& tip = m_greyTips[m_greyed[written] - 1u];
    // A row greyed without a tip gets an empty but non-null string, or IsGreyed would take it for
    // a plain row.
    return tip.isNull() ? QStringLiteral("") : tip;
}

bool GridModel::IsMarked(int row) const
{
    if (m_marked.empty() || row < 0 || row >= m_rows)
        return false;
    const auto written = std::size_t(StorageRow(row));
    return written < m_marked.size() && m_marked[written];
}

// Sorts by the written rows, not by the order now on screen, so repeated sorts do not build on one
// another and ties fall back to written order. The values 5, 2, 5 give the rows 1, 0, 2 ascending
// and 0, 2, 1 descending. The cells stay where they are. Returns false for a column that does not
// exist.
bool GridModel::SortRows(int column, bool ascending)
{
    if (column < 0 || column >= m_columns)
        return false;

    // A single non-blank text switches the whole column to text comparison. A column of blanks
    // alone counts as numeric.
    bool numeric = true;
    for (std::int32_t r = 0; r < m_rows && numeric; ++r) {
        const CellRef cell = Get(column, r);
        numeric = IsBlank(cell) || cell.type == CellType::Number;
    }

    // The keys are copied out next to their row so that the sort walks
    // memory in order instead of jumping through the cell store.
    std::vector<std::int32_t> sorted(static_cast<std::size_t>(m_rows));
    if (numeric) {
        // Blank cells rank below every number and NaN above, so that the
        // comparison stays a strict weak order whatever the data hold.
        struct Key {
            std::int32_t rank;
            std::int32_t row;
            double value;
        };
        std::vector<Key> keys(static_cast<std::size_t>(m_rows));
        for (std::int32_t r = 0; r < m_rows; ++r) {
            const CellRef cell = Get(column, r);
            if (IsBlank(cell))
                keys[std::size_t(r)] = {0, r, 0.0};
            else if (std::isnan(cell.number))
                keys[std::size_t(r)] = {2, r, 0.0};
            else
                keys[std::size_t(r)] = {1, r, cell.number};
        }
        // The row breaks ties, which makes the order total: an unstable
        // sort then gives the stable order, and faster.
        if (ascending)
            std::sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
                // Ranks decide before values: ascending puts blanks first and NaN last, descending
                // the reverse. NaN is stored as 0.0 in its key because comparing real NaNs would
                // break the ordering std::sort requires.
                if (a.rank != b.rank)
                    return a.rank < b.rank;
                if (a.value != b.value)
                    return a.value < b.value;
                return a.row < b.row;
            });
        else
            std::sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
                if (a.rank != b.rank)
                    return a.rank > b.rank;
                if (a.value != b.value)
                    return a.value > b.value;
                // Ties still run upwards in a descending sort, so equal values keep their written
                // order in both directions.
                return a.row < b.row;
            });
        for (std::size_t i = 0; i < keys.size(); ++i)
            sorted[i] = keys[i].row;
    } else {
        // Numbers in a column that also holds text compare by what they show.
        std::vector<QString> shown;
        shown.reserve(static_cast<std::size_t>(m_rows));
        struct Key {
            QStringView text;
            std::int32_t row;
        };
        std::vector<Key> keys(static_cast<std::size_t>(m_rows));
        for (std::int32_t r = 0; r < m_rows; ++r) {
            const CellRef cell = Get(column, r);
            if (cell.type == CellType::Number || cell.rowNumber != 0) {
                shown.push_back(DisplayText(cell));
                keys[std::size_t(r)] = {QStringView(shown.back()), r};
            } else {
                keys[std::size_t(r)] = {cell.text, r};
            }
        }
        // Compares character by character, so in a mixed column "10" comes before "9". Blank cells
        // have an empty text and sort below the rest.
        auto less = [](const Key& a, const Key& b) { return a.text.compare(b.text) < 0; };
        if (ascending)
            std::stable_sort(keys.begin(), keys.end(), less);
        else
            std::stable_sort(keys.begin(), keys.end(),
                             [&](const Key& a, const Key& b) { return less(b, a); });
        for (std::size_t i = 0; i < keys.size(); ++i)
            sorted[i] = keys[i].row;
    }

    // Must be emitted before the persistent indexes are read, as views may create some in answer
    // to it, for instance to save their selection.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    // The written row behind each persistent index, taken while m_order still holds the old order;
    // afterwards it could no longer be worked out.
    std::vector<std::int32_t> written;
    written.reserve(std::size_t(before.size()));
    for (const QModelIndex& index : before)
        written.push_back(StorageRow(index.row()));

    // An order that moves nothing is stored as an empty m_order, which spares the lookup in
    // StorageRow and the rewriting in Relayout.
    bool identity = true;
    for (std::size_t i = 0; i < sorted.size() && identity; ++i)
        identity = sorted[i] == std::int32_t(i);
    if (identity) {
        m_order.clear();
        m_order.shrink_to_fit();
    } else {
        m_order = std::move(sorted);
    }

    if (!before.isEmpty()) {
        // The inverse of the new order, from written row to row on screen: the order 2, 0, 1 gives
        // 1, 2, 0. Selections and the current cell thus follow their data to its new place.
        std::vector<std::int32_t> displayOf(static_cast<std::size_t>(m_rows));
        for (std::int32_t d = 0; d < m_rows; ++d)
            displayOf[std::size_t(StorageRow(d))] = d;
        QModelIndexList after;
        after.reserve(before.size());
        for (qsizetype i = 0; i < before.size(); ++i)
            after.push_back(index(displayOf[std::size_t(written[std::size_t(i)])],
                                  before[i].column()));
        changePersistentIndexList(before, after);
    }
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    return true;
}

void GridModel::Flush()
{
    if (!m_dirty)
        return;
    // Cleared before the signals go out, so that a write made by a connected slot marks the model
    // dirty again instead of being lost.
    m_dirty = false;
    // An empty grid has no first or last cell to name, so each signal goes out only when its range
    // exists.
    if (m_rows > 0 && m_columns > 0)
        emit dataChanged(index(0, 0), index(m_rows - 1, m_columns - 1));
    if (m_columns > 0)
        emit headerDataChanged(Qt::Horizontal, 0, m_columns - 1);
    if (m_rows > 0)
        emit headerDataChanged(Qt::Vertical, 0, m_rows - 1);
}

// Turns a row on screen into the written row. Headings pass through as -1, and an empty order
// means unsorted. The caller has to make sure that row is below m_rows.
int GridModel::StorageRow(int row) const
{
    if (row < 0 || m_order.empty())
        return row;
    return m_order[std::size_t(row)];
}

// Reads one value cell or row heading whatever the column's form, without expanding it. Expects a
// written row within range and does no checks of its own; Read is the way in for rows on screen.
GridModel::CellRef GridModel::Get(int column, int storageRow) const
{
    const Column& store = m_store[std::size_t(column) + 1];
    CellRef cell;
    const StoredCell* stored = nullptr;
    switch (store.kind) {
    case Column::Kind::Cells:
        stored = &store.cells[std::size_t(storageRow)];
        break;
    case Column::Kind::Uniform:
        if (storageRow < store.limit)
            stored = &store.fill;
        break;
    case Column::Kind::Numbers:
        if (storageRow < store.limit) {
            cell.type = CellType::Number;
            cell.alignment = store.fill.alignment;
            cell.decimals = store.fill.decimals;
            cell.number = (*store.values)[store.first + std::size_t(storageRow) * store.stride];
        }
        return cell;
    case Column::Kind::RowNumbers:
        if (storageRow < store.limit) {
            cell.type = CellType::Text;
            cell.alignment = store.fill.alignment;
            // Generated headings leave the text empty and carry their number instead. Text and
            // IsBlank therefore test rowNumber, which starts at 1 so that 0 can mean none.
            cell.rowNumber = storageRow + 1;
        }
        return cell;
    }
    return stored == nullptr ? cell : RefOf(*stored);
}

GridModel::CellRef GridModel::Heading(int column) const
{
    return RefOf(m_headings[std::size_t(column) + 1]);
}

// The result views its text in the pool rather than copying it, so it must be used up before the
// next write that can grow or compact the pool.
GridModel::CellRef GridModel::RefOf(const StoredCell& stored) const
{
    CellRef cell;
    cell.type = stored.type;
    cell.alignment = stored.alignment;
    cell.decimals = stored.decimals;
    if (stored.type == CellType::Number)
        cell.number = stored.number;
    else if (stored.type == CellType::Text)
        cell.text = TextOf(stored);
    return cell;
}

GridModel::CellRef GridModel::Read(int column, int row) const
{
    return row < 0 ? Heading(column) : Get(column, StorageRow(row));
}

bool GridModel::IsBlank(const CellRef& cell)
{
    return cell.type == CellType::Empty
           || (cell.type == CellType::Text && cell.text.isEmpty() && cell.rowNumber == 0);
}

QStringView GridModel::TextOf(const StoredCell& cell) const
{
    if (cell.type != CellType::Text || cell.text.length == 0)
        return QStringView();
    return QStringView(m_pool.data() + cell.text.offset, qsizetype(cell.text.length));
}

QString GridModel::Text(const CellRef& cell) const
{
    if (cell.rowNumber != 0)
        return QString::number(cell.rowNumber);
    return cell.text.toString();
}

QString GridModel::DisplayText(const CellRef& cell) const
{
    switch (cell.type) {
    case CellType::Text:
        return Text(cell);
    case CellType::Number:
        // Negative decimals give the shortest text that reads back as the same number; others
        // round to that many places.
        if (cell.decimals < 0)
            return DisplayLocale().toString(cell.number, 'g', QLocale::FloatingPointShortest);
        return FormatNumber(cell.number, cell.decimals);
    case CellType::Empty:
        break;
    }
    return QString();
}

// Returns the stored cell behind a place on screen, or nullptr outside the grid. The pointer lasts
// until the column is rebuilt or resized, so callers use it at once.
GridModel::StoredCell* GridModel::Writable(int column, int row)
{
    if (!Contains(column, row))
        return nullptr;
    if (row < 0)
        return &m_headings[std::size_t(column) + 1];
    Column& store = m_store[std::size_t(column) + 1];
    Materialize(store);
    return &store.cells[std::size_t(StorageRow(row))];
}

void GridModel::Materialize(Column& column)
{
    // The new cells are not in the store until the end, so their texts are
    // appended to the pool without compacting it, which would miss them.
    if (column.kind == Column::Kind::Cells)
        return;
    // Sized by m_rows, which must still be the count the column was laid out for; Relayout
    // therefore sets the new count last. Rows past the limit stay default cells.
    std::vector<StoredCell> cells(static_cast<std::size_t>(m_rows));
    const int limit = std::min(column.limit, m_rows);
    switch (column.kind) {
    case Column::Kind::Uniform:
        if (column.fill.type == CellType::Text) {
            // A copy, because appending can reallocate the pool and leave a view dangling. Each
            // row gets its own characters, since StoreText overwrites in place and a shared
            // stretch would change them all.
            const QString text = TextOf(column.fill).toString();
            for (int r = 0; r < limit; ++r) {
                AppendText(cells[std::size_t(r)], text);
                cells[std::size_t(r)].alignment = column.fill.alignment;
                cells[std::size_t(r)].decimals = column.fill.decimals;
            }
        } else {
            std::fill_n(cells.begin(), limit, column.fill);
        }
        break;
    case Column::Kind::Numbers:
        for (int r = 0; r < limit; ++r) {
            StoredCell& cell = cells[std::size_t(r)];
            cell = column.fill;
            cell.number = (*column.values)[column.first + std::size_t(r) * column.stride];
        }
        break;
    case Column::Kind::RowNumbers:
        for (int r = 0; r < limit; ++r) {
            char digits[16];
            const auto end = std::to_chars(digits, digits + sizeof digits, r + 1).ptr;
            char16_t text[16];
            std::copy(digits, end, text);
            AppendText(cells[std::size_t(r)], QStringView(text, qsizetype(end - digits)));
            cells[std::size_t(r)].alignment = column.fill.alignment;
        }
        break;
    case Column::Kind::Cells:
        break;
    }
    // The old form is released only now, as the loops above read from its fill and its shared
    // values.
    ReleaseColumn(column);
    column.kind = Column::Kind::Cells;
    column.cells = std::move(cells);
}

// Replaces a cell's text. The characters must not lie in the pool itself, which may be rebuilt or
// moved here. Alignment and decimals are left to the caller.
void GridModel::StoreText(StoredCell& cell, QStringView text)
{
    const std::size_t length = std::size_t(text.size());
    const char16_t* chars = text.utf16();
    if (cell.type == CellType::Text && cell.text.length >= length) {
        // Rewriting a cell with a text no longer than before reuses its room.
        std::copy(chars, chars + length, m_pool.begin() + std::ptrdiff_t(cell.text.offset));
        // Going from 8 characters to 5 strands 3. The cell forgets that it ever had them, so a
        // later text of 8 gets new room at the end.
        m_deadChars += cell.text.length - length;
        cell.text.length = std::uint32_t(length);
        return;
    }
    Release(cell);
    // Runs after the release so that the old text is dropped too. Both conditions must hold, which
    // keeps rebuilds rare: 70,000 dead of 150,000 characters stay, 80,000 are squeezed out.
    if (m_deadChars > 65536 && m_deadChars > m_pool.size() / 2)
        CompactPool();
    AppendText(cell, text);
}

// Overwrites the cell's type and position without counting an earlier text, so the cell must be
// new or already released.
void GridModel::AppendText(StoredCell& cell, QStringView text)
{
    const std::size_t length = std::size_t(text.size());
    const char16_t* chars = text.utf16();
    // Offsets are 32 bits wide. The test comes before any change, so the cell and the pool are
    // untouched when it throws.
    if (m_pool.size() + length > std::numeric_limits<std::uint32_t>::max())
        throw std::length_error("grid text pool full");
    cell.type = CellType::Text;
    cell.text = {std::uint32_t(m_pool.size()), std::uint32_t(length)};
    m_pool.insert(m_pool.end(), chars, chars + length);
}

// The characters stay in the pool and are only counted as dead. The type becomes Empty, so
// releasing twice does not count them twice.
void GridModel::Release(StoredCell& cell)
{
    if (cell.type == CellType::Text)
        m_deadChars += cell.text.length;
    cell.type = CellType::Empty;
    cell.number = 0.0;
}

// Drops the contents but leaves kind and limit as they were. The caller must set a new kind or
// discard the column, since a Numbers column would otherwise read through a reset pointer.
void GridModel::ReleaseColumn(Column& column)
{
    for (StoredCell& cell : column.cells)
        Release(cell);
    column.cells.clear();
    column.cells.shrink_to_fit();
    Release(column.fill);
    column.values.reset();
}

// Copies the live texts into a new pool and rewrites their offsets, which ends all views into the
// old one. It finds texts through m_headings and m_store alone, so a cell held elsewhere would
// keep a stale offset.
void GridModel::CompactPool()
{
    if (m_deadChars == 0)
        return;
    std::vector<char16_t> pool;
    pool.reserve(m_pool.size() - std::min(m_deadChars, m_pool.size()));
    auto keep = [&](StoredCell& cell) {
        if (cell.type != CellType::Text)
            return;
        const std::uint32_t offset = std::uint32_t(pool.size());
        pool.insert(pool.end(), m_pool.begin() + std::ptrdiff_t(cell.text.offset),
                    m_pool.begin() + std::ptrdiff_t(cell.text.offset + cell.text.length));
        cell.text.offset = offset;
    };
    for (StoredCell& cell : m_headings)
        keep(cell);
    for (Column& column : m_store) {
        keep(column.fill);
        for (StoredCell& cell : column.cells)
            keep(cell);
    }
    m_pool = std::move(pool);
    m_deadChars = 0;
}

// Changes the grid's size while keeping the cells that still fit. It emits nothing, so callers
// wrap it in a model reset.
void GridModel::Relayout(int rows, int columns)
{
    // Rows are kept by their place on screen: a sorted grid that grows or
    // shrinks is first written out in its sorted order.
    if (!m_order.empty()) {
        for (Column& column : m_store) {
            // A column that is the same in every row need not move.
            if (column.kind == Column::Kind::Uniform
                && (column.limit >= m_rows || column.fill.type == CellType::Empty))
                continue;
            Materialize(column);
            std::vector<StoredCell> ordered(column.cells.size());
            // The order names each row once, so every text moves to exactly one new cell and its
            // characters keep a single owner.
            for (std::size_t d = 0; d < m_order.size(); ++d)
                ordered[d] = column.cells[std::size_t(m_order[d])];
            column.cells = std::move(ordered);
        }
        m_order.clear();
        m_order.shrink_to_fit();
    }

    if (columns != m_columns) {
        // Starts at columns + 1 because slot 0 is the row headings: going from 5 columns to 3
        // releases slots 4 and 5. Releasing before the resize gets their texts counted as dead.
        for (std::size_t c = std::size_t(columns) + 1; c < m_store.size(); ++c) {
            ReleaseColumn(m_store[c]);
            Release(m_headings[c]);
        }
        m_store.resize(std::size_t(columns) + 1);
        m_headings.resize(std::size_t(columns) + 1);
    }

    for (Column& column : m_store) {
        if (column.kind == Column::Kind::Cells) {
            for (std::size_t r = std::size_t(rows); r < column.cells.size(); ++r)
                Release(column.cells[r]);
            column.cells.resize(std::size_t(rows));
            // A grid that held a million points and now holds ten should
            // not keep the room for a million.
            if (column.cells.size() < column.cells.capacity() / 4)
                column.cells.shrink_to_fit();
        } else {
            // Shrinking forgets the rows cut off: a fill over 10 rows, cut to 4 and grown back to
            // 10, leaves rows 4 to 9 empty, just as stored cells would be.
            column.limit = std::min(column.limit, rows);
        }
    }
    m_rows = rows;
    m_columns = columns;
    // Compacts without the minimum StoreText asks for, as a resize already walks the columns and
    // can strand a lot of text at once.
    if (m_deadChars > m_pool.size() / 2)
        CompactPool();
    if (m_pool.size() < m_pool.capacity() / 4)
        m_pool.shrink_to_fit();
}

// Queues one flush however many cells are written before the event loop runs again, so filling a
// large grid costs a single announcement. If Flush was called directly in the meantime, the queued
// one finds nothing dirty and returns.
void GridModel::MarkDirty()
{
    m_dirty = true;
    if (m_flushQueued)
        return;
    m_flushQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Reset before flushing, so that a write made during the signals can queue another
            // flush.
            m_flushQueued = false;
            Flush();
        },
        Qt::QueuedConnection);
}
