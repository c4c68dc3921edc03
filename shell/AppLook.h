#pragma once

#include <QColor>
#include <QPalette>
#include <QString>

class QWidget;

// The nine looks of the application, by the command id that selects them
// (210 ... 218): a Qt style, a palette and a style sheet for the bars and
// the pane title of the main window, each of its own design. The Office
// 2007 looks come in four colour schemes; a look id outside 210 ... 218
// gets the Office 2007 look in whichever scheme it had last (blue at
// first), as an unknown stored value must still give a usable window.
class AppLook {
public:
    static constexpr int kFirst = 210;
    static constexpr int kLast = 218;

    static bool IsKnown(int look) { return look >= kFirst && look <= kLast; }

    // The look `look` resolves to: itself when known, else the current
    // Office 2007 scheme.
    static int Resolved(int look);

    // Sets the application's style and palette and `frame`'s style sheet.
    static void Apply(int look, QWidget* frame);

    // What Apply sets, for a known look.
    static QString StyleName(int look);
    static QPalette Palette(int look);
    static QString StyleSheet(int look);

    // The bars' own colours: the top and bottom of the toolbars' gradient,
    // the menu bar and the pane title's background and text.
    struct BarColours {
        QColor barTop;
        QColor barBottom;
        QColor menuBar;
        QColor titleTop;
        QColor titleBottom;
        QColor titleText;
        QColor border;
    };
    static BarColours Bars(int look);

private:
    static int s_office2007Scheme;
};
