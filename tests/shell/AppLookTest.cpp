// The nine looks: readable in every one, the dark one included, and
// different enough to tell apart.
#include <gtest/gtest.h>

#include <QApplication>
#include <QStyle>
#include <QWidget>

#include <cmath>

#include "shell/AppLook.h"

namespace {

double Luminance(const QColor& colour)
{
    auto channel = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) + 0.0722 * channel(colour.blueF());
}

// The contrast ratio of two colours, 1 ... 21, as accessibility guidelines
// measure it; 4.5 is the least for ordinary text.
double Contrast(const QColor& a, const QColor& b)
{
    const double la = Luminance(a);
    const double lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TEST(AppLook, EveryLookKeepsItsTextReadable)
{
    const struct {
        QPalette::ColorRole text;
        QPalette::ColorRole background;
    } pairs[] = {
        {QPalette::WindowText, QPalette::Window},     {QPalette::Text, QPalette::Base},
        {QPalette::Text, QPalette::AlternateBase},    {QPalette::ButtonText, QPalette::Button},
        {QPalette::HighlightedText, QPalette::Highlight}, {QPalette::ToolTipText, QPalette::ToolTipBase},
        {QPalette::Link, QPalette::Base},
    };
    for (int look = AppLook::kFirst; look <= AppLook::kLast; ++look) {
        SCOPED_TRACE(look);
        const QPalette palette = AppLook::Palette(look);
        for (const auto& pair : pairs) {
            SCOPED_TRACE(int(pair.text) * 100 + int(pair.background));
            EXPECT_GE(Contrast(palette.color(QPalette::Active, pair.text),
                               palette.color(QPalette::Active, pair.background)),
                      4.5);
        }
        // Greyed text is visibly greyed, yet still legible.
        const double enabled = Contrast(palette.color(QPalette::WindowText), palette.color(QPalette::Window));
        const double disabled = Contrast(palette.color(QPalette::Disabled, QPalette::WindowText),
                                         palette.color(QPalette::Disabled, QPalette::Window));
        EXPECT_LT(disabled, enabled * 0.75);
        EXPECT_GE(disabled, 2.0);
        // The pane title and the menu bar.
        const AppLook::BarColours bars = AppLook::Bars(look);
        EXPECT_GE(Contrast(bars.titleText, bars.titleTop), 3.0);
        EXPECT_GE(Contrast(bars.titleText, bars.titleBottom), 3.0);
        EXPECT_GE(Contrast(palette.color(QPalette::WindowText), bars.menuBar), 4.5);
        EXPECT_GE(Contrast(palette.color(QPalette::WindowText), bars.barTop), 4.5);
        EXPECT_GE(Contrast(palette.color(QPalette::WindowText), bars.barBottom), 4.5);
    }
}

TEST(AppLook, BlackStyleIsARealDarkTheme)
{
    const QPalette dark = AppLook::Palette(216);
    for (const auto role : {QPalette::Window, QPalette::Base, QPalette::Button})
        EXPECT_LT(Luminance(dark.color(role)), 0.05) << int(role);
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        EXPECT_GT(Luminance(dark.color(role)), 0.7) << int(role);
    EXPECT_LT(Luminance(AppLook::Bars(216).barTop), 0.1);
    EXPECT_LT(Luminance(AppLook::Bars(216).menuBar), 0.1);
}

TEST(AppLook, AnyTwoLooksDifferVisibly)
{
    // Some surface a user sees all the time differs clearly between any two.
    auto distance = [](const QColor& a, const QColor& b) {
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
    };
    for (int a = AppLook::kFirst; a <= AppLook::kLast; ++a) {
        for (int b = a + 1; b <= AppLook::kLast; ++b) {
            SCOPED_TRACE(a * 1000 + b);
            const QPalette pa = AppLook::Palette(a);
            const QPalette pb = AppLook::Palette(b);
            const AppLook::BarColours ba = AppLook::Bars(a);
            const AppLook::BarColours bb = AppLook::Bars(b);
            const int widest = std::max({distance(pa.color(QPalette::Window), pb.color(QPalette::Window)),
                                         distance(pa.color(QPalette::Highlight), pb.color(QPalette::Highlight)),
                                         distance(ba.barBottom, bb.barBottom), distance(ba.titleTop, bb.titleTop)});
            EXPECT_GE(widest, 60);
        }
    }
}

TEST(AppLook, ApplyingALookSetsTheStyleThePaletteAndTheBarsStyleSheet)
{
    // What each look is made of, written out here rather than asked of the
    // code under test: the style, the work areas' colour and the toolbar's
    // gradient.
    const struct {
        int look;
        const char* style;
        QColor base;
        const char* toolBarGradient;
    } cases[] = {
        {210, "windows", QColor(0xffffff), "stop:0 #d4d0c8, stop:1 #d4d0c8"},
        {216, "fusion", QColor(0x1e1e1e), "stop:0 #4a4a4d, stop:1 #2a2a2c"},
        // An unknown look takes the Office 2007 scheme chosen last: black.
        {999, "fusion", QColor(0x1e1e1e), "stop:0 #4a4a4d, stop:1 #2a2a2c"},
        {213, "fusion", QColor(0xffffff), "stop:0 #e3efff, stop:1 #9ebff0"},
    };
    QWidget frame;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.look);
        AppLook::Apply(c.look, &frame);
        EXPECT_EQ(QApplication::style()->name().toLower(), QLatin1String(c.style));
        EXPECT_EQ(QApplication::palette().color(QPalette::Base), c.base);
        EXPECT_TRUE(frame.styleSheet().startsWith(QStringLiteral("QToolBar { background: qlineargradient(x1:0, "
                                                                 "y1:0, x2:0, y2:1, ")
                                                  + QLatin1String(c.toolBarGradient)))
            << frame.styleSheet().toStdString();
    }
    // An unknown look takes the Office 2007 scheme chosen last.
    AppLook::Apply(216, &frame);
    AppLook::Apply(213, &frame);
    EXPECT_EQ(AppLook::Resolved(999), 216);
    EXPECT_EQ(AppLook::Resolved(212), 212);
}

} // namespace
