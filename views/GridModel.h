#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>
#include <limits>
#include <vector>

#include "views/SharedValues.h"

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
// A grid holds one row per point and a million points are normal, so there
// is no object per cell. Each column is stored in the cheapest of four ways:
// a run of 16-byte cell records with every text in one shared character
// pool; one cell repeated down the column (an empty column); numbers read
// straight from a shared array of doubles (a column of coordinates costs the
// grid no memory of its own beyond that array); or the row numbers 1, 2, 3
// ... of a row-heading column. Numbers and row numbers are only turned into
// text for the rows a view asks about, and sorting permutes a row index
// rather than moving cells.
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

    // Whole columns at once, for the rows there are now (rows added later
    // are empty). Each replaces everything in the column below its heading;
    // a later write to one of its cells turns the column back into single
    // cells.
    //
    // Value column `column` shows numbers: written row r holds
    // values[first + r * stride] with `decimals` (clamped as for SetNumber)
    // and `alignment`, for the first `count` rows or as many as the values
    // reach if fewer; further rows are empty. The model keeps `values`
    // alive and reads them as they are.
    void SetNumberColumn(int column, SharedValues values, std::size_t first, std::size_t stride,
                         std::size_t count, int decimals, CellAlignment alignment);
    // Every cell of `column` (a value column, or -1 for the row headings)
    // becomes `cell`.
    void FillColumn(int column, const GridCell& cell);
    // The row headings show the written position of their row, counted
    // from 1, so that they travel with their row when it is sorted.
    void NumberRowHeadings(CellAlignment alignment);

    // Empties every cell except the column headings and puts the rows back
    // in the order they were written; no row stays marked.
    void ResetCells();

    // Marks rows, by the order they were written in, so that they travel
    // with a sort: their cells and row heading show on a light magenta
    // background with `tip` as their tool tip (the points the outlier test
    // flags). Rows that do not exist are ignored.
    void MarkRows(const std::vector<std::size_t>& writtenRows, const QString& tip);
    bool IsMarked(int row) const;
    // Tints the cells of columns `firstColumn` to `lastColumn` of rows given
    // by the order they were written in (the weakly controlled points),
    // light amber with `tip`, where the row is not marked; travels with a
    // sort as the marks do.
    void TintCells(int firstColumn, const std::vector<std::size_t>& writtenRows, const QString& tip,
                   int lastColumn = std::numeric_limits<int>::max());
    bool IsTinted(int column, int row) const;

    // Greys rows, by the order they were written in, as MarkRows marks
    // them: grey text with `tip` as their tool tip where no mark has one
    // (the points the robust estimation rejected).
    void GreyRows(const std::vector<std::size_t>& writtenRows, const QString& tip);
    // Greys further rows with a tip of their own (the points left out of
    // the fit); a row already greyed keeps its tip.
    void GreyMoreRows(const std::vector<std::size_t>& writtenRows, const QString& tip);
    bool IsGreyed(int row) const;
    // The tip of a greyed row, null for one that is not greyed.
    QString GreyTip(int row) const;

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

    // One column of the table (the row headings are column -1).
    struct Column {
        enum class Kind : std::uint8_t {
            Uniform,     // `fill` in written rows below `limit`, empty below that
            Cells,       // one record per row in `cells`
            Numbers,     // values[first + r * stride] below `limit`, shaped as `fill`
            RowNumbers,  // r + 1 below `limit`, aligned as `fill`
        };
        Kind kind = Kind::Uniform;
        int limit = 0;
        StoredCell fill;
        std::vector<StoredCell> cells;
        SharedValues values;
        std::size_t first = 0;
        std::size_t stride = 1;
    };

    // A cell as read, whatever its column's kind.
    struct CellRef {
        CellType type = CellType::Empty;
        CellAlignment alignment = CellAlignment::Left;
        std::int8_t decimals = -1;
        double number = 0.0;
        QStringView text;
        std::int32_t rowNumber = 0;  // a row-number heading: the number it shows
    };

    int StorageRow(int row) const;
    CellRef Get(int column, int storageRow) const;
    CellRef Heading(int column) const;
    CellRef Read(int column, int row) const;
    static bool IsBlank(const CellRef& cell);
    QString DisplayText(const CellRef& cell) const;
    QString Text(const CellRef& cell) const;
    QStringView TextOf(const StoredCell& cell) const;
    // What a stored cell shows.
    CellRef RefOf(const StoredCell& stored) const;
    // The cell to write to, after turning its column into single cells.
    StoredCell* Writable(int column, int row);
    void Materialize(Column& column);
    void StoreText(StoredCell& cell, QStringView text);
    // Puts the text at the end of the pool for an empty cell; never compacts.
    void AppendText(StoredCell& cell, QStringView text);
    void Release(StoredCell& cell);
    void ReleaseColumn(Column& column);
    void CompactPool();
    void Relayout(int rows, int columns);
    void MarkDirty();

    int m_rows = 0;
    int m_columns = 0;
    // columns + 1 entries; entry 0 is the row-heading column.
    std::vector<Column> m_store;
    // The column headings, columns + 1 entries; entry 0 is the corner.
    std::vector<StoredCell> m_headings;
    std::vector<char16_t> m_pool;
    std::size_t m_deadChars = 0;
    // Display row -> written row; empty while the rows are in written order.
    std::vector<std::int32_t> m_order;
    // By written row; empty while no row is marked.
    std::vector<bool> m_marked;
    QString m_markTip;
    std::vector<bool> m_tinted;
    int m_tintFrom = 0;
    int m_tintTo = std::numeric_limits<int>::max();
    QString m_tintTip;
    // By written row, the number of its tip in m_greyTips from 1 (0: not
    // greyed); empty while no row is greyed.
    std::vector<std::uint8_t> m_greyed;
    std::vector<QString> m_greyTips;
    bool m_dirty = false;
    bool m_flushQueued = false;
};
