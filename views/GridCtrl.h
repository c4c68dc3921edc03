#pragma once

#include <QColor>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QTableView>

#include <functional>
#include <optional>

#include "views/GridModel.h"

class QAbstractButton;
class QAction;
class QMenu;

// The table control both grids are built on: a read-only table view over a
// GridModel cell store, with value columns 0 ... n - 1, a column-heading row
// addressed as row -1 and a row-heading column addressed as column -1.
//
// A grid customises it through four callbacks: OnSetup once when the grid
// is attached, OnMenuStart on a right-button press (fill the context menu
// and say whether to show it), OnMenuCommand with the chosen item, and
// OnDefaultBackground for the area no cell covers.
//
// Rows have one fixed height, so the view never measures a million rows.
// Cell writes show on screen after RedrawAll (or on the next turn of the
// event loop).
class GridCtrl : public QTableView {
    Q_OBJECT

public:
    // Where a press landed, as the menu callbacks receive it. A row or
    // column the press did not hit is -1.
    enum Section {
        CellArea = 1,
        ColumnHeadings = 2,
        RowHeadings = 3,
        CornerButton = 4,
    };

    static constexpr int kDefaultColumnWidth = 75;
    static constexpr int kDefaultRowHeight = 20;

    explicit GridCtrl(QWidget* parent = nullptr);
    ~GridCtrl() override;

    // Makes the grid ready: it takes the place of `placeholder` when one is
    // given (its parent, geometry, object name and place in the layout; the
    // placeholder is hidden and deleted later), shows its headings in its
    // own font with the weight raised by 200, and runs OnSetup the first
    // time.
    void Attach(QWidget* placeholder = nullptr);

    int RowCount() const;
    void SetRowCount(int rows);
    int ColumnCount() const;
    void SetColumnCount(int columns);

    void SetText(int column, int row, QStringView text,
                 CellAlignment alignment = CellAlignment::Left);
    GridCell Cell(int column, int row) const;
    void SetCell(int column, int row, const GridCell& cell);
    // The stored value of a number cell; nothing for any other cell.
    std::optional<double> Number(int column, int row) const;
    // What the cell shows.
    QString DisplayText(int column, int row) const;

    void SetRowHeadingWidth(int pixels);

    // The tip shown while the pointer rests on a column's heading (what the
    // column holds, in which units); an empty text shows none. Kept through
    // new data and column counts.
    void SetHeadingToolTip(int column, const QString& tip);
    QString HeadingToolTip(int column) const;

    // Empties every cell but the column headings, undoes any sort and puts
    // the columns back to their default width.
    void ResetCells();

    // Widens the column, never below its default width, so that numbers
    // between `lowest` and `highest` shown with `decimals` fit without being
    // cut off: the widest of them is one of the two ends.
    void FitColumnToNumbers(int column, double lowest, double highest, int decimals);

    void EnableContextMenu(bool enable);
    bool ContextMenuEnabled() const { return m_menuEnabled; }
    void ClearMenu();
    void AddMenuItem(int command, const QString& text);
    // The context menu as OnMenuStart left it.
    QMenu& ContextMenu() const { return *m_menu; }

    // See GridModel::SortRows.
    bool SortRows(int column, bool ascending);

    void RedrawAll();

    // The selected cells, or every row when nothing is selected, as
    // tab-separated text for the clipboard: a row of column headings, then
    // one line per row in the order shown. Numbers are written at full
    // precision (the shortest text that reads back to the same double), not
    // as the grid rounds them; cells that are not selected stay empty. The
    // row headings come first, under `rowHeadingTitle`, when every column
    // is wanted (or always, with `alwaysRowHeadings`). Rows without any
    // value (an empty grid's placeholder row) are left out.
    QString CopyText(const QString& rowHeadingTitle, bool alwaysRowHeadings) const;

    GridModel& Model() const { return *m_model; }

    // Runs the context menu at a global position and returns the chosen
    // action, or nullptr. The default is QMenu::exec; tests and scripted
    // callers put their own choice here.
    using MenuRunner = std::function<QAction*(QMenu& menu, const QPoint& globalPos)>;
    void SetMenuRunner(MenuRunner runner);

    // What a right-button press at (column, row) in `section` does: asks
    // OnMenuStart, runs the menu if it says so and hands the chosen command
    // to OnMenuCommand. The presses on the cells, the headings and the
    // corner button all end here.
    void OpenContextMenu(int column, int row, int section, const QPoint& globalPos);

    QColor DefaultBackground(int section) { return OnDefaultBackground(section); }

protected:
    virtual void OnSetup();
    virtual bool OnMenuStart(int column, int row, int section);
    virtual void OnMenuCommand(int column, int row, int section, int command);
    // The base control uses the colour of empty item views.
    virtual QColor OnDefaultBackground(int section);

    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ApplyHeadingFont();

    GridModel* m_model;
    QMenu* m_menu;
    QAbstractButton* m_corner = nullptr;
    MenuRunner m_runMenu;
    QStringList m_headingTips;
    bool m_menuEnabled = false;
    bool m_setUp = false;
};
