#pragma once

#include <QAbstractListModel>
#include <QDockWidget>
#include <QListView>

#include <functional>
#include <string>
#include <vector>

#include "document/ReportSink.h"

class QMenu;
class QTabWidget;

// The lines of the report list. Lines are kept in the order appended, never
// sorted, and identical lines stay separate rows.
class OutputListModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    void Clear();
    // Inserts the engine's lines (Latin-1) before `row`.
    void Insert(int row, const std::vector<std::string>& lines);
    // All lines at once, in place of those there were.
    void Reset(std::vector<QString> lines);
    const std::vector<QString>& All() const { return m_lines; }
    const QString& Line(int row) const { return m_lines[std::size_t(row)]; }

private:
    std::vector<QString> m_lines;
};

// The report list of the output pane: a list of plain text lines in the
// system's fixed-pitch font, with both scroll bars and the popup menu
// "&Copy", "Copy &all fits", "&Save all fits...", "&Clear", "&Keep older
// fits", "&Hide". The current fit's report stands at the top under its
// heading; the reports of older fits follow below a separator line, newest
// first, or are dropped, as "Keep older fits" says. Reports run to millions of characters on one
// line (a verbosity-2 observation matrix), so the list measures each line
// once when it arrives, keeps the widest width seen as its horizontal extent,
// and paints only the part of a line that is in view.
class COutputList : public QListView, public ReportSink {
    Q_OBJECT
public:
    explicit COutputList(QWidget* parent = nullptr);

    // ReportSink
    void ClearReport() override;
    void AppendReportLine(const std::string& line) override;
    void AppendReportLines(const std::vector<std::string>& lines) override;
    void BeginReport(const std::vector<std::string>& heading) override;

    // The line between the current report and the older ones.
    static const QString& OlderFitsSeparator();

    // Whether a new fit keeps the older reports below the current one
    // (the default) or drops them.
    bool KeepsOlderFits() const { return m_keepOlder; }
    void SetKeepOlderFits(bool keep);

    // The lines of the current fit's report, its heading included (empty
    // when no fit is current).
    QStringList CurrentLines() const;
    int CurrentCount() const
    {
        Flush();
        return m_currentRows;
    }

    int Count() const
    {
        Flush();
        return m_model->rowCount();
    }
    QString Line(int row) const
    {
        Flush();
        return m_model->Line(row);
    }

    // Every line, in order: the current report and the older ones.
    QStringList Lines() const;

    // The width in pixels of the widest line since the list was last
    // cleared and appended to (0 for a list that never held a line).
    int HorizontalExtent() const
    {
        Flush();
        return m_extent;
    }

    // The popup menu's commands. Copy takes the selected lines, or the
    // current report when none is selected; Copy all fits takes every line.
    void OnCopyOutput();
    void OnCopyAllOutput();
    void OnClearOutput();
    void OnHidePane();

    // Builds the popup menu; tests use it to trigger the commands without
    // opening the menu.
    QMenu* CreatePopupMenu(QWidget* parent);

    // How the popup is shown; tests replace it so nothing blocks.
    std::function<void(QMenu*, const QPoint& globalPos)> execMenu;

    // The pixel width of `text` in the list's font, as the extent counts it.
    int MeasureLine(const QString& text) const;

signals:
    // "&Hide" asks the pane to hide itself.
    void hideRequested();
    // "&Save all fits..." asks the window to save every line.
    void saveAllRequested();
    // "&Keep older fits" was switched.
    void keepOlderFitsChanged(bool keep);
    // The lines changed (after they reached the model).
    void reportChanged();

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    // Moves the lines gathered since the last flush into the model.
    void Flush() const;

    // After the lines were replaced: the extent of the first `rows`, with
    // that of the lines kept from before when `keepExtent`.
    void Remeasure(int rows, bool keepExtent);

    OutputListModel* m_model;
    // The first rows: the current report (with its heading).
    int m_currentRows = 0;
    bool m_keepOlder = true;
    std::vector<std::string> m_pending;
    bool m_flushPending = false;
    int m_extent = 0;
    bool m_extentStale = false;  // cleared since the last append
    qreal m_charWidth = 0;       // advance of every character in a fixed-pitch font; 0 if not fixed
};

// The docking pane captioned "Output" with one tab "Best Fit" (tabs along
// the bottom) whose page is the report list.
class COutputWnd : public QDockWidget {
    Q_OBJECT
public:
    explicit COutputWnd(QWidget* parent = nullptr);

    COutputList* ReportList() const { return m_reportList; }

private:
    QTabWidget* m_tabs;
    COutputList* m_reportList;
};
