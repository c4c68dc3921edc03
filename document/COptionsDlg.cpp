/*
 * Edits the program's settings: output detail, the adjustment method with its test parameters, and
 * values at which unknowns of the current figure are held. The constructor builds the rows and
 * fills them from the settings, and ShowMethod then enables just the fields that the chosen method
 * uses. On OK, accept gathers everything in a copy of the fit settings, has it checked, and points
 * at the field to blame when it is refused. The stored settings are touched only after the checks
 * have passed, so a refused or cancelled dialog leaves them as they were.
 */
#include "document/COptionsDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>
#include <iterator>
#include <limits>
#include <string>
#include <utility>

#include "document/DecimalText.h"
#include "document/DialogInput.h"
#include "document/DialogLayout.h"
#include "document/IntegerUpDownEdit.h"
#include "document/PointsFile.h"
#include "engine/FigureTable.h"

// Keeps the pointer to the settings for accept, so they must outlive the dialog. All rows have to
// exist before ShowMethod is called at the end, since it reaches into the hold rows and the
// variance components box as well.
COptionsDlg::COptionsDlg(OptionsSettings* settings, QWidget* parent)
    : QDialog(parent)
    , m_settings(settings)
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

    auto* methodLabel = new QLabel(QStringLiteral("Adjustment method"), this);
    m_methodCombo = new QComboBox(this);
    m_methodCombo->setObjectName(QStringLiteral("methodCombo"));
    // In the order of FitMethod.
    m_methodCombo->addItem(QStringLiteral("Condition equations"));
    // ShowMethod and accept take index 1 for the orthogonal method, so this entry cannot move
    // without changing them.
    m_methodCombo->addItem(QStringLiteral("Orthogonal distances"));
    m_methodCombo->setToolTip(
        QStringLiteral("Condition equations: the classic linearised adjustment of one condition per point.\n"
                       "Orthogonal distances: the rigorous fit of both coordinates, with the\n"
                       "precision of the unknowns, a global test and an outlier test per point."));
    methodLabel->setBuddy(m_methodCombo);

    auto* sigmaLabel = new QLabel(QStringLiteral("A priori std. dev. of a coordinate"), this);
    m_sigmaEdit = new QLineEdit(this);
    m_sigmaEdit->setObjectName(QStringLiteral("sigmaEdit"));
    m_sigmaEdit->setFixedWidth(Dlu(40));
    m_sigmaEdit->setToolTip(QStringLiteral("In the units of the points; greater than 0."));
    sigmaLabel->setBuddy(m_sigmaEdit);

    auto* alphaLabel = new QLabel(QStringLiteral("Significance of the global test"), this);
    m_alphaEdit = new QLineEdit(this);
    m_alphaEdit->setObjectName(QStringLiteral("alphaEdit"));
    m_alphaEdit->setFixedWidth(Dlu(40));
    m_alphaEdit->setToolTip(QStringLiteral("Alpha, between 0 and 1 (0.05 for 95 %)."));
    alphaLabel->setBuddy(m_alphaEdit);

    auto* alphaOutlierLabel = new QLabel(QStringLiteral("Significance of each outlier test"), this);
    m_alphaOutlierEdit = new QLineEdit(this);
    m_alphaOutlierEdit->setObjectName(QStringLiteral("alphaOutlierEdit"));
    m_alphaOutlierEdit->setFixedWidth(Dlu(40));
    m_alphaOutlierEdit->setToolTip(QStringLiteral("Alpha0 of each point's test, between 0 and 1 (0.001)."));
    alphaOutlierLabel->setBuddy(m_alphaOutlierEdit);

    auto* outlierTestLabel = new QLabel(QStringLiteral("Outlier test"), this);
    m_outlierTestCombo = new QComboBox(this);
    m_outlierTestCombo->setObjectName(QStringLiteral("outlierTestCombo"));
    // In the order of OutlierTest.
    m_outlierTestCombo->addItem(QStringLiteral("Baarda (w, a priori std. dev.)"));
    // The index is cast to OutlierTest in accept and back in the constructor, with no table
    // between, so an entry moved here would select another test.
    m_outlierTestCombo->addItem(QStringLiteral("Pope (tau, a posteriori std. dev.)"));
    m_outlierTestCombo->addItem(QStringLiteral("Sidak (w, alpha0 for all points)"));
    m_outlierTestCombo->setToolTip(
        QStringLiteral("Baarda: w with the a priori std. dev. against the normal quantile of alpha0.\n"
                       "Pope: tau with the a posteriori std. dev. against the tau quantile of alpha0.\n"
                       "Sidak: w against the quantile that keeps the chance of any false flag\n"
                       "among all points at alpha0."));
    outlierTestLabel->setBuddy(m_outlierTestCombo);

    auto* powerLabel = new QLabel(QStringLiteral("Power of the outlier test"), this);
    m_powerEdit = new QLineEdit(this);
    m_powerEdit->setObjectName(QStringLiteral("powerEdit"));
    m_powerEdit->setFixedWidth(Dlu(40));
    m_powerEdit->setToolTip(QStringLiteral("Beta0, between 0 and 1 (0.80)."));
    powerLabel->setBuddy(m_powerEdit);

    m_problemLabel = new QLabel(this);
    m_problemLabel->setObjectName(QStringLiteral("problemLabel"));
    m_problemLabel->setWordWrap(true);
    QPalette warning = m_problemLabel->palette();
    warning.setColor(QPalette::WindowText, QColor(176, 0, 0));
    m_problemLabel->setPalette(warning);
    // Hidden until ShowProblem has something to say; a hidden label takes no room in the layout.
    m_problemLabel->hide();

    CreateOkCancelButtons(this, m_okButton, m_cancelButton);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(Dlu(4));
    grid->setVerticalSpacing(Dlu(3));
    grid->setColumnMinimumWidth(0, Dlu(88));
    // The position in this table is the grid row: eight pairs fill rows 0 to 7, and the hold rows
    // start at row 8.
    QWidget* const rows[][2] = {
        {verbosityLabel, m_verbosityEdit}, {decimalsLabel, m_decimalsEdit}, {methodLabel, m_methodCombo},
        {sigmaLabel, m_sigmaEdit},         {alphaLabel, m_alphaEdit},       {alphaOutlierLabel, m_alphaOutlierEdit},
        {outlierTestLabel, m_outlierTestCombo}, {powerLabel, m_powerEdit},
    };
    for (int row = 0; row < int(std::size(rows)); ++row) {
        grid->setRowMinimumHeight(row, Dlu(14));
        grid->addWidget(rows[row][0], row, 0);
        grid->addWidget(rows[row][1], row, 1, Qt::AlignLeft);
    }
    AddHoldRows(grid, int(std::size(rows)));
    // Below the hold rows, however many the figure has.
    CreateRobustRows(grid, grid->rowCount());
    // The row count is asked for again, because the rows just added have moved the end of the
    // grid.
    CreateViewRows(grid, grid->rowCount());

    QHBoxLayout* buttons = OkCancelRow(m_okButton, m_cancelButton, 4);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(Dlu(7), Dlu(7), Dlu(7), Dlu(7));
    layout->setSpacing(0);
    layout->addLayout(grid);
    layout->addWidget(m_problemLabel);
    layout->addSpacing(Dlu(12));
    layout->addLayout(buttons);
    // Ties the dialog's size to its layout, so it grows when the problem label appears and shrinks
    // when it is hidden.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    m_verbosityEdit->setValue(m_settings->verbosity);
    m_decimalsEdit->setValue(m_settings->decimals);
    const FitSettings& fit = m_settings->fit;
    // Every method other than the orthogonal one is shown as the condition equations.
    m_methodCombo->setCurrentIndex(fit.method == FitMethod::Orthogonal ? 1 : 0);
    m_sigmaEdit->setText(QString::fromStdString(FormatPointsNumber(fit.aprioriSigma)));
    m_alphaEdit->setText(QString::fromStdString(FormatPointsNumber(fit.alpha)));
    m_alphaOutlierEdit->setText(QString::fromStdString(FormatPointsNumber(fit.alphaOutlier)));
    m_outlierTestCombo->setCurrentIndex(int(fit.outlierTest));
    m_powerEdit->setText(QString::fromStdString(FormatPointsNumber(fit.power)));
    // Called by hand because the signal is not connected yet, and because setting an index that is
    // already current would send none.
    ShowMethod();
    connect(m_methodCombo, qOverload<int>(&QComboBox::currentIndexChanged), this, &COptionsDlg::ShowMethod);
}

// Adds a check box and a field for each unknown that can be held. When the figure is not found,
// both vectors stay empty and the loops over them in ShowMethod do nothing.
void COptionsDlg::AddHoldRows(QGridLayout* grid, int firstRow)
{
    const FigureInfo* figure = FindFigure(m_settings->figure);
    if (figure == nullptr)
        return;
    // A line's bearing is held by its own index after m and c: the
    // orthogonal method adjusts a line by its direction, and a line running
    // north has no gradient to hold.
    const int rows = figure->shape == Line ? DesignValues::kLineBearing + 1 : figure->unknownCount;
    // The row number j is at once the index in m_holdBoxes, in m_holdEdits and in `held`.
    // TakeHolds relies on this, so no row may be skipped or reordered.
    for (int j = 0; j < rows; ++j) {
        const bool bearing = j >= figure->unknownCount;
        const QString name = bearing ? QStringLiteral("Bearing") : QString::fromLatin1(figure->unknownNames[j]);
        // Only the first letter is made lower case, to fit the name into the sentence: "Bearing"
        // gives "Hold bearing at".
        auto* box = new QCheckBox(QStringLiteral("Hold %1%2 at").arg(name.left(1).toLower(), name.mid(1)), this);
        box->setObjectName(QStringLiteral("holdBox%1").arg(j));
        box->setToolTip(bearing ? QStringLiteral("Keep the line's direction at the bearing beside it, in radians "
                                                 "clockwise from north,\nfrom 0 to less than pi (3.14159...): "
                                                 "the degrees of freedom grow by one.")
                                : QStringLiteral("Keep this unknown at the value beside it while the others are "
                                                 "adjusted:\nits standard deviation is then 0 and the degrees of "
                                                 "freedom grow by one."));
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QStringLiteral("holdEdit%1").arg(j));
        edit->setFixedWidth(Dlu(40));
        const int row = firstRow + j;
        grid->setRowMinimumHeight(row, Dlu(14));
        grid->addWidget(box, row, 0);
        grid->addWidget(edit, row, 1, Qt::AlignLeft);
        // Design values are kept per shape, so this shows what was held for the current figure's
        // shape and leaves the others alone.
        const std::optional<double>& held = m_settings->fit.designValues[figure->shape].held[std::size_t(j)];
        box->setChecked(held.has_value());
        if (held)
            edit->setText(QString::fromStdString(FormatPointsNumber(*held)));
        // Connected after setChecked, so that ticking a stored hold does not run ShowMethod while
        // the dialog is still being built.
        connect(box, &QCheckBox::toggled, this, &COptionsDlg::ShowMethod);
        m_holdBoxes.push_back(box);
        m_holdEdits.push_back(edit);
    }
}

// Writes the ticked holds into `fit` and returns the field to point at should the design values be
// refused: the first whose value is refused by itself, or else the first one held, for values that
// fail only together. Null means that nothing is held here.
QLineEdit* COptionsDlg::TakeHolds(FitSettings& fit) const
{
    const FigureInfo* figure = FindFigure(m_settings->figure);
    if (figure == nullptr)
        return nullptr;
    DesignValues& values = fit.designValues[figure->shape];
    QLineEdit* first = nullptr;
    QLineEdit* atFault = nullptr;
    for (std::size_t j = 0; j < m_holdBoxes.size(); ++j) {
        // Cleared before the box is looked at, so that unticking it removes a hold stored earlier.
        values.held[j].reset();
        if (!m_holdBoxes[j]->isChecked())
            continue;
        double value = 0;
        // Text that is no number is a NaN, which IsValid refuses by name.
        if (!ParseSetting(m_holdEdits[j]->text(), value))
            value = std::numeric_limits<double>::quiet_NaN();
        values.held[j] = value;
        // A held unknown is not adjusted, so a value to test it against is dropped. Where the box
        // is not ticked, the tested value stays.
        values.tested[j].reset();
        // Checks this value with no other beside it, to find which row is to blame. If rows 0 and
        // 1 are held and only the value of row 1 is refused alone, the field of row 1 is returned
        // although row 0 comes first.
        DesignValues alone;
        alone.held[j] = value;
        if (atFault == nullptr && !DesignValuesProblem(figure->shape, alone).empty())
            atFault = m_holdEdits[j];
        if (first == nullptr)
            first = m_holdEdits[j];
    }
    return atFault != nullptr ? atFault : first;
}

// Disabled fields keep their text, so switching the method back and forth loses nothing. A hold's
// field needs both the orthogonal method and its own tick, which is why the hold boxes' toggled
// signal leads here too.
void COptionsDlg::ShowMethod()
{
    const bool orthogonal = m_methodCombo->currentIndex() == 1;
    m_sigmaEdit->setEnabled(orthogonal);
    m_alphaEdit->setEnabled(orthogonal);
    m_alphaOutlierEdit->setEnabled(orthogonal);
    m_outlierTestCombo->setEnabled(orthogonal);
    m_powerEdit->setEnabled(orthogonal);
    m_varianceComponentsBox->setEnabled(orthogonal);
    for (std::size_t j = 0; j < m_holdBoxes.size(); ++j) {
        m_holdBoxes[j]->setEnabled(orthogonal);
        m_holdEdits[j]->setEnabled(orthogonal && m_holdBoxes[j]->isChecked());
    }
    // The message may be about a field that has just been disabled and that accept does not read
    // with this method.
    if (!orthogonal)
        m_problemLabel->hide();
}

// The field must not be null. Its text is selected, so that typing replaces the refused value.
void COptionsDlg::ShowProblem(const QString& text, QLineEdit* edit)
{
    m_problemLabel->setText(text);
    m_problemLabel->show();
    edit->setFocus();
    edit->selectAll();
}

// Leaves `value` untouched when it returns false; the callers put a NaN there themselves.
bool COptionsDlg::ParseSetting(const QString& text, double& value)
{
    std::string s = text.trimmed().toStdString();
    // A decimal comma, as many locales write it; never a thousands mark.
    if (s.find('.') == std::string::npos) {
        // A comma becomes the decimal point only if it is the only one and there is no point:
        // "0,05" is read as 0.05 and "1,234" as 1.234. "1,2,3" and "1,234.5" go to the scan
        // unchanged.
        const auto comma = s.find(',');
        if (comma != std::string::npos && s.find(',', comma + 1) == std::string::npos)
            s[comma] = '.';
    }
    double parsed = 0;
    // The program's one number rule, as in a points file; infinity is no
    // number there either.
    if (ScanWholeDouble(s, parsed) != DecimalScan::Ok || !std::isfinite(parsed))
        return false;
    value = parsed;
    return true;
}

// All work is done on a copy of the fit settings, and each refusal returns before m_settings is
// written. The dialog then stays open with the user's entries still in place.
void COptionsDlg::accept()
{
    const bool orthogonal = m_methodCombo->currentIndex() == 1;
    FitSettings fit = m_settings->fit;
    // With the condition equations these fields are not read at all: the copy keeps the stored
    // numbers, and unreadable text in a disabled field cannot block OK.
    if (orthogonal) {
        // Text that is no number is a NaN, which the settings' own check
        // refuses with the reason for its field.
        const std::pair<QLineEdit*, double*> fields[] = {
            {m_sigmaEdit, &fit.aprioriSigma},
            {m_alphaEdit, &fit.alpha},
            {m_alphaOutlierEdit, &fit.alphaOutlier},
            {m_powerEdit, &fit.power},
        };
        for (const auto& [edit, value] : fields)
            if (!ParseSetting(edit->text(), *value))
                *value = std::numeric_limits<double>::quiet_NaN();
        // The holds and the method are put into the copy before IsValid runs, so that the check
        // sees them together with the test parameters.
        QLineEdit* holdEdit = TakeHolds(fit);
        fit.method = FitMethod::Orthogonal;
        // Checked with the robust estimation's rows (TakeRobust).
        fit.varianceComponents = false;
        std::string why;
        FitSettings::Field at = FitSettings::Field::None;
        // The field reported is turned into the edit to focus. The standard deviation's edit
        // stands in for all others, including a design value problem when no hold is ticked, so
        // ShowProblem always gets an edit.
        if (!fit.IsValid(&why, &at)) {
            QLineEdit* edit = at == FitSettings::Field::Alpha          ? m_alphaEdit
                              : at == FitSettings::Field::AlphaOutlier ? m_alphaOutlierEdit
                              : at == FitSettings::Field::Power        ? m_powerEdit
                              : at == FitSettings::Field::DesignValues && holdEdit != nullptr ? holdEdit
                                                                       : m_sigmaEdit;
            ShowProblem(QString::fromStdString(why), edit);
            return;
        }
    }

    // The condition equations hold nothing, so the design values of all shapes are dropped, not
    // just those of the current figure.
    if (!orthogonal)
        fit.designValues = {};
    // Asked with either method, after the checks above; if it refuses, nothing has been stored
    // yet.
    if (!TakeRobust(fit))
        return;

    // Both start from the initial values and the results of the parsing are not looked at, so text
    // in these two fields does not keep the dialog open.
    std::int32_t verbosity = kInitialVerbosity;
    std::int32_t decimals = kInitialDecimals;
    ParseDialogInteger(m_verbosityEdit->text().toStdString(), verbosity);
    ParseDialogInteger(m_decimalsEdit->text().toStdString(), decimals);
    fit.method = orthogonal ? FitMethod::Orthogonal : FitMethod::Condition;
    // The outlier test is taken over only where it could be chosen; with the other method the
    // stored one is kept for later.
    if (orthogonal)
        fit.outlierTest = OutlierTest(m_outlierTestCombo->currentIndex());
    // Nothing below can refuse any more, so the settings are written together, and the dialog
    // closes only after the view rows have been taken as well.
    m_settings->verbosity = verbosity;
    m_settings->decimals = decimals;
    m_settings->fit = fit;
    TakeViewRows();
    QDialog::accept();
}
