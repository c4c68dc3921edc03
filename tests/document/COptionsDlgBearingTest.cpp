// The line's held bearing in the Options dialog, driven headless.
#include "document/COptionsDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

// Each test gets settings the dialog reads when it is built and writes on OK, so results are read
// straight from them. The members are destroyed in reverse order: the spy first, then the dialog,
// and the settings it points to last.
class OptionsDialogBearing : public ::testing::Test {
protected:
    void Open(FitShape figure, FitMethod method = FitMethod::Orthogonal)
    {
        // Starting from default settings lets one test open several dialogs without values held
        // earlier carrying over. They must be complete before the dialog is built from them.
        settings = OptionsSettings();
        settings.figure = figure;
        settings.fit.method = method;
        dialog = std::make_unique<COptionsDlg>(&settings);
        finished = std::make_unique<QSignalSpy>(dialog.get(), &QDialog::finished);
        // The dialog has to be shown, because isVisible on one of its labels is false as long as
        // the window itself is hidden.
        dialog->show();
    }
    // Gives null where the figure has no row j, so the tests check for that before using a row
    // that may be absent.
    QCheckBox* Box(int j) const { return dialog->findChild<QCheckBox*>(QStringLiteral("holdBox%1").arg(j)); }
    QLineEdit* Value(int j) const { return dialog->findChild<QLineEdit*>(QStringLiteral("holdEdit%1").arg(j)); }
    QLabel* Problem() const { return dialog->findChild<QLabel*>(QStringLiteral("problemLabel")); }
    void Hold(int j, const char* text)
    {
        // Checking the box comes first: it enables the value beside it, and a disabled edit takes
        // no key presses.
        Box(j)->setChecked(true);
        Value(j)->selectAll();
        QTest::keyClick(Value(j), Qt::Key_Delete);
        QTest::keyClicks(Value(j), QString::fromLatin1(text));
    }
    void Ok() { dialog->findChild<QPushButton*>(QStringLiteral("okButton"))->click(); }

    OptionsSettings settings;
    std::unique_ptr<COptionsDlg> dialog;
    std::unique_ptr<QSignalSpy> finished;
};

constexpr int kBearing = DesignValues::kLineBearing;

TEST_F(OptionsDialogBearing, OnlyALineHasABearingToHold)
{
    Open(Line);
    ASSERT_NE(Box(kBearing), nullptr);
    // A line's row for the bearing has a label and a unit of its own; the tool tip is where the
    // user learns that radians are meant.
    EXPECT_EQ(Box(kBearing)->text(), QStringLiteral("Hold bearing at"));
    EXPECT_TRUE(Box(kBearing)->toolTip().contains(QStringLiteral("radians clockwise from north")));
    EXPECT_FALSE(Value(kBearing)->isEnabled());
    Box(kBearing)->setChecked(true);
    EXPECT_TRUE(Value(kBearing)->isEnabled());
    // The condition equations hold nothing, the bearing neither.
    dialog->findChild<QComboBox*>(QStringLiteral("methodCombo"))->setCurrentIndex(0);
    EXPECT_FALSE(Box(kBearing)->isEnabled());
    EXPECT_FALSE(Value(kBearing)->isEnabled());

    // The circle's third row is its radius, not a bearing.
    Open(Circle);
    EXPECT_EQ(Box(2)->text(), QStringLiteral("Hold circle radius at"));
}

TEST_F(OptionsDialogBearing, AHeldBearingIsStoredAndShownAgain)
{
    // 45 degrees clockwise from north, typed with a decimal comma.
    Open(Line);
    Hold(kBearing, "0,7853981633974483");
    Ok();
    ASSERT_EQ(finished->count(), 1);
    EXPECT_EQ(finished->at(0).at(0).toInt(), int(QDialog::Accepted));
    const DesignValues& line = settings.fit.designValues[Line];
    ASSERT_TRUE(line.held[kBearing].has_value());
    // atan(1) is pi / 4, the value of 45 degrees in radians. The typed digits must come back to it
    // within the tolerance for doubles.
    EXPECT_DOUBLE_EQ(*line.held[kBearing], std::atan(1.0));
    EXPECT_FALSE(line.held[0]);
    EXPECT_FALSE(line.held[1]);

    // Built directly and not with Open, which would reset the settings and lose the bearing just
    // stored. The value is shown with a decimal point although it was typed with a comma.
    dialog = std::make_unique<COptionsDlg>(&settings);
    EXPECT_TRUE(Box(kBearing)->isChecked());
    EXPECT_EQ(Value(kBearing)->text(), QStringLiteral("0.7853981633974483"));
}

// What the dialog refuses, as the command line's --hold refuses it: a
// bearing outside [0, pi) and a held gradient beside it.
TEST_F(OptionsDialogBearing, ABearingItCannotUseKeepsTheDialogOpenOnIt)
{
    // The range is half open, since a line turned by pi is the same line. 3.1416 is already
    // refused, as pi is 3.14159 and a little more.
    const char* const outOfRange =
        "The held value of the line bearing (bearing) must lie in [0, pi): radians clockwise from north.";
    const struct {
        const char* gradient;  // null: m is not held
        const char* bearing;
        const char* why;
        // The row that gets the focus. For a gradient and a bearing held together it is row 0, the
        // gradient, although the bearing was typed last.
        int focused;
    } entries[] = {
        {nullptr, "-0.1", outOfRange, kBearing},
        {nullptr, "3.1416", outOfRange, kBearing},
        {nullptr, "4", outOfRange, kBearing},
        {nullptr, "north", "The held value of the line bearing (bearing) must be a number.", kBearing},
        {"0.5", "1", "The gradient (m) and the bearing are one direction: hold or test only one of them.", 0},
    };
    for (const auto& entry : entries) {
        SCOPED_TRACE(entry.bearing);
        Open(Line);
        if (entry.gradient != nullptr)
            Hold(0, entry.gradient);
        Hold(kBearing, entry.bearing);
        Ok();
        EXPECT_EQ(finished->count(), 0);
        EXPECT_TRUE(Problem()->isVisible());
        EXPECT_EQ(Problem()->text().toStdString(), entry.why);
        EXPECT_EQ(dialog->focusWidget(), Value(entry.focused));
        // A refused OK stores nothing, not even the gradient 0.5, which is a fine number by
        // itself.
        EXPECT_TRUE(settings.fit.designValues[Line].Empty());
    }
    // The edges of the range: 0 is north, and just below pi is taken.
    for (const char* edge : {"0", "3.14159"}) {
        SCOPED_TRACE(edge);
        Open(Line);
        Hold(kBearing, edge);
        Ok();
        EXPECT_EQ(finished->count(), 1);
        // Asks whether a value is there, not what it is: a held bearing of 0 must not be mistaken
        // for a free one.
        EXPECT_TRUE(settings.fit.designValues[Line].held[kBearing].has_value());
    }
}

} // namespace
