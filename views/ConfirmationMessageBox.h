#pragma once

#include <QMessageBox>

class QAbstractButton;
class QCheckBox;

// The Yes/No question that guards every change of the points by a click: a
// question icon, the buttons "&Yes" and "&No" and a "Don't ask me again"
// check box. Its answer is one number, as the view remembers it: 6 for Yes
// or 7 for No, plus kDontAskAgain when the check box was ticked. The box
// itself remembers nothing.
class ConfirmationMessageBox : public QMessageBox {
    Q_OBJECT

public:
    static constexpr int kAnswerYes = 6;
    static constexpr int kAnswerNo = 7;
    static constexpr int kDontAskAgain = 0x01000000;
    // The answer without the flag: its low byte.
    static constexpr int kAnswerMask = 0xFF;

    ConfirmationMessageBox(QWidget* owner, const QString& text, const QString& caption);

    // The answer once the box has closed. Only the Yes button says Yes;
    // the No button, Escape and closing the box all say No. The tick is
    // added whichever way the box was left.
    int Answer() const;

    QAbstractButton* YesButton() const { return m_yes; }
    QAbstractButton* NoButton() const { return m_no; }
    QCheckBox* DontAskAgainBox() const;

    // Shows the box modally over `owner` and returns its answer.
    static int Ask(QWidget* owner, const QString& text, const QString& caption);

private:
    QAbstractButton* m_yes;
    QAbstractButton* m_no;
};
