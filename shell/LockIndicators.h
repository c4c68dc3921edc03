#pragma once

#include <QObject>

#include <optional>

class QLabel;
class QStatusBar;

// The lock keys' states as the display server knows them.
struct LockKeyState {
    bool capsLock = false;
    bool numLock = false;
    bool scrollLock = false;
};

// The states on an X11 display; none where the platform cannot tell
// (Wayland, offscreen, or a build without X11).
std::optional<LockKeyState> QueryLockKeys();

// The status bar's "CAP", "NUM" and "SCRL" indicators: lit while the lock
// is on, greyed while it is off or cannot be known. They are refreshed on
// every key and whenever the application becomes active.
class LockIndicators : public QObject {
    Q_OBJECT

public:
    explicit LockIndicators(QStatusBar* statusBar);

    QLabel* Caps() const { return m_caps; }
    QLabel* Num() const { return m_num; }
    QLabel* Scroll() const { return m_scroll; }

    // Shows `state`; none greys all three.
    void Show(const std::optional<LockKeyState>& state);
    void Refresh() { Show(QueryLockKeys()); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLabel* m_caps;
    QLabel* m_num;
    QLabel* m_scroll;
    bool m_refreshQueued = false;
};
