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
    // The value is the item's data, not its position: an enum value for the separator and the
    // decimal mark, a zero-based column for x and y.
    combo->setCurrentIndex(combo->findData(value));
}

TEST(ImportPointsDialog, ShowsTheFirstLinesAndWhatTheChoiceMakesOfThem)
{
    // A heading and 40 points are more than the dialog shows, so the preview has to cut the text.
    // Each point has a name, a number with a decimal comma and a whole number.
    std::string start = "Punkt;X;Y\n";
    for (int i = 0; i < 40; ++i)
        start += std::to_string(i) + ";" + std::to_string(i) + ",5;2\n";
    PointListOptions options;
    CImportPointsDlg dialog("field.csv", start, &options);

    const QString preview = Child<QPlainTextEdit>(dialog, "preview")->toPlainText();
    EXPECT_TRUE(preview.startsWith(QStringLiteral("Punkt;X;Y\n0;0,5;2\n")));
    // The limit counts the heading too: the 11 points in the verdict below and the heading make 12
    // lines.
    EXPECT_EQ(preview.count(QLatin1Char('\n')), CImportPointsDlg::kPreviewLines);

    QLabel* verdict = Child<QLabel>(dialog, "verdict");
    // "X" and "Y" in the heading pick columns 2 and 3, so the leading "Punkt" field is not taken
    // for a coordinate.
    EXPECT_EQ(verdict->text(), QStringLiteral("The lines shown give 11 points; line 1 is a header; x from column 2, "
                                              "y from column 3. Found in the file: Semicolon, Comma (1,5)."));
    Choose(Child<QComboBox>(dialog, "decimalCombo"), int(PointListDecimal::Point));
    EXPECT_EQ(verdict->text(), QStringLiteral("Line 2 is not a point: x is not a number. Found in the file: Semicolon."));
    Choose(Child<QComboBox>(dialog, "separatorCombo"), int(PointListSeparator::Blanks));
    EXPECT_EQ(verdict->text(), QStringLiteral("Line 2 is not a point: a second number (y) is missing."));
}

// Lines with a point's name and its height around the coordinates, and no
// header: x and y are read from the columns chosen, both or none.
TEST(ImportPointsDialog, ReadsTheColumnsChosen)
{
    // Four values in a line do not tell which two are x and y, so these lines cannot be read until
    // the columns are chosen.
    const std::string start = "P1 412345.6 5712345.1 101.2\nP2 412350 5712350 101\nP3 412355 5712355 100.8\n";
    PointListOptions options;
    CImportPointsDlg dialog("total-station.txt", start, &options);
    QLabel* verdict = Child<QLabel>(dialog, "verdict");
    QComboBox* x = Child<QComboBox>(dialog, "xColumnCombo");
    QComboBox* y = Child<QComboBox>(dialog, "yColumnCombo");
    QPushButton* ok = Child<QPushButton>(dialog, "okButton");
    // Found in the file, and the four columns to choose from.
    EXPECT_EQ(x->count(), 5);
    EXPECT_TRUE(verdict->text().startsWith(QStringLiteral("Line 2 is not a point: 4 values"))) << verdict->text().toStdString();

    // Value 1 is the second column, as the data counts from 0. With x alone chosen there is no
    // usable pair, and OK stays disabled.
    Choose(x, 1);
    EXPECT_FALSE(ok->isEnabled());
    EXPECT_EQ(verdict->text(), QStringLiteral("Choose the column of y too, or let both be found in the file."));
    Choose(y, 1);
    EXPECT_FALSE(ok->isEnabled());
    EXPECT_EQ(verdict->text(), QStringLiteral("x and y must come from two different columns."));
    Choose(y, 2);
    EXPECT_TRUE(ok->isEnabled());
    EXPECT_EQ(verdict->text().toStdString(),
              "The lines shown give 3 points; x from column 2, y from column 3. Found in the file: Blanks, Point (1.5).");
    ok->click();
    // The options keep the zero-based columns, 1 and 2, which the verdict calls 2 and 3. The
    // import below gets the same object and so skips the name and the height.
    EXPECT_EQ(options.xColumn, 1);
    EXPECT_EQ(options.yColumn, 2);
    const PointListResult read = ReadPointList(start, options);
    EXPECT_EQ(read.points, (std::vector<double>{412345.6, 5712345.1, 412350, 5712350, 412355, 5712355}));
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
    // The last five characters are the line break and the cut "7;8,", so the import sees "1,5;2"
    // as its last line. It gets no options and must find the same decimal mark as the dialog.
    const PointListResult imported = ReadPointList(start.substr(0, start.size() - 5));
    EXPECT_EQ(imported.decimal, PointListDecimal::Comma);
    EXPECT_FALSE(imported.failed);
}

TEST(ImportPointsDialog, OkStoresTheChoiceAndCancelLeavesItAlone)
{
    PointListOptions options;
    // A value other than the one the second dialog stores, so that the test can tell a setting
    // shown from a setting replaced.
    options.separator = PointListSeparator::Tab;
    {
        CImportPointsDlg dialog("a.txt", "1\t2\n", &options);
        EXPECT_EQ(Child<QComboBox>(dialog, "separatorCombo")->currentData().toInt(), int(PointListSeparator::Tab));
        Choose(Child<QComboBox>(dialog, "decimalCombo"), int(PointListDecimal::Comma));
        Child<QPushButton>(dialog, "cancelButton")->click();
    }
    // The comma was chosen in the dialog but then cancelled; the options are written on OK and not
    // while choosing.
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
    // The length 6 is given because of the zero byte within the text: without it the string would
    // end after "1,2". The second line has 300 digits, more than the preview keeps.
    const std::string start = std::string("1,2\0x\n", 6) + std::string(300, '9') + "\n";
    CImportPointsDlg dialog("bin.dat", start, &options);
    const QStringList lines = Child<QPlainTextEdit>(dialog, "preview")->toPlainText().split(QLatin1Char('\n'));
    // Guards the two indexed reads below, which would go past the end if the zero byte had cut the
    // preview short.
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(lines[0], QStringLiteral("1,2\uFFFDx"));
    // Of the 300 digits the first 200 stay, and three dots mark the cut.
    EXPECT_EQ(lines[1], QString(200, QLatin1Char('9')) + QStringLiteral("..."));
}

} // namespace
