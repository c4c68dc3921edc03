#pragma once

#include <QAbstractSpinBox>
#include <QString>

#include <cstdint>

// An edit with up and down arrows for an integer setting. The arrows (and
// the arrow keys and the mouse wheel) step the value within a range, but the
// text itself is free: anything may be typed, nothing is corrected, and the
// owner reads text() when it needs the value. A QSpinBox would refuse or
// repair typed values outside its range, which the dialogs must store as
// typed.
class IntegerUpDownEdit : public QAbstractSpinBox {
    Q_OBJECT

public:
    explicit IntegerUpDownEdit(QWidget* parent = nullptr);

    // The range the arrows keep to; a typed value is not limited by it.
    void setArrowRange(std::int32_t minimum, std::int32_t maximum);
    std::int32_t arrowMinimum() const { return m_minimum; }
    std::int32_t arrowMaximum() const { return m_maximum; }

    // Shows `value` as a signed integer, as the arrows would.
    void setValue(std::int32_t value);
    void setText(const QString& text);

    void stepBy(int steps) override;

protected:
    StepEnabled stepEnabled() const override;

private:
    std::int32_t m_minimum = 0;
    std::int32_t m_maximum = 99;
    // Where the arrows start from while the text is not an integer: the
    // value last shown by setValue or by the arrows.
    std::int32_t m_position = 0;
};
