#pragma once

#include <QObject>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "document/TestPointsSettings.h"
#include "engine/FitShape.h"

class QUndoStack;
class ReportSink;

// The program's one document: it owns the points, the chosen figure, the
// two settings and the results of the latest adjustment, and it is the only
// place that runs the adjustment engine. Every change of input goes through
// it and re-runs the whole adjustment from scratch; the views only read its
// members after `updateAllViews`.
//
// It needs nothing of the user interface but what the shell hands it: a
// report list, a wait cursor, a way to show an error and the two dialogs.
// Without them it still works (no report, no messages, no dialogs).
class CHalvemorrinDoc : public QObject {
    Q_OBJECT

public:
    explicit CHalvemorrinDoc(QObject* parent = nullptr);
    ~CHalvemorrinDoc() override;

    // Figure that the next adjustment fits.
    FitShape m_shape = Line;
    // The points, x and y interleaved, in order of entry.
    std::vector<double> m_points;
    // Results of the latest successful adjustment; all three are empty when
    // it failed or did not run, otherwise m_adjustedPoints is as long as
    // m_points and m_residuals has one value per point.
    std::vector<double> m_adjustedPoints;
    std::vector<double> m_solution;
    std::vector<double> m_residuals;
    // Report detail level handed to the engine.
    std::int32_t m_verbosity = 1;
    // Decimals with which the grids show numbers; not used here.
    std::int32_t m_decimals = 6;

    // ---- What the shell provides
    void SetReportSink(ReportSink* sink) { m_reportSink = sink; }
    // Called with true before an adjustment and false after it.
    void SetWaitCursorHook(std::function<void(bool busy)> hook) { m_waitCursor = std::move(hook); }
    // Shows an error to the user (a message box with the error icon).
    void SetErrorHook(std::function<void(const QString& text)> hook) { m_showError = std::move(hook); }
    // Runs the Generate dialog on the record; true for OK.
    void SetTestPointsDialog(std::function<bool(TestPointsSettings&)> run)
    {
        m_runTestPointsDialog = std::move(run);
    }
    // Runs the Options dialog on the two settings; true for OK.
    void SetOptionsDialog(std::function<bool(std::int32_t& verbosity, std::int32_t& decimals)> run)
    {
        m_runOptionsDialog = std::move(run);
    }
    // Seeds the generators instead of the clock, so generations repeat.
    void SetGeneratorSeed(std::optional<std::uint32_t> seed) { m_generatorSeed = seed; }

    // ---- New, open, save
    bool OnNewDocument();
    bool OnOpenDocument(const QString& path);
    bool OnSaveDocument(const QString& path);

    const QString& GetPathName() const { return m_pathName; }
    // The file name, or "Untitled" for a document never saved or opened.
    QString GetTitle() const;
    // Whether the points differ from the file's: the undo stack is away
    // from the state last opened or saved. Undoing back to it clears the
    // flag again.
    bool IsModified() const { return m_modified; }
    // False marks the current state as the saved one; true marks the
    // document as differing from every state on the stack.
    void SetModifiedFlag(bool modified = true);

    // ---- Undo and redo
    // Every change of the points is a command on this stack: a point added
    // or removed, points pasted, points generated or imported in place of
    // the document's. Undoing or redoing one re-runs the adjustment. New
    // and Open empty the stack.
    QUndoStack* UndoStack() const { return m_undoStack; }

    // ---- Adjustment and editing
    void RunAdjustment();
    void AddObservation(double x, double y);
    void RemoveObservation(double x, double y);
    // Appends the points (x and y interleaved) as one change, named
    // `name` for the Edit menu; nothing for no points.
    void AddPoints(std::vector<double> points, const QString& name);
    // Puts `points` and `shape` in place of the document's as one change,
    // named `name`, as a generation or an import does: the document becomes
    // untitled, and undoing the change brings back the points, the figure
    // and the file name it had.
    void ReplacePoints(std::vector<double> points, FitShape shape, const QString& name);
    // The index of the point nearest to (x, y); among points equally near
    // (within 1e-9 relative and absolute) the first one. None when there are
    // no points.
    std::optional<std::size_t> FindNearestObservation(double x, double y) const;
    // Sends the report text to the report list, after a separator line.
    void ShowReport(const std::string& text);

    // ---- Tools commands
    void GenerateTestPoints(FitShape figure);
    void OnGenerateTestLine() { GenerateTestPoints(Line); }
    void OnGenerateTestCircle() { GenerateTestPoints(Circle); }
    void OnGenerateTestEllipse() { GenerateTestPoints(Ellipse); }
    void OnOptions();

    // The separator written before every report: 80 hyphens.
    static const std::string& ReportSeparator();

signals:
    // Every view refills itself from the document.
    void updateAllViews();
    void modifiedChanged(bool modified);
    // The points were replaced wholesale (New, Open, a generation or an
    // import, and undoing or redoing one): a zoomed view of the old ones
    // means nothing for them.
    void pointsReplaced();
    void pathNameChanged(const QString& path);

private:
    friend class DocumentCommand;

    void ShowError(const QString& text) const;
    void SetPathName(const QString& path);
    void SetModified(bool modified);

    ReportSink* m_reportSink = nullptr;
    std::function<void(bool)> m_waitCursor;
    std::function<void(const QString&)> m_showError;
    std::function<bool(TestPointsSettings&)> m_runTestPointsDialog;
    std::function<bool(std::int32_t&, std::int32_t&)> m_runOptionsDialog;
    std::optional<std::uint32_t> m_generatorSeed;

    QString m_pathName;
    bool m_modified = false;
    QUndoStack* m_undoStack;
};
