#include "document/COptionsDlg.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "document/DialogInput.h"
#include "document/DialogLayout.h"
#include "document/IntegerUpDownEdit.h"

COptionsDlg::COptionsDlg(std::int32_t* verbosity, std::int32_t* decimals, QWidget* parent)
    : QDialog(parent)
    , m_verbosity(verbosity)
    , m_decimals(decimals)
{
    setWindowTitle(QStringLiteral("Options"));

    auto* verbosityLabel = new QLabel(QStringLiteral("Verbosity"), this);
    m_verbosityEdit = new IntegerUpDownEdit(this);
    m_verbosityEdit->setObjectName(QStringLiteral("verbosityEdit"));
    m_verbosityEdit->setArrowRange(0, 10);
    m_verbosityEdit->setFixedWidth(Dlu(40));
    verbosityLabel->setBuddy(m_verbosityEdit);

    auto* decimalsLabel = new QLabel(QStringLiteral("No. of decimals"), this);
    m_decimalsEdit = new IntegerUpDownEdit(this);
    m_decimalsEdit->setObjectName(QStringLiteral("decimalsEdit"));
    m_decimalsEdit->setArrowRange(1, 12);
    m_decimalsEdit->setFixedWidth(Dlu(40));
    decimalsLabel->setBuddy(m_decimalsEdit);

    CreateOkCancelButtons(this, m_okButton, m_cancelButton);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(Dlu(4));
    grid->setVerticalSpacing(Dlu(3));
    grid->setColumnMinimumWidth(0, Dlu(88));
    grid->setRowMinimumHeight(0, Dlu(14));
    grid->setRowMinimumHeight(1, Dlu(14));
    grid->addWidget(verbosityLabel, 0, 0);
    grid->addWidget(m_verbosityEdit, 0, 1);
    grid->addWidget(decimalsLabel, 1, 0);
    grid->addWidget(m_decimalsEdit, 1, 1);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(Dlu(4));
    buttons->addStretch(1);
    buttons->addWidget(m_okButton);
    buttons->addWidget(m_cancelButton);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(Dlu(7), Dlu(7), Dlu(7), Dlu(7));
    layout->setSpacing(0);
    layout->addLayout(grid);
    layout->addSpacing(Dlu(12));
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);


    m_verbosityEdit->setValue(*m_verbosity);
    m_decimalsEdit->setValue(*m_decimals);
}

void COptionsDlg::accept()
{
    std::int32_t verbosity = kInitialVerbosity;
    std::int32_t decimals = kInitialDecimals;
    ParseDialogInteger(m_verbosityEdit->text().toStdString(), verbosity);
    ParseDialogInteger(m_decimalsEdit->text().toStdString(), decimals);
    *m_verbosity = verbosity;
    *m_decimals = decimals;
    QDialog::accept();
}
