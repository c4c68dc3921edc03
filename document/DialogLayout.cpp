/*
 * Builds the button pair and the row that holds it; the buttons are children of the dialog, which
 * deletes them.
 */
#include "document/DialogLayout.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>

void CreateOkCancelButtons(QDialog* dialog, QPushButton*& ok, QPushButton*& cancel)
{
    ok = new QPushButton(QStringLiteral("OK"), dialog);
    ok->setObjectName(QStringLiteral("okButton"));
    ok->setDefault(true);
    // A minimum of 75 x 21 pixels: (150 + 1) / 2 and (42 + 1) / 2 in integer arithmetic.
    ok->setMinimumSize(Dlu(50), Dlu(14));
    cancel = new QPushButton(QStringLiteral("Cancel"), dialog);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    cancel->setMinimumSize(Dlu(50), Dlu(14));
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
}

QHBoxLayout* OkCancelRow(QPushButton* ok, QPushButton* cancel, int spacing)
{
    // The row has no parent yet; the caller has to add it to a layout.
    auto* row = new QHBoxLayout;
    row->setSpacing(Dlu(spacing));
    row->addStretch(1);
    row->addWidget(ok);
    row->addWidget(cancel);
    return row;
}
