/*
 * Drives the Options dialog as a user does, with key presses, combo choices and button clicks, and
 * then checks the settings it was given. The fixture hands the dialog a pointer to its settings
 * and records the finished signal, so a test can tell accepted, rejected and still open apart. OK
 * either stores everything or, when a value cannot be used, stores nothing, shows the reason and
 * puts the focus on the field. A second fixture builds on the first with settings that already
 * have held and tested values. Open must come before any other helper, and each further Open
 * replaces the dialog and the pointers fetched from it.
 */
#include "document/COptionsDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <cmath>
#include <memory>

#include "document/IntegerUpDownEdit.h"
#include "engine/StatisticalTests.h"

namespace {

// The members are destroyed in reverse order, so the spy goes before the dialog and the dialog
// before the settings it points to.
class OptionsDialog : public ::testing::Test {
protected:
    void Open(std::int32_t initialVerbosity, std::int32_t initialDecimals)
    {
        OptionsSettings initial;
        initial.verbosity = initialVerbosity;
        initial.decimals = initialDecimals;
        Open(initial);
    }
    void Open(const OptionsSettings& initial)
    {
        // The copy is made before the dialog is built, because the dialog fills its fields from
        // the settings on construction. Assigning into the same object also keeps the references
        // verbosity and decimals valid.
        settings = initial;
        dialog = std::make_unique<COptionsDlg>(&settings);
        // A new spy for each dialog, so the count of finished signals starts at 0 again and Result
        // never sees those of an earlier one.
        finished = std::make_unique<QSignalSpy>(dialog.get(), &QDialog::finished);
        // Shown because the tests look at visibility and at the widget with the focus.
        dialog->show();
    }

    IntegerUpDownEdit* Edit(const char* name) const
    {
        auto* edit = dialog->findChild<IntegerUpDownEdit*>(QString::fromLatin1(name));
        EXPECT_NE(edit, nullptr) << name;
        return edit;
    }
    IntegerUpDownEdit* VerbosityEdit() const { return Edit("verbosityEdit"); }
    IntegerUpDownEdit* DecimalsEdit() const { return Edit("decimalsEdit"); }

    // Replaces the text the way a user does: select all, type.
    static void Type(IntegerUpDownEdit* edit, const char* text)
    {
        edit->selectAll();
        // Deleting is a step of its own because some tests type an empty text: keyClicks then
        // sends nothing, and the old text would stay, merely selected.
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, QString::fromLatin1(text));
    }

    void Press(const char* button)
    {
        dialog->findChild<QPushButton*>(QString::fromLatin1(button))->click();
    }

    int Result() const
    {
        // Exactly one signal is expected: none means the dialog is still open. In that case -1 is
        // returned, which is neither Accepted nor Rejected, instead of reading from an empty list.
        EXPECT_EQ(finished->count(), 1);
        return finished->isEmpty() ? -1 : finished->at(0).at(0).toInt();
    }

    QComboBox* MethodCombo() const { return dialog->findChild<QComboBox*>(QStringLiteral("methodCombo")); }
    // Inside this fixture and those built on it, this method hides the figure of the same name;
    // tests therefore write FitShape::Line or ::Line when they mean the figure.
    QLineEdit* Line(const char* name) const
    {
        auto* edit = dialog->findChild<QLineEdit*>(QString::fromLatin1(name));
        EXPECT_NE(edit, nullptr) << name;
        return edit;
    }
    static void Type(QLineEdit* edit, const char* text)
    {
        // As for the integer edits: the old text is deleted first, so that an empty text really
        // leaves the field empty.
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, QString::fromLatin1(text));
    }

    OptionsSettings settings;
    // Short names for two fields of settings. They are bound when the fixture is built, so
    // settings has to be declared before them.
    std::int32_t& verbosity = settings.verbosity;
    std::int32_t& decimals = settings.decimals;
    std::unique_ptr<COptionsDlg> dialog;
    std::unique_ptr<QSignalSpy> finished;
};

TEST_F(OptionsDialog, OpensWithTheSettingsAndTheArrowRanges)
{
    Open(3, 11);
    EXPECT_EQ(dialog->windowTitle(), "Options");
    EXPECT_EQ(VerbosityEdit()->text(), "3");
    EXPECT_EQ(DecimalsEdit()->text(), "11");
    // These ranges bind the arrow keys only; typed numbers outside them are stored as they are.
    EXPECT_EQ(VerbosityEdit()->arrowMinimum(), 0);
    EXPECT_EQ(VerbosityEdit()->arrowMaximum(), 10);
    EXPECT_EQ(DecimalsEdit()->arrowMinimum(), 1);
    EXPECT_EQ(DecimalsEdit()->arrowMaximum(), 12);
}

TEST_F(OptionsDialog, OkWithoutChangesKeepsBoth)
{
    Open(1, 6);
    Press("okButton");
    EXPECT_EQ(Result(), QDialog::Accepted);
    EXPECT_EQ(verbosity, 1);
    EXPECT_EQ(decimals, 6);
}

TEST_F(OptionsDialog, ArrowKeysStopAtTheEndsOfTheirRanges)
{
    struct Walk {
        const char* edit;
        std::int32_t start;
        Qt::Key key;
        int presses;
        const char* expected;
    };
    // Each walk has enough presses to run past the end, so a missing stop would show: three down
    // from 1 would give -2, twenty up from 1 would give 21. A single PageUp from 6 already reaches
    // 12.
    const Walk walks[] = {
        {"verbosityEdit", 1, Qt::Key_Down, 3, "0"},
        {"verbosityEdit", 1, Qt::Key_Up, 20, "10"},
        {"decimalsEdit", 6, Qt::Key_Down, 10, "1"},
        {"decimalsEdit", 6, Qt::Key_Up, 10, "12"},
        {"decimalsEdit", 6, Qt::Key_PageUp, 1, "12"},
    };
    for (const auto& walk : walks) {
        SCOPED_TRACE(std::string(walk.edit) + " " + std::to_string(walk.presses));
        // The start value goes into both fields, though only the one named in the walk is stepped
        // and checked.
        Open(walk.start, walk.start);
        IntegerUpDownEdit* edit = Edit(walk.edit);
        for (int i = 0; i < walk.presses; ++i)
            QTest::keyClick(edit, walk.key);
        EXPECT_EQ(edit->text(), walk.expected);
    }
}

TEST_F(OptionsDialog, ArrowsStartFromTypedValues)
{
    Open(1, 6);
    // Beyond the range the first step lands on its end.
    Type(DecimalsEdit(), "13");
    DecimalsEdit()->stepBy(-1);
    EXPECT_EQ(DecimalsEdit()->text(), "12");
    Type(VerbosityEdit(), "-4");
    // A plain step from -4 would give -3, which is still outside 0 to 10, so the result is moved
    // to the nearer end.
    VerbosityEdit()->stepBy(1);
    EXPECT_EQ(VerbosityEdit()->text(), "0");
    // Far beyond, no overflow on the way.
    Type(VerbosityEdit(), "2147483647");
    // One more than the largest 32-bit integer cannot be held in that type, so the step must be
    // limited before it is added or be done in a wider one.
    VerbosityEdit()->stepBy(1);
    EXPECT_EQ(VerbosityEdit()->text(), "10");
    // Text that is no integer: the arrows go on from the last value shown.
    VerbosityEdit()->stepBy(-3);
    // The last value shown was 10 - 3 = 7; the unreadable text leaves it in force, and one step up
    // gives 8.
    Type(VerbosityEdit(), "many");
    VerbosityEdit()->stepBy(1);
    EXPECT_EQ(VerbosityEdit()->text(), "8");
}

TEST_F(OptionsDialog, TypedValuesAreStoredAsTyped)
{
    struct Entry {
        const char* verbosity;
        const char* decimals;
        std::int32_t expectedVerbosity;
        std::int32_t expectedDecimals;
    };
    // 11, 13, -3 and 100 lie outside the arrow ranges and are stored all the same. Blanks around a
    // number and leading zeros do not count: " -3 " gives -3 and "007" gives 7.
    const Entry entries[] = {
        {"0", "1", 0, 1},
        {"11", "13", 11, 13},
        {" -3 ", "100", -3, 100},
        {"2", "007", 2, 7},
    };
    for (const auto& entry : entries) {
        SCOPED_TRACE(std::string(entry.verbosity) + " / " + entry.decimals);
        Open(1, 6);
        Type(VerbosityEdit(), entry.verbosity);
        Type(DecimalsEdit(), entry.decimals);
        // Typing is free: nothing was refused or corrected on the way.
        EXPECT_EQ(VerbosityEdit()->text(), entry.verbosity);
        EXPECT_EQ(DecimalsEdit()->text(), entry.decimals);
        Press("okButton");
        EXPECT_EQ(Result(), QDialog::Accepted);
        EXPECT_EQ(verbosity, entry.expectedVerbosity);
        EXPECT_EQ(decimals, entry.expectedDecimals);
    }
}

TEST_F(OptionsDialog, TextThatIsNoIntegerFallsBackToTheInitialValue)
{
    struct Entry {
        const char* verbosity;
        const char* decimals;
        std::int32_t expectedVerbosity;
        std::int32_t expectedDecimals;
    };
    // The two fields fall back separately: "4" with "2.5" stores 4 and the initial 6. A fraction,
    // trailing letters, a plus sign, a lone minus and a number too large for 32 bits all count as
    // no integer.
    const Entry entries[] = {
        {"", "2", 1, 2},
        {"abc", "", 1, 6},
        {"4", "2.5", 4, 6},
        {"3x", "+2", 1, 6},
        {"99999999999", "-", 1, 6},
    };
    for (const auto& entry : entries) {
        SCOPED_TRACE(std::string(entry.verbosity) + " / " + entry.decimals);
        // Settings other than the initial ones, to tell the fallback from
        // keeping the old value.
        Open(3, 9);
        Type(VerbosityEdit(), entry.verbosity);
        Type(DecimalsEdit(), entry.decimals);
        EXPECT_EQ(VerbosityEdit()->text(), entry.verbosity);
        EXPECT_EQ(DecimalsEdit()->text(), entry.decimals);
        Press("okButton");
        EXPECT_EQ(Result(), QDialog::Accepted);
        // The fallbacks are 1 and 6, not the 3 and 9 the dialog was opened with.
        EXPECT_EQ(verbosity, entry.expectedVerbosity);
        EXPECT_EQ(decimals, entry.expectedDecimals);
    }
}

TEST_F(OptionsDialog, CancelLeavesBothAsTheyWere)
{
    Open(3, 9);
    // On OK the empty text would become 1, and the arrow key below makes the decimals 10. Neither
    // may reach the settings after Cancel.
    Type(VerbosityEdit(), "");
    QTest::keyClick(DecimalsEdit(), Qt::Key_Up);
    Press("cancelButton");
    EXPECT_EQ(Result(), QDialog::Rejected);
    EXPECT_EQ(verbosity, 3);
    EXPECT_EQ(decimals, 9);

    Open(3, 9);
    Type(VerbosityEdit(), "5");
    // The key goes to the edit and not to the dialog, which shows that the edit lets Escape
    // through.
    QTest::keyClick(VerbosityEdit(), Qt::Key_Escape);
    EXPECT_EQ(Result(), QDialog::Rejected);
    EXPECT_EQ(verbosity, 3);
}

TEST_F(OptionsDialog, ReturnInAnEditPressesOk)
{
    Open(1, 6);
    Type(DecimalsEdit(), "3");
    // The edit has to pass Return on as well; the text typed just before must be stored without
    // the field losing the focus first.
    QTest::keyClick(DecimalsEdit(), Qt::Key_Return);
    EXPECT_EQ(Result(), QDialog::Accepted);
    EXPECT_EQ(decimals, 3);
}

TEST_F(OptionsDialog, OffersTheTwoMethodsWithTheConditionEquationsFirst)
{
    Open(1, 6);
    ASSERT_NE(MethodCombo(), nullptr);
    ASSERT_EQ(MethodCombo()->count(), 2);
    EXPECT_EQ(MethodCombo()->itemText(0), "Condition equations");
    EXPECT_EQ(MethodCombo()->itemText(1), "Orthogonal distances");
    // The position in the list decides the method: the tests choose the orthogonal distances by
    // index 1 throughout.
    EXPECT_EQ(MethodCombo()->currentIndex(), 0);
    EXPECT_EQ(Line("sigmaEdit")->text(), "1");
    EXPECT_EQ(Line("alphaEdit")->text(), "0.05");
    EXPECT_EQ(Line("alphaOutlierEdit")->text(), "0.001");
    // They only count for the orthogonal distances.
    EXPECT_FALSE(Line("sigmaEdit")->isEnabled());
    EXPECT_FALSE(Line("alphaEdit")->isEnabled());
    EXPECT_FALSE(Line("alphaOutlierEdit")->isEnabled());
    MethodCombo()->setCurrentIndex(1);
    EXPECT_TRUE(Line("sigmaEdit")->isEnabled());
    EXPECT_TRUE(Line("alphaEdit")->isEnabled());
    EXPECT_TRUE(Line("alphaOutlierEdit")->isEnabled());
}

TEST_F(OptionsDialog, StoresTheMethodAndTheTestSettings)
{
    // The last two members have defaults, so a row that is not about the outlier level can leave
    // them out.
    struct Entry {
        const char* sigma;
        const char* alpha;
        double expectedSigma;
        double expectedAlpha;
        const char* alphaOutlier = "0.001";
        double expectedAlphaOutlier = 0.001;
    };
    // Rows mix a decimal point with a decimal comma, exponents, surrounding blanks and a missing
    // leading zero, as ".05" does. All of them have to end as ordinary doubles.
    const Entry entries[] = {
        {"0.005", "0.01", 0.005, 0.01},
        {" 2e-3 ", "0,1", 0.002, 0.1, "0,05", 0.05},
        {"1,5", ".05", 1.5, 0.05, " 1e-4 ", 1e-4},
        // Far below the rounding of 1 - alpha: the test still has its value.
        {"1", "1e-20", 1, 1e-20, "1e-20", 1e-20},
        {"1", "1e-300", 1, 1e-300},
        // A sign of "+", as a points file and the command line take it.
        {"+0.5", "+0,01", 0.5, 0.01, "+1e-3", 1e-3},
    };
    for (const auto& entry : entries) {
        SCOPED_TRACE(std::string(entry.sigma) + " / " + entry.alpha);
        Open(1, 6);
        // The method is switched before typing, because the three fields are disabled for the
        // condition equations and would take no keys.
        MethodCombo()->setCurrentIndex(1);
        Type(Line("sigmaEdit"), entry.sigma);
        Type(Line("alphaEdit"), entry.alpha);
        Type(Line("alphaOutlierEdit"), entry.alphaOutlier);
        Press("okButton");
        EXPECT_EQ(Result(), QDialog::Accepted);
        EXPECT_EQ(settings.fit.method, FitMethod::Orthogonal);
        EXPECT_DOUBLE_EQ(settings.fit.aprioriSigma, entry.expectedSigma);
        EXPECT_DOUBLE_EQ(settings.fit.alpha, entry.expectedAlpha);
        EXPECT_DOUBLE_EQ(settings.fit.alphaOutlier, entry.expectedAlphaOutlier);
        // A level as small as 1e-20 is lost when 1 - alpha is formed in doubles, which gives
        // exactly 1. A critical value computed that way would be infinite.
        EXPECT_TRUE(std::isfinite(OutlierCriticalValue(settings.fit.alphaOutlier)));
        // What the dialog takes, the global test can use: a sum of squares
        // far inside its limit passes against a finite critical value.
        const double sigma = settings.fit.aprioriSigma;
        // The sum of squares grows with sigma, so its ratio to sigma squared is 1 in each row: for
        // 0.005 both are 0.000025. The row's alpha alone then decides the critical value.
        const GlobalTest test = GlobalModelTest(sigma * sigma, 10, sigma, settings.fit.alpha);
        EXPECT_TRUE(std::isfinite(test.critical)) << test.critical;
        EXPECT_TRUE(test.passed);
    }

    // Back to the condition equations; the orthogonal settings stay.
    OptionsSettings orthogonal;
    // Values that differ from the defaults, so that settings kept can be told from settings reset.
    orthogonal.fit.method = FitMethod::Orthogonal;
    orthogonal.fit.aprioriSigma = 0.25;
    orthogonal.fit.alpha = 0.001;
    Open(orthogonal);
    EXPECT_EQ(MethodCombo()->currentIndex(), 1);
    EXPECT_EQ(Line("sigmaEdit")->text(), "0.25");
    EXPECT_EQ(Line("alphaEdit")->text(), "0.001");
    MethodCombo()->setCurrentIndex(0);
    Press("okButton");
    EXPECT_EQ(Result(), QDialog::Accepted);
    EXPECT_EQ(settings.fit.method, FitMethod::Condition);
    // Compared exactly, since the shown texts "0.25" and "0.001" were never changed and stand for
    // the very values given.
    EXPECT_EQ(settings.fit.aprioriSigma, 0.25);
    EXPECT_EQ(settings.fit.alpha, 0.001);
}

TEST_F(OptionsDialog, ATestSettingItCannotUseKeepsTheDialogOpenAndSaysWhy)
{
    struct Entry {
        const char* sigma;
        const char* alpha;
        // The edit expected to have the focus after the refused OK; it also selects which setting
        // is spoilt further down to get the expected sentence.
        const char* field;
        const char* alphaOutlier = "0.001";
    };
    // Besides values out of range there are texts a lenient parser would take: "inf", the
    // hexadecimal "0x1p3", "1 2" with its second number, and "1,000.5" with both marks. Each has
    // to be refused as a whole.
    const Entry entries[] = {
        {"0", "0.05", "sigmaEdit"},    {"-1", "0.05", "sigmaEdit"}, {"abc", "0.05", "sigmaEdit"},
        {"inf", "0.05", "sigmaEdit"},  {"", "0.05", "sigmaEdit"},   {"1.0.0", "0.05", "sigmaEdit"},
        {"1", "0", "alphaEdit"},       {"1", "1", "alphaEdit"},     {"1", "5%", "alphaEdit"},
        {"1", "1,000.5", "alphaEdit"}, {"++1", "0.05", "sigmaEdit"}, {"0x1p3", "0.05", "sigmaEdit"},
        {"1 2", "0.05", "sigmaEdit"},
        {"1", "0.05", "alphaOutlierEdit", "0"},   {"1", "0.05", "alphaOutlierEdit", "1"},
        {"1", "0.05", "alphaOutlierEdit", "-1e-3"}, {"1", "0.05", "alphaOutlierEdit", "x"},
        {"1", "0.05", "alphaOutlierEdit", ""},
    };
    for (const auto& entry : entries) {
        SCOPED_TRACE(std::string(entry.sigma) + " / " + entry.alpha);
        OptionsSettings initial;
        // Verbosity opens at 3 and is changed to 2 below. That is a valid change which must wait
        // until the faulty field is mended.
        initial.verbosity = 3;
        Open(initial);
        MethodCombo()->setCurrentIndex(1);
        Type(VerbosityEdit(), "2");
        Type(Line("sigmaEdit"), entry.sigma);
        Type(Line("alphaEdit"), entry.alpha);
        Type(Line("alphaOutlierEdit"), entry.alphaOutlier);
        Press("okButton");
        // No signal at all: the dialog was neither accepted nor rejected, so the user can go on in
        // it.
        EXPECT_EQ(finished->count(), 0);
        auto* problem = dialog->findChild<QLabel*>(QStringLiteral("problemLabel"));
        ASSERT_NE(problem, nullptr);
        EXPECT_TRUE(problem->isVisible());
        EXPECT_FALSE(problem->text().isEmpty());
        EXPECT_EQ(dialog->focusWidget(), Line(entry.field));
        // Nothing was stored, not even the fields that were fine.
        EXPECT_EQ(settings.verbosity, 3);
        EXPECT_EQ(settings.fit.aprioriSigma, 1);
        EXPECT_EQ(settings.fit.alpha, 0.05);
        EXPECT_EQ(settings.fit.alphaOutlier, 0.001);
        // The reason is the settings' own, for the field focused.
        FitSettings wrong;
        // One setting is made 0, which none of the three may be, and the other two stay valid.
        // IsValid then gives the sentence for that field, and the dialog must show the same one
        // even where the text was no number, as "5%".
        wrong.aprioriSigma = std::string(entry.field) == "sigmaEdit" ? 0 : 1;
        wrong.alpha = std::string(entry.field) == "alphaEdit" ? 0 : 0.05;
        wrong.alphaOutlier = std::string(entry.field) == "alphaOutlierEdit" ? 0 : 0.001;
        std::string why;
        ASSERT_FALSE(wrong.IsValid(&why));
        EXPECT_EQ(problem->text().toStdString(), why);

        // Mended, OK goes through.
        Type(Line(entry.field), "0.5");
        // 0.5 is a usable value for sigma and for both levels, so one text mends whichever field
        // was at fault. It is still the same dialog, and Result checks that it finished just once.
        Press("okButton");
        EXPECT_EQ(Result(), QDialog::Accepted);
        EXPECT_EQ(settings.verbosity, 2);
    }

    // With several fields at fault the first is focused, then the next.
    Open(1, 6);
    MethodCombo()->setCurrentIndex(1);
    // Two fields are wrong at once, and sigma comes before the outlier level in the checks.
    Type(Line("sigmaEdit"), "0");
    Type(Line("alphaOutlierEdit"), "2");
    Press("okButton");
    EXPECT_EQ(dialog->focusWidget(), Line("sigmaEdit"));
    Type(Line("sigmaEdit"), "1");
    Press("okButton");
    // Mending sigma alone is not enough: the second OK must find the other fault and keep the
    // dialog open again.
    EXPECT_EQ(finished->count(), 0);
    EXPECT_EQ(dialog->focusWidget(), Line("alphaOutlierEdit"));
    Type(Line("alphaOutlierEdit"), "0.01");
    Press("okButton");
    EXPECT_EQ(Result(), QDialog::Accepted);
    EXPECT_EQ(settings.fit.alphaOutlier, 0.01);

    // For the condition equations the disabled fields are not read at all.
    Open(1, 6);
    MethodCombo()->setCurrentIndex(1);
    // Typed while the field is enabled and left in it when the method changes back; OK must then
    // succeed and keep the old sigma of 1.
    Type(Line("sigmaEdit"), "nonsense");
    MethodCombo()->setCurrentIndex(0);
    Press("okButton");
    EXPECT_EQ(Result(), QDialog::Accepted);
    EXPECT_EQ(settings.fit.aprioriSigma, 1);
}

TEST_F(OptionsDialog, ChoosesTheOutlierTestAndItsPower)
{
    OptionsSettings initial;
    initial.fit.method = FitMethod::Orthogonal;
    // Neither the outlier test nor the power is the default here, so the checks below show that
    // both come from the settings.
    initial.fit.outlierTest = OutlierTest::Sidak;
    initial.fit.power = 0.9;
    Open(initial);
    auto* combo = dialog->findChild<QComboBox*>(QStringLiteral("outlierTestCombo"));
    ASSERT_NE(combo, nullptr);
    ASSERT_EQ(combo->count(), 3);
    EXPECT_TRUE(combo->itemText(0).startsWith("Baarda"));
    EXPECT_TRUE(combo->itemText(1).startsWith("Pope"));
    EXPECT_TRUE(combo->itemText(2).startsWith("Sidak"));
    EXPECT_EQ(combo->currentIndex(), 2);
    EXPECT_EQ(Line("powerEdit")->text(), "0.9");

    // A power it cannot use keeps the dialog open on that field, with the
    // settings' own sentence.
    combo->setCurrentIndex(1);
    // Both ends of the range are excluded, so 0 and 1 are refused like a negative number or no
    // number. All five texts go through the same dialog, which must stay usable after each
    // refusal.
    for (const char* bad : {"1", "0", "-0.5", "x", ""}) {
        SCOPED_TRACE(bad);
        Type(Line("powerEdit"), bad);
        Press("okButton");
        EXPECT_EQ(finished->count(), 0);
        EXPECT_EQ(dialog->focusWidget(), Line("powerEdit"));
        EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("problemLabel"))->text().toStdString(),
                  "The power of the outlier test must be a number between 0 and 1, such as 0.80.");
        // The combo box already shows Pope, but the settings keep Sidak until an OK succeeds.
        EXPECT_EQ(settings.fit.outlierTest, OutlierTest::Sidak);
    }
    Type(Line("powerEdit"), "0,95");
    Press("okButton");
    EXPECT_EQ(Result(), QDialog::Accepted);
    EXPECT_EQ(settings.fit.outlierTest, OutlierTest::Pope);
    EXPECT_EQ(settings.fit.power, 0.95);

    // The defaults, and both only for the orthogonal distances.
    Open(1, 6);
    // Fetched again, because Open has replaced the dialog and the combo box of the earlier one no
    // longer exists.
    combo = dialog->findChild<QComboBox*>(QStringLiteral("outlierTestCombo"));
    EXPECT_EQ(combo->currentIndex(), 0);
    EXPECT_EQ(Line("powerEdit")->text(), "0.8");
    EXPECT_FALSE(combo->isEnabled());
    EXPECT_FALSE(Line("powerEdit")->isEnabled());
    MethodCombo()->setCurrentIndex(1);
    EXPECT_TRUE(combo->isEnabled());
    EXPECT_TRUE(Line("powerEdit")->isEnabled());
    combo->setCurrentIndex(2);
    // Sidak is chosen while the box is enabled, then the method goes back. The choice made in the
    // disabled box is not taken, and the stored test stays Baarda.
    MethodCombo()->setCurrentIndex(0);
    Press("okButton");
    EXPECT_EQ(Result(), QDialog::Accepted);
    EXPECT_EQ(settings.fit.outlierTest, OutlierTest::Baarda);
}

} // namespace

namespace {

// Held values: a hold box and a value for each unknown of the figure the
// settings name, taken only with the orthogonal method and as IsValid
// takes them.
class OptionsDialogHolds : public OptionsDialog {
protected:
    // Whatever figure is opened, the circle has a tested radius of 3 and the ellipse a held
    // rotation of 0.5. With these a test can see whether OK touches the values of a figure that is
    // not on show.
    void OpenFor(FitShape figure, FitMethod method = FitMethod::Orthogonal)
    {
        OptionsSettings initial;
        initial.figure = figure;
        initial.fit.method = method;
        initial.fit.designValues[Circle].tested[2] = 3;
        initial.fit.designValues[Ellipse].held[4] = 0.5;
        Open(initial);
    }
    QCheckBox* Box(int j) const
    {
        // Null where the figure has no such row; the test of the rows relies on that.
        return dialog->findChild<QCheckBox*>(QStringLiteral("holdBox%1").arg(j));
    }
    QLineEdit* Value(int j) const { return dialog->findChild<QLineEdit*>(QStringLiteral("holdEdit%1").arg(j)); }
};

TEST_F(OptionsDialogHolds, ARowForEachUnknownOfTheFigure)
{
    const struct {
        FitShape figure;
        int rows;
        const char* first;
    } figures[] = {{FitShape::Line, 3, "Hold line gradient at"}, {Circle, 3, "Hold centre X at"}, {Ellipse, 5, "Hold centre X at"}};
    for (const auto& f : figures) {
        OpenFor(f.figure);
        // Runs to 5 for all figures, so that the rows that must be absent are checked as well: for
        // a circle, rows 3 and 4.
        for (int j = 0; j < 5; ++j)
            EXPECT_EQ(Box(j) != nullptr, j < f.rows) << f.figure << " " << j;
        EXPECT_EQ(Box(0)->text(), f.first);
        EXPECT_EQ(Value(f.rows - 1) != nullptr, true);
        dialog.reset();
    }
    // The held rotation of the ellipse shows as it is.
    OpenFor(Ellipse);
    EXPECT_TRUE(Box(4)->isChecked());
    EXPECT_EQ(Value(4)->text(), "0.5");
    EXPECT_TRUE(Value(4)->isEnabled());
    // Row 3 is not held, so its value is disabled although the method allows holding.
    EXPECT_FALSE(Value(3)->isEnabled());
    // The condition equations hold nothing.
    MethodCombo()->setCurrentIndex(0);
    EXPECT_FALSE(Box(4)->isEnabled());
    EXPECT_FALSE(Value(4)->isEnabled());
}

// Every row has a place of its own: the hold rows of any figure, and the
// rows below them, never share one.
TEST_F(OptionsDialogHolds, NoTwoControlsShareAPlace)
{
    // The global names are spelled out because the fixture's own Line method would be found first.
    for (const FitShape figure : {FitShape(::Line), FitShape(::Circle), FitShape(::Ellipse)}) {
        SCOPED_TRACE(int(figure));
        OpenFor(figure);
        dialog->adjustSize();
        // Size and positions are only final once the pending layout events have run; before that,
        // the rectangles compared below could be stale.
        QCoreApplication::processEvents();
        std::vector<QWidget*> shown;
        // Direct children only: a part inside a compound control lies within its parent and would
        // count as sharing its place. Of these, labels, edits, combo boxes and check boxes are
        // compared if visible.
        for (QWidget* child : dialog->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            if (child->isVisible() && (qobject_cast<QLabel*>(child) || qobject_cast<QLineEdit*>(child) ||
                                       qobject_cast<QComboBox*>(child) || qobject_cast<QCheckBox*>(child) ||
                                       qobject_cast<IntegerUpDownEdit*>(child)))
                shown.push_back(child);
        // Without a lower limit the test would pass for an empty list, as there would be no pair
        // to compare.
        ASSERT_GT(shown.size(), 10u);
        for (std::size_t i = 0; i < shown.size(); ++i)
            for (std::size_t j = i + 1; j < shown.size(); ++j)
                EXPECT_FALSE(shown[i]->geometry().intersects(shown[j]->geometry()))
                    << shown[i]->objectName().toStdString() << " \"" << shown[i]->property("text").toString().toStdString()
                    << "\" and " << shown[j]->objectName().toStdString() << " \""
                    << shown[j]->property("text").toString().toStdString() << "\"";
    }
}

TEST_F(OptionsDialogHolds, OkStoresTheHeldValuesOfTheFigure)
{
    OpenFor(Circle);
    Box(2)->setChecked(true);
    EXPECT_TRUE(Value(2)->isEnabled());
    // The box was checked first, as the value is disabled until then and the keys would be lost.
    Type(Value(2), "4,5");
    Press("okButton");
    ASSERT_EQ(Result(), QDialog::Accepted);
    const DesignValues& circle = settings.fit.designValues[Circle];
    EXPECT_EQ(circle.held[2], 4.5);
    EXPECT_FALSE(circle.held[0]);
    // A held value is tested no longer; the other figure's are as they were.
    EXPECT_FALSE(circle.tested[2]);
    // The dialog showed the circle, so the ellipse's rotation must survive an OK it had no row
    // for.
    EXPECT_EQ(settings.fit.designValues[Ellipse].held[4], 0.5);

    // Unchecked, it is free again.
    OpenFor(Ellipse);
    Box(4)->setChecked(false);
    Press("okButton");
    ASSERT_EQ(Result(), QDialog::Accepted);
    // It was held at 0.5 when the dialog opened; clearing the box must empty the stored value and
    // not merely hide it.
    EXPECT_FALSE(settings.fit.designValues[Ellipse].held[4]);
}

TEST_F(OptionsDialogHolds, AValueItCannotUseKeepsTheDialogOpenOnIt)
{
    // The radius must be above 0, while a centre coordinate may be any number, so row 1 fails only
    // for text that is no number.
    const struct {
        int unknown;
        const char* text;
        const char* why;
    } entries[] = {
        {2, "-4", "The held value of the circle radius (r) must be greater than 0."},
        {2, "", "The held value of the circle radius (r) must be a number."},
        {1, "abc", "The held value of the circle centre Y (yc) must be a number."},
    };
    for (const auto& entry : entries) {
        SCOPED_TRACE(entry.text);
        OpenFor(Circle);
        // Row 0 gets a usable value in each case. It shows that the focus skips a good row and
        // that the good value is not stored alone.
        Box(0)->setChecked(true);
        Type(Value(0), "5");
        Box(entry.unknown)->setChecked(true);
        Type(Value(entry.unknown), entry.text);
        Press("okButton");
        EXPECT_EQ(finished->count(), 0);
        EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("problemLabel"))->text(), entry.why);
        EXPECT_EQ(dialog->focusWidget(), Value(entry.unknown));
        EXPECT_FALSE(settings.fit.designValues[Circle].held[0]);
        dialog.reset();
    }
    // Every unknown held: the first value is focused.
    OpenFor(FitShape::Line);
    // The loop stops before the bearing row: rows 0 and 1 already fix the line, and a bearing held
    // beside the gradient would be refused for a different reason.
    for (int j = 0; j < 2; ++j) {
        Box(j)->setChecked(true);
        Type(Value(j), "1");
    }
    Press("okButton");
    EXPECT_EQ(finished->count(), 0);
    EXPECT_EQ(dialog->focusWidget(), Value(0));
}

TEST_F(OptionsDialogHolds, TheConditionEquationsClearEveryHeldAndTestedValue)
{
    OpenFor(Circle);
    Box(2)->setChecked(true);
    Type(Value(2), "4");
    // The switch comes after a value was typed, so there is a checked box with a number in it that
    // must not be stored.
    MethodCombo()->setCurrentIndex(0);
    Press("okButton");
    ASSERT_EQ(Result(), QDialog::Accepted);
    // All figures are checked, not just the circle on show: the ellipse's held rotation and the
    // circle's tested radius from OpenFor have to go too.
    for (const DesignValues& values : settings.fit.designValues)
        EXPECT_TRUE(values.Empty());
    EXPECT_TRUE(settings.fit.IsValid(nullptr));
}

TEST_F(OptionsDialog, RobustEstimationRowsShowAndStoreTheirSettings)
{
    OptionsSettings initial;
    initial.fit.robust = RobustMethod::Lmeds;
    initial.fit.reweight = Reweighting::Danish;
    // The largest unsigned 64-bit number. A signed integer or a double on the way between setting
    // and text would change it.
    initial.fit.seed = 18446744073709551615ull;
    initial.fit.robustThreshold = 0.25;
    Open(initial);
    auto* robust = dialog->findChild<QComboBox*>(QStringLiteral("robustCombo"));
    auto* reweight = dialog->findChild<QComboBox*>(QStringLiteral("reweightCombo"));
    ASSERT_NE(robust, nullptr);
    ASSERT_NE(reweight, nullptr);
    // Both lists have "none" out of the way at lower positions: index 2 stands for Lmeds and for
    // Danish, index 1 for Msac and for Huber, as the stored values below show.
    EXPECT_EQ(robust->currentIndex(), 2);
    EXPECT_EQ(reweight->currentIndex(), 2);
    EXPECT_EQ(Line("seedEdit")->text(), QStringLiteral("18446744073709551615"));
    EXPECT_EQ(Line("thresholdEdit")->text(), QStringLiteral("0.25"));
    // Enabled for the condition equations too, and taken with them.
    EXPECT_TRUE(Line("seedEdit")->isEnabled());
    robust->setCurrentIndex(1);
    reweight->setCurrentIndex(1);
    Type(Line("seedEdit"), "42");
    Type(Line("thresholdEdit"), "0,5");
    Press("okButton");
    EXPECT_EQ(Result(), QDialog::Accepted);
    EXPECT_EQ(settings.fit.robust, RobustMethod::Msac);
    EXPECT_EQ(settings.fit.reweight, Reweighting::Huber);
    EXPECT_EQ(settings.fit.seed, 42u);
    EXPECT_EQ(settings.fit.robustThreshold, 0.5);

    // A bad seed or threshold keeps the dialog open on its field, and Cancel
    // then leaves everything as it was.
    const char* const bad[][2] = {
        {"seedEdit", "-1"}, {"seedEdit", "18446744073709551616"}, {"seedEdit", "1.5"},
        {"thresholdEdit", "-0.1"}, {"thresholdEdit", "far"},
    };
    // The second seed is 2 to the power 64, one more than the largest that fits, and must be
    // refused instead of wrapping round to 0. A negative threshold fails like one that is no
    // number.
    for (const auto& [field, text] : bad) {
        SCOPED_TRACE(std::string(field) + " " + text);
        Open(initial);
        Type(Line(field), text);
        Press("okButton");
        EXPECT_EQ(finished->count(), 0);
        EXPECT_EQ(dialog->focusWidget(), Line(field));
        EXPECT_FALSE(dialog->findChild<QLabel*>(QStringLiteral("problemLabel"))->isHidden());
        Press("cancelButton");
        EXPECT_EQ(Result(), QDialog::Rejected);
        // The whole settings are compared, so a change to any field the equality covers would
        // show, not just one to the seed or the threshold.
        EXPECT_TRUE(settings == initial);
    }
}

// The check box of variance components by group: stored with the
// orthogonal method, off and disabled with the condition equations, and
// refused together with robust estimation.
TEST_F(OptionsDialog, VarianceComponentsBoxGoesWithTheOrthogonalMethodOnly)
{
    struct Case {
        int method;
        int robust;
        bool accepted;
        bool stored;
    };
    // The rows are the orthogonal method alone, which stores the box; the condition equations,
    // where OK succeeds but the box is dropped; and the orthogonal method with a robust estimator,
    // which is refused.
    const Case cases[] = {{1, 0, true, true}, {0, 0, true, false}, {1, 1, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.method) + " " + std::to_string(c.robust));
        Open(OptionsSettings());
        auto* box = dialog->findChild<QCheckBox*>(QStringLiteral("varianceComponentsBox"));
        ASSERT_NE(box, nullptr);
        EXPECT_FALSE(box->isChecked());
        MethodCombo()->setCurrentIndex(c.method);
        EXPECT_EQ(box->isEnabled(), c.method == 1);
        // setChecked works on a disabled box too. In the second case the box is therefore checked
        // while the condition equations are chosen, and OK has to go by the method and not by the
        // check mark.
        box->setChecked(true);
        dialog->findChild<QComboBox*>(QStringLiteral("robustCombo"))->setCurrentIndex(c.robust);
        Press("okButton");
        EXPECT_EQ(finished->count(), c.accepted ? 1 : 0);
        if (!c.accepted) {
            // The focus goes to the check box and not to the robust combo box, although that one
            // was changed last.
            EXPECT_EQ(dialog->focusWidget(), box);
            EXPECT_FALSE(dialog->findChild<QLabel*>(QStringLiteral("problemLabel"))->isHidden());
            Press("cancelButton");
        }
        // After the refused case this is read following Cancel, so it also shows that the failed
        // OK had stored nothing.
        EXPECT_EQ(settings.fit.varianceComponents, c.stored);
    }
    // It opens as the settings have it.
    OptionsSettings on;
    on.fit.method = FitMethod::Orthogonal;
    on.fit.varianceComponents = true;
    Open(on);
    EXPECT_TRUE(dialog->findChild<QCheckBox*>(QStringLiteral("varianceComponentsBox"))->isChecked());
    Press("okButton");
    // An OK without any change must give back equal settings: every number that went through a
    // text field has to return as the same double.
    EXPECT_TRUE(settings == on);
}

} // namespace
