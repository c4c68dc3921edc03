// The Options dialog's rows of the window: the angle unit and the check box
// that asks again before a click adds or removes a point. They show what
// they are handed, OK stores them as they are and Cancel leaves them, with
// either method.
#include "document/COptionsDlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

struct Case {
    AngleUnit unit;
    bool ask;
    FitMethod method;
};

class OptionsViewRows : public ::testing::TestWithParam<Case> {
protected:
    void Open(const OptionsSettings& initial)
    {
        settings = initial;
        dialog = std::make_unique<COptionsDlg>(&settings);
        dialog->show();
        unitCombo = dialog->findChild<QComboBox*>(QStringLiteral("angleUnitCombo"));
        askBox = dialog->findChild<QCheckBox*>(QStringLiteral("askClicksBox"));
        ASSERT_NE(unitCombo, nullptr);
        ASSERT_NE(askBox, nullptr);
    }
    void Press(const char* button) { dialog->findChild<QPushButton*>(QString::fromLatin1(button))->click(); }

    OptionsSettings settings;
    std::unique_ptr<COptionsDlg> dialog;
    QComboBox* unitCombo = nullptr;
    QCheckBox* askBox = nullptr;
};

TEST_P(OptionsViewRows, ShowWhatTheyAreGivenAndOkStoresTheOther)
{
    const Case c = GetParam();
    OptionsSettings initial;
    initial.angleUnit = c.unit;
    initial.askClicks = c.ask;
    initial.fit.method = c.method;
    Open(initial);
    EXPECT_EQ(askBox->text(), QStringLiteral("Ask before adding or removing a clicked point"));
    EXPECT_EQ(unitCombo->currentIndex(), int(c.unit));
    EXPECT_EQ(unitCombo->currentText(),
              c.unit == AngleUnit::Radians ? "Radians" : c.unit == AngleUnit::Degrees ? "Degrees" : "Gon");
    EXPECT_EQ(askBox->isChecked(), c.ask);
    EXPECT_TRUE(askBox->isEnabled());
    EXPECT_TRUE(unitCombo->isEnabled());

    // A click on the box turns it over; the next unit round.
    QTest::mouseClick(askBox, Qt::LeftButton, {}, askBox->rect().center());
    EXPECT_EQ(askBox->isChecked(), !c.ask);
    const AngleUnit next = AngleUnit((int(c.unit) + 1) % 3);
    unitCombo->setCurrentIndex(int(next));
    Press("okButton");
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(settings.askClicks, !c.ask);
    EXPECT_EQ(settings.angleUnit, next);
    // The rest is as it was.
    EXPECT_EQ(settings.fit, initial.fit);
    EXPECT_EQ(settings.decimals, initial.decimals);

    // Opened again on what OK stored, it shows that; Cancel keeps it.
    const OptionsSettings stored = settings;
    Open(stored);
    EXPECT_EQ(askBox->isChecked(), !c.ask);
    EXPECT_EQ(unitCombo->currentIndex(), int(next));
    askBox->setChecked(c.ask);
    unitCombo->setCurrentIndex(int(c.unit));
    Press("cancelButton");
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    EXPECT_TRUE(settings == stored);
}

TEST(OptionsDialogRows, NoRowLiesOverAnother)
{
    // The ellipse has the most hold rows; the robust estimation's and the
    // window's follow them.
    OptionsSettings settings;
    settings.figure = Ellipse;
    COptionsDlg dialog(&settings);
    dialog.show();
    QApplication::processEvents();
    std::vector<QWidget*> shown;
    for (QWidget* widget : dialog.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (widget->isVisible())
            shown.push_back(widget);
    ASSERT_GT(shown.size(), 20u);
    for (std::size_t i = 0; i < shown.size(); ++i)
        for (std::size_t j = i + 1; j < shown.size(); ++j)
            EXPECT_FALSE(shown[i]->geometry().intersects(shown[j]->geometry()))
                << shown[i]->objectName().toStdString() << " " << shown[j]->objectName().toStdString();
}

INSTANTIATE_TEST_SUITE_P(EachUnitAndMethod, OptionsViewRows,
                         ::testing::Values(Case{AngleUnit::Radians, true, FitMethod::Condition},
                                           Case{AngleUnit::Degrees, false, FitMethod::Condition},
                                           Case{AngleUnit::Gon, true, FitMethod::Orthogonal},
                                           Case{AngleUnit::Radians, false, FitMethod::Orthogonal}));

} // namespace
