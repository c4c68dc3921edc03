/*
 * Turns a look's command id into a Qt style, a palette and a style sheet, and applies them to the
 * application and its main frame. Design holds the colours of each look, and the public methods
 * reach it through Resolved, which replaces an unknown id by the Office 2007 scheme last applied.
 * That scheme is the one piece of state kept between calls; Apply updates it before asking for any
 * colours.
 */
#include "shell/AppLook.h"

#include <QApplication>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>

#include "shell/CommandIds.h"

int AppLook::s_office2007Scheme = ToInt(CommandId::LookOffice2007Blue);

namespace {

// What a look is made of. Every pair of text and background is chosen to
// stay readable (a contrast of at least 4.5 : 1), the dark scheme included.
struct LookDesign {
    // Design fills this struct by position. The fields from window to disabledText share one type,
    // so a swapped or inserted colour still compiles; a change of order has to be made in every
    // look.
    const char* style;
    QColor window;
    QColor windowText;
    QColor base;
    QColor alternateBase;
    QColor text;
    QColor button;
    QColor buttonText;
    QColor highlight;
    QColor highlightedText;
    QColor toolTipBase;
    QColor toolTipText;
    QColor link;
    QColor disabledText;
    AppLook::BarColours bars;
};

// Takes 0xRRGGBB without an alpha byte, since fromRgb ignores alpha and makes the colour opaque:
// 0x0a246a becomes red 10, green 36, blue 106.
QColor C(QRgb rgb)
{
    return QColor::fromRgb(rgb);
}

LookDesign Design(int look)
{
    switch (CommandId(look)) {
    case CommandId::LookWindows2000:
        // Classic grey with a navy selection and the old caption gradient.
        return {"Windows", C(0xd4d0c8), C(0x000000), C(0xffffff), C(0xf0efeb), C(0x000000),
                C(0xd4d0c8), C(0x000000), C(0x0a246a), C(0xffffff), C(0xffffe1), C(0x000000),
                C(0x0000cc), C(0x808080),
                {C(0xd4d0c8), C(0xd4d0c8), C(0xd4d0c8), C(0x0a246a), C(0x3a6ea5), C(0xffffff), C(0x808080)}};
    case CommandId::LookOfficeXP:
        // Flat and light: white work areas, a pale blue-grey selection.
        return {"Fusion", C(0xf3f2ef), C(0x000000), C(0xffffff), C(0xf6f5f2), C(0x000000),
                C(0xeeede5), C(0x000000), C(0xb6bdd2), C(0x000000), C(0xffffe1), C(0x000000),
                C(0x0b3d91), C(0x8d8d8d),
                {C(0xe8e6df), C(0xdbd8d1), C(0xf3f2ef), C(0xdbd8d1), C(0xdbd8d1), C(0x000000), C(0xa7a6aa)}};
    case CommandId::LookWindowsXP:
        // Beige surfaces with the bright blue of the XP title bars.
        return {"Fusion", C(0xece9d8), C(0x000000), C(0xffffff), C(0xf7f5ec), C(0x000000),
                C(0xf3f1e6), C(0x000000), C(0x316ac5), C(0xffffff), C(0xffffe1), C(0x000000),
                C(0x0033aa), C(0x8c8a7e),
                {C(0xfefefb), C(0xe3e0d1), C(0xece9d8), C(0x0058e6), C(0x3a93ff), C(0xffffff), C(0xaca899)}};
    case CommandId::LookOffice2003:
        // Blue toolbars, a warm orange selection.
        return {"Fusion", C(0xeaf1fb), C(0x000000), C(0xffffff), C(0xf2f7fd), C(0x000000),
                C(0xdde8f8), C(0x000000), C(0xffc170), C(0x000000), C(0xffffe1), C(0x000000),
                C(0x0b3d91), C(0x8391a8),
                {C(0xe3efff), C(0x9ebff0), C(0xc4dafa), C(0x8db2e3), C(0x5d8cc9), C(0x000000), C(0x6f9dd9)}};
    case CommandId::LookVS2005:
        // Sand-grey bars with a cool blue selection.
        return {"Fusion", C(0xeeede5), C(0x000000), C(0xffffff), C(0xf6f5ef), C(0x000000),
                C(0xf2f1ea), C(0x000000), C(0xc1d2ee), C(0x000000), C(0xffffe1), C(0x000000),
                C(0x0b3d91), C(0x8e8c84),
                {C(0xfcfcf9), C(0xdcd9cc), C(0xeeede5), C(0x3d5fa4), C(0x6c8fd1), C(0xffffff), C(0xb8b5a8)}};
    case CommandId::LookOffice2007Black:
        // A real dark scheme: charcoal surfaces, light text, an amber
        // selection with dark text on it.
        return {"Fusion", C(0x2d2d30), C(0xececec), C(0x1e1e1e), C(0x262628), C(0xf0f0f0),
                C(0x3c3c3f), C(0xf0f0f0), C(0xe8a33d), C(0x1a1a1a), C(0x454545), C(0xf0f0f0),
                C(0x8fc1ff), C(0x8a8a8a),
                {C(0x4a4a4d), C(0x2a2a2c), C(0x333336), C(0x535357), C(0x38383b), C(0xf0f0f0), C(0x151515)}};
    // Silver, Aqua and Blue each repeat one text tint for the window, buttons, tool tips and bars,
    // so a new tint has to be entered in all of these places.
    case CommandId::LookOffice2007Silver:
        return {"Fusion", C(0xe9ecf0), C(0x2b2b2b), C(0xffffff), C(0xf3f4f6), C(0x000000),
                C(0xe4e7ec), C(0x2b2b2b), C(0xffdd7a), C(0x000000), C(0xffffff), C(0x2b2b2b),
                C(0x1f4e9c), C(0x8b8f96),
                {C(0xf7f8fa), C(0xc9ced6), C(0xdfe2e7), C(0xe4e7eb), C(0xbfc4cc), C(0x2b2b2b), C(0x9ba1aa)}};
    case CommandId::LookOffice2007Aqua:
        return {"Fusion", C(0xd9ecf2), C(0x0f3d4c), C(0xffffff), C(0xeef7fa), C(0x000000),
                C(0xcfe7ef), C(0x0f3d4c), C(0x49a9c2), C(0x000000), C(0xffffff), C(0x0f3d4c),
                C(0x0b5f7a), C(0x6f8d97),
                {C(0xeaf6fa), C(0xa3cfdd), C(0xbfe0ea), C(0x8cc6d8), C(0x5fa9c0), C(0x0f3d4c), C(0x6fb1c6)}};
    case CommandId::LookOffice2007Blue:
    // The default shares the Blue design, so that an id without a case of its own still yields a
    // complete look.
    default:
        return {"Fusion", C(0xdbe7f6), C(0x15428b), C(0xffffff), C(0xeef4fc), C(0x000000),
                C(0xd5e3f5), C(0x15428b), C(0xffd66f), C(0x000000), C(0xffffff), C(0x15428b),
                C(0x15428b), C(0x7d8fab),
                {C(0xe3eefb), C(0xa5c4ea), C(0xc9dbf2), C(0xd9e6f6), C(0xadc6e9), C(0x15428b), C(0x8db2e3)}};
    }
}

QString Hex(const QColor& colour)
{
    return colour.name(QColor::HexRgb);
}

} // namespace

// An unknown id gives a different look once another Office 2007 scheme has been applied; before
// that it gives Blue.
int AppLook::Resolved(int look)
{
    return IsKnown(look) ? look : s_office2007Scheme;
}

QString AppLook::StyleName(int look)
{
    return QString::fromLatin1(Design(Resolved(look)).style);
}

AppLook::BarColours AppLook::Bars(int look)
{
    return Design(Resolved(look)).bars;
}

QPalette AppLook::Palette(int look)
{
    const LookDesign d = Design(Resolved(look));
    // The two-colour constructor derives the bevel shades from the button.
    QPalette palette(d.button, d.window);
    // setColor without a colour group writes the active, inactive and disabled groups alike.
    palette.setColor(QPalette::WindowText, d.windowText);
    palette.setColor(QPalette::Base, d.base);
    palette.setColor(QPalette::AlternateBase, d.alternateBase);
    palette.setColor(QPalette::Text, d.text);
    palette.setColor(QPalette::ButtonText, d.buttonText);
    palette.setColor(QPalette::BrightText, d.highlight);
    palette.setColor(QPalette::Highlight, d.highlight);
    palette.setColor(QPalette::HighlightedText, d.highlightedText);
    palette.setColor(QPalette::ToolTipBase, d.toolTipBase);
    palette.setColor(QPalette::ToolTipText, d.toolTipText);
    palette.setColor(QPalette::Link, d.link);
    palette.setColor(QPalette::LinkVisited, d.link);
    // Hints use the text colour at about half opacity, so they follow light and dark looks alike:
    // in the black look, text 240 over base 30 shows as about 135.
    QColor placeholder = d.text;
    placeholder.setAlpha(128);
    palette.setColor(QPalette::PlaceholderText, placeholder);
    // These overrides must come after the calls without a group, which would otherwise write over
    // the disabled colours again.
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, d.disabledText);
    // A disabled field takes the window's colour and so loses its contrast with the surface around
    // it.
    palette.setColor(QPalette::Disabled, QPalette::Base, d.window);
    palette.setColor(QPalette::Disabled, QPalette::Highlight, d.disabledText);
    return palette;
}

QString AppLook::StyleSheet(int look)
{
    const BarColours b = Bars(look);
    const LookDesign d = Design(Resolved(look));
    // The first arg call fills %1 to %9 in one pass and the second fills the %10 that is left.
    // Values go to the markers in rising order of number, so removing a marker from the text would
    // shift all later colours by one. The inserted #rrggbb values hold no percent sign and cannot
    // be taken for markers.
    return QStringLiteral(
               "QToolBar { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 %1, stop:1 %2);"
               " border: 1px solid %7; spacing: 2px; padding: 1px; }"
               "QMenuBar { background: %3; color: %8; }"
               "QMenuBar::item { background: transparent; padding: 3px 8px; }"
               "QMenuBar::item:selected { background: %9; color: %10; }"
               "QStatusBar { background: %3; color: %8; }"
               "QDockWidget { color: %6; }"
               "QDockWidget::title { background: qlineargradient(x1:0, y1:0, x2:1, y2:0,"
               " stop:0 %4, stop:1 %5); padding: 3px 6px; }")
        .arg(Hex(b.barTop), Hex(b.barBottom), Hex(b.menuBar), Hex(b.titleTop), Hex(b.titleBottom),
             Hex(b.titleText), Hex(b.border), Hex(d.windowText), Hex(d.highlight))
        .arg(Hex(d.highlightedText));
}

void AppLook::Apply(int look, QWidget* frame)
{
    // Every id from LookOffice2007Blue to kLast is remembered as an Office 2007 scheme, so a look
    // of another kind must not be numbered within that range.
    if (look >= ToInt(CommandId::LookOffice2007Blue) && look <= kLast)
        s_office2007Scheme = look;
    const QString style = StyleName(look);
    // Most looks share Fusion, and a change between two of them needs only new colours, so the
    // style is not created again. The comparison ignores case because Qt may report the name in
    // lower case.
    if (QApplication::style() == nullptr
        || QApplication::style()->name().compare(style, Qt::CaseInsensitive) != 0) {
        // create returns null for a style it does not know, and the current one then stays.
        // setStyle takes ownership of the new object.
        if (QStyle* made = QStyleFactory::create(style))
            QApplication::setStyle(made);
    }
    // The palette follows the style, so that the look's colours have the last word over any the
    // new style brings.
    QApplication::setPalette(Palette(look));
    // Without a frame only the application-wide style and palette change; the style sheet reaches
    // just the frame and its children.
    if (frame != nullptr)
        frame->setStyleSheet(StyleSheet(look));
}
