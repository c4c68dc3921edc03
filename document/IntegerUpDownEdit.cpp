/*
 * Steps an integer with the arrows while leaving typed text as it stands. The line edit holds the
 * current value, which is parsed anew for each step and each query of the arrows' state; setValue
 * also moves m_position, but setText does not.
 */
#include "document/IntegerUpDownEdit.h"

#include <QLineEdit>

#include <algorithm>

#include "document/DialogInput.h"

IntegerUpDownEdit::IntegerUpDownEdit(QWidget* parent)
    : QAbstractSpinBox(parent)
{
    // The arrows' enabled state depends on the text; repaint them as it
    // changes.
    connect(lineEdit(), &QLineEdit::textChanged, this, [this] { update(); });
}

void IntegerUpDownEdit::setArrowRange(std::int32_t minimum, std::int32_t maximum)
{
    // The limits may come in either order; std::clamp in stepBy needs the lower one first.
    m_minimum = std::min(minimum, maximum);
    m_maximum = std::max(minimum, maximum);
    update();
}

void IntegerUpDownEdit::setValue(std::int32_t value)
{
    m_position = value;
    lineEdit()->setText(QString::number(value));
}

void IntegerUpDownEdit::setText(const QString& text)
{
    lineEdit()->setText(text);
}

void IntegerUpDownEdit::stepBy(int steps)
{
    std::int32_t current = m_position;
    ParseDialogInteger(text().toStdString(), current);
    // In 64 bits: a typed value near the 32-bit limits must not overflow.
    const std::int64_t stepped = std::clamp<std::int64_t>(
        std::int64_t(current) + steps, m_minimum, m_maximum);
    // With the range 0 to 99, a typed 150 stepped down by one gives 149 and is shown as 99.
    setValue(std::int32_t(stepped));
    selectAll();
}

QAbstractSpinBox::StepEnabled IntegerUpDownEdit::stepEnabled() const
{
    std::int32_t current = 0;
    // Either arrow can replace unreadable text with a number in the range.
    if (!ParseDialogInteger(text().toStdString(), current))
        return StepUpEnabled | StepDownEnabled;
    StepEnabled enabled = StepNone;
    if (current < m_maximum)
        enabled |= StepUpEnabled;
    if (current > m_minimum)
        enabled |= StepDownEnabled;
    return enabled;
}
