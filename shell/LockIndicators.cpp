/*
 * Keeps three status bar labels in step with the keyboard's lock keys. An event filter on the
 * whole application notices key events and activation and queues a refresh, which queries the
 * states and passes them to Show.
 */
#include "shell/LockIndicators.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QStatusBar>
#include <QTimer>

namespace {

QLabel* MakeIndicator(const QString& text, QStatusBar* statusBar)
{
    auto* label = new QLabel(text, statusBar);
    label->setObjectName(QStringLiteral("indicator") + text);
    label->setAlignment(Qt::AlignCenter);
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    label->setMinimumWidth(label->fontMetrics().horizontalAdvance(text) + 12);
    statusBar->addPermanentWidget(label);
    return label;
}

void ShowOne(QLabel* label, std::optional<bool> on, const QString& key)
{
    // An unknown state looks the same as off, and only the tooltip tells them apart.
    label->setEnabled(on.value_or(false));
    if (!on)
        label->setToolTip(QObject::tr("%1 cannot be read on this display").arg(key));
    else
        label->setToolTip(*on ? QObject::tr("%1 is on").arg(key) : QObject::tr("%1 is off").arg(key));
}

} // namespace

LockIndicators::LockIndicators(QStatusBar* statusBar)
    : QObject(statusBar)
    , m_caps(MakeIndicator(tr("CAP"), statusBar))
    , m_num(MakeIndicator(tr("NUM"), statusBar))
    , m_scroll(MakeIndicator(tr("SCRL"), statusBar))
{
    // Filtering the application object catches keys whichever widget has the focus. The refresh
    // after it fills in the state at the start, before any event arrives.
    qApp->installEventFilter(this);
    Refresh();
}

void LockIndicators::Show(const std::optional<LockKeyState>& state)
{
    // Picks one key's flag through a member pointer, or passes on that nothing is known.
    auto value = [&](bool LockKeyState::*member) -> std::optional<bool> {
        if (!state)
            return std::nullopt;
        return (*state).*member;
    };
    ShowOne(m_caps, value(&LockKeyState::capsLock), tr("Caps Lock"));
    ShowOne(m_num, value(&LockKeyState::numLock), tr("Num Lock"));
    ShowOne(m_scroll, value(&LockKeyState::scrollLock), tr("Scroll Lock"));
}

bool LockIndicators::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ApplicationActivate:
        // A lock key's new state is known only once the server has taken
        // the key, so look after the event, once per burst of events.
        if (!m_refreshQueued) {
            m_refreshQueued = true;
            QTimer::singleShot(0, this, [this] {
                // Cleared when the timer fires, so events from here on can queue a new refresh. A
                // press and release arriving before that share one.
                m_refreshQueued = false;
                Refresh();
            });
        }
        break;
    default:
        break;
    }
    // The base class returns false, so the event still reaches its receiver.
    return QObject::eventFilter(watched, event);
}
