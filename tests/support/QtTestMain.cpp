// main() for test programs that need a QApplication: widgets, the clipboard,
// fonts. Tests run headless: without a platform chosen, the offscreen one is
// used (also while CTest lists the tests, when the test environment is not
// yet applied).
#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
