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
    minimum_ = std::min(minimum, maximum);
    maximum_ = std::max(minimum, maximum);
    update();
}

void IntegerUpDownEdit::setValue(std::int32_t value)
{
    position_ = value;
    lineEdit()->setText(QString::number(value));
}

void IntegerUpDownEdit::setText(const QString& text)
{
    lineEdit()->setText(text);
}

void IntegerUpDownEdit::stepBy(int steps)
{
    std::int32_t current = position_;
    ParseDialogInteger(text().toStdString(), current);
    // In 64 bits: a typed value near the 32-bit limits must not overflow.
    const std::int64_t stepped = std::clamp<std::int64_t>(
        std::int64_t(current) + steps, minimum_, maximum_);
    setValue(std::int32_t(stepped));
    selectAll();
}

QAbstractSpinBox::StepEnabled IntegerUpDownEdit::stepEnabled() const
{
    std::int32_t current = 0;
    if (!ParseDialogInteger(text().toStdString(), current))
        return StepUpEnabled | StepDownEnabled;
    StepEnabled enabled = StepNone;
    if (current < maximum_)
        enabled |= StepUpEnabled;
    if (current > minimum_)
        enabled |= StepDownEnabled;
    return enabled;
}
