// The X11 part of the lock indicators, apart from everything else: the X
// headers define macros (None, Bool, Status) that clash with other code.
#include "shell/LockIndicators.h"

#include <QGuiApplication>

#ifdef HALVEMORRIN_HAVE_X11
#include <X11/XKBlib.h>
#endif

std::optional<LockKeyState> QueryLockKeys()
{
#ifdef HALVEMORRIN_HAVE_X11
    auto* x11 = qGuiApp == nullptr ? nullptr : qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    Display* display = x11 == nullptr ? nullptr : x11->display();
    if (display == nullptr)
        return std::nullopt;
    auto indicator = [display](const char* name, bool& on) {
        Bool state = False;
        const Atom atom = XInternAtom(display, name, False);
        if (!XkbGetNamedIndicator(display, atom, nullptr, &state, nullptr, nullptr))
            return false;
        on = state != False;
        return true;
    };
    LockKeyState keys;
    if (!indicator("Caps Lock", keys.capsLock) || !indicator("Num Lock", keys.numLock))
        return std::nullopt;
    // Many keyboards have no Scroll Lock light; it then reads as off.
    indicator("Scroll Lock", keys.scrollLock);
    return keys;
#else
    return std::nullopt;
#endif
}
