#pragma once

#include <QDialog>
#include <QString>

#include <string>

#include "document/PointList.h"

class QComboBox;
class QGridLayout;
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
// Beside x and y, for a list without a heading that names its columns, the
// columns of what a point carries: its name, its precision (one σ for both
// coordinates, or σx and σy, with σxy or ρxy) and its group and use flag,
// each "(none)" unless chosen, and chosen only with the columns of x and y.
// The choice follows the command line's --columns: no column for two
// things, σ or σx and σy, σxy or ρxy; a choice against them is said in
// the verdict, with OK disabled.
//
// Controls by objectName: "preview" (QPlainTextEdit), "separatorCombo",
// "decimalCombo", "xColumnCombo", "yColumnCombo", "nameColumnCombo",
// "sigmaColumnCombo", "sxColumnCombo", "syColumnCombo", "sxyColumnCombo",
// "rxyColumnCombo", "groupColumnCombo", "useColumnCombo" (QComboBox),
// "verdict" (QLabel), "okButton", "cancelButton".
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

    // The columns beside x and y, in the order of the combo boxes.
    enum DataColumn { Name, Sigma, Sx, Sy, Sxy, Rxy, Group, Use, kDataColumns };

private:
    void UpdateVerdict();
    // Offers as many columns as the lines have with the separator in use.
    void UpdateColumns(PointListSeparator separator);
    // The data columns' rows of the dialog (CImportPointsColumns.cpp), from
    // `row` on in the grid's columns from `column` on.
    void CreateDataColumns(QGridLayout* grid, int row, int column);
    void SelectDataColumns(const PointListOptions& options);
    void ChosenDataColumns(PointListOptions& chosen) const;
    // Why the columns chosen cannot be read together, empty when they can.
    QString DataColumnsProblem(const PointListOptions& chosen) const;
    // For the verdict, what `result` read beside x and y: "; the name from
    // column 1, σ from column 4", and a sentence of the first point's.
    static QString DataColumnsRead(const PointListResult& result);
    static QString FirstPointData(const PointListResult& result);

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
    QComboBox* m_dataCombos[kDataColumns] = {};
    QLabel* m_verdict;
    QPushButton* m_okButton;
    QPushButton* m_cancelButton;
};

// The first `lines` lines of `text` (each cut to a sensible length) as the
// preview shows them.
std::string PreviewStart(const std::string& text, int lines);
