// The Options dialog's rows of what the window shows: the unit of its
// angles and whether a click in the plot asks first. They count for both
// adjustment methods and change no fit.
#include "document/COptionsDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>

#include "document/DialogLayout.h"

void COptionsDlg::CreateViewRows(QGridLayout* grid, int row)
{
    auto* unitLabel = new QLabel(QStringLiteral("Angle units"), this);
    m_angleUnitCombo = new QComboBox(this);
    m_angleUnitCombo->setObjectName(QStringLiteral("angleUnitCombo"));
    // In the order of AngleUnit.
    m_angleUnitCombo->addItem(QStringLiteral("Radians"));
    m_angleUnitCombo->addItem(QStringLiteral("Degrees"));
    m_angleUnitCombo->addItem(QStringLiteral("Gon"));
    m_angleUnitCombo->setToolTip(
        QStringLiteral("The unit of the ellipse's rotation and the line's bearing in the solution grid and\n"
                       "the Results pane (the rotation less than half a turn); the report keeps radians."));
    unitLabel->setBuddy(m_angleUnitCombo);
    grid->setRowMinimumHeight(row, Dlu(14));
    grid->addWidget(unitLabel, row, 0);
    grid->addWidget(m_angleUnitCombo, row, 1, Qt::AlignLeft);

    m_askClicksBox = new QCheckBox(QStringLiteral("Ask before adding or removing a clicked point"), this);
    m_askClicksBox->setObjectName(QStringLiteral("askClicksBox"));
    m_askClicksBox->setToolTip(
        QStringLiteral("Ticked: a click in the plot asks before it adds or removes a point, again after\n"
                       "\"Don't ask me again\". Cleared: the click adds or removes the point at once."));
    grid->setRowMinimumHeight(row + 1, Dlu(14));
    grid->addWidget(m_askClicksBox, row + 1, 0, 1, 2);

    const int unit = int(m_settings->angleUnit);
    m_angleUnitCombo->setCurrentIndex(unit >= 0 && unit < m_angleUnitCombo->count() ? unit : 0);
    m_askClicksBox->setChecked(m_settings->askClicks);
}

void COptionsDlg::TakeViewRows()
{
    m_settings->angleUnit = AngleUnit(m_angleUnitCombo->currentIndex());
    m_settings->askClicks = m_askClicksBox->isChecked();
}
