#include "document/CTestPointsDlg.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>

#include "document/DialogInput.h"
#include "document/DialogLayout.h"

namespace {

// Wide enough for the default parameters in six decimals ("100.000000") and
// a sign, whatever the font: 40 dialog units hold them only in the classic
// one.
int EditWidth(const QWidget* widget)
{
    const int text = widget->fontMetrics().horizontalAdvance(QStringLiteral("-100.000000"));
    return std::max(Dlu(40), text + 12);
}

// A parameter row's label: "n/a" for one the figure does not use.
QString ParameterLabel(const FigureParameter& parameter)
{
    return parameter.label != nullptr ? QString::fromLatin1(parameter.label) : QStringLiteral("n/a");
}

} // namespace

CTestPointsDlg::CTestPointsDlg(TestPointsSettings* settings, QWidget* parent)
    : QDialog(parent)
    , m_settings(settings)
{
    setWindowTitle(QStringLiteral("Generate test points"));

    // Created in tab order: figure, count, parameters, error, buttons.
    m_figureGroup = new QButtonGroup(this);
    QRadioButton* radios[kFigures.size()];
    for (const FigureInfo& figure : kFigures) {
        QRadioButton* radio = new QRadioButton(QString::fromLatin1(figure.name), this);
        radio->setObjectName(QString::fromLatin1(figure.key) + QStringLiteral("Radio"));
        m_figureGroup->addButton(radio, figure.shape);
        radios[figure.shape] = radio;
    }

    auto* generateLabel = new QLabel(QStringLiteral("Generate"), this);
    generateLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_countEdit = new QLineEdit(this);
    m_countEdit->setObjectName(QStringLiteral("countEdit"));
    m_countEdit->setFixedWidth(EditWidth(this));
    generateLabel->setBuddy(m_countEdit);
    auto* pointsLabel = new QLabel(QStringLiteral("points."), this);

    for (int row = 0; row < kFigureParameterCount; ++row) {
        const QString number = QString::number(row + 1);
        m_parameterLabels[row] = new QLabel(QStringLiteral("Parameter ") + number, this);
        m_parameterLabels[row]->setObjectName(QStringLiteral("parameter%1Label").arg(number));
        m_parameterLabels[row]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_parameterEdits[row] = new QLineEdit(this);
        m_parameterEdits[row]->setObjectName(QStringLiteral("parameter%1Edit").arg(number));
        m_parameterEdits[row]->setFixedWidth(EditWidth(this));
        m_parameterLabels[row]->setBuddy(m_parameterEdits[row]);
    }
    // Room for the longest label of any figure, so that choosing another
    // figure never resizes the dialog under the pointer.
    int labelWidth = 0;
    for (const FigureInfo& figure : kFigures) {
        for (const FigureParameter& parameter : figure.parameters) {
            m_parameterLabels[0]->setText(ParameterLabel(parameter));
            labelWidth = std::max(labelWidth, m_parameterLabels[0]->sizeHint().width());
        }
    }
    m_parameterLabels[0]->setText(QStringLiteral("Parameter 1"));
    for (QLabel* label : m_parameterLabels)
        label->setMinimumWidth(labelWidth);

    auto* errorLabel = new QLabel(QStringLiteral("Random error:"), this);
    m_errorSlider = new QSlider(Qt::Horizontal, this);
    m_errorSlider->setObjectName(QStringLiteral("errorSlider"));
    m_errorSlider->setRange(0, 10);
    m_errorSlider->setSingleStep(1);
    m_errorSlider->setPageStep(2);
    m_errorSlider->setTickPosition(QSlider::TicksBothSides);
    m_errorSlider->setTickInterval(1);
    m_errorSlider->setMinimumHeight(Dlu(21));
    errorLabel->setBuddy(m_errorSlider);

    CreateOkCancelButtons(this, m_okButton, m_cancelButton);

    // Columns: figure and error label | count label, slider start | edits |
    // "points.". The parameter labels span the first two, right-aligned up
    // to their edits.
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(Dlu(4));
    grid->setVerticalSpacing(Dlu(1));
    grid->setColumnMinimumWidth(0, Dlu(58));
    grid->setColumnMinimumWidth(1, Dlu(31));
    grid->setColumnMinimumWidth(3, Dlu(25));
    for (int row = 0; row < 8; ++row)
        grid->setRowMinimumHeight(row, Dlu(14));
    for (int figure = 0; figure < int(kFigures.size()); ++figure)
        grid->addWidget(radios[figure], figure, 0);
    grid->addWidget(generateLabel, 1, 1);
    grid->addWidget(m_countEdit, 1, 2);
    grid->addWidget(pointsLabel, 1, 3);
    for (int row = 0; row < kFigureParameterCount; ++row) {
        grid->addWidget(m_parameterLabels[row], 3 + row, 0, 1, 2);
        grid->addWidget(m_parameterEdits[row], 3 + row, 2);
    }
    grid->addItem(new QSpacerItem(0, Dlu(4), QSizePolicy::Minimum, QSizePolicy::Fixed), 8, 0);
    grid->addWidget(errorLabel, 9, 0);
    grid->addWidget(m_errorSlider, 9, 1, 1, 3);

    QHBoxLayout* buttons = OkCancelRow(m_okButton, m_cancelButton, 3);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(Dlu(7), Dlu(4), Dlu(8), Dlu(7));
    layout->setSpacing(0);
    layout->addLayout(grid);
    layout->addSpacing(Dlu(7));
    layout->addLayout(buttons);
    // A modal frame: the dialog keeps the size its contents ask for.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(m_figureGroup, &QButtonGroup::idToggled, this, [this](int, bool checked) {
        if (checked)
            OnFigureChanged();
    });
    // The reason for refusing a count is only worth showing until the count
    // is changed.
    connect(m_countEdit, &QLineEdit::textEdited, this, [this] { m_countEdit->setToolTip(QString()); });

    // A figure outside the three leaves every radio button unchecked and the
    // placeholders in place; OK then waits for a figure to be chosen.
    if (QAbstractButton* checked = m_figureGroup->button(m_settings->figure))
        checked->setChecked(true);
    m_countEdit->setText(QString::number(m_settings->count));
    for (int row = 0; row < kFigureParameterCount; ++row) {
        // Shown from the start: a value too long for the edit shows its
        // leading digits.
        m_parameterEdits[row]->setText(QString::asprintf("%.6f", m_settings->parameters[row]));
        m_parameterEdits[row]->setCursorPosition(0);
    }
    m_errorSlider->setValue(m_settings->errorLevel);
    OnFigureChanged();
}

void CTestPointsDlg::OnFigureChanged()
{
    const FigureInfo* figure = FindFigure(FitShape(m_figureGroup->checkedId()));
    if (figure == nullptr)
        return;
    for (int row = 0; row < kFigureParameterCount; ++row) {
        const FigureParameter& parameter = figure->parameters[row];
        SetParameterField(row, ParameterLabel(parameter), parameter.label != nullptr);
    }
}

void CTestPointsDlg::SetParameterField(int row, const QString& text, bool enabled)
{
    m_parameterLabels[row]->setText(text);
    m_parameterLabels[row]->setEnabled(enabled);
    m_parameterEdits[row]->setEnabled(enabled);
}

void CTestPointsDlg::Refuse(QLineEdit* edit)
{
    // Nothing is said, but the field at fault gets the focus so that typing
    // replaces it.
    edit->setFocus(Qt::OtherFocusReason);
    edit->selectAll();
}

void CTestPointsDlg::accept()
{
    std::int32_t count = 0;
    if (!ParseDialogInteger(m_countEdit->text().toStdString(), count)) {
        Refuse(m_countEdit);
        return;
    }
    if (count > TestPointsSettings::kMaxCount) {
        const QString reason = QStringLiteral("At most %1 points can be generated.")
                                   .arg(QLocale(QLocale::English).toString(TestPointsSettings::kMaxCount));
        m_countEdit->setToolTip(reason);
        QToolTip::showText(m_countEdit->mapToGlobal(QPoint(0, m_countEdit->height())),
                           reason, m_countEdit);
        Refuse(m_countEdit);
        return;
    }

    // Disabled rows are read too, so the record keeps all five values shown.
    // But one the chosen figure does not use cannot hold OK up: text left
    // unreadable in it under another figure keeps the record's value, where
    // refusing would leave the user at a disabled field.
    double parameters[kFigureParameterCount];
    for (int row = 0; row < kFigureParameterCount; ++row) {
        parameters[row] = m_settings->parameters[row];
        QLineEdit* edit = m_parameterEdits[row];
        if (!ParseStreamDouble(edit->text().toStdString(), parameters[row]) && edit->isEnabled()) {
            Refuse(edit);
            return;
        }
    }

    const int figure = m_figureGroup->checkedId();
    if (figure < 0)
        return;

    m_settings->figure = FitShape(figure);
    m_settings->count = count;
    for (int row = 0; row < kFigureParameterCount; ++row)
        m_settings->parameters[row] = parameters[row];
    m_settings->errorLevel = m_errorSlider->value();
    QDialog::accept();
}
