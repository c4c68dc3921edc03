#pragma once

#include <QDialog>

#include <cstdint>

class IntegerUpDownEdit;
class QPushButton;

// "Options": the modal dialog of the report's verbosity and the number of
// decimals the grids show. It edits the caller's two settings in place:
// exec() returns Accepted after OK, with both written, and Rejected
// otherwise, with both as they were.
//
// The arrows keep to 0 ... 10 and 1 ... 12, typing does not: OK stores any
// integer as typed, and text that is no integer as the initial value of the
// setting (verbosity 1, decimals 6), not the value it had.
//
// Controls by objectName: "verbosityEdit", "decimalsEdit" (both
// IntegerUpDownEdit), "okButton", "cancelButton".
class COptionsDlg : public QDialog {
    Q_OBJECT

public:
    static constexpr std::int32_t kInitialVerbosity = 1;
    static constexpr std::int32_t kInitialDecimals = 6;

    COptionsDlg(std::int32_t* verbosity, std::int32_t* decimals, QWidget* parent = nullptr);

    // OK: stores both settings and closes.
    void accept() override;

private:
    std::int32_t* m_verbosity;
    std::int32_t* m_decimals;

    IntegerUpDownEdit* m_verbosityEdit;
    IntegerUpDownEdit* m_decimalsEdit;
    QPushButton* m_okButton;
    QPushButton* m_cancelButton;
};
