#pragma once

#include <QDialog>
#include <QPointer>
#include <QString>

#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;
class WorkProgress;

// The window that shows how far long work has come, with Cancel. Cancel,
// Esc and the close box all ask the work to stop; the dialog stays until
// the work has stopped, saying so.
class WorkProgressDialog : public QDialog {
    Q_OBJECT

public:
    WorkProgressDialog(const QString& title, WorkProgress& progress, QWidget* parent = nullptr);

    // Shows the work's latest text and progress.
    void Refresh();

    QLabel* Label() const { return m_label; }
    QProgressBar* Bar() const { return m_bar; }
    QPushButton* CancelButton() const { return m_cancel; }

public slots:
    // Asks the work to stop; the dialog closes when the work has.
    void reject() override;

private:
    WorkProgress& m_progress;
    QLabel* m_label;
    QProgressBar* m_bar;
    QPushButton* m_cancel;
};

// Runs the document's long work (reading, generating, fitting) on a thread
// of its own, so that the window never freezes while it runs: it keeps
// painting, and the work can be cancelled.
//
// For the first half second the user's clicks and keys wait until the work
// is done: most re-fits are over by then, and a dialog flashing up for
// every click would be worse than the short wait. Work that takes longer
// gets a modal progress dialog with Cancel, which also keeps the user from
// starting something else meanwhile.
//
// The window's actions whose property kDuringWork is true (Save, Exit) keep
// their shortcuts while the dialog is up: what they ask for waits for the
// work instead of being lost behind the modal dialog.
class BackgroundWork {
public:
    static constexpr int kShowAfterMs = 500;
    static constexpr const char* kDuringWork = "halvemorrinDuringWork";

    // `window` owns the dialog; `showAfterMs` is the wait before it shows.
    explicit BackgroundWork(QWidget* window, int showAfterMs = kShowAfterMs);

    // Runs `work` and returns when it has returned; an exception it throws
    // comes out here, on the calling thread.
    void Run(const QString& title, WorkProgress& progress, const std::function<void()>& work);

    // The progress dialog while it is shown, else null.
    WorkProgressDialog* Dialog() const { return m_dialog; }

private:
    QPointer<QWidget> m_window;
    int m_showAfterMs;
    QPointer<WorkProgressDialog> m_dialog;
};
