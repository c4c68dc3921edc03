#include "views/ConfirmationMessageBox.h"

#include <QCheckBox>
#include <QPushButton>

ConfirmationMessageBox::ConfirmationMessageBox(QWidget* owner, const QString& text,
                                               const QString& caption)
    : QMessageBox(owner)
{
    setIcon(QMessageBox::Question);
    setWindowTitle(caption);
    setText(text);
    // Qt has no portable way to play the desktop's question sound; showing
    // the box raises the accessibility alert, which is what screen readers
    // and the desktops that sound alerts listen to.
    m_yes = addButton(tr("&Yes"), QMessageBox::YesRole);
    m_no = addButton(tr("&No"), QMessageBox::NoRole);
    setDefaultButton(static_cast<QPushButton*>(m_yes));
    // Escape and the close button of the title bar both answer No.
    setEscapeButton(m_no);
    setCheckBox(new QCheckBox(tr("Don't ask me again"), this));
}

QCheckBox* ConfirmationMessageBox::DontAskAgainBox() const
{
    return checkBox();
}

int ConfirmationMessageBox::Answer() const
{
    const int answer = clickedButton() == m_yes ? kAnswerYes : kAnswerNo;
    const QCheckBox* tick = checkBox();
    return tick != nullptr && tick->isChecked() ? answer | kDontAskAgain : answer;
}

int ConfirmationMessageBox::Ask(QWidget* owner, const QString& text, const QString& caption)
{
    ConfirmationMessageBox box(owner, text, caption);
    box.exec();
    return box.Answer();
}
