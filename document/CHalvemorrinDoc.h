#pragma once

#include <QObject>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "document/FileStamp.h"
#include "document/PointList.h"
#include "document/ReportHeading.h"
#include "document/OptionsSettings.h"
#include "document/TestPointsSettings.h"
#include "document/WorkProgress.h"
#include "engine/FitResult.h"
#include "engine/FitSettings.h"
#include "engine/FitShape.h"
#include "engine/PointData.h"

class PointListFile;
class DocumentCommand;
class QUndoStack;
class ReportSink;
struct SaveFileResult;

// The program's one document: it owns the points, the chosen figure, the
// two settings and the results of the latest adjustment, and it is the only
// place that runs the adjustment engine. Every change of input goes through
// it and re-runs the whole adjustment from scratch; the views only read its
// members after `updateAllViews`.
//
// It needs nothing of the user interface but what the shell hands it: a
// report list, a wait cursor, a way to show an error, the two dialogs and a
// runner for long work. Without them it still works (no report, no
// messages, no dialogs, and the work runs where it is called).
//
// Reading, generating, fitting and saving can take seconds with millions of
// points. Each operation does that work first, on the side: the runner may
// run it on a thread of its own and let the user cancel it. Only when the work has
// finished does the operation show its change, all at once (results,
// report, modified flag, title and views); a cancelled operation leaves the
// document exactly as it was, its undo stack included. While the work runs
// every other operation that would change the document is refused.
class CHalvemorrinDoc : public QObject {
    Q_OBJECT

public:
    explicit CHalvemorrinDoc(QObject* parent = nullptr);
    ~CHalvemorrinDoc() override;

    // Figure that the next adjustment fits.
    FitShape m_shape = Line;
    // The points, x and y interleaved, in order of entry.
    std::vector<double> m_points;
    // What the points carry beside x and y (names, precision, groups, which
    // are used), one entry per point of m_points in each part that is not
    // empty; every change of the points keeps it in step. Names that are
    // the points' numbers are not held (document/DocumentPointData.h).
    PointData m_pointData;
    // Results of the latest successful adjustment, filled from Result();
    // all three are empty when it failed or did not run, otherwise
    // m_adjustedPoints is as long as m_points and m_residuals has one value
    // per point.
    std::vector<double> m_adjustedPoints;
    std::vector<double> m_solution;
    std::vector<double> m_residuals;
    // Report detail level handed to the engine.
    std::int32_t m_verbosity = 1;
    // Decimals with which the grids show numbers; not used here.
    std::int32_t m_decimals = 6;
    // How the next adjustment is made: the method, the tests' precision and
    // significance levels (the Options dialog; not persisted).
    FitSettings m_settings;

    // The latest adjustment, with the figure, verbosity and settings it was
    // made with; null when none ran (no points). The views show this and
    // nothing else, so what they show always belongs together.
    const std::shared_ptr<const FitResult>& Result() const { return m_result; }
    // What the report of Result() is of: the file as it was named then, the
    // figure, the settings and when it was fitted; the report pane shows it
    // above the report, the report files too.
    const ReportHeading& ResultHeading() const { return m_resultHeading; }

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
    // Runs the Options dialog on the settings; true for OK.
    void SetOptionsDialog(std::function<bool(OptionsSettings&)> run)
    {
        m_runOptionsDialog = std::move(run);
    }
    // Seeds the generators instead of the clock, so generations repeat.
    void SetGeneratorSeed(std::optional<std::uint32_t> seed) { m_generatorSeed = seed; }
    // Runs a long piece of work and returns once `work` has returned. The
    // shell runs it on a thread of its own, shows its progress after a
    // moment and passes the user's Cancel to `progress`; a test runs it at
    // once, or cancels it. `title` names the operation. Without a runner
    // the work runs at once on the calling thread.
    using WorkRunner = std::function<void(const QString& title, WorkProgress& progress,
                                          const std::function<void()>& work)>;
    void SetWorkRunner(WorkRunner runner) { m_runWork = std::move(runner); }
    // Asks whether to overwrite a file that has changed on disk since the
    // document opened or saved it, with the question given; true to
    // overwrite. Without it such a file is not overwritten.
    void SetOverwriteChangedFilePrompt(std::function<bool(const QString& question)> ask)
    {
        m_askOverwriteChanged = std::move(ask);
    }

    // True while an operation's work runs; the document then refuses every
    // other change.
    bool IsBusy() const { return m_busy; }
    // The title of the work that runs, empty when none does.
    const QString& WorkTitle() const { return m_workTitle; }
    // True when the user cancelled the latest operation that had work to
    // do; the document is then as it was before that operation.
    bool WasCancelled() const { return m_cancelled; }

    // ---- New, open, save
    bool OnNewDocument();
    bool OnOpenDocument(const QString& path);
    // Writes the points to `path` as long work: with its progress, and
    // Cancel leaves the file on disk as it was and the document modified.
    // When `path` is the file last opened or saved and someone else has
    // changed it since, the overwrite prompt decides first. True only when
    // the file now holds the points; false, with WasCancelled, when the
    // user cancelled the save or declined to overwrite.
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
    // Undo and Redo as the Edit menu gives them: the step's adjustment is
    // long work like any other, and when it is cancelled the step is not
    // taken, the stack staying where it was. True when the step was taken.
    bool Undo();
    bool Redo();
    // The most memory the steps of the stack may keep, in bytes (a quarter
    // of physical memory unless set); beyond it the oldest steps are taken
    // off the stack, and undoStepsDropped tells how many.
    void SetUndoMemoryLimit(std::size_t bytes);
    std::size_t UndoMemoryLimit() const { return m_undoMemoryLimit; }

    // ---- Adjustment and editing
    // Each of these re-runs the adjustment and returns true once the
    // document shows the change; false when it was cancelled or refused
    // (busy), or when there was nothing to change.
    //
    // Fits m_shape at m_verbosity with m_settings. When cancelled, the
    // figure, the verbosity and the settings go back to those of the result
    // the document holds, so that a figure chosen just before is not left
    // without its fit.
    bool RunAdjustment();
    bool AddObservation(double x, double y);
    bool RemoveObservation(double x, double y);
    // Appends the points (x and y interleaved) as one change, named
    // `name` for the Edit menu; nothing for no points.
    bool AddPoints(std::vector<double> points, const QString& name);
    // The same with what the points carry (pasted names and precision);
    // new points without names get the next free numbers.
    bool AddPoints(std::vector<double> points, PointData data, const QString& name);
    // Puts `points` and `shape` in place of the document's as one change,
    // named `name`, as a generation or an import does: the document becomes
    // untitled, and undoing the change brings back the points, the figure
    // and the file name it had.
    bool ReplacePoints(std::vector<double> points, FitShape shape, const QString& name);
    bool ReplacePoints(std::vector<double> points, PointData data, FitShape shape, const QString& name);
    // Takes point `index` (from 0) out with what it carries, as one change
    // (the points grid names its row's point so, whatever the sort).
    bool RemovePoint(std::size_t index);
    // Leaves the points `indices` (from 0) out of the fit, or takes them
    // back in, as one change that fits again; false when none of them
    // changes.
    bool SetPointsUsed(const std::vector<std::size_t>& indices, bool used);
    // Leaves out the points the current result's outlier test flags, as one
    // change; false when it flags none.
    bool ExcludeFlaggedPoints();
    // The name of point `index`: its id, else its number from 1.
    QString PointName(std::size_t index) const;
    // The index of the point nearest to (x, y); among points equally near
    // (within 1e-9 relative and absolute) the first one. None when there are
    // no points.
    std::optional<std::size_t> FindNearestObservation(double x, double y) const;
    // Sends the report text to the report list, after a separator line.
    void ShowReport(const std::string& text);

    // ---- Point lists (File > Import points..., Edit > Paste)
    // Reads a plain list of points from a file into `points`. False, with
    // the reason shown, when the file cannot be read, has a bad line (its
    // number, why and its text are shown as for a points file) or holds no
    // point at all. The document is not changed.
    bool ReadPointListFile(const QString& path, const PointListOptions& options, std::vector<double>& points);
    // Import in two steps, so that the dialog's preview and the read take
    // one open file: the open (false, with the reason shown, when it is no
    // file or pipe), then the read of what the preview took and the rest.
    bool OpenPointListFile(const QString& path, PointListFile& file);
    // `data`, when given, takes what the points carry (with the options'
    // pointData).
    bool ReadPointListFile(const QString& path, PointListFile& file, const PointListOptions& options,
                           std::vector<double>& points, PointData* data = nullptr);
    // Reads the clipboard's text (Edit > Paste) as long work, in pieces.
    // False when it was cancelled or refused (busy), or with the reason
    // shown when memory ran out; else `result` says what the text gave.
    bool ReadPointListText(const QString& text, const PointListOptions& options, PointListResult& result);
    // Puts imported points, with what they carry, in place of the
    // document's, as one change.
    void ImportPoints(std::vector<double> points, PointData data = PointData());
    // "Line 4: y is not a number: "1;x"": a rejected line as the message
    // boxes show it.
    static QString DescribeRejectedLine(const PointsFileError& error);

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
    // The oldest `count` undo steps went, to keep the history within its
    // memory.
    void undoStepsDropped(int count);

private:
    friend class DocumentCommand;

    void ShowError(const QString& text) const;
    void SetPathName(const QString& path);
    void SetModified(bool modified);
    // Emits pointsReplaced, or, inside a change, once the change shows.
    void NotifyPointsReplaced();

    // Runs `work` through the runner with the busy flag up; false when the
    // user cancelled it.
    bool RunWork(const QString& title, const std::function<void(WorkProgress&)>& work);
    using ResultPtr = std::shared_ptr<const FitResult>;
    // The adjustment of `points`, as the work of an operation.
    static ResultPtr FitInWork(FitShape shape, std::int32_t verbosity, const FitSettings& settings,
                               const std::vector<double>& points, const PointData& data, WorkProgress& progress);
    // The adjustment of the document's points with its figure and
    // settings, as long work; false when the user cancelled it.
    bool FitDocumentPoints(ResultPtr& result);
    // Runs a step of a change with the signals and the adjustment it asks
    // for held back (see RunChange).
    void Held(const std::function<void()>& step);
    // Makes the results, the report and the views those of `result`, or of
    // no adjustment when it is null.
    void Publish(ResultPtr result);
    // Makes a change of the points through the undo stack: `change` moves
    // the stack, the commands change the points and ask for an adjustment,
    // which then runs as long work (or is `prepared` already). Nothing
    // shows until it has finished; when it is cancelled, `revert` moves the
    // stack back and the document is as it was.
    bool RunChange(const std::function<void()>& change, const std::function<void()>& revert,
                   ResultPtr prepared = nullptr);
    // Pushes a new command through RunChange; a cancelled one leaves the
    // stack.
    bool PushChange(DocumentCommand* command, ResultPtr prepared = nullptr);
    // Pushes the points and their data in place of the document's, as a
    // generation or an import does.
    bool PushReplacement(std::vector<double> points, PointData data, FitShape shape, const QString& name,
                         ResultPtr prepared);
    void KeepUndoHistoryInBounds();
    // Before a save onto `path`: false when it is the file last opened or
    // saved, someone has changed it since and the user does not want it
    // overwritten (or cancelled the check).
    bool MayOverwrite(const QString& path);
    // Says why a save failed, once.
    void ShowSaveFailure(const QString& path, const SaveFileResult& result, bool cancelled) const;

    ReportSink* m_reportSink = nullptr;
    std::function<void(bool)> m_waitCursor;
    std::function<void(const QString&)> m_showError;
    std::function<bool(TestPointsSettings&)> m_runTestPointsDialog;
    std::function<bool(OptionsSettings&)> m_runOptionsDialog;
    std::optional<std::uint32_t> m_generatorSeed;
    WorkRunner m_runWork;
    std::function<bool(const QString&)> m_askOverwriteChanged;
    bool m_busy = false;
    bool m_cancelled = false;
    QString m_workTitle;
    // Inside RunChange: an adjustment asked for and the signals held back
    // until the change shows.
    bool m_inChange = false;
    bool m_fitAsked = false;
    bool m_replacedHeld = false;
    // What the Options dialog edits, from and into the public members.
    OptionsSettings Options() const;
    void SetOptions(const OptionsSettings& options);
    // After a cancelled fit: the figure, verbosity and settings of the
    // result shown; true when any of them changed.
    bool RestoreShownSettings();
    // RunAdjustment, whose Cancel also sets the decimals back to
    // `decimalsBefore`.
    bool RunAdjustment(std::int32_t decimalsBefore);
    ResultPtr m_result;
    ReportHeading m_resultHeading;

    QString m_pathName;
    bool m_modified = false;
    // The file last opened or saved (absolute) and what it was then.
    QString m_stampPath;
    FileStamp m_stamp;
    bool m_stampSaved = false;
    // Up while TrimUndoStack rebuilds the stack.
    bool m_replaying = false;
    std::size_t m_undoMemoryLimit;
    QUndoStack* m_undoStack;
};
