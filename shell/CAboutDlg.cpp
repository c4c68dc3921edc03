/*
 * Builds the whole About box in its constructor and keeps no pointers to its widgets, which belong
 * to the dialog as their parent. An icon, name and purpose stand in a grid above the credits, and
 * OK closes the box through accept.
 */
#include "shell/CAboutDlg.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtGlobal>

#include <boost/version.hpp>

CAboutDlg::CAboutDlg(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(tr("About Halvemorrin"));
    setObjectName(QStringLiteral("AboutDialog"));

    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("iconLabel"));
    icon->setPixmap(QIcon(QStringLiteral(":/icons/halvemorrin.svg")).pixmap(48, 48));
    icon->setAlignment(Qt::AlignTop | Qt::AlignHCenter);

    auto* name = new QLabel(tr("Halvemorrin, Version 1.0"), this);
    name->setObjectName(QStringLiteral("versionLabel"));
    auto* purpose = new QLabel(
        tr("Least-squares fitting of a line, a circle or an ellipse to 2-D points."), this);
    purpose->setObjectName(QStringLiteral("purposeLabel"));
    purpose->setWordWrap(true);

    auto* credits = new QLabel(tr("Credits:"), this);
    // qVersion() gives the version of the Qt library loaded at run time, which can differ from the
    // one compiled against.
    auto* qt = new QLabel(tr("Qt %1 for the windows, menus and drawing").arg(QString::fromLatin1(qVersion())), this);
    qt->setObjectName(QStringLiteral("creditLabel1"));
    // BOOST_VERSION packs the version into one number, fixed at compile time: 108300 gives 108300
    // / 100000 = 1 and 1083 % 1000 = 83, shown as 1.83.
    auto* ublas = new QLabel(tr("Boost uBLAS %1.%2 for the matrix algebra of the adjustment")
                                 .arg(BOOST_VERSION / 100000)
                                 .arg(BOOST_VERSION / 100 % 1000),
                             this);
    ublas->setObjectName(QStringLiteral("creditLabel2"));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* grid = new QGridLayout;
    // The icon spans both rows, beside the name and the purpose.
    grid->addWidget(icon, 0, 0, 2, 1);
    grid->addWidget(name, 0, 1);
    grid->addWidget(purpose, 1, 1);
    grid->setColumnStretch(1, 1);
    grid->setHorizontalSpacing(16);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addSpacing(10);
    layout->addWidget(credits);
    layout->addWidget(qt);
    layout->addWidget(ublas);
    layout->addSpacing(6);
    layout->addWidget(buttons);
    // Ties the dialog to the size its layout asks for, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}
