#pragma once

class QDialog;
class QHBoxLayout;
class QPushButton;

// The dialogs are drawn in dialog units of the classic desktop dialog font,
// about 1.5 pixels each at 96 dpi. Sizes built from them are minimums: a
// larger font widens the columns instead of clipping the texts.
inline int Dlu(int units)
{
    return (units * 3 + 1) / 2;
}

// The "OK" (default) and "Cancel" push buttons of the program's dialogs,
// 50 x 14 dialog units, wired to the dialog's accept() and reject().
void CreateOkCancelButtons(QDialog* dialog, QPushButton*& ok, QPushButton*& cancel);

// The row that holds the two buttons at its right end, `spacing` dialog
// units apart.
QHBoxLayout* OkCancelRow(QPushButton* ok, QPushButton* cancel, int spacing);
