/*
 * Joins one document to one main window: it installs hooks on the document so that its prompts,
 * progress and errors appear over that window, and connects the window's actions to the file,
 * edit, export and print commands. InitInstance must run before the commands, as they use the
 * frame and the view it makes. What would discard a modified document goes through SaveModified
 * first. A Save or a close that arrives while the document is busy is kept as a flag, and a timer
 * carries it out later. Changes to the recent files list reach the menu and the settings through
 * its changed signal.
 */
#include "shell/CHalvemorrinApp.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QPrinter>
#include <QUndoStack>

#include <utility>

#include "document/CHalvemorrinDoc.h"
#include "document/PointListFile.h"
#include "document/SaveFile.h"
#include "shell/AppSettings.h"
#include "shell/BackgroundWork.h"
#include "shell/CMainFrame.h"
#include "shell/WindowArguments.h"
#include "shell/OutputWnd.h"
#include "shell/PrintJob.h"
#include "shell/RecentFileList.h"
#include "shell/ShellActions.h"
#include "views/CHalvemorrinView.h"
#include "views/PlotExport.h"
#include "views/PlotWnd.h"
#include "views/ReportDocument.h"

// Resources of a static library are registered by hand, outside any
// namespace.
static void InitShellResources()
{
    Q_INIT_RESOURCE(halvemorrin);
}

// Null settings are replaced here, so m_settings is set for the object's whole life. The document
// exists from now on, but the frame and the view only from InitInstance, so View() gives null
// until then.
CHalvemorrinApp::CHalvemorrinApp(std::unique_ptr<AppSettings> settings, ShellPrompts prompts, QObject* parent)
    : QObject(parent)
    , m_settings(settings ? std::move(settings) : std::make_unique<AppSettings>())
    , m_prompts(std::move(prompts))
    , m_document(std::make_unique<CHalvemorrinDoc>())
    , m_recentFiles(std::make_unique<RecentFileList>(kRecentFileCount))
{
    InitShellResources();
    // Only the interval is set here; QueueUntilWorkEnds starts the timer, so nothing polls while
    // no request waits.
    m_pendingTimer.setInterval(100);
    connect(&m_pendingTimer, &QTimer::timeout, this, &CHalvemorrinApp::RunPendingRequests);
}

// The view inside the frame was given a plain pointer to the document, so the frame has to go
// while the document still exists. The sink and the work runner are taken off first because both
// lead into that frame.
CHalvemorrinApp::~CHalvemorrinApp()
{
    // The report list goes with the frame; the document must not keep it.
    m_document->SetReportSink(nullptr);
    m_document->SetWorkRunner(nullptr);
    m_frame.reset();
}

CHalvemorrinView* CHalvemorrinApp::View() const
{
    return m_frame ? m_frame->View() : nullptr;
}

// The order matters: the frame needs the document, the hooks need the frame, and opening the first
// file needs the hooks, since they supply its error box and its progress dialog. The view is
// filled only after the document has its content.
bool CHalvemorrinApp::InitInstance(const WindowArguments& commandLine)
{
    // Loaded before ConnectCommands listens to the list, so filling it does not write the same
    // files back to the settings. That is also why the menu is filled by an explicit call below.
    m_recentFiles->SetFiles(m_settings->RecentFiles(kRecentFileCount));
    m_frame = std::make_unique<CMainFrame>(new CHalvemorrinView(m_document.get()), m_settings.get(), &m_prompts);
    View()->SetAngleUnit(m_settings->AngleUnitShown());
    ConnectDocument();
    ConnectCommands();
    m_frame->ShowRecentFiles(*m_recentFiles);

    if (!commandLine.fileName.isEmpty()) {
        if (m_document->OnOpenDocument(commandLine.fileName)) {
            AddToRecentFiles(commandLine.fileName);
        } else if (m_document->WasCancelled()) {
            // The user did not want to wait for that file, not to quit.
            m_document->OnNewDocument();
        } else {
            return false;
        }
    } else {
        m_document->OnNewDocument();
    }
    View()->OnInitialUpdate();
    m_frame->RestoreWindowGeometry();
    UpdateTitle();
    return true;
}

void CHalvemorrinApp::ShowMainWindow()
{
    m_frame->show();
}

// Gives the document its way to the user without it knowing the window. The hooks look up m_frame
// when they are called, not now, and each one calls into m_prompts, so other prompts can stand in
// for the interactive ones.
void CHalvemorrinApp::ConnectDocument()
{
    CHalvemorrinDoc* doc = m_document.get();
    doc->SetReportSink(m_frame->OutputPane()->ReportList());
    // Qt keeps override cursors on a stack, so each call with true needs one with false; nested
    // waits then keep the wait cursor until the outermost one ends.
    doc->SetWaitCursorHook([](bool busy) {
        if (busy)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    });
    doc->SetErrorHook([this](const QString& text) { m_prompts.showError(m_frame.get(), text); });
    doc->SetWorkRunner([this](const QString& title, WorkProgress& progress, const std::function<void()>& work) {
        m_prompts.runWork(m_frame.get(), title, progress, work);
    });
    // Generating replaces the document: once the user has said what to
    // generate, a modified document is offered for saving first.
    doc->SetTestPointsDialog([this](TestPointsSettings& settings) {
        // The left side runs first: cancelling the dialog never brings up the save prompt, and
        // Cancel in the save prompt also stops the generating.
        return m_prompts.runTestPointsDialog(m_frame.get(), settings) && SaveModified();
    });
    // The dialog shows the window's settings beside the document's; the
    // window takes its own back before the document fits again.
    doc->SetOptionsDialog([this](OptionsSettings& settings) {
        // The view's two settings are copied in before the dialog and back out only after it is
        // accepted, so Cancel leaves the view and the stored settings as they were. Only a value
        // that differs is set, and only the angle unit is written to the settings here.
        CHalvemorrinView* view = View();
        settings.angleUnit = view->AngleUnitShown();
        settings.askClicks = view->AsksClicks();
        if (!m_prompts.runOptionsDialog(m_frame.get(), settings))
            return false;
        if (settings.askClicks != view->AsksClicks())
            view->SetAskClicks(settings.askClicks);
        if (settings.angleUnit != view->AngleUnitShown()) {
            view->SetAngleUnit(settings.angleUnit);
            m_settings->SetAngleUnitShown(settings.angleUnit);
            m_settings->Sync();
        }
        return true;
    });
    doc->SetOverwriteChangedFilePrompt(
        [this](const QString& question) { return m_prompts.confirmOverwrite(m_frame.get(), question); });
    connect(doc, &CHalvemorrinDoc::undoStepsDropped, this, [this](int count) {
        // Bytes to megabytes: 1 << 20 is 1048576, so a limit of 67108864 bytes is shown as 64. The
        // text has no decimals, so a limit that is not a whole number of megabytes is rounded.
        const double megabytes = double(m_document->UndoMemoryLimit()) / (1 << 20);
        const QString limit = QLocale().toString(megabytes, 'f', 0);
        ShowStatus(count == 1
                       ? tr("The oldest undo step was dropped to keep the undo history within %1 MB.").arg(limit)
                       : tr("The oldest %1 undo steps were dropped to keep the undo history within %2 MB.")
                             .arg(count)
                             .arg(limit));
    });
    connect(doc, &CHalvemorrinDoc::pathNameChanged, this, &CHalvemorrinApp::UpdateTitle);
    // ShowFitStatus runs on every update of the views, not only after a fit, and sorts out by
    // itself whether the result is a new one.
    connect(doc, &CHalvemorrinDoc::updateAllViews, this, &CHalvemorrinApp::ShowFitStatus);
    connect(doc, &CHalvemorrinDoc::modifiedChanged, this, &CHalvemorrinApp::UpdateTitle);

    // The work of an operation ends first (its dialog has Cancel); the
    // close follows it.
    m_frame->canClose = [this] {
        // Returning false refuses this close only. RunPendingRequests calls close() again after
        // the work, which comes back through here with the document idle and so reaches the save
        // prompt.
        if (m_document->IsBusy()) {
            QueueUntilWorkEnds(m_closePending, tr("close"));
            return false;
        }
        return SaveModified();
    };
    m_frame->fileDropped = [this](const QString& path) { OpenDocumentFile(path); };
}

// Connects each action to its handler and keeps enabled states and texts in step with the
// document. The small follow lambdas are each connected to a signal and also called once, because
// the signal alone would leave the state at the start unset.
void CHalvemorrinApp::ConnectCommands()
{
    using C = CommandId;
    CHalvemorrinDoc* doc = m_document.get();
    // Passing this as the context object ends the connections with the application object, so no
    // handler runs on a destroyed one.
    auto on = [this](C id, auto handler) { connect(m_frame->Action(id), &QAction::triggered, this, handler); };
    on(C::FileNew, [this] { OnFileNew(); });
    on(C::FileOpen, [this] { OnFileOpen(); });
    on(C::FileSave, [this] { OnFileSave(); });
    // Ctrl+S and Exit also reach the window while long work runs, to wait
    // for it.
    for (const C id : {C::FileSave, C::AppExit})
        m_frame->Action(id)->setProperty(BackgroundWork::kDuringWork, true);
    on(C::FileSaveAs, [this] { OnFileSaveAs(); });
    on(C::AppAbout, [this] { OnAbout(); });
    on(C::FileExportPlot, [this] { OnFileExportPlot(); });
    on(C::FileExportResults, [this] { OnFileExportResults(); });
    on(C::FileExportDxf, [this] { OnFileExportDxf(); });
    on(C::FileSaveReport, [this] { OnFileSaveReport(); });
    on(C::FilePrint, [this] { OnFilePrint(); });
    on(C::FileImportPoints, [this] { OnFileImportPoints(); });
    on(C::EditCopy, [this] { OnEditCopy(); });
    on(C::EditPaste, [this] { OnEditPaste(); });

    // There is a report to save once a fit has written one.
    COutputList* report = m_frame->OutputPane()->ReportList();
    const auto followReport = [this, report] {
        m_frame->Action(C::FileSaveReport)->setEnabled(report->CurrentCount() > 0);
    };
    connect(report, &COutputList::reportChanged, this, followReport);
    followReport();
    // Set before the connection below, so that loading the stored choice does not store it again.
    report->SetKeepOlderFits(m_settings->KeepOlderFits());
    connect(report, &COutputList::keepOlderFitsChanged, this,
            [this](bool keep) { m_settings->SetKeepOlderFits(keep); });
    connect(report, &COutputList::saveAllRequested, this, [this] { OnSaveAllFits(); });
    on(C::ToolsOptions, [doc] { doc->OnOptions(); });
    on(C::ToolsExcludeFlagged, [doc] { doc->ExcludeFlaggedPoints(); });
    // Only a result that flags a point still in the fit has any to exclude.
    const auto followFlagged = [this, doc] {
        // Outlier indices are signed, and a negative one is skipped before the cast, which would
        // turn it into a huge index. With points 3 and 7 flagged and 3 already left out of the
        // fit, 7 still enables the command; once both are left out it is disabled.
        const auto& result = doc->Result();
        bool any = false;
        if (result != nullptr)
            for (const std::int32_t i : result->Outliers())
                any = any || (i >= 0 && doc->m_pointData.Used(std::size_t(i)));
        m_frame->Action(C::ToolsExcludeFlagged)->setEnabled(any);
    };
    connect(doc, &CHalvemorrinDoc::updateAllViews, this, followFlagged);
    followFlagged();
    on(C::GenerateTestLine, [doc] { doc->OnGenerateTestLine(); });
    on(C::GenerateTestCircle, [doc] { doc->OnGenerateTestCircle(); });
    on(C::GenerateTestEllipse, [doc] { doc->OnGenerateTestEllipse(); });
    for (int i = 0; i < kRecentFileCount; ++i)
        connect(m_frame->Actions()->RecentFile(i), &QAction::triggered, this, [this, i] { OnOpenRecentFile(i); });

    // Undo and Redo name the step they take back or do again.
    QUndoStack* stack = doc->UndoStack();
    // Shared by Undo and Redo, which differ only in the stack members passed in. The update lambda
    // is copied into both connections, since the local one is gone when this function returns.
    // Both signals are needed: the step's name can change while the stack can still undo, as after
    // a second edit.
    const auto follow = [this, stack](C id, const QString& plain, auto can, auto text, auto canChanged,
                                      auto textChanged, auto act) {
        QAction* action = m_frame->Action(id);
        const auto update = [action, stack, plain, can, text] {
            action->setEnabled((stack->*can)());
            const QString step = (stack->*text)();
            // With the step "Paste Point" the plain "&Undo" becomes "&Undo Paste Point"; without a
            // name the plain text stands alone, with no trailing blank.
            action->setText(step.isEmpty() ? plain : tr("%1 %2").arg(plain, step));
        };
        connect(action, &QAction::triggered, this, act);
        connect(stack, canChanged, action, update);
        connect(stack, textChanged, action, update);
        update();
    };
    // The document takes the step, so that its adjustment can be cancelled
    // without the stack moving.
    follow(C::EditUndo, tr("&Undo"), &QUndoStack::canUndo, &QUndoStack::undoText,
           &QUndoStack::canUndoChanged, &QUndoStack::undoTextChanged, [doc] { doc->Undo(); });
    follow(C::EditRedo, tr("&Redo"), &QUndoStack::canRedo, &QUndoStack::redoText,
           &QUndoStack::canRedoChanged, &QUndoStack::redoTextChanged, [doc] { doc->Redo(); });

    // The one place where a changed list is shown and stored, so code that adds or removes a file
    // need not do either.
    connect(m_recentFiles.get(), &RecentFileList::changed, this, [this] {
        m_frame->ShowRecentFiles(*m_recentFiles);
        m_settings->SetRecentFiles(m_recentFiles->Files(), kRecentFileCount);
        m_settings->Sync();
    });
}

void CHalvemorrinApp::UpdateTitle()
{
    // There is no frame before InitInstance or once the destructor has reset it.
    if (!m_frame)
        return;
    // Qt shows the [*] as an asterisk while the window is marked modified and drops it otherwise,
    // so the placeholder must stay in the text for the next line to have a visible effect.
    m_frame->setWindowTitle(tr("%1[*] - Halvemorrin").arg(m_document->GetTitle()));
    m_frame->setWindowModified(m_document->IsModified());
}

void CHalvemorrinApp::AddToRecentFiles(const QString& path)
{
    m_recentFiles->Add(path);
}

QString CHalvemorrinApp::DialogDirectory() const
{
    if (!m_document->GetPathName().isEmpty())
        return QFileInfo(m_document->GetPathName()).absolutePath();
    // The stored folder may have been removed or unmounted since it was saved, so it counts only
    // while it is still a folder; otherwise the search goes on to the recent files.
    const QString last = m_settings->LastFolder();
    if (!last.isEmpty() && QFileInfo(last).isDir())
        return last;
    if (!m_recentFiles->Files().isEmpty())
        return QFileInfo(m_recentFiles->Files().first()).absolutePath();
    return QDir::currentPath();
}

// The folder is remembered as soon as a file is chosen, whether or not the reading or writing that
// follows succeeds.
QString CHalvemorrinApp::ChooseFile(FileDialogKind kind, const QString& suggested)
{
    const QString path = m_prompts.chooseFile(m_frame.get(), kind, suggested);
    if (!path.isEmpty()) {
        m_settings->SetLastFolder(QFileInfo(path).absolutePath());
        m_settings->Sync();
    }
    return path;
}

// Callers must give up what they were about to do on false. Yes is only as good as the save: a
// cancelled Save As, a failed write or a save queued behind running work all give false, so the
// document is kept.
bool CHalvemorrinApp::SaveModified()
{
    if (!m_document->IsModified())
        return true;
    switch (m_prompts.askSaveChanges(m_frame.get(), m_document->GetTitle())) {
    case ShellPrompts::SaveAnswer::Yes:
        return OnFileSave();
    case ShellPrompts::SaveAnswer::No:
        return true;
    case ShellPrompts::SaveAnswer::Cancel:
    default:
        return false;
    }
}

void CHalvemorrinApp::OnFileNew()
{
    // Busy is tested first, so no save prompt appears over running work.
    if (m_document->IsBusy() || !SaveModified())
        return;
    m_document->OnNewDocument();
    View()->OnInitialUpdate();
}

void CHalvemorrinApp::OnFileOpen()
{
    // The file is chosen before the save prompt, which comes in Open; cancelling the file dialog
    // therefore asks nothing about the current document.
    const QString path = ChooseFile(FileDialogKind::OpenPoints, DialogDirectory());
    if (!path.isEmpty())
        OpenDocumentFile(path);
}

// Tells a file that would not open from an opening that was called off, which OnOpenRecentFile
// needs. A busy document and a refused save prompt count as Cancelled, since neither says anything
// about the file. The path joins the recent files only after it has opened.
CHalvemorrinApp::OpenResult CHalvemorrinApp::Open(const QString& path)
{
    if (m_document->IsBusy() || !SaveModified())
        return OpenResult::Cancelled;
    if (!m_document->OnOpenDocument(path))
        return m_document->WasCancelled() ? OpenResult::Cancelled : OpenResult::Failed;
    AddToRecentFiles(path);
    View()->OnInitialUpdate();
    return OpenResult::Opened;
}

bool CHalvemorrinApp::OpenDocumentFile(const QString& path)
{
    return Open(path) == OpenResult::Opened;
}

void CHalvemorrinApp::OnOpenRecentFile(int index)
{
    // The number of menu actions is fixed at kRecentFileCount, while the list may hold fewer
    // files.
    if (index < 0 || index >= m_recentFiles->Files().size())
        return;
    // Kept as a copy because the list can change before the path is used for the last time.
    const QString path = m_recentFiles->Files().at(index);
    // A file that no longer opens leaves the list; a cancelled prompt
    // leaves it alone.
    if (Open(path) == OpenResult::Failed)
        m_recentFiles->Remove(path);
}

// False means the file has not been written by now, which includes a save that is only queued. A
// document without a path goes to Save As.
bool CHalvemorrinApp::OnFileSave()
{
    if (m_document->IsBusy()) {
        QueueUntilWorkEnds(m_savePending, tr("save"));
        return false;
    }
    const QString path = m_document->GetPathName();
    if (path.isEmpty())
        return OnFileSaveAs();
    return SaveDocument(path);
}

bool CHalvemorrinApp::SaveDocument(const QString& path)
{
    if (m_document->OnSaveDocument(path)) {
        ShowStatus(tr("Saved %1.").arg(QFileInfo(path).fileName()));
        return true;
    }
    if (m_document->WasCancelled())
        ShowStatus(tr("Saving %1 was cancelled.").arg(QFileInfo(path).fileName()));
    return false;
}

void CHalvemorrinApp::ShowStatus(const QString& text)
{
    if (m_frame)
        m_frame->MessageArea()->setText(text);
}

void CHalvemorrinApp::ShowFitStatus()
{
    // A failed fit shows its reason and sets m_fitFailureShown; the next new result that is no
    // failure shows "Ready" and clears it. Further good fits leave the bar alone, so a text such
    // as "Saved ..." is not wiped out by them.
    const FitResult* result = m_document->Result().get();
    // A refill without a new fit (a save, a selection) leaves the bar alone.
    if (result == m_statusResult)
        return;
    m_statusResult = result;
    // No points and a cancelled fit are no failure to report.
    const bool failed = result != nullptr && !result->Solved() && result->Status() != FitStatus::NoPoints &&
                        result->Status() != FitStatus::Cancelled;
    if (failed) {
        ShowStatus(result->Message().empty() ? tr("No solution.") : QString::fromStdString(result->Message()));
        m_fitFailureShown = true;
    } else if (m_fitFailureShown) {
        ShowStatus(tr("Ready"));
        m_fitFailureShown = false;
    }
}

// The flag is passed by reference, so Save and close share this code and can both be waiting at
// once; the bar then names the later request. Calling start on a running timer merely restarts its
// interval.
void CHalvemorrinApp::QueueUntilWorkEnds(bool& pending, const QString& what)
{
    pending = true;
    ShowStatus(tr("Will %1 when \"%2\" has finished.").arg(what, m_document->WorkTitle()));
    m_pendingTimer.start();
}

void CHalvemorrinApp::RunPendingRequests()
{
    // Not from inside the work's wait, nor over a message the work ended
    // with: the user answers that first.
    if (m_document->IsBusy() || QApplication::activeModalWidget() != nullptr)
        return;
    // The timer stops and the flags are cleared before anything is carried out. The save or the
    // close may open a dialog with its own event loop, where further ticks would enter here again,
    // and a save that finds the document busy once more must be able to set its flag and restart
    // the timer.
    m_pendingTimer.stop();
    const bool save = std::exchange(m_savePending, false);
    const bool close = std::exchange(m_closePending, false);
    ShowStatus(tr("Ready"));
    // A save that did not happen still leaves the close its save prompt.
    if (save)
        OnFileSave();
    // The save ran first, so if it succeeded the document is no longer modified and the close goes
    // through without a prompt.
    if (close && m_frame)
        m_frame->close();
}

bool CHalvemorrinApp::OnFileSaveAs()
{
    // Unlike Save, this is not queued: the user has to choose it again after the work.
    if (m_document->IsBusy()) {
        ShowStatus(tr("Save As waits for \"%1\": try again once it has finished.").arg(m_document->WorkTitle()));
        return false;
    }
    // An untitled document proposes a name, never a folder: Enter in the
    // dialog then saves instead of walking into the folder.
    const QString suggested = m_document->GetPathName().isEmpty()
                                  ? QDir(DialogDirectory()).filePath(m_document->GetTitle())
                                  : m_document->GetPathName();
    const QString path = ChooseFile(FileDialogKind::SavePoints, suggested);
    if (path.isEmpty())
        return false;
    // The path joins the recent files only once the document has been written there.
    if (!SaveDocument(path))
        return false;
    AddToRecentFiles(path);
    return true;
}

void CHalvemorrinApp::OnAbout()
{
    m_prompts.showAbout(m_frame.get());
}

// Only the last ending is replaced: with "-report.txt", "survey.txt" gives "survey-report.txt" and
// "site.2.txt" gives "site.2-report.txt".
QString CHalvemorrinApp::SuggestedFile(const QString& ending) const
{
    const QString base = QFileInfo(m_document->GetTitle()).completeBaseName();
    return QDir(DialogDirectory()).filePath(base + ending);
}

void CHalvemorrinApp::OnFileExportPlot()
{
    const QString path = ChooseFile(FileDialogKind::ExportPlot, SuggestedFile(QStringLiteral(".png")));
    if (path.isEmpty())
        return;
    // The format follows from the name's ending alone, so a name without a known one is refused
    // before anything is written.
    const std::optional<PlotFileFormat> format = PlotFormatForName(path);
    if (!format) {
        m_prompts.showError(m_frame.get(),
                            tr("The plot was not exported: \"%1\" does not end in .png, .svg or .pdf.")
                                .arg(QFileInfo(path).fileName()));
        return;
    }
    const PlotWnd& plot = *View()->Plot();
    QString error;
    if (!WritePlotFile(path, plot.Picture(), QRect(QPoint(0, 0), plot.PictureSize()), *format, error,
                       plot.devicePixelRatioF()))
        m_prompts.showError(m_frame.get(), tr("Cannot export the plot to \"%1\":\n%2").arg(path, error));
}

// Text is taken from the pane's lines for the current fit, while the other formats are built anew
// from the document's result and points. An empty byte array from ReportFileBytes means failure,
// with the reason in error.
void CHalvemorrinApp::OnFileSaveReport()
{
    const QStringList lines = m_frame->OutputPane()->ReportList()->CurrentLines();
    if (lines.isEmpty())
        return;
    const QString path = ChooseFile(FileDialogKind::SaveReport, SuggestedFile(QStringLiteral("-report.txt")));
    if (path.isEmpty())
        return;
    const ReportFileFormat format = ReportFormatForName(path);
    if (format == ReportFileFormat::Text) {
        // join puts breaks only between lines, so one more is added to end the last: "a" and "b"
        // become "a\nb\n".
        SaveReportBytes(path, (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
        return;
    }
    const std::shared_ptr<const FitResult>& result = m_document->Result();
    if (result == nullptr)
        return;
    const ReportInput input{m_document->ResultHeading(), result.get(), &m_document->m_points};
    QString error;
    const QByteArray bytes = ReportFileBytes(input, format, error);
    if (bytes.isEmpty()) {
        m_prompts.showError(m_frame.get(), tr("Cannot save the report to \"%1\":\n%2").arg(path, error));
        return;
    }
    SaveReportBytes(path, bytes);
}

void CHalvemorrinApp::OnSaveAllFits()
{
    // Lines() covers the fits kept in the pane, where Save report takes only CurrentLines().
    const QStringList lines = m_frame->OutputPane()->ReportList()->Lines();
    if (lines.isEmpty())
        return;
    const QString path = ChooseFile(FileDialogKind::SaveAllFits, SuggestedFile(QStringLiteral("-fits.txt")));
    if (path.isEmpty())
        return;
    SaveReportBytes(path, (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
}

void CHalvemorrinApp::SaveReportBytes(const QString& path, const QByteArray& bytes)
{
    const SaveFileResult saved = SaveBytesFromWindow(path, bytes);
    if (!saved.saved)
        m_prompts.showError(m_frame.get(), tr("Cannot save the report to \"%1\":\n%2")
                                               .arg(path, QString::fromStdString(saved.reason)));
}

void CHalvemorrinApp::OnFilePrint()
{
    // The dialog is handed this printer and sets it up, so the document name has to be set before
    // it and the printing has to use the same object.
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(m_document->GetTitle());
    if (!m_prompts.runPrintDialog(m_frame.get(), printer))
        return;
    const PlotWnd& plot = *View()->Plot();
    QString error;
    if (!PrintPlotAndReport(printer, plot.Picture(), plot.PictureSize(),
                            m_frame->OutputPane()->ReportList()->CurrentLines(),
                            tr("%1 - Halvemorrin").arg(m_document->GetTitle()), error))
        m_prompts.showError(m_frame.get(), error);
}

// Nothing in the document is replaced until the last line: the dialog, the reading and the save
// prompt can each end the import first. The prompt comes after the reading, so a list that cannot
// be read never asks about saving.
void CHalvemorrinApp::OnFileImportPoints()
{
    const QString path = ChooseFile(FileDialogKind::ImportPoints, DialogDirectory());
    if (path.isEmpty())
        return;
    // One open for the preview and the read: a pipe shows what has arrived
    // without being waited for, and nothing of it is read twice.
    PointListFile file;
    if (!m_document->OpenPointListFile(path, file))
        return;
    // The dialog previews at most the first 65536 bytes. The same file object is then passed on to
    // the full read, so it has to live until that is done.
    const std::string& start = file.Start(64 * 1024);
    // The dialog works on a copy, so Cancel leaves the remembered choice alone. An accepted choice
    // is remembered even if the read then fails, so the next attempt starts from it.
    PointListOptions options = m_importOptions;
    if (!m_prompts.runImportDialog(m_frame.get(), QFileInfo(path).fileName(), start, options))
        return;
    m_importOptions = options;
    // Names, precision, groups and use from the columns a heading names.
    PointListOptions reading = m_importOptions;
    // Set on a second copy, to keep this flag out of the choice remembered for the next dialog.
    reading.pointData = true;
    std::vector<double> points;
    PointData data;
    if (!m_document->ReadPointListFile(path, file, reading, points, &data))
        return;
    // The imported points replace the document's, as generated ones do.
    if (!SaveModified())
        return;
    m_document->ImportPoints(std::move(points), std::move(data));
}

void CHalvemorrinApp::OnEditCopy()
{
    COutputList* report = m_frame->OutputPane()->ReportList();
    const QWidget* focus = QApplication::focusWidget();
    // isAncestorOf does not count the widget itself, so the report pane and the widgets inside it
    // need separate tests.
    if (focus != nullptr && (focus == report || report->isAncestorOf(focus))) {
        report->OnCopyOutput();
        return;
    }
    QApplication::clipboard()->setText(View()->CopyText());
}

namespace {

// Names the separator for the paste question. Automatic has no name of its own and reads as
// blanks. The strings go through the class's tr because a free function has no translation
// context.
QString SeparatorName(PointListSeparator separator)
{
    switch (separator) {
    case PointListSeparator::Tab:
        return CHalvemorrinApp::tr("tabs");
    case PointListSeparator::Comma:
        return CHalvemorrinApp::tr("commas");
    case PointListSeparator::Semicolon:
        return CHalvemorrinApp::tr("semicolons");
    case PointListSeparator::Automatic:
    case PointListSeparator::Blanks:
        break;
    }
    return CHalvemorrinApp::tr("blanks");
}

} // namespace

// Points are added only if the whole text was accepted and the user confirms; a rejected line
// means that none of the text is used. The points join the document's instead of replacing them,
// so there is no save prompt.
void CHalvemorrinApp::OnEditPaste()
{
    // Taken once and read in pieces on the side: a large clipboard shows
    // its progress and can be cancelled, and its text is never copied whole.
    const QString text = QApplication::clipboard()->text();
    PointListResult list;
    PointListOptions options;
    options.pointData = true;
    if (!m_document->ReadPointListText(text, options, list))
        return;
    const QString rule = tr("Paste takes one point a line: x and y separated by a tab, a comma, a semicolon or blanks.");
    // The separator and the decimal mark are found by themselves; the
    // Import dialog is where they can be chosen.
    const QString choose = tr("File > Import points... lets you choose the separator and the decimal mark: save the "
                              "text to a file and import it.");
    // Tested before list.failed, so a text that yields no points at all gets the message about an
    // empty clipboard, with the rejected line added if there was one.
    if (list.points.empty()) {
        QString message = tr("The clipboard holds no points.\n\n%1").arg(rule);
        if (list.failed)
            message += QStringLiteral("\n\n") + CHalvemorrinDoc::DescribeRejectedLine(list.error) +
                       QStringLiteral("\n\n") + choose;
        m_prompts.showMessage(m_frame.get(), message);
        return;
    }
    if (list.failed) {
        // The three texts go in through one arg call, which fills all places at once; in chained
        // calls a "%2" inside an earlier text would be taken for a place to fill.
        m_prompts.showError(m_frame.get(), tr("Nothing was pasted: the clipboard's text is not a list of points. %1\n\n%2\n\n%3")
                                               .arg(rule, CHalvemorrinDoc::DescribeRejectedLine(list.error), choose));
        return;
    }
    const std::size_t count = list.PointCount();
    const QString question = count == 1 ? tr("Add 1 point from the clipboard to the adjustment?")
                                        : tr("Add %1 points from the clipboard to the adjustment?").arg(count);
    // What was found, so that a wrong guess shows before the points go in.
    const QString found = tr("x and y separated by %1, with a decimal %2.")
                              .arg(SeparatorName(list.separator),
                                   list.decimal == PointListDecimal::Comma ? tr("comma") : tr("point"));
    // With two points separated by semicolons and decimal commas, the question asks to add 2
    // points and says "x and y separated by semicolons, with a decimal comma."
    if (!m_prompts.confirm(m_frame.get(), question + QStringLiteral("\n\n") + found))
        return;
    const QString name = count == 1 ? tr("Paste Point") : tr("Paste %1 Points").arg(count);
    // The lists are moved, not copied, so list must not be read after this; count and name were
    // taken from it before.
    m_document->AddPoints(std::move(list.points), std::move(list.data), name);
}
