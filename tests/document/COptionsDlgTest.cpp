#include "document/COptionsDlg.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

#include "document/IntegerUpDownEdit.h"

namespace {

class OptionsDialog : public ::testing::Test {
protected:
    void Open(std::int32_t initialVerbosity, std::int32_t initialDecimals)
    {
        verbosity = initialVerbosity;
        decimals = initialDecimals;
        dialog = std::make_unique<COptionsDlg>(&verbosity, &decimals);
        finished = std::make_unique<QSignalSpy>(dialog.get(), &QDialog::finished);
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
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, QString::fromLatin1(text));
    }

    void Press(const char* button)
    {
        dialog->findChild<QPushButton*>(QString::fromLatin1(button))->click();
    }

    int Result() const
    {
        EXPECT_EQ(finished->count(), 1);
        return finished->isEmpty() ? -1 : finished->at(0).at(0).toInt();
    }

    std::int32_t verbosity = 0;
    std::int32_t decimals = 0;
    std::unique_ptr<COptionsDlg> dialog;
    std::unique_ptr<QSignalSpy> finished;
};

TEST_F(OptionsDialog, OpensWithTheSettingsAndTheArrowRanges)
{
    Open(3, 11);
    EXPECT_EQ(dialog->windowTitle(), "Options");
    EXPECT_EQ(VerbosityEdit()->text(), "3");
    EXPECT_EQ(DecimalsEdit()->text(), "11");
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
    const Walk walks[] = {
        {"verbosityEdit", 1, Qt::Key_Down, 3, "0"},
        {"verbosityEdit", 1, Qt::Key_Up, 20, "10"},
        {"decimalsEdit", 6, Qt::Key_Down, 10, "1"},
        {"decimalsEdit", 6, Qt::Key_Up, 10, "12"},
        {"decimalsEdit", 6, Qt::Key_PageUp, 1, "12"},
    };
    for (const auto& walk : walks) {
        SCOPED_TRACE(std::string(walk.edit) + " " + std::to_string(walk.presses));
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
    VerbosityEdit()->stepBy(1);
    EXPECT_EQ(VerbosityEdit()->text(), "0");
    // Far beyond, no overflow on the way.
    Type(VerbosityEdit(), "2147483647");
    VerbosityEdit()->stepBy(1);
    EXPECT_EQ(VerbosityEdit()->text(), "10");
    // Text that is no integer: the arrows go on from the last value shown.
    VerbosityEdit()->stepBy(-3);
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
        EXPECT_EQ(verbosity, entry.expectedVerbosity);
        EXPECT_EQ(decimals, entry.expectedDecimals);
    }
}

TEST_F(OptionsDialog, CancelLeavesBothAsTheyWere)
{
    Open(3, 9);
    Type(VerbosityEdit(), "");
    QTest::keyClick(DecimalsEdit(), Qt::Key_Up);
    Press("cancelButton");
    EXPECT_EQ(Result(), QDialog::Rejected);
    EXPECT_EQ(verbosity, 3);
    EXPECT_EQ(decimals, 9);

    Open(3, 9);
    Type(VerbosityEdit(), "5");
    QTest::keyClick(VerbosityEdit(), Qt::Key_Escape);
    EXPECT_EQ(Result(), QDialog::Rejected);
    EXPECT_EQ(verbosity, 3);
}

TEST_F(OptionsDialog, ReturnInAnEditPressesOk)
{
    Open(1, 6);
    Type(DecimalsEdit(), "3");
    QTest::keyClick(DecimalsEdit(), Qt::Key_Return);
    EXPECT_EQ(Result(), QDialog::Accepted);
    EXPECT_EQ(decimals, 3);
}

} // namespace
