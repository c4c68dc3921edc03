#pragma once

#include <QDialog>

#include <cstdint>
#include <vector>

#include "document/OptionsSettings.h"

class IntegerUpDownEdit;
class QCheckBox;
class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;

// "Options": the modal dialog of the report's verbosity, the number of
// decimals the grids show, the adjustment method and, for the orthogonal
// method, the a priori standard deviation of a coordinate, the
// significance of the global test and that of each outlier test, the
// outlier test and its power. It edits the caller's settings in place:
// exec() returns Accepted after OK, with all of them written, and Rejected
// otherwise, with all as they were.
//
// The arrows keep to 0 ... 10 and 1 ... 12, typing does not: OK stores any
// integer as typed, and text that is no integer as the initial value of the
// setting (verbosity 1, decimals 6), not the value it had. The standard
// deviation and the two significance levels ("." or "," as the decimal
// point) must be what FitSettings::IsValid accepts: otherwise OK says why
// under the fields, focuses the first field at fault and the dialog stays
// open. They only count for the orthogonal method and are disabled, and not
// checked, for the condition equations.
//
// Below them, for the orthogonal method, a hold box and a value beside each
// unknown of the settings' figure: a checked box holds the unknown at its
// value (FitSettings::designValues), which must be what IsValid accepts (a
// radius greater than 0), else OK says why and focuses the value. A value
// held is no longer tested. A line has a third row, "Hold bearing at"
// (radians clockwise from north, in [0, pi); holdBox2 and holdEdit2, by
// DesignValues::kLineBearing), refused beside a held gradient. OK with the
// condition equations clears every figure's held and tested values, which
// that method cannot use.
//
// Controls by objectName: "verbosityEdit", "decimalsEdit" (both
// IntegerUpDownEdit), "methodCombo", "sigmaEdit", "alphaEdit",
// "alphaOutlierEdit", "holdBox0" ... "holdBox4" and "holdEdit0" ...
// "holdEdit4" (as many as the figure has unknowns, in its solution order),
// "problemLabel", "okButton", "cancelButton"; the outlier test's
// "outlierTestCombo" (Baarda, Pope, Sidak in the order of OutlierTest) and
// "powerEdit" (its power beta0, checked like the rest).
//
// Below them the robust estimation against gross errors, for either method
// (COptionsDlgRobust.cpp): "robustCombo" and "reweightCombo" in the order of
// RobustMethod and Reweighting, "seedEdit" (a whole number 0 ... 2^64 - 1)
// and "thresholdEdit" (0 or a distance: FitSettings::IsValid), refused by OK
// like the fields above; then the check box "varianceComponentsBox",
// "Variance components by group", enabled with the orthogonal method only
// and refused together with robust estimation.
//
// Last, what the window shows (COptionsDlgView.cpp): "angleUnitCombo"
// (radians, degrees, gon in the order of AngleUnit) and the check box
// "askClicksBox", "Ask before adding or removing a clicked point", which
// OK stores as they are.
class COptionsDlg : public QDialog {
    Q_OBJECT

public:
    static constexpr std::int32_t kInitialVerbosity = 1;
    static constexpr std::int32_t kInitialDecimals = 6;

    explicit COptionsDlg(OptionsSettings* settings, QWidget* parent = nullptr);

    // OK: stores the settings and closes, unless the standard deviation or
    // a significance of the orthogonal method is no number it can use.
    void accept() override;

    // The text of the standard deviation or a significance as a number: blanks
    // around it, "." or "," as the decimal point, an exponent allowed.
    static bool ParseSetting(const QString& text, double& value);

private:
    void ShowMethod();
    void ShowProblem(const QString& text, QLineEdit* edit);
    // Held values: reads the hold rows into `fit`; the edit to focus
    // when they are at fault.
    QLineEdit* TakeHolds(FitSettings& fit) const;
    void AddHoldRows(QGridLayout* grid, int firstRow);
    // The robust estimation's rows from `row` on, and OK's part of them:
    // false after ShowProblem when one is at fault.
    void CreateRobustRows(QGridLayout* grid, int row);
    bool TakeRobust(FitSettings& fit);
    // The window's rows from `row` on, and what OK takes of them.
    void CreateViewRows(QGridLayout* grid, int row);
    void TakeViewRows();

    OptionsSettings* m_settings;

    IntegerUpDownEdit* m_verbosityEdit;
    IntegerUpDownEdit* m_decimalsEdit;
    QComboBox* m_methodCombo;
    QLineEdit* m_sigmaEdit;
    QLineEdit* m_alphaEdit;
    QLineEdit* m_alphaOutlierEdit;
    QComboBox* m_outlierTestCombo;
    QLineEdit* m_powerEdit;
    std::vector<QCheckBox*> m_holdBoxes;
    std::vector<QLineEdit*> m_holdEdits;
    QLabel* m_problemLabel;
    QPushButton* m_okButton;
    QPushButton* m_cancelButton;

    // Robust estimation.
    QComboBox* m_robustCombo = nullptr;
    QComboBox* m_reweightCombo = nullptr;
    QLineEdit* m_seedEdit = nullptr;
    QLineEdit* m_thresholdEdit = nullptr;
    // Variance components by group.
    QCheckBox* m_varianceComponentsBox = nullptr;

    // Angle units and the click questions.
    QComboBox* m_angleUnitCombo = nullptr;
    QCheckBox* m_askClicksBox = nullptr;
};
