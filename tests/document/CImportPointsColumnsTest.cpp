// The Import points dialog's columns beside x and y (a point's name, its
// precision, its group and its use flag), driven headless.
#include "document/CImportPointsDlg.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

namespace {

template <typename T>
T* Child(const QDialog& dialog, const char* name)
{
    // The lookup goes by type and object name, so a control renamed in the dialog shows up here
    // with the expected name in the failure message.
    T* child = dialog.findChild<T*>(QLatin1String(name));
    EXPECT_NE(child, nullptr) << name;
    return child;
}

// Column `column` (1-based as the combo boxes show it; 0 for "(none)").
void Choose(const QDialog& dialog, const char* combo, int column)
{
    QComboBox* box = Child<QComboBox>(dialog, combo);
    // The items carry zero-based columns as their data and "(none)" carries -1, so column 2 is
    // found as data 1 and column 0 as data -1. Going through findData keeps the tests independent
    // of the order of the items.
    box->setCurrentIndex(box->findData(column - 1));
    // Reading the choice back catches a column that is not offered: with column 7 missing,
    // findData gives -1, the selection is cleared and the data reads 0 instead of 6. The assertion
    // leaves only this helper; the calling test goes on.
    ASSERT_EQ(box->currentData().toInt(), column - 1) << combo;
}

// A total station's lines: name, x, y, sx, sy, group, use.
const std::string kStation = "P1 412345.6 5712345.1 0.01 0.02 A 1\n"
                             "P2 412350 5712350 0.015 0.025 B no\n"
                             "P3 412355 5712355 0.02 0.03 A y\n";

TEST(ImportPointsColumns, EveryColumnIsChosenAndTheVerdictSaysWhatItGives)
{
    // The dialog keeps working with this object through the pointer, so it is declared first and
    // outlives the dialog.
    PointListOptions options;
    CImportPointsDlg dialog("station.txt", kStation, &options);
    QLabel* verdict = Child<QLabel>(dialog, "verdict");
    // Offered beside chosen x and y only: a heading names them otherwise.
    EXPECT_FALSE(Child<QComboBox>(dialog, "nameColumnCombo")->isEnabled());
    EXPECT_EQ(Child<QComboBox>(dialog, "useColumnCombo")->currentText(), QStringLiteral("(none)"));
    // Eight entries: "(none)" and one for each of the seven fields in a line of kStation.
    EXPECT_EQ(Child<QComboBox>(dialog, "useColumnCombo")->count(), 8);
    // x and y come first because the other columns are only offered once both are chosen.
    Choose(dialog, "xColumnCombo", 2);
    Choose(dialog, "yColumnCombo", 3);
    EXPECT_TRUE(Child<QComboBox>(dialog, "nameColumnCombo")->isEnabled());
    Choose(dialog, "nameColumnCombo", 1);
    Choose(dialog, "sxColumnCombo", 4);
    Choose(dialog, "syColumnCombo", 5);
    Choose(dialog, "groupColumnCombo", 6);
    Choose(dialog, "useColumnCombo", 7);
    // The whole sentence is compared as UTF-8, so a failure prints the Greek letters readably.
    // Columns are counted from 1 here, although the combo boxes hold them from 0.
    EXPECT_EQ(verdict->text().toStdString(),
              "The lines shown give 3 points; x from column 2, y from column 3; the name from column 1, "
              "σx from column 4, σy from column 5, the group from column 6, the use flag from column 7. "
              "Found in the file: Blanks, Point (1.5). "
              "The first point: \"P1\", x 412345.6, y 5712345.1, σx 0.01, σy 0.02, group \"A\", used.");
    QPushButton* ok = Child<QPushButton>(dialog, "okButton");
    // A click on a disabled button does nothing, so without this stop the checks below would fail
    // for a misleading reason.
    ASSERT_TRUE(ok->isEnabled());
    ok->click();

    // What the import reads with the options the dialog gave.
    const PointListResult read = ReadPointList(kStation, options);
    ASSERT_FALSE(read.failed) << read.error.reason;
    // The coordinates are stored in turn, x then y for each point: six numbers for three points.
    // They are compared exactly, as text and literals stand for the same decimal numbers.
    EXPECT_EQ(read.points, (std::vector<double>{412345.6, 5712345.1, 412350, 5712350, 412355, 5712355}));
    EXPECT_EQ(read.data.ids, (std::vector<std::string>{"P1", "P2", "P3"}));
    EXPECT_EQ(read.data.precision.sx, (std::vector<double>{0.01, 0.015, 0.02}));
    EXPECT_EQ(read.data.precision.sy, (std::vector<double>{0.02, 0.025, 0.03}));
    // No column was chosen for σxy or ρxy, so the list stays empty instead of being filled with
    // zeros.
    EXPECT_TRUE(read.data.precision.sxy.empty());
    EXPECT_EQ(read.data.groups, (std::vector<std::string>{"A", "B", "A"}));
    // The three lines spell the flag in three ways: "1" and "y" become 1, "no" becomes 0.
    EXPECT_EQ(read.data.used, (std::vector<std::uint8_t>{1, 0, 1}));

    // The next import starts from that choice.
    CImportPointsDlg again("station.txt", kStation, &options);
    // Stored columns count from 0: the name from column 1 comes back as 0, σy from column 5 as 4,
    // the use flag from column 7 as 6. The σ column was left alone and comes back as -1.
    EXPECT_EQ(Child<QComboBox>(again, "nameColumnCombo")->currentData().toInt(), 0);
    EXPECT_EQ(Child<QComboBox>(again, "syColumnCombo")->currentData().toInt(), 4);
    EXPECT_EQ(Child<QComboBox>(again, "useColumnCombo")->currentData().toInt(), 6);
    EXPECT_EQ(Child<QComboBox>(again, "sigmaColumnCombo")->currentData().toInt(), -1);
}

// The rules of the command line's --columns, said in the verdict with OK
// disabled until the choice can be read.
TEST(ImportPointsColumns, AChoiceThatCannotBeReadIsRefusedWithTheReason)
{
    // Each case adds its choices to x from column 2 and y from column 3. That is why a name from
    // column 2 clashes with x and a σ from column 3 clashes with y.
    const struct {
        std::vector<std::pair<const char*, int>> chosen;
        const char* why;
    } cases[] = {
        {{{"sigmaColumnCombo", 4}, {"sxColumnCombo", 5}}, "Choose σ (both) or σx and σy, not both."},
        {{{"sigmaColumnCombo", 4}, {"syColumnCombo", 5}}, "Choose σ (both) or σx and σy, not both."},
        {{{"sxColumnCombo", 4}}, "Choose the column of σy too, or σ (both) alone."},
        {{{"syColumnCombo", 5}}, "Choose the column of σx too, or σ (both) alone."},
        {{{"sigmaColumnCombo", 4}, {"sxyColumnCombo", 5}, {"rxyColumnCombo", 6}}, "Choose σxy or ρxy, not both."},
        {{{"rxyColumnCombo", 6}}, "ρxy needs σ (both), or σx and σy."},
        {{{"nameColumnCombo", 2}}, "Column 2 cannot give both x and the name."},
        {{{"sigmaColumnCombo", 3}}, "Column 3 cannot give both y and σ."},
        {{{"groupColumnCombo", 7}, {"useColumnCombo", 7}}, "Column 7 cannot give both the group and the use flag."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // New options for each case, so that nothing taken in one case can hide a failure in the
        // next.
        PointListOptions options;
        CImportPointsDlg dialog("station.txt", kStation, &options);
        Choose(dialog, "xColumnCombo", 2);
        Choose(dialog, "yColumnCombo", 3);
        for (const auto& [combo, column] : c.chosen)
            Choose(dialog, combo, column);
        // Only the verdict after the last choice counts. On the way there the dialog may pass
        // through states it refuses for another reason, such as σx without σy.
        EXPECT_EQ(Child<QLabel>(dialog, "verdict")->text().toStdString(), c.why);
        QPushButton* ok = Child<QPushButton>(dialog, "okButton");
        EXPECT_FALSE(ok->isEnabled());
        // Calling accept directly goes past the disabled button, so the dialog has to refuse the
        // choice itself and not rely on the button's state.
        dialog.accept();
        EXPECT_EQ(options.xColumn, PointListOptions::kNamedOrTwo) << "a refused choice was taken";
        // Undone, the choice is read again.
        for (const auto& [combo, column] : c.chosen)
            Choose(dialog, combo, 0);
        // x and y are still chosen at this point; only the extra columns went back to "(none)",
        // which is enough to make the lines readable.
        EXPECT_TRUE(ok->isEnabled());
    }
}

TEST(ImportPointsColumns, AHeadingThatNamesTheColumnsNeedsNoChoosing)
{
    // The file gives a correlation, the verdict a covariance: for K1 it is 0.5 * 0.5 * 0.5 =
    // 0.125, from ρxy and σ used for both axes.
    const std::string start = "id,x,y,s,rxy\nK1,1,7,0.5,0.5\nK2,2,6,0.25,0\n";
    PointListOptions options;
    CImportPointsDlg dialog("named.csv", start, &options);
    EXPECT_EQ(Child<QLabel>(dialog, "verdict")->text().toStdString(),
              "The lines shown give 2 points; line 1 is a header; x from column 2, y from column 3; the name from "
              "column 1, σ from column 4, ρxy from column 5. Found in the file: Comma, Point (1.5). The first "
              "point: \"K1\", x 1, y 7, σ 0.5, σxy 0.125.");
    // The heading fills no combo box: x and y stay unchosen there, so the columns beside them stay
    // disabled even though they are read.
    EXPECT_FALSE(Child<QComboBox>(dialog, "sigmaColumnCombo")->isEnabled());
}

TEST(ImportPointsColumns, ABadFieldOfAChosenColumnIsNamedWithItsLine)
{
    const struct {
        const char* combo;
        int column;
        const char* verdict;
    } cases[] = {
        {"sigmaColumnCombo", 1, "Line 1 is not a point: s is not a number. Found in the file: Blanks, Point (1.5)."},
        {"useColumnCombo", 6,
         "Line 1 is not a point: the use of point 1 must be 1 or 0 (yes or no, true or false, y or n), not \"A\". "
         "Found in the file: Blanks, Point (1.5)."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.combo);
        PointListOptions options;
        CImportPointsDlg dialog("station.txt", kStation, &options);
        Choose(dialog, "xColumnCombo", 2);
        Choose(dialog, "yColumnCombo", 3);
        Choose(dialog, c.combo, c.column);
        EXPECT_EQ(Child<QLabel>(dialog, "verdict")->text().toStdString(), c.verdict);
    }
}

} // namespace
