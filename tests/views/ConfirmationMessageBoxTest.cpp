// The confirmation box driven without a modal loop: opened, answered by its
// buttons, keys or window close, and read back.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPushButton>
#include <QTest>

#include <functional>
#include <ostream>

#include "views/ConfirmationMessageBox.h"

namespace {

constexpr int kYes = 6;
constexpr int kNo = 7;
// The tick is one bit ORed onto the button's value, so a ticked Yes reads 0x01000006 and a ticked
// No 0x01000007. The bit overlaps neither 6 nor 7, so both parts can be read back.
constexpr int kTicked = 0x01000000;

TEST(ConfirmationMessageBox, ShowsTheQuestionWithYesNoAndAnUntickedBox)
{
    QWidget owner;
    ConfirmationMessageBox box(&owner, "Add this clicked point to the adjustment?",
                               "Add Observation");
    EXPECT_EQ(box.parentWidget(), &owner);
    EXPECT_EQ(box.windowTitle(), "Add Observation");
    EXPECT_EQ(box.text(), "Add this clicked point to the adjustment?");
    EXPECT_EQ(box.icon(), QMessageBox::Question);
    ASSERT_EQ(box.buttons().size(), 2);
    EXPECT_EQ(box.YesButton()->text(), "&Yes");
    EXPECT_EQ(box.NoButton()->text(), "&No");
    EXPECT_EQ(box.defaultButton(), box.YesButton());
    // The next two lines dereference this pointer, so a null has to end the test here.
    ASSERT_NE(box.DontAskAgainBox(), nullptr);
    EXPECT_EQ(box.DontAskAgainBox()->text(), "Don't ask me again");
    EXPECT_FALSE(box.DontAskAgainBox()->isChecked());
}

struct AnswerCase {
    const char* name;
    bool tick;
    // Leaves the open box the way a user would.
    std::function<void(ConfirmationMessageBox&)> leave;
    // Compared whole with Answer(), so a case that ticks the box must include kTicked here.
    int answer;
};

// GoogleTest finds this through the namespace of AnswerCase, so the two must stay together; it
// makes a failure show the case's name instead of raw bytes.
void PrintTo(const AnswerCase& c, std::ostream* os) { *os << c.name; }

class ConfirmationAnswer : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(ConfirmationAnswer, CarriesTheButtonAndTheTick)
{
    const AnswerCase& c = GetParam();
    // Declared before the box so that it is destroyed after it; the other way round, the parent
    // would delete a child that lives on the stack.
    QWidget owner;
    owner.show();
    ConfirmationMessageBox box(&owner, "Remove the nearest point from the adjustment?",
                               "Remove Observation");
    // Unlike exec(), open() returns at once, which lets the test itself drive the box.
    box.open();
    ASSERT_TRUE(box.isVisible());
    // The mnemonics work in the active window only.
    box.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&box));
    // The tick must come before leaving, because leaving hides the box.
    if (c.tick)
        QTest::mouseClick(box.DontAskAgainBox(), Qt::LeftButton);
    c.leave(box);
    EXPECT_FALSE(box.isVisible());
    EXPECT_EQ(box.Answer(), c.answer);
}

void ClickYes(ConfirmationMessageBox& box) { QTest::mouseClick(box.YesButton(), Qt::LeftButton); }
void ClickNo(ConfirmationMessageBox& box) { QTest::mouseClick(box.NoButton(), Qt::LeftButton); }
void PressEscape(ConfirmationMessageBox& box) { QTest::keyClick(&box, Qt::Key_Escape); }
// The key goes to the box, not to a button, so the Yes it yields comes from the default button.
void PressReturn(ConfirmationMessageBox& box) { QTest::keyClick(&box, Qt::Key_Return); }
// A mnemonic presses its button with the short delay of a visible click.
void PressAltN(ConfirmationMessageBox& box)
{
    QTest::keyClick(&box, Qt::Key_N, Qt::AltModifier);
    // Runs the event loop until the box hides, for at most two seconds; without the wait the
    // caller would check visibility before the delayed press had happened.
    EXPECT_TRUE(QTest::qWaitFor([&box] { return !box.isVisible(); }, 2000));
}
void CloseWindow(ConfirmationMessageBox& box) { box.close(); }

// The names become part of the test names, so each must be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(
    Ways, ConfirmationAnswer,
    ::testing::Values(AnswerCase{"Yes", false, ClickYes, kYes},
                      AnswerCase{"No", false, ClickNo, kNo},
                      AnswerCase{"YesTicked", true, ClickYes, kYes | kTicked},
                      AnswerCase{"NoTicked", true, ClickNo, kNo | kTicked},
                      AnswerCase{"ReturnIsYes", false, PressReturn, kYes},
                      AnswerCase{"AltNIsNo", false, PressAltN, kNo},
                      AnswerCase{"EscapeIsNo", false, PressEscape, kNo},
                      AnswerCase{"ClosingIsNo", false, CloseWindow, kNo},
                      AnswerCase{"ClosingTickedIsNoTicked", true, CloseWindow, kNo | kTicked}),
    [](const ::testing::TestParamInfo<AnswerCase>& info) { return info.param.name; });

TEST(ConfirmationMessageBox, UnansweredIsNo)
{
    // Never opened and without a parent, the box must still give a plain 7, with no tick bit.
    ConfirmationMessageBox box(nullptr, "text", "caption");
    EXPECT_EQ(box.Answer(), kNo);
}

} // namespace
