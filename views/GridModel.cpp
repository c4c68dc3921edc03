#include "views/GridModel.h"

#include <QLocale>
#include <QMetaObject>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>

#include "views/NumberFormat.h"

GridModel::GridModel(QObject* parent) : QAbstractTableModel(parent)
{
    // The corner slot always exists.
    m_cells.resize(1);
}

int GridModel::rowCount(const QModelIndex& parent) const
{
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

} // namespace

QVariant GridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || !Contains(index.column(), index.row()))
        return QVariant();
    const StoredCell& cell = m_cells[Slot(index.column(), index.row())];
    switch (role) {
    case Qt::DisplayRole:
        return DisplayText(cell);
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(int(ToQt(cell.alignment)));
    case NumberRole:
        return cell.type == CellType::Number ? QVariant(cell.number) : QVariant();
    default:
        return QVariant();
    }
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    const int column = orientation == Qt::Horizontal ? section : -1;
    const int row = orientation == Qt::Horizontal ? -1 : section;
    if (section < 0 || !Contains(column, row))
        return QVariant();
    const StoredCell& cell = m_cells[Slot(column, row)];
    switch (role) {
    case Qt::DisplayRole:
        return DisplayText(cell);
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(int(ToQt(cell.alignment)));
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
    SortRows(column, order == Qt::AscendingOrder);
}

void GridModel::SetRows(int rows)
{
    rows = std::max(rows, 0);
    if (rows == m_rows)
        return;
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
    return column >= -1 && column < m_columns && row >= -1 && row < m_rows;
}

GridCell GridModel::Cell(int column, int row) const
{
    GridCell result;
    if (!Contains(column, row))
        return result;
    const StoredCell& cell = m_cells[Slot(column, row)];
    result.type = cell.type;
    result.alignment = cell.alignment;
    result.decimals = cell.decimals;
    if (cell.type == CellType::Text)
        result.text = TextOf(cell).toString();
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
        if (Contains(column, row)) {
            StoredCell& stored = m_cells[Slot(column, row)];
            Release(stored);
            stored.alignment = cell.alignment;
            stored.decimals = std::int8_t(std::clamp(cell.decimals, -1, kMaxDecimals));
            MarkDirty();
        }
        break;
    }
}

void GridModel::SetText(int column, int row, QStringView text, CellAlignment alignment)
{
    if (!Contains(column, row))
        return;
    StoredCell& cell = m_cells[Slot(column, row)];
    StoreText(cell, text);
    cell.alignment = alignment;
    MarkDirty();
}

void GridModel::SetNumber(int column, int row, double value, int decimals, CellAlignment alignment)
{
    if (!Contains(column, row))
        return;
    StoredCell& cell = m_cells[Slot(column, row)];
    Release(cell);
    cell.type = CellType::Number;
    cell.number = value;
    cell.alignment = alignment;
    // Clamped when stored as well as when shown, so that no caller can
    // hand the formatter a count it would misread.
    cell.decimals = std::int8_t(std::clamp(decimals, -1, kMaxDecimals));
    MarkDirty();
}

QString GridModel::DisplayText(int column, int row) const
{
    return Contains(column, row) ? DisplayText(m_cells[Slot(column, row)]) : QString();
}

std::optional<double> GridModel::Number(int column, int row) const
{
    if (!Contains(column, row))
        return std::nullopt;
    const StoredCell& cell = m_cells[Slot(column, row)];
    if (cell.type != CellType::Number)
        return std::nullopt;
    return cell.number;
}

void GridModel::ResetCells()
{
    const std::size_t stride = std::size_t(m_columns) + 1;
    std::fill(m_cells.begin() + std::ptrdiff_t(stride), m_cells.end(), StoredCell());
    m_deadChars = m_pool.size();
    CompactPool();
    m_pool.shrink_to_fit();
    m_order.clear();
    m_order.shrink_to_fit();
    MarkDirty();
}

bool GridModel::SortRows(int column, bool ascending)
{
    if (column < 0 || column >= m_columns)
        return false;

    const std::size_t stride = std::size_t(m_columns) + 1;
    auto cellOf = [&](std::int32_t written) -> const StoredCell& {
        return m_cells[(std::size_t(written) + 1) * stride + std::size_t(column) + 1];
    };
    auto isBlank = [](const StoredCell& cell) {
        return cell.type == CellType::Empty
               || (cell.type == CellType::Text && cell.text.length == 0);
    };

    bool numeric = true;
    for (std::int32_t r = 0; r < m_rows && numeric; ++r) {
        const StoredCell& cell = cellOf(r);
        numeric = isBlank(cell) || cell.type == CellType::Number;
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
            const StoredCell& cell = cellOf(r);
            if (isBlank(cell))
                keys[std::size_t(r)] = {0, r, 0.0};
            else if (std::isnan(cell.number))
                keys[std::size_t(r)] = {2, r, 0.0};
            else
                keys[std::size_t(r)] = {1, r, cell.number};
        }
        auto less = [](const Key& a, const Key& b) {
            return a.rank < b.rank || (a.rank == b.rank && a.value < b.value);
        };
        if (ascending)
            std::stable_sort(keys.begin(), keys.end(), less);
        else
            std::stable_sort(keys.begin(), keys.end(),
                             [&](const Key& a, const Key& b) { return less(b, a); });
        for (std::size_t i = 0; i < keys.size(); ++i)
            sorted[i] = keys[i].row;
    } else {
        // Numbers in a column that also holds text compare by what they show.
        std::vector<QString> shown;
        struct Key {
            QStringView text;
            std::int32_t row;
        };
        std::vector<Key> keys(static_cast<std::size_t>(m_rows));
        for (std::int32_t r = 0; r < m_rows; ++r) {
            const StoredCell& cell = cellOf(r);
            if (cell.type == CellType::Number) {
                shown.push_back(DisplayText(cell));
                keys[std::size_t(r)] = {QStringView(shown.back()), r};
            } else {
                keys[std::size_t(r)] = {TextOf(cell), r};
            }
        }
        auto less = [](const Key& a, const Key& b) { return a.text.compare(b.text) < 0; };
        if (ascending)
            std::stable_sort(keys.begin(), keys.end(), less);
        else
            std::stable_sort(keys.begin(), keys.end(),
                             [&](const Key& a, const Key& b) { return less(b, a); });
        for (std::size_t i = 0; i < keys.size(); ++i)
            sorted[i] = keys[i].row;
    }

    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    std::vector<std::int32_t> written;
    written.reserve(std::size_t(before.size()));
    for (const QModelIndex& index : before)
        written.push_back(StorageRow(index.row()));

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
    m_dirty = false;
    if (m_rows > 0 && m_columns > 0)
        emit dataChanged(index(0, 0), index(m_rows - 1, m_columns - 1));
    if (m_columns > 0)
        emit headerDataChanged(Qt::Horizontal, 0, m_columns - 1);
    if (m_rows > 0)
        emit headerDataChanged(Qt::Vertical, 0, m_rows - 1);
}

std::size_t GridModel::Slot(int column, int row) const
{
    return (std::size_t(StorageRow(row) + 1)) * (std::size_t(m_columns) + 1)
           + std::size_t(column + 1);
}

int GridModel::StorageRow(int row) const
{
    if (row < 0 || m_order.empty())
        return row;
    return m_order[std::size_t(row)];
}

QStringView GridModel::TextOf(const StoredCell& cell) const
{
    if (cell.type != CellType::Text || cell.text.length == 0)
        return QStringView();
    return QStringView(m_pool.data() + cell.text.offset, qsizetype(cell.text.length));
}

QString GridModel::DisplayText(const StoredCell& cell) const
{
    switch (cell.type) {
    case CellType::Text:
        return TextOf(cell).toString();
    case CellType::Number:
        if (cell.decimals < 0)
            return DisplayLocale().toString(cell.number, 'g', QLocale::FloatingPointShortest);
        return FormatNumber(cell.number, cell.decimals);
    case CellType::Empty:
        break;
    }
    return QString();
}

void GridModel::StoreText(StoredCell& cell, QStringView text)
{
    const std::size_t length = std::size_t(text.size());
    const char16_t* chars = text.utf16();
    if (cell.type == CellType::Text && cell.text.length >= length) {
        // Rewriting a cell with a text no longer than before reuses its room.
        std::copy(chars, chars + length, m_pool.begin() + std::ptrdiff_t(cell.text.offset));
        m_deadChars += cell.text.length - length;
        cell.text.length = std::uint32_t(length);
        return;
    }
    Release(cell);
    if (m_deadChars > 65536 && m_deadChars > m_pool.size() / 2)
        CompactPool();
    if (m_pool.size() + length > std::numeric_limits<std::uint32_t>::max())
        throw std::length_error("grid text pool full");
    cell.type = CellType::Text;
    cell.text = {std::uint32_t(m_pool.size()), std::uint32_t(length)};
    m_pool.insert(m_pool.end(), chars, chars + length);
}

void GridModel::Release(StoredCell& cell)
{
    if (cell.type == CellType::Text)
        m_deadChars += cell.text.length;
    cell.type = CellType::Empty;
    cell.number = 0.0;
}

void GridModel::CompactPool()
{
    if (m_deadChars == 0)
        return;
    std::vector<char16_t> pool;
    pool.reserve(m_pool.size() - std::min(m_deadChars, m_pool.size()));
    for (StoredCell& cell : m_cells) {
        if (cell.type != CellType::Text)
            continue;
        const std::uint32_t offset = std::uint32_t(pool.size());
        pool.insert(pool.end(), m_pool.begin() + std::ptrdiff_t(cell.text.offset),
                    m_pool.begin() + std::ptrdiff_t(cell.text.offset + cell.text.length));
        cell.text.offset = offset;
    }
    m_pool = std::move(pool);
    m_deadChars = 0;
}

void GridModel::Relayout(int rows, int columns)
{
    // Rows are kept by their place on screen: a sorted grid that grows or
    // shrinks is first written out in its sorted order.
    if (!m_order.empty()) {
        const std::size_t stride = std::size_t(m_columns) + 1;
        std::vector<StoredCell> ordered(m_cells.size());
        std::copy_n(m_cells.begin(), stride, ordered.begin());
        for (std::size_t d = 0; d < m_order.size(); ++d)
            std::copy_n(m_cells.begin() + std::ptrdiff_t((std::size_t(m_order[d]) + 1) * stride),
                        stride, ordered.begin() + std::ptrdiff_t((d + 1) * stride));
        m_cells = std::move(ordered);
        m_order.clear();
        m_order.shrink_to_fit();
    }

    const std::size_t oldStride = std::size_t(m_columns) + 1;
    const std::size_t newStride = std::size_t(columns) + 1;
    const std::size_t keptRows = std::size_t(std::min(rows, m_rows)) + 1;
    if (newStride == oldStride) {
        for (std::size_t i = keptRows * oldStride; i < m_cells.size(); ++i)
            Release(m_cells[i]);
        m_cells.resize((std::size_t(rows) + 1) * newStride);
    } else {
        std::vector<StoredCell> cells((std::size_t(rows) + 1) * newStride);
        const std::size_t keptColumns = std::min(oldStride, newStride);
        for (std::size_t r = 0; r < std::size_t(m_rows) + 1; ++r) {
            for (std::size_t c = 0; c < oldStride; ++c) {
                StoredCell& cell = m_cells[r * oldStride + c];
                if (r < keptRows && c < keptColumns)
                    cells[r * newStride + c] = cell;
                else
                    Release(cell);
            }
        }
        m_cells = std::move(cells);
    }
    // A grid that held a million points and now holds ten should not keep
    // the room for a million.
    if (m_cells.size() < m_cells.capacity() / 4)
        m_cells.shrink_to_fit();
    m_rows = rows;
    m_columns = columns;
    if (m_deadChars > m_pool.size() / 2)
        CompactPool();
    if (m_pool.size() < m_pool.capacity() / 4)
        m_pool.shrink_to_fit();
}

void GridModel::MarkDirty()
{
    m_dirty = true;
    if (m_flushQueued)
        return;
    m_flushQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_flushQueued = false;
            Flush();
        },
        Qt::QueuedConnection);
}
