// The Import points dialog, driven headless.
#include "document/CImportPointsDlg.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

template <typename T>
T* Child(const QDialog& dialog, const char* name)
{
    T* child = dialog.findChild<T*>(QLatin1String(name));
    EXPECT_NE(child, nullptr) << name;
    return child;
}

void Choose(QComboBox* combo, int value)
{
    combo->setCurrentIndex(combo->findData(value));
}

TEST(ImportPointsDialog, ShowsTheFirstLinesAndWhatTheChoiceMakesOfThem)
{
    std::string start = "Punkt;X;Y\n";
    for (int i = 0; i < 40; ++i)
        start += std::to_string(i) + ";" + std::to_string(i) + ",5;2\n";
    PointListOptions options;
    CImportPointsDlg dialog("field.csv", start, &options);

    const QString preview = Child<QPlainTextEdit>(dialog, "preview")->toPlainText();
    EXPECT_TRUE(preview.startsWith(QStringLiteral("Punkt;X;Y\n0;0,5;2\n")));
    EXPECT_EQ(preview.count(QLatin1Char('\n')), CImportPointsDlg::kPreviewLines);

    QLabel* verdict = Child<QLabel>(dialog, "verdict");
    EXPECT_EQ(verdict->text(), QStringLiteral("The lines shown give 11 points; line 1 is a header. Found in the "
                                              "file: Semicolon, Comma (1,5)."));
    Choose(Child<QComboBox>(dialog, "decimalCombo"), int(PointListDecimal::Point));
    EXPECT_EQ(verdict->text(), QStringLiteral("Line 2 is not a point: x is not a number. Found in the file: Semicolon."));
    Choose(Child<QComboBox>(dialog, "separatorCombo"), int(PointListSeparator::Blanks));
    EXPECT_EQ(verdict->text(), QStringLiteral("Line 2 is not a point: a second number (y) is missing."));
}

// The decimal mark is found on the lines the import settles it on, also
// those below the shown ones; a cut last line does not count.
TEST(ImportPointsDialog, FindsTheDecimalMarkBelowTheShownLinesAsTheImportWill)
{
    std::string start;
    for (int i = 0; i < 30; ++i)
        start += "0;0\n";
    start += "1,5;2\n7;8,";
    PointListOptions options;
    CImportPointsDlg dialog("late.csv", start, &options);
    QLabel* verdict = Child<QLabel>(dialog, "verdict");
    EXPECT_EQ(verdict->text(),
              QStringLiteral("The lines shown give 12 points. Found in the file: Semicolon, Comma (1,5)."));
    const PointListResult imported = ReadPointList(start.substr(0, start.size() - 5));
    EXPECT_EQ(imported.decimal, PointListDecimal::Comma);
    EXPECT_FALSE(imported.failed);
}

TEST(ImportPointsDialog, OkStoresTheChoiceAndCancelLeavesItAlone)
{
    PointListOptions options;
    options.separator = PointListSeparator::Tab;
    {
        CImportPointsDlg dialog("a.txt", "1\t2\n", &options);
        EXPECT_EQ(Child<QComboBox>(dialog, "separatorCombo")->currentData().toInt(), int(PointListSeparator::Tab));
        Choose(Child<QComboBox>(dialog, "decimalCombo"), int(PointListDecimal::Comma));
        Child<QPushButton>(dialog, "cancelButton")->click();
    }
    EXPECT_EQ(options.decimal, PointListDecimal::Automatic);
    {
        CImportPointsDlg dialog("a.txt", "1\t2\n", &options);
        Choose(Child<QComboBox>(dialog, "separatorCombo"), int(PointListSeparator::Blanks));
        Choose(Child<QComboBox>(dialog, "decimalCombo"), int(PointListDecimal::Comma));
        Child<QPushButton>(dialog, "okButton")->click();
    }
    EXPECT_EQ(options.separator, PointListSeparator::Blanks);
    EXPECT_EQ(options.decimal, PointListDecimal::Comma);
}

TEST(ImportPointsDialog, ThePreviewShowsControlCharactersAndCutsLongLines)
{
    PointListOptions options;
    const std::string start = std::string("1,2\0x\n", 6) + std::string(300, '9') + "\n";
    CImportPointsDlg dialog("bin.dat", start, &options);
    const QStringList lines = Child<QPlainTextEdit>(dialog, "preview")->toPlainText().split(QLatin1Char('\n'));
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(lines[0], QStringLiteral("1,2\uFFFDx"));
    EXPECT_EQ(lines[1], QString(200, QLatin1Char('9')) + QStringLiteral("..."));
}

} // namespace
