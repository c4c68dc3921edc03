#pragma once

#include <QDialog>
#include <QString>

#include <string>

#include "document/PointList.h"

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

// "Import points": how to read a plain list of points. It shows the first
// lines of the file, lets the user say what separates x from y and which
// decimal mark the numbers use (both found by themselves unless told), and
// says at once what the shown lines give with that choice and, for what it
// is left to find, what it found on the first lines (as the import will). It edits the
// caller's options in place: exec() returns Accepted after OK, with them
// written, and Rejected otherwise, with them as they were.
//
// Controls by objectName: "preview" (QPlainTextEdit), "separatorCombo",
// "decimalCombo", "xColumnCombo", "yColumnCombo" (QComboBox), "verdict"
// (QLabel), "okButton", "cancelButton".
class CImportPointsDlg : public QDialog {
    Q_OBJECT

public:
    // Lines of the file the preview shows.
    static constexpr int kPreviewLines = 12;

    // `start` is the beginning of the file, as much as the preview needs.
    CImportPointsDlg(const QString& fileName, const std::string& start, PointListOptions* options,
                     QWidget* parent = nullptr);

    void accept() override;

    // What the combo boxes say.
    PointListOptions Chosen() const;

private:
    void UpdateVerdict();
    // Offers as many columns as the lines have with the separator in use.
    void UpdateColumns(PointListSeparator separator);

    PointListOptions* m_options;
    // The lines shown.
    std::string m_start;
    // The whole lines of the start, on which what is found by itself is
    // settled.
    std::string m_sample;

    QPlainTextEdit* m_preview;
    QComboBox* m_separatorCombo;
    QComboBox* m_decimalCombo;
    QComboBox* m_xColumnCombo;
    QComboBox* m_yColumnCombo;
    QLabel* m_verdict;
    QPushButton* m_okButton;
    QPushButton* m_cancelButton;
};

// The first `lines` lines of `text` (each cut to a sensible length) as the
// preview shows them.
std::string PreviewStart(const std::string& text, int lines);
