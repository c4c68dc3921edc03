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
    void Append(const std::vector<std::string>& lines);
    const QString& Line(int row) const { return m_lines[std::size_t(row)]; }

private:
    std::vector<QString> m_lines;
};

// The report list of the output pane: a list of plain text lines in the
// system's fixed-pitch font, with both scroll bars and the popup menu
// "&Copy", "&Clear", "&Hide". Reports run to millions of characters on one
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

    // Every line, in order.
    QStringList Lines() const;

    // The width in pixels of the widest line since the list was last
    // cleared and appended to (0 for a list that never held a line).
    int HorizontalExtent() const
    {
        Flush();
        return m_extent;
    }

    // The popup menu's commands.
    void OnCopyOutput();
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

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    // Moves the lines gathered since the last flush into the model.
    void Flush() const;

    OutputListModel* m_model;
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
