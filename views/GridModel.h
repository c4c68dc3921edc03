#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>
#include <vector>

// What a grid cell holds.
enum class CellType : std::uint8_t {
    Empty,   // nothing: shows no text and reads as no number
    Text,
    Number,  // a double, shown with the cell's decimals in the user's locale
};

enum class CellAlignment : std::uint8_t { Left, Right, Centre };

// One cell as the grid's callers read and write it.
struct GridCell {
    CellType type = CellType::Empty;
    QString text;                  // Text cells
    double number = 0.0;           // Number cells, full precision
    CellAlignment alignment = CellAlignment::Left;
    int decimals = -1;             // Number cells; -1 shows the shortest exact form
};

// The cell store behind a GridCtrl: a table of value columns 0 ... n - 1 and
// rows 0 ... m - 1, plus the column-heading row (row -1) and the
// row-heading column (column -1).
//
// A grid holds one row per point and a million points are normal, so the
// cells live in one flat vector of 16-byte records and every text in one
// shared character pool; there is no object per cell. Sorting permutes a
// row index rather than moving cells, and numbers are only turned into text
// for the rows a view asks about.
//
// Cell writes are batched: they do not announce themselves one by one (a
// million dataChanged signals would take seconds). Flush() announces
// everything written since the last flush, and a write also schedules a
// flush on the event loop in case the caller never asks for one. Changes of
// the row or column count reset the model at once.
class GridModel : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit GridModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // SortRows, for a view's clickable headings; a column of -1 does
    // nothing.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    // The stored double of a number cell, for Qt::UserRole.
    static constexpr int NumberRole = Qt::UserRole;

    int Rows() const { return m_rows; }
    int Columns() const { return m_columns; }
    // Existing cells keep their content; new ones are empty.
    void SetRows(int rows);
    void SetColumns(int columns);

    // Out-of-range cells read as empty and ignore writes.
    bool Contains(int column, int row) const;
    GridCell Cell(int column, int row) const;
    void SetCell(int column, int row, const GridCell& cell);
    void SetText(int column, int row, QStringView text, CellAlignment alignment);
    void SetNumber(int column, int row, double value, int decimals, CellAlignment alignment);
    // The text a view shows for the cell.
    QString DisplayText(int column, int row) const;
    // The stored value of a number cell; nothing for any other cell.
    std::optional<double> Number(int column, int row) const;

    // Empties every cell except the column headings and puts the rows back
    // in the order they were written.
    void ResetCells();

    // Orders the rows by the cells of `column`: by value when every cell of
    // the column that is not empty holds a number (empty ones first), else
    // by the shown texts as strings. Ties keep the order in which the rows
    // were written, whatever an earlier sort did; descending reverses the
    // comparison, not the ties. Rows move whole, row headings included.
    // False for a column that does not exist.
    bool SortRows(int column, bool ascending);

    // Announces every cell and heading written since the last flush.
    void Flush();

    // The row as written of the row shown at `row`: where it was before
    // any sort.
    int WrittenRow(int row) const { return StorageRow(row); }

private:
    struct TextSpan {
        std::uint32_t offset;
        std::uint32_t length;
    };
    struct StoredCell {
        union {
            double number;
            TextSpan text;
        };
        CellType type = CellType::Empty;
        CellAlignment alignment = CellAlignment::Left;
        std::int8_t decimals = -1;

        StoredCell() : number(0.0) {}
    };
    static_assert(sizeof(StoredCell) == 16, "cells must stay small for a million rows");

    std::size_t Slot(int column, int row) const;
    int StorageRow(int row) const;
    QStringView TextOf(const StoredCell& cell) const;
    QString DisplayText(const StoredCell& cell) const;
    void StoreText(StoredCell& cell, QStringView text);
    void Release(StoredCell& cell);
    void CompactPool();
    void Relayout(int rows, int columns);
    void MarkDirty();

    int m_rows = 0;
    int m_columns = 0;
    // (rows + 1) x (columns + 1), row-major; slot (0, 0) is the corner,
    // the rest of slot row 0 the column headings, slot column 0 the row
    // headings.
    std::vector<StoredCell> m_cells;
    std::vector<char16_t> m_pool;
    std::size_t m_deadChars = 0;
    // Display row -> written row; empty while the rows are in written order.
    std::vector<std::int32_t> m_order;
    bool m_dirty = false;
    bool m_flushQueued = false;
};
