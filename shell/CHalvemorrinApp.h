#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "document/PointList.h"
#include "shell/AppSettings.h"
#include "shell/ShellPrompts.h"

class CHalvemorrinDoc;
class FitResult;
class CHalvemorrinView;
class CMainFrame;
class FitResult;
class RecentFileList;
struct WindowArguments;

// The application: one document in one main window. It makes the document,
// the view and the main frame, opens the first document as the command line
// says, and carries out the document commands: New, Open, Save, Save As, the
// recent files, Exit and About, with the save prompt before anything
// discards a modified document.
//
// It is an ordinary object next to the QApplication, so tests can start it,
// "quit" it and start it again on the same settings.
class CHalvemorrinApp : public QObject {
    Q_OBJECT

public:
    // `settings` null means the user's own settings.
    explicit CHalvemorrinApp(std::unique_ptr<AppSettings> settings = nullptr,
                             ShellPrompts prompts = ShellPrompts::Interactive(),
                             QObject* parent = nullptr);
    ~CHalvemorrinApp() override;

    // Makes the main window and the first document: the file the command
    // line names, or an empty one. False, with nothing shown, when the file
    // cannot be opened (the document has shown why); the program then ends.
    bool InitInstance(const WindowArguments& commandLine);
    // Shows the main window.
    void ShowMainWindow();

    CHalvemorrinDoc* Document() const { return m_document.get(); }
    CMainFrame* MainFrame() const { return m_frame.get(); }
    CHalvemorrinView* View() const;
    AppSettings& Settings() const { return *m_settings; }
    RecentFileList& RecentFiles() const { return *m_recentFiles; }

    // ---- Commands
    void OnFileNew();
    void OnFileOpen();
    bool OnFileSave();
    bool OnFileSaveAs();
    void OnOpenRecentFile(int index);
    void OnAbout();
    // File > Export plot...: the plot as it is shown, as PNG, SVG or PDF.
    void OnFileExportPlot();
    // File > Export results...: the points and what the latest fit gave
    // them, as CSV (shell/AppExports.cpp).
    void OnFileExportResults();
    // File > Export DXF...: the points, the adjusted points and the figure
    // as a DXF drawing (shell/AppExports.cpp).
    void OnFileExportDxf();
    // File > Save report...: the current fit's report, as text (the Output
    // pane's lines of it), HTML or PDF by the file's ending.
    void OnFileSaveReport();
    // The report pane's Save all fits...: every line of the pane, as text.
    void OnSaveAllFits();
    // File > Print...: the plot and the current fit's report.
    void OnFilePrint();
    // File > Import points...: a plain list of points in place of the
    // document's.
    void OnFileImportPoints();
    // Edit > Copy: the report's lines when the Output pane has the focus,
    // else what the form offers (the grids).
    void OnEditCopy();
    // Edit > Paste: the points the clipboard's text holds, added after one
    // confirmation.
    void OnEditPaste();

    // Opens `path` after the save prompt, as File Open does after its
    // dialog; true when the document now holds that file.
    bool OpenDocumentFile(const QString& path);

    // The save prompt: true when the document may be discarded (it was not
    // modified, the user said No, or it was saved), false for Cancel or a
    // save that did not happen.
    bool SaveModified();

    // A close request or a Save that came while the document's work ran:
    // carried out once the work (and any message it shows) has finished.
    bool ClosePending() const { return m_closePending; }
    bool SavePending() const { return m_savePending; }

private:
    enum class OpenResult { Opened, Cancelled, Failed };
    OpenResult Open(const QString& path);
    void ConnectDocument();
    void ConnectCommands();
    void UpdateTitle();
    void AddToRecentFiles(const QString& path);
    // The folder a file dialog starts in: the document's, else the one
    // last used, else that of the newest recent file, else the current one.
    QString DialogDirectory() const;
    // A file dialog of `kind` proposing `suggested`; the chosen file's
    // folder becomes the last used one. Empty for Cancel.
    QString ChooseFile(FileDialogKind kind, const QString& suggested);
    // The document's name with another ending, in the dialogs' folder.
    QString SuggestedFile(const QString& ending) const;
    // Writes a report file, saying why when it cannot.
    void SaveReportBytes(const QString& path, const QByteArray& bytes);
    // Saves to `path`, saying in the status bar when the user stopped it.
    bool SaveDocument(const QString& path);
    void ShowStatus(const QString& text);
    // After a new fit: its reason in the status bar when it failed, "Ready"
    // again once one succeeds after such a failure.
    void ShowFitStatus();
    // Remembers a request that must wait for the work, and says so.
    void QueueUntilWorkEnds(bool& pending, const QString& what);
    void RunPendingRequests();
    // Writes the document's points and latest result to a file chosen in a
    // dialog of `kind` with `writer`; says why when it cannot.
    bool ExportResultFile(FileDialogKind kind, const QString& ending, const QString& what,
                          bool (*writer)(const std::vector<double>&, const FitResult*,
                                         const std::function<bool(std::string_view)>&));

    std::unique_ptr<AppSettings> m_settings;
    ShellPrompts m_prompts;
    std::unique_ptr<CHalvemorrinDoc> m_document;
    std::unique_ptr<RecentFileList> m_recentFiles;
    std::unique_ptr<CMainFrame> m_frame;
    // The import dialog's last choice, for the next import.
    PointListOptions m_importOptions;
    bool m_closePending = false;
    bool m_savePending = false;
    // The result the status bar last spoke of (only compared, never read)
    // and whether it shows a failed fit's reason.
    const FitResult* m_statusResult = nullptr;
    bool m_fitFailureShown = false;
    // Looks whether the work has ended while a request waits.
    QTimer m_pendingTimer;
};
