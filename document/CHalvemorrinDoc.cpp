#include "document/CHalvemorrinDoc.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QScopedValueRollback>
#include <QUndoCommand>
#include <QUndoStack>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <new>

#include "document/DocumentPointData.h"
#include "document/DocumentText.h"
#include "document/FileStamp.h"
#include "document/PointsFile.h"
#include "document/ReportSink.h"
#include "document/SaveFile.h"
#include "document/TestPoints.h"
#include "document/UndoHistory.h"
#include "engine/FigureTable.h"
#include "engine/Fit.h"
#include "engine/FitObserver.h"

namespace {

const QString kFormatMessage = QStringLiteral(
    "File is not in the expected format:\n\nFirst line: <Number of points to follow>\n"
    "Remaining lines: <x>,<y>\n\nAn initial # will ignore the line.");

// The reader's warnings begin in lower case, to follow a file's name on the
// console; in a message box they stand as a sentence of their own.
QString WarningText(const std::string& warning)
{
    QString text = QString::fromStdString(warning);
    if (!text.endsWith(QLatin1Char('.')))
        text += QLatin1Char('.');
    return text;
}

// Shows the wait cursor for as long as it lives, also when an exception
// leaves the adjustment.
class WaitCursor {
public:
    explicit WaitCursor(const std::function<void(bool)>& hook)
        : m_hook(hook)
    {
        if (m_hook)
            m_hook(true);
    }
    ~WaitCursor()
    {
        if (m_hook)
            m_hook(false);
    }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    const std::function<void(bool)>& m_hook;
};

// Past this many steps the oldest fall off the stack, whatever memory they
// keep (see SetUndoMemoryLimit for what bounds that).
constexpr int kUndoLimit = 200;

QString FigureName(FitShape shape)
{
    const FigureInfo* figure = FindFigure(shape);
    return figure != nullptr ? QString::fromLatin1(figure->key) : CHalvemorrinDoc::tr("figure");
}


// The loader has read the bytes already; reading them once more for their
// hash lets a later save tell a file merely touched from one changed. A
// file that changed meanwhile keeps no hash, so that a save asks.
void StampAfterRead(const QString& path, FileStamp& stamp, WorkProgress& progress)
{
    const QByteArray hash = HashFile(path, [&progress] { return progress.Cancelled(); });
    if (StatFile(path).SameFile(stamp))
        stamp.hash = hash;
}


} // namespace

CHalvemorrinDoc::CHalvemorrinDoc(QObject* parent)
    : QObject(parent)
    , m_undoMemoryLimit(DefaultUndoMemoryLimit())
    , m_undoStack(new QUndoStack(this))
{
    m_undoStack->setUndoLimit(kUndoLimit);
    // The views show the standardized residuals of the orthogonal method
    // only, which makes them anyway: the condition method's would be
    // computed and kept for nothing.
    m_settings.pointStatistics = false;
    connect(m_undoStack, &QUndoStack::cleanChanged, this, [this](bool clean) {
        if (!m_replaying)
            SetModified(!clean);
    });
}

CHalvemorrinDoc::~CHalvemorrinDoc() = default;

const std::string& CHalvemorrinDoc::ReportSeparator()
{
    static const std::string separator(80, '-');
    return separator;
}

QString CHalvemorrinDoc::GetTitle() const
{
    if (m_pathName.isEmpty())
        return tr("Untitled");
    return QFileInfo(m_pathName).fileName();
}

void CHalvemorrinDoc::SetModifiedFlag(bool modified)
{
    if (modified)
        m_undoStack->resetClean();
    else
        m_undoStack->setClean();
    SetModified(modified);
}

void CHalvemorrinDoc::SetModified(bool modified)
{
    if (m_modified == modified)
        return;
    m_modified = modified;
    // Inside a change RunChange tells of it once the change shows.
    if (!m_inChange)
        emit modifiedChanged(modified);
}

void CHalvemorrinDoc::SetPathName(const QString& path)
{
    if (m_pathName == path)
        return;
    m_pathName = path;
    if (!m_inChange)
        emit pathNameChanged(path);
}

void CHalvemorrinDoc::NotifyPointsReplaced()
{
    if (m_inChange)
        m_replacedHeld = true;
    else
        emit pointsReplaced();
}

void CHalvemorrinDoc::ShowError(const QString& text) const
{
    if (m_showError)
        m_showError(text);
}

bool CHalvemorrinDoc::OnNewDocument()
{
    if (m_busy)
        return false;
    SetPathName(QString());
    m_stampPath.clear();
    m_stamp = FileStamp();
    m_undoStack->clear();
    SetModified(false);
    std::vector<double>().swap(m_points);
    m_pointData = PointData();
    if (m_reportSink != nullptr)
        m_reportSink->ClearReport();
    emit pointsReplaced();
    Publish(nullptr);
    return true;
}

bool CHalvemorrinDoc::OnOpenDocument(const QString& path)
{
    if (m_busy)
        return false;

    // One read checks every line and collects the points, so that what was
    // checked is what loads and a named pipe is read once.
    const std::string native = NativePath(path);
    const std::string reading = tr("Reading %1...").arg(QFileInfo(path).fileName()).toStdString();
    const FitShape shape = m_shape;
    const std::int32_t verbosity = m_verbosity;
    const FitSettings settings = m_settings;
    PointsRead read;
    bool outOfMemory = false;
    ResultPtr result;
    FileStamp stamp;
    const bool finished = RunWork(tr("Open"), [&](WorkProgress& progress) {
        progress.BeginStep(reading, 0);
        stamp = StatFile(path);
        try {
            PointsReadOptions options;
            // Asked after every block and while a named pipe waits for its
            // writer, so that Cancel stops either.
            options.progress = [&progress](std::uint64_t done, std::uint64_t total) {
                progress.SetDone(std::int64_t(done), std::int64_t(total));
                return !progress.Cancelled();
            };
            read = LoadPointsFile(native, options);
            if (read.status == PointsReadStatus::Loaded && stamp.regular)
                StampAfterRead(path, stamp, progress);
            if (read.status == PointsReadStatus::Loaded && !read.points.empty() && !progress.Cancelled())
            {
                KeepPartsOfLength(read.data, read.points.size() / 2);
                result = FitInWork(shape, verbosity, settings, read.points, read.data, progress);
            }
        } catch (const std::bad_alloc&) {
            outOfMemory = true;
        }
    });
    if (!finished || read.status == PointsReadStatus::Cancelled)
        return false;
    if (outOfMemory) {
        ShowError(tr("There is not enough memory to open the file \"%1\".").arg(path));
        return false;
    }
    switch (read.status) {
    case PointsReadStatus::Loaded:
    case PointsReadStatus::Cancelled:
        break;
    case PointsReadStatus::CannotRead:
        ShowError(tr("Cannot open the file \"%1\":\n%2").arg(path, QString::fromStdString(read.error.reason)));
        return false;
    case PointsReadStatus::Rejected: {
        QString text = kFormatMessage + QStringLiteral("\n\n") + DescribeRejectedLine(read.error);
        if (!read.warning.empty())
            text += QStringLiteral("\n\n") + WarningText(read.warning);
        ShowError(text);
        return false;
    }
    }

    m_points = std::move(read.points);
    m_pointData = std::move(read.data);
    KeepPartsOfLength(m_pointData, m_points.size() / 2);
    SetPathName(path);
    m_stampPath = QFileInfo(path).absoluteFilePath();
    m_stamp = stamp;
    m_stampSaved = false;
    m_undoStack->clear();
    SetModified(false);
    emit pointsReplaced();
    Publish(m_points.empty() ? nullptr : std::move(result));
    if (!read.warning.empty())
        ShowError(tr("The file \"%1\" was opened, but %2").arg(path, WarningText(read.warning)));
    return true;
}

bool CHalvemorrinDoc::RunWork(const QString& title,
                              const std::function<void(WorkProgress&)>& work)
{
    const WaitCursor wait(m_waitCursor);
    const QScopedValueRollback<bool> busy(m_busy, true);
    const QScopedValueRollback<QString> named(m_workTitle, title);
    WorkProgress progress;
    const std::function<void()> job = [&] { work(progress); };
    if (m_runWork)
        m_runWork(title, progress, job);
    else
        job();
    m_cancelled = progress.Cancelled();
    return !m_cancelled;
}

CHalvemorrinDoc::ResultPtr CHalvemorrinDoc::FitInWork(FitShape shape, std::int32_t verbosity,
                                                     const FitSettings& settings,
                                                     const std::vector<double>& points, const PointData& data,
                                                     WorkProgress& progress)
{
    const QString what =
        tr("Fitting the %1 to %2 points").arg(FigureName(shape), Count(points.size() / 2));
    progress.BeginStep(what.toStdString() + "...", 0);
    // The engine asks before every iteration.
    int iteration = 0;
    FunctionObserver observer([&](const IterationSummary&) {
        progress.SetText(tr("%1, iteration %2...").arg(what).arg(++iteration).toStdString());
        return progress.Cancelled() ? FitObserver::Decision::Stop : FitObserver::Decision::Continue;
    });
    return std::make_shared<const FitResult>(Fit(points, data, shape, verbosity, settings, &observer));
}

void CHalvemorrinDoc::Publish(ResultPtr result)
{
    // Assigned rather than cleared, so that the memory of a million old
    // results goes before the new ones are copied.
    m_adjustedPoints = std::vector<double>();
    m_solution = std::vector<double>();
    m_residuals = std::vector<double>();
    m_result = std::move(result);
    if (m_result != nullptr && m_result->Solved()) {
        m_adjustedPoints = m_result->Adjusted();
        m_solution = m_result->Solution();
        m_residuals = m_result->Residuals();
    }
    if (m_result != nullptr) {
        m_resultHeading.file = (m_pathName.isEmpty() ? GetTitle() : m_pathName).toStdString();
        m_resultHeading.shape = m_result->Shape();
        m_resultHeading.settings = m_result->Settings();
        m_resultHeading.fitted =
            QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString();
        if (m_reportSink != nullptr)
            m_reportSink->BeginReport(ReportHeadingLines(m_resultHeading));
        ShowReport(m_result->Report());
    } else {
        m_resultHeading = ReportHeading();
        if (m_reportSink != nullptr)
            m_reportSink->BeginReport({});
    }
    emit updateAllViews();
}

OptionsSettings CHalvemorrinDoc::Options() const
{
    return OptionsSettings{m_verbosity, m_decimals, m_settings, m_shape};
}

void CHalvemorrinDoc::SetOptions(const OptionsSettings& options)
{
    m_verbosity = options.verbosity;
    m_decimals = options.decimals;
    m_settings = options.fit;
}

bool CHalvemorrinDoc::RestoreShownSettings()
{
    if (m_result == nullptr)
        return false;
    const bool changed = m_shape != m_result->Shape() || m_verbosity != m_result->Verbosity() ||
                         m_settings != m_result->Settings();
    m_shape = m_result->Shape();
    m_verbosity = m_result->Verbosity();
    m_settings = m_result->Settings();
    return changed;
}

bool CHalvemorrinDoc::FitDocumentPoints(ResultPtr& result)
{
    const FitShape shape = m_shape;
    const std::int32_t verbosity = m_verbosity;
    const FitSettings settings = m_settings;
    return RunWork(tr("Fit"), [&](WorkProgress& progress) {
        result = FitInWork(shape, verbosity, settings, m_points, m_pointData, progress);
    });
}

void CHalvemorrinDoc::Held(const std::function<void()>& step)
{
    const QScopedValueRollback<bool> inChange(m_inChange, true);
    step();
}

bool CHalvemorrinDoc::RunAdjustment()
{
    return RunAdjustment(m_decimals);
}

bool CHalvemorrinDoc::RunAdjustment(std::int32_t decimalsBefore)
{
    // A command of the undo stack asks for it; the change fits once the
    // stack has moved.
    if (m_inChange) {
        m_fitAsked = true;
        return true;
    }
    if (m_busy)
        return false;
    if (m_points.size() / 2 == 0) {
        Publish(nullptr);
        return true;
    }

    ResultPtr result;
    if (!FitDocumentPoints(result)) {
        // A figure or setting chosen just before goes back to the one the
        // result belongs to, and the views show it again. The decimals
        // belong to no result: they go back to what they were before.
        bool reverted = RestoreShownSettings();
        if (m_decimals != decimalsBefore) {
            m_decimals = decimalsBefore;
            reverted = true;
        }
        if (reverted)
            emit updateAllViews();
        return false;
    }
    Publish(std::move(result));
    return true;
}

bool CHalvemorrinDoc::RunChange(const std::function<void()>& change,
                                const std::function<void()>& revert, ResultPtr prepared)
{
    if (m_busy || m_inChange)
        return false;
    m_cancelled = false;
    const QString pathBefore = m_pathName;
    const bool modifiedBefore = m_modified;
    // The commands change the points; what they would announce waits.
    m_fitAsked = false;
    m_replacedHeld = false;
    Held(change);

    ResultPtr result;
    bool finished = true;
    if (m_fitAsked && m_points.size() / 2 > 0) {
        if (prepared != nullptr)
            result = std::move(prepared);
        else
            finished = FitDocumentPoints(result);
    }
    const bool fit = m_fitAsked;
    const bool replaced = m_replacedHeld;
    if (!finished) {
        // Back to where the stack and the points were; nothing was told.
        Held(revert);
        m_fitAsked = false;
        m_replacedHeld = false;
        return false;
    }
    m_fitAsked = false;
    m_replacedHeld = false;
    if (m_pathName != pathBefore)
        emit pathNameChanged(m_pathName);
    if (m_modified != modifiedBefore)
        emit modifiedChanged(m_modified);
    if (replaced)
        emit pointsReplaced();
    if (fit)
        Publish(m_points.size() / 2 > 0 ? std::move(result) : nullptr);
    return true;
}

bool CHalvemorrinDoc::PushChange(DocumentCommand* command, ResultPtr prepared)
{
    std::unique_ptr<DocumentCommand> owned(command);
    if (m_busy || m_inChange)
        return false;
    if (prepared == nullptr) {
        // The change is tried first, off the stack, to fit its points: a
        // cancelled one never reaches the stack, so the steps Redo could
        // take are still there.
        m_fitAsked = false;
        Held([&] { owned->redo(); });
        bool finished = true;
        if (m_fitAsked && m_points.size() / 2 > 0)
            finished = FitDocumentPoints(prepared);
        Held([&] { owned->undo(); });
        m_fitAsked = false;
        m_replacedHeld = false;
        if (!finished)
            return false;
    }
    const std::shared_ptr<DocumentCommand> step(owned.release());
    if (!RunChange([&] { m_undoStack->push(new UndoEntry(step, m_replaying)); }, [] {}, std::move(prepared)))
        return false;
    KeepUndoHistoryInBounds();
    return true;
}

void CHalvemorrinDoc::SetUndoMemoryLimit(std::size_t bytes)
{
    m_undoMemoryLimit = bytes;
    KeepUndoHistoryInBounds();
}

void CHalvemorrinDoc::KeepUndoHistoryInBounds()
{
    const int dropped = TrimUndoStack(*m_undoStack, m_undoMemoryLimit, m_replaying);
    if (dropped == 0)
        return;
    // The rebuilt stack stands on the same step; only a clean state that
    // went with the dropped steps can no longer be reached.
    SetModified(!m_undoStack->isClean());
    emit undoStepsDropped(dropped);
}

bool CHalvemorrinDoc::Undo()
{
    if (m_busy || !m_undoStack->canUndo())
        return false;
    return RunChange([this] { m_undoStack->undo(); }, [this] { m_undoStack->redo(); });
}

bool CHalvemorrinDoc::Redo()
{
    if (m_busy || !m_undoStack->canRedo())
        return false;
    return RunChange([this] { m_undoStack->redo(); }, [this] { m_undoStack->undo(); });
}

void CHalvemorrinDoc::ShowReport(const std::string& text)
{
    if (m_reportSink == nullptr)
        return;
    std::vector<std::string> lines = ReportLines(text);
    if (lines.empty())
        return;
    lines.insert(lines.begin(), ReportSeparator());
    m_reportSink->AppendReportLines(lines);
}


void CHalvemorrinDoc::GenerateTestPoints(FitShape figure)
{
    if (m_busy)
        return;
    TestPointsSettings settings = TestPointsSettings::Defaults(figure);
    if (!m_runTestPointsDialog || !m_runTestPointsDialog(settings))
        return;

    const std::unique_ptr<TestPoints> generator =
        CreateTestPoints(settings.figure, settings.parameters);
    if (generator == nullptr)
        return;
    generator->randomError = double(settings.errorLevel);
    if (m_generatorSeed)
        generator->SetSeed(*m_generatorSeed);

    // The points go straight into their vector, as the points-file text of
    // the generator would have read back, without the text; they are
    // fitted in the same work.
    const auto shape = settings.figure;
    const std::int32_t verbosity = m_verbosity;
    const FitSettings fitSettings = m_settings;
    const std::string generating =
        tr("Generating %1 test points...").arg(Count(std::size_t(std::max(settings.count, 0)))).toStdString();
    std::vector<double> points;
    ResultPtr result;
    bool outOfMemory = false;
    std::string problem;
    const bool finished = RunWork(tr("Generate test points"), [&](WorkProgress& progress) {
        progress.BeginStep(generating, 0);
        try {
            const bool made = generator->GeneratePoints(
                settings.count, points,
                [&progress](std::int64_t done, std::int64_t total) {
                    progress.SetDone(done, total);
                    return !progress.Cancelled();
                },
                0, &problem);
            if (made && !points.empty())
                result = FitInWork(shape, verbosity, fitSettings, points, PointData(), progress);
        } catch (const std::bad_alloc&) {
            outOfMemory = true;
        }
    });
    if (!finished)
        return;
    if (outOfMemory) {
        ShowError(tr("There is not enough memory to generate %1 points.")
                      .arg(Count(std::size_t(settings.count))));
        return;
    }
    if (!problem.empty()) {
        // Before anything changed: the document stays as it was.
        ShowError(tr("No test points were generated: %1.\n\nChoose smaller figure parameters.")
                      .arg(QString::fromStdString(problem)));
        return;
    }

    if (points.empty()) {
        // Nothing generated is a new, empty document.
        OnNewDocument();
        m_shape = shape;
        RunAdjustment();
        return;
    }
    // The generated points are a new document's: its report starts afresh,
    // but Undo brings the old points back. With its fit made, the change
    // can no longer be cancelled.
    if (m_reportSink != nullptr)
        m_reportSink->ClearReport();
    PushReplacement(std::move(points), PointData(), shape,
                    tr("Generate Test %1").arg(QString::fromLatin1(kFigures[shape].name)), std::move(result));
}

void CHalvemorrinDoc::OnOptions()
{
    if (m_busy)
        return;
    OptionsSettings settings = Options();
    if (!m_runOptionsDialog || !m_runOptionsDialog(settings))
        return;
    const std::int32_t decimals = m_decimals;
    SetOptions(settings);
    RunAdjustment(decimals);
}
