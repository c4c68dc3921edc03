/*
 * Drives the dialog that gathers the settings for generated test points through its real controls,
 * and checks what ends up in the record it was given. The fixture owns the record, the dialog that
 * points to it and a spy on the finished signal; a test calls Open first, then finds controls by
 * object name, edits or clicks them, and ends with OK, Cancel or a key. Acceptance must close the
 * dialog once and store the entries, while refusal must leave it open with the record untouched.
 * The tests run from what is shown on opening, through accepted and refused entries, to the ways
 * of leaving.
 */
#include "document/CTestPointsDlg.h"

#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

const char* const kRadioNames[3] = {"lineRadio", "circleRadio", "ellipseRadio"};

// The parameters are compared byte by byte, which is stricter than ==: 0.0 and -0.0 count as
// different, and a NaN equals an identical NaN.
bool SameRecord(const TestPointsSettings& a, const TestPointsSettings& b)
{
    return a.figure == b.figure && a.count == b.count && a.errorLevel == b.errorLevel
        && std::memcmp(a.parameters, b.parameters, sizeof a.parameters) == 0;
}

// One dialog on its record, shown (off screen) so that "still open" can be
// told from "closed", and with a count of the times it finished.
class TestPointsDialog : public ::testing::Test {
protected:
    void Open(FitShape figure) { Open(TestPointsSettings::Defaults(figure)); }

    // May be called repeatedly in one test. Each call overwrites the shared record and replaces
    // both dialog and spy, so the finished count starts again at zero.
    void Open(const TestPointsSettings& record)
    {
        settings = record;
        dialog = std::make_unique<CTestPointsDlg>(&settings);
        // Attached before the dialog is shown, so that no finish can be missed.
        finished = std::make_unique<QSignalSpy>(dialog.get(), &QDialog::finished);
        dialog->show();
    }

    // Reports a missing control by its name. EXPECT is used because ASSERT returns without a value
    // and cannot stand in a function that returns one.
    template <typename T>
    T* Control(const char* name) const
    {
        T* control = dialog->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(control, nullptr) << name;
        return control;
    }

    QLineEdit* CountEdit() const { return Control<QLineEdit>("countEdit"); }
    // Rows count from 0 here but from 1 in the object names: row 2 is "parameter3Edit". The
    // temporary string lives until the lookup has returned, so its c_str() stays valid.
    QLineEdit* ParameterEdit(int row) const
    {
        return Control<QLineEdit>(("parameter" + std::to_string(row + 1) + "Edit").c_str());
    }
    QLabel* ParameterLabel(int row) const
    {
        return Control<QLabel>(("parameter" + std::to_string(row + 1) + "Label").c_str());
    }
    QRadioButton* Radio(int figure) const { return Control<QRadioButton>(kRadioNames[figure]); }
    QSlider* Slider() const { return Control<QSlider>("errorSlider"); }

    // A click on the round indicator, as a user makes it.
    void ClickRadio(int figure) const
    {
        QRadioButton* radio = Radio(figure);
        // Half the height serves as both x and y, which lands on the indicator at the left end: a
        // button 20 high is clicked at (10, 10), however long its text is.
        const int middle = radio->height() / 2;
        QTest::mouseClick(radio, Qt::LeftButton, {}, QPoint(middle, middle));
    }

    // click() runs the connected slots before it returns, so the outcome can be checked on the
    // next line without an event loop.
    void PressOk() { Control<QPushButton>("okButton")->click(); }

    // OK was pressed and refused: nothing closed, nothing written.
    void ExpectStillOpen(const TestPointsSettings& before)
    {
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(finished->count(), 0);
        EXPECT_TRUE(SameRecord(settings, before));
    }

    void ExpectAccepted()
    {
        EXPECT_FALSE(dialog->isVisible());
        // Has to be an ASSERT, since the next line reads the first recorded signal and there must
        // be one.
        ASSERT_EQ(finished->count(), 1);
        EXPECT_EQ(finished->at(0).at(0).toInt(), QDialog::Accepted);
    }

    // Declared before the dialog, which holds its address: members are destroyed in reverse order,
    // so the record outlives the dialog.
    TestPointsSettings settings;
    std::unique_ptr<CTestPointsDlg> dialog;
    std::unique_ptr<QSignalSpy> finished;
};

// What a parameter row should look like for one figure. The flag holds for the label and its edit
// alike.
struct RowLabel {
    const char* text;
    bool enabled;
};

// First index the figure, second the row. Rows the figure has no use for read "n/a" and are
// disabled, such as the last three for a line.
const RowLabel kLabels[3][5] = {
    {{"Line gradient", true}, {"Line Y-intercept", true},
     {"n/a", false}, {"n/a", false}, {"n/a", false}},
    {{"Circle centre X", true}, {"Circle centre Y", true},
     {"Circle radius", true}, {"n/a", false}, {"n/a", false}},
    {{"Ellipse centre X", true}, {"Ellipse centre Y", true},
     {"Ellipse major axis", true}, {"Ellipse minor axis", true},
     {"Ellipse rotation (radians)", true}},
};

TEST_F(TestPointsDialog, OpensWithTheCommandsFigureAndTheDefaults)
{
    // The same five texts are expected for all three figures, in disabled rows too.
    const char* const defaults[5] = {"0.000000", "100.000000", "50.000000", "25.000000", "0.500000"};
    for (FitShape figure : {Line, Circle, Ellipse}) {
        SCOPED_TRACE(figure);
        Open(figure);
        EXPECT_EQ(dialog->windowTitle(), "Generate test points");
        for (int other = 0; other < 3; ++other)
            EXPECT_EQ(Radio(other)->isChecked(), other == figure) << kRadioNames[other];
        EXPECT_EQ(CountEdit()->text(), "20");
        for (int row = 0; row < 5; ++row) {
            EXPECT_EQ(ParameterEdit(row)->text(), defaults[row]);
            EXPECT_EQ(ParameterLabel(row)->text(), kLabels[figure][row].text);
            EXPECT_EQ(ParameterLabel(row)->isEnabled(), kLabels[figure][row].enabled);
            EXPECT_EQ(ParameterEdit(row)->isEnabled(), kLabels[figure][row].enabled);
        }
        EXPECT_EQ(Slider()->minimum(), 0);
        EXPECT_EQ(Slider()->maximum(), 10);
        EXPECT_EQ(Slider()->value(), 1);
        EXPECT_EQ(Slider()->tickPosition(), QSlider::TicksBothSides);
        EXPECT_EQ(Slider()->tickInterval(), 1);
        EXPECT_EQ(Slider()->orientation(), Qt::Horizontal);
    }
}

TEST_F(TestPointsDialog, ShowsParametersWithSixDecimalsAndNoExponent)
{
    TestPointsSettings record;
    record.figure = Ellipse;
    record.count = -3;
    // Chosen for the format: 1e20 must be written out in full, and 1e-7 is too small for six
    // decimals and shows as 0.000000.
    const double values[5] = {1e20, -1.25, 1e-7, 123456.789, -2.5};
    std::memcpy(record.parameters, values, sizeof values);
    // A decimal comma in the user's locale must not reach the edits: OK
    // reads them back with a decimal point.
    const QLocale previous;
    // The German default needs to be in force just while the dialog is built and filled; it is put
    // back before the checks so that later tests are not affected.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    Open(record);
    QLocale::setDefault(previous);

    EXPECT_EQ(CountEdit()->text(), "-3");
    const char* const shown[5] = {"100000000000000000000.000000", "-1.250000", "0.000000",
                                  "123456.789000", "-2.500000"};
    for (int row = 0; row < 5; ++row)
        EXPECT_EQ(ParameterEdit(row)->text(), shown[row]) << row;
}

TEST_F(TestPointsDialog, SwitchingTheFigureRelabelsAndKeepsTheTexts)
{
    Open(Line);
    // setText works on a disabled edit as well, and the third row is disabled for a line. "7.5"
    // rather than "7.500000" would reveal a switch that formats the value anew.
    ParameterEdit(2)->setText("7.5");
    const QSize size = dialog->size();
    // Starting from the line, each step is a real change, and the third row goes enabled, enabled,
    // disabled, enabled.
    for (int figure : {2, 1, 0, 2}) {
        SCOPED_TRACE(figure);
        ClickRadio(figure);
        ASSERT_TRUE(Radio(figure)->isChecked());
        for (int row = 0; row < 5; ++row) {
            EXPECT_EQ(ParameterLabel(row)->text(), kLabels[figure][row].text);
            EXPECT_EQ(ParameterEdit(row)->isEnabled(), kLabels[figure][row].enabled);
            EXPECT_EQ(ParameterLabel(row)->isEnabled(), kLabels[figure][row].enabled);
        }
        EXPECT_EQ(ParameterEdit(2)->text(), "7.5");
        // The longest label must have been room from the start: a dialog
        // that jumps in size under the pointer is hard to use.
        EXPECT_EQ(dialog->size(), size);
    }
}

TEST_F(TestPointsDialog, OkWithTheDefaultsWritesThemAndTheChosenFigure)
{
    Open(Line);
    ClickRadio(Ellipse);
    PressOk();
    ExpectAccepted();
    // The record was opened with the line's defaults, so this also requires the parameters to come
    // back bit for bit from their six-decimal texts.
    TestPointsSettings expected = TestPointsSettings::Defaults(Ellipse);
    EXPECT_TRUE(SameRecord(settings, expected));
}

TEST_F(TestPointsDialog, OkWritesWhatWasEntered)
{
    struct Entry {
        const char* count;
        const char* parameters[5];
        int slider;
        std::int32_t expectedCount;
        double expected[5];
    };
    // A parameter is read as far as it makes a number: "12abc" gives 12, "4 5" gives 4 and "6,5"
    // gives 6. The count 10000000 is the highest accepted. The lowest is written as -2147483647 -
    // 1 because 2147483648 does not fit an int before the minus is applied.
    const Entry entries[] = {
        {"  35 ", {"1.5", "-2", "3e2", "0.25", "  -0.75"}, 0, 35, {1.5, -2, 300, 0.25, -0.75}},
        {"10000000", {"12abc", "4 5", "6,5", "+7", ".5"}, 10, 10000000, {12, 4, 6, 7, 0.5}},
        // No range is checked but the upper limit of the count.
        {"0", {"0", "0", "-50", "-25", "0"}, 5, 0, {0, 0, -50, -25, 0}},
        {"-5", {"0", "0", "0", "0", "0"}, 1, -5, {0, 0, 0, 0, 0}},
        {"-2147483648", {"0", "0", "0", "0", "0"}, 1, -2147483647 - 1, {0, 0, 0, 0, 0}},
    };
    for (const auto& entry : entries) {
        SCOPED_TRACE(entry.count);
        Open(Ellipse);
        CountEdit()->setText(entry.count);
        for (int row = 0; row < 5; ++row)
            ParameterEdit(row)->setText(entry.parameters[row]);
        Slider()->setValue(entry.slider);
        PressOk();
        ExpectAccepted();
        EXPECT_EQ(settings.figure, Ellipse);
        EXPECT_EQ(settings.count, entry.expectedCount);
        for (int row = 0; row < 5; ++row)
            EXPECT_EQ(settings.parameters[row], entry.expected[row]) << row;
        EXPECT_EQ(settings.errorLevel, entry.slider);
    }
}

// Left at 0 and Right at 10 must stay put, neither leaving the range nor wrapping round to the
// other end.
TEST_F(TestPointsDialog, SliderKeysReachBothEnds)
{
    Open(Circle);
    QTest::keyClick(Slider(), Qt::Key_Home);
    EXPECT_EQ(Slider()->value(), 0);
    QTest::keyClick(Slider(), Qt::Key_Left);
    EXPECT_EQ(Slider()->value(), 0);
    QTest::keyClick(Slider(), Qt::Key_End);
    QTest::keyClick(Slider(), Qt::Key_Right);
    EXPECT_EQ(Slider()->value(), 10);
    PressOk();
    ExpectAccepted();
    EXPECT_EQ(settings.errorLevel, 10);
}

TEST_F(TestPointsDialog, UnreadableCountKeepsTheDialogOpenSilently)
{
    // The count is read more strictly than the parameters: "12abc" and "+5" are refused here.
    // 2147483648 is one more than a 32-bit integer holds, so it counts as unreadable and gets no
    // tooltip.
    for (const char* text : {"", "   ", "abc", "12abc", "1.5", "+5", "1e3", "- 5", "2147483648"}) {
        SCOPED_TRACE(text);
        Open(Circle);
        const TestPointsSettings before = settings;
        CountEdit()->setText(text);
        PressOk();
        ExpectStillOpen(before);
        EXPECT_TRUE(CountEdit()->toolTip().isEmpty());
    }
}

TEST_F(TestPointsDialog, CountAboveTheLimitIsRefusedWithTheReasonInTheTooltip)
{
    // One above the limit, and the largest 32-bit value, which can still be read and therefore
    // gets the reason.
    for (const char* text : {"10000001", "2147483647"}) {
        SCOPED_TRACE(text);
        Open(Line);
        const TestPointsSettings before = settings;
        CountEdit()->setText(text);
        PressOk();
        ExpectStillOpen(before);
        EXPECT_TRUE(CountEdit()->toolTip().contains("10,000,000")) << CountEdit()->toolTip().toStdString();

        // Once the count is corrected the reason goes, and OK goes through.
        CountEdit()->selectAll();
        // Typed keys replace the selected text, and the tooltip must be gone before OK is pressed
        // again.
        QTest::keyClicks(CountEdit(), "100");
        EXPECT_TRUE(CountEdit()->toolTip().isEmpty());
        PressOk();
        ExpectAccepted();
        EXPECT_EQ(settings.count, 100);
    }
}

TEST_F(TestPointsDialog, UnreadableParameterKeepsTheDialogOpenSilently)
{
    // The ellipse is used because it enables all five rows. "." and "-" hold no digits, and
    // "1e999" is beyond the range of a double.
    for (int row = 0; row < 5; ++row) {
        for (const char* text : {"", "  ", "abc", ".", "-", "1e999"}) {
            SCOPED_TRACE(std::to_string(row) + " '" + text + "'");
            Open(Ellipse);
            const TestPointsSettings before = settings;
            ParameterEdit(row)->setText(text);
            PressOk();
            ExpectStillOpen(before);
        }
    }
}

TEST_F(TestPointsDialog, DisabledParametersAreReadButCannotHoldOkUp)
{
    // A value entered for the ellipse stays in its row when the line is
    // chosen, and is stored; text that is no number there keeps the record's
    // value instead of refusing OK at a field the user cannot reach.
    Open(Ellipse);
    ParameterEdit(2)->setText("80");
    ParameterEdit(3)->setText("abc");
    ParameterEdit(4)->setText("");
    ClickRadio(Line);
    PressOk();
    ExpectAccepted();
    EXPECT_EQ(settings.figure, Line);
    EXPECT_EQ(settings.parameters[2], 80);
    // 25 and 0.5 are the defaults the record was opened with; a failed reading must not store 0 in
    // their place.
    EXPECT_EQ(settings.parameters[3], 25);
    EXPECT_EQ(settings.parameters[4], 0.5);
}

TEST_F(TestPointsDialog, CancelLeavesTheRecordAsItWas)
{
    Open(Circle);
    const TestPointsSettings before = settings;
    ClickRadio(Ellipse);
    CountEdit()->setText("99");
    ParameterEdit(0)->setText("5");
    Slider()->setValue(7);
    Control<QPushButton>("cancelButton")->click();
    EXPECT_FALSE(dialog->isVisible());
    ASSERT_EQ(finished->count(), 1);
    EXPECT_EQ(finished->at(0).at(0).toInt(), QDialog::Rejected);
    EXPECT_TRUE(SameRecord(settings, before));

    // The close box and Escape go the same way.
    Open(Circle);
    CountEdit()->setText("99");
    // Closing a QDialog by its close box ends in reject(), so the result is the same as for
    // Cancel.
    dialog->close();
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    EXPECT_TRUE(SameRecord(settings, before));

    Open(Circle);
    CountEdit()->setText("99");
    QTest::keyClick(CountEdit(), Qt::Key_Escape);
    EXPECT_FALSE(dialog->isVisible());
    // The result can still be read because the fixture, not the closing, destroys the dialog.
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    EXPECT_TRUE(SameRecord(settings, before));
}

TEST_F(TestPointsDialog, ReturnInAnEditPressesOk)
{
    Open(Circle);
    CountEdit()->setText("42");
    QTest::keyClick(CountEdit(), Qt::Key_Return);
    ExpectAccepted();
    EXPECT_EQ(settings.count, 42);
}

TEST_F(TestPointsDialog, FigureOutsideTheThreeWaitsForAChoice)
{
    TestPointsSettings record;
    // A value without a radio button: none is checked, and the labels fall back to "Parameter 1"
    // to "Parameter 5".
    record.figure = FitShape(7);
    Open(record);
    for (int figure = 0; figure < 3; ++figure)
        EXPECT_FALSE(Radio(figure)->isChecked());
    for (int row = 0; row < 5; ++row)
        EXPECT_EQ(ParameterLabel(row)->text(), "Parameter " + QString::number(row + 1));

    PressOk();
    ExpectStillOpen(record);

    // Nothing but the figure changes between the two presses of OK, so the missing choice alone
    // was what held the first one up.
    ClickRadio(Circle);
    PressOk();
    ExpectAccepted();
    EXPECT_EQ(settings.figure, Circle);
}

} // namespace
