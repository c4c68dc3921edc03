// The Options dialog's rows of the robust estimation against gross errors:
// the consensus search, the reweighting, the seed and the inlier threshold.
// They count for both adjustment methods.
#include "document/COptionsDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

#include <cstdint>
#include <limits>
#include <string>

#include "document/DialogLayout.h"
#include "document/IntegerText.h"
#include "document/PointsFile.h"

// Builds the robust rows and the variance box from `row` downwards, then fills them from
// m_settings, which it only reads; TakeRobust later reads the same widgets, so this must have run
// before it. The widgets are created from top to bottom because Qt's default tab order follows
// creation.
void COptionsDlg::CreateRobustRows(QGridLayout* grid, int row)
{
    auto* robustLabel = new QLabel(QStringLiteral("Robust estimation"), this);
    m_robustCombo = new QComboBox(this);
    m_robustCombo->setObjectName(QStringLiteral("robustCombo"));
    // In the order of RobustMethod.
    m_robustCombo->addItem(QStringLiteral("None"));
    m_robustCombo->addItem(QStringLiteral("MSAC consensus"));
    m_robustCombo->addItem(QStringLiteral("LMedS consensus"));
    m_robustCombo->setToolTip(
        QStringLiteral("Reject gross errors before the adjustment: figures through seeded minimal samples,\n"
                       "the best by MSAC's truncated squares or by the least median of squares."));
    robustLabel->setBuddy(m_robustCombo);

    auto* reweightLabel = new QLabel(QStringLiteral("Reweighting"), this);
    m_reweightCombo = new QComboBox(this);
    m_reweightCombo->setObjectName(QStringLiteral("reweightCombo"));
    // In the order of Reweighting.
    m_reweightCombo->addItem(QStringLiteral("None"));
    m_reweightCombo->addItem(QStringLiteral("Huber"));
    m_reweightCombo->addItem(QStringLiteral("Danish"));
    m_reweightCombo->setToolTip(QStringLiteral("Iterative reweighting of the points before they are rejected."));
    reweightLabel->setBuddy(m_reweightCombo);

    auto* seedLabel = new QLabel(QStringLiteral("Seed of the consensus search"), this);
    m_seedEdit = new QLineEdit(this);
    m_seedEdit->setObjectName(QStringLiteral("seedEdit"));
    // The largest seed, 18446744073709551615, has 20 digits, hence twice the width of the
    // threshold field.
    m_seedEdit->setFixedWidth(Dlu(80));
    m_seedEdit->setToolTip(QStringLiteral("A whole number, 0 to 18446744073709551615: the same seed draws the same samples."));
    seedLabel->setBuddy(m_seedEdit);

    auto* thresholdLabel = new QLabel(QStringLiteral("Inlier threshold"), this);
    m_thresholdEdit = new QLineEdit(this);
    m_thresholdEdit->setObjectName(QStringLiteral("thresholdEdit"));
    m_thresholdEdit->setFixedWidth(Dlu(40));
    m_thresholdEdit->setToolTip(
        QStringLiteral("In the units of the points; 0: the outlier test's critical value times the a priori\n"
                       "std. dev. or, when that is 1, times a std. dev. estimated from the points."));
    thresholdLabel->setBuddy(m_thresholdEdit);

    QWidget* const rows[][2] = {
        {robustLabel, m_robustCombo},
        {reweightLabel, m_reweightCombo},
        {seedLabel, m_seedEdit},
        {thresholdLabel, m_thresholdEdit},
    };
    // The row advances only with the second widget, so label and field share one. With `row` 10
    // the four pairs take rows 10 to 13 and the check box below lands on 14: the caller must keep
    // five rows free.
    for (const auto& pair : rows) {
        grid->setRowMinimumHeight(row, Dlu(14));
        grid->addWidget(pair[0], row, 0);
        grid->addWidget(pair[1], row++, 1, Qt::AlignLeft);
    }

    // Variance components by group: the orthogonal method's, not the robust
    // estimation's, but a choice of how the points are weighted like these.
    m_varianceComponentsBox = new QCheckBox(QStringLiteral("Variance components by group"), this);
    m_varianceComponentsBox->setObjectName(QStringLiteral("varianceComponentsBox"));
    m_varianceComponentsBox->setToolTip(
        QStringLiteral("Orthogonal method: estimate one variance factor per group of points and fit with\n"
                       "the weights it gives; not with robust estimation."));
    m_varianceComponentsBox->setChecked(m_settings->fit.varianceComponents);
    grid->setRowMinimumHeight(row, Dlu(14));
    grid->addWidget(m_varianceComponentsBox, row++, 0, 1, 2, Qt::AlignLeft);

    const FitSettings& fit = m_settings->fit;
    // The enum value serves directly as the combo index and TakeRobust casts it back, so a new
    // method or reweighting needs its item at the matching position.
    m_robustCombo->setCurrentIndex(int(fit.robust));
    m_reweightCombo->setCurrentIndex(int(fit.reweight));
    // The unsigned conversion shows seeds above 2^63 - 1 in full and without a minus sign.
    m_seedEdit->setText(QString::number(qulonglong(fit.seed)));
    m_thresholdEdit->setText(QString::fromStdString(FormatPointsNumber(fit.robustThreshold)));
}

// Writes into `fit` as it goes: a bad seed returns false with the robust method, reweighting and
// variance choice already replaced. The caller must therefore not treat `fit` as unchanged after a
// refusal.
bool COptionsDlg::TakeRobust(FitSettings& fit)
{
    fit.robust = RobustMethod(m_robustCombo->currentIndex());
    // A box that is disabled but still ticked counts as off, so a tick left from the orthogonal
    // method does not reach the condition equations.
    fit.varianceComponents = m_varianceComponentsBox->isEnabled() && m_varianceComponentsBox->isChecked();
    fit.reweight = Reweighting(m_reweightCombo->currentIndex());
    const std::string seedText = m_seedEdit->text().trimmed().toStdString();
    std::uint64_t seed = 0;
    std::size_t length = 0;
    // The scan must also use up the whole text: "12x" begins with a number, but its length of 2
    // against a size of 3 has it refused.
    if (ScanInteger(seedText, true, seed, length) != IntegerScan::Ok || length != seedText.size()) {
        ShowProblem(QStringLiteral("The seed must be a whole number from 0 to 18446744073709551615."), m_seedEdit);
        return false;
    }
    fit.seed = seed;
    // Unreadable text becomes NaN instead of leaving the earlier threshold in place, so the check
    // below judges it like any other unusable value.
    if (!ParseSetting(m_thresholdEdit->text(), fit.robustThreshold))
        fit.robustThreshold = std::numeric_limits<double>::quiet_NaN();
    std::string why;
    FitSettings::Field at = FitSettings::Field::None;
    FitSettings checked = fit;
    // Only the threshold is this part's to check; the orthogonal fields
    // are the dialog's, with the method.
    checked.aprioriSigma = 1;
    checked.alpha = 0.05;
    checked.alphaOutlier = 0.001;
    if (!checked.IsValid(&why, &at) && at == FitSettings::Field::RobustThreshold) {
        ShowProblem(QString::fromStdString(why), m_thresholdEdit);
        return false;
    }
    // Depends on the robust method and reweighting stored in `fit` above. The message is shown by
    // hand because ShowProblem takes a line edit to focus, and here the focus goes to a check box.
    if (fit.varianceComponents && fit.RobustWanted()) {
        m_problemLabel->setText(QStringLiteral("Variance components by group cannot be combined with robust "
                                               "estimation."));
        m_problemLabel->show();
        m_varianceComponentsBox->setFocus();
        return false;
    }
    return true;
}
