// main() for every test program that needs a QApplication: widgets, the
// clipboard, fonts. This is the one place the tests choose their platform
// and their locale.
#include <QApplication>
#include <QLocale>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    // Headless: the offscreen platform unless one was chosen by hand (to
    // watch a test on a real display). Set here rather than in CTest's
    // environment so that it holds as well when CTest lists the tests, and
    // when a test program is started by hand.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    // Numbers in the grids follow the default locale: the same on every
    // machine unless a test sets its own.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
