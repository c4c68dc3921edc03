#include "shell/BackgroundWork.h"

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <atomic>
#include <exception>
#include <memory>

#include "document/WorkProgress.h"

WorkProgressDialog::WorkProgressDialog(const QString& title, WorkProgress& progress, QWidget* parent)
    : QDialog(parent)
    , m_progress(progress)
    , m_label(new QLabel(this))
    , m_bar(new QProgressBar(this))
{
    setWindowTitle(title);
    setWindowModality(Qt::ApplicationModal);
    // Room for "Fitting the ellipse to 10,000,000 points, iteration 12...".
    m_label->setMinimumWidth(m_label->fontMetrics().averageCharWidth() * 60);
    m_bar->setTextVisible(false);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    m_cancel = buttons->button(QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::rejected, this, &WorkProgressDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_label);
    layout->addWidget(m_bar);
    layout->addWidget(buttons);
    Refresh();
}

void WorkProgressDialog::Refresh()
{
    if (m_progress.Cancelled())
        return;
    const WorkProgress::State state = m_progress.Current();
    m_label->setText(QString::fromStdString(state.text));
    if (state.total > 0) {
        // The bar counts in ints; a thousandth is fine enough.
        m_bar->setRange(0, 1000);
        m_bar->setValue(int(1000 * std::min(state.done, state.total) / state.total));
    } else {
        // How long a fit takes cannot be known: the bar just moves.
        m_bar->setRange(0, 0);
    }
}

void WorkProgressDialog::reject()
{
    if (m_progress.Cancelled())
        return;
    m_progress.Cancel();
    m_label->setText(tr("Cancelling..."));
    m_cancel->setEnabled(false);
}

BackgroundWork::BackgroundWork(QWidget* window, int showAfterMs)
    : m_window(window)
    , m_showAfterMs(showAfterMs)
{
}

void BackgroundWork::Run(const QString& title, WorkProgress& progress, const std::function<void()>& work)
{
    QEventLoop loop;
    std::atomic<bool> done{false};
    std::exception_ptr failure;
    // The work posts the end of the wait itself, after it has said it is
    // done, so that the wait can never miss it.
    std::unique_ptr<QThread> thread(QThread::create([&] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
        done.store(true);
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    }));
    thread->setObjectName(QStringLiteral("Work: %1").arg(title));
    thread->start();

    // The window repaints meanwhile; input waits.
    QTimer::singleShot(m_showAfterMs, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);

    if (!done.load()) {
        auto* dialog = new WorkProgressDialog(title, progress, m_window);
        m_dialog = dialog;
        if (m_window) {
            for (QAction* action : m_window->findChildren<QAction*>())
                if (action->property(kDuringWork).toBool())
                    dialog->addAction(action);
        }
        QTimer refresh;
        QObject::connect(&refresh, &QTimer::timeout, dialog, &WorkProgressDialog::Refresh);
        refresh.start(100);
        // Not the wait cursor of the work over the Cancel button.
        QApplication::setOverrideCursor(Qt::ArrowCursor);
        dialog->show();
        if (!done.load())
            loop.exec();
        QApplication::restoreOverrideCursor();
        m_dialog = nullptr;
        delete dialog;
    }
    thread->wait();
    if (failure)
        std::rethrow_exception(failure);
}
