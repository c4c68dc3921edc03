#pragma once

#include <QDialog>

#include <cstdint>

#include "document/TestPointsSettings.h"

class QButtonGroup;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;

// "Generate test points": the modal dialog of the three Generate Test
// commands. It edits the caller's record in place: exec() returns Accepted
// after OK, with the record holding the user's figure, count, parameters and
// error level, and Rejected otherwise, with the record as it was.
//
// OK refuses, silently and with the dialog left open, a count that is not an
// integer or a parameter that is not a number; a count above
// TestPointsSettings::kMaxCount is refused the same way, with the reason in
// the count edit's tooltip.
//
// Controls by objectName, for tests and style sheets: "lineRadio",
// "circleRadio", "ellipseRadio", "countEdit", "parameter1Label" ...
// "parameter5Label", "parameter1Edit" ... "parameter5Edit", "errorSlider",
// "okButton", "cancelButton".
class CTestPointsDlg : public QDialog {
    Q_OBJECT

public:
    explicit CTestPointsDlg(TestPointsSettings* settings, QWidget* parent = nullptr);

    // OK: reads and checks every field, then writes the record and closes.
    void accept() override;

private:
    // Labels the five parameter rows for the checked figure and enables the
    // rows it uses. The edits keep their texts. Does nothing while no figure
    // is checked.
    void OnFigureChanged();
    void SetParameterField(int row, const QString& text, bool enabled);
    void Refuse(QLineEdit* edit);

    TestPointsSettings* m_settings;

    QButtonGroup* m_figureGroup;
    QLineEdit* m_countEdit;
    QLabel* m_parameterLabels[kFigureParameterCount];
    QLineEdit* m_parameterEdits[kFigureParameterCount];
    QSlider* m_errorSlider;
    QPushButton* m_okButton;
    QPushButton* m_cancelButton;
};
