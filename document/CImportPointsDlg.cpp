/*
 * Lets the user choose how a plain list of points is split into numbers and shows at once what
 * that choice gives. The text handed in is kept twice: a short, cut preview that is shown and read
 * for the verdict, and a longer sample of whole lines on which the separator and decimal mark are
 * settled. Every change of a combo box runs UpdateVerdict, which collects the choice, settles what
 * is left open, adjusts the columns on offer and either refuses the choice or reports the points.
 * OK follows that verdict, and accept writes the choice to the caller's options.
 */
#include "document/CImportPointsDlg.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>
#include <vector>

#include "document/DialogLayout.h"

namespace {

// A preview line long enough for any pair of coordinates.
constexpr std::size_t kPreviewWidth = 200;

// The text shown, with control characters made visible.
QString Shown(const std::string& text)
{
    // The size is passed along, so a zero byte inside the text does not end it and becomes a
    // visible mark like the other control characters. Tabs and line feeds stay, since they shape
    // the preview.
    QString shown = QString::fromUtf8(text.data(), qsizetype(text.size()));
    for (QChar& c : shown)
        if ((c.unicode() < 0x20 && c != QLatin1Char('\n') && c != QLatin1Char('\t')) || c.unicode() == 0x7f)
            c = QChar(0xfffd);
    return shown;
}

} // namespace

// Takes "\r\n", a lone "\r" and a lone "\n" each as one line end and writes "\n" for it. Blank
// lines are kept, so line numbers in the verdict match the file: "1 2\r\n\r\n3 4" becomes "1
// 2\n\n3 4\n". The length limit counts bytes, not characters.
std::string PreviewStart(const std::string& text, int lines)
{
    std::string preview;
    std::size_t at = 0;
    for (int line = 0; line < lines && at < text.size(); ++line) {
        std::size_t end = text.find_first_of("\r\n", at);
        if (end == std::string::npos)
            end = text.size();
        const std::size_t length = end - at;
        preview.append(text, at, std::min(length, kPreviewWidth));
        if (length > kPreviewWidth)
            preview += "...";
        preview += '\n';
        at = end;
        // The "\r" is skipped before the "\n", so that a "\r\n" pair counts as one line end and
        // not as an extra blank line.
        if (at < text.size() && text[at] == '\r')
            ++at;
        if (at < text.size() && text[at] == '\n')
            ++at;
    }
    return preview;
}

// The sample ends after the last line break, because the text may stop in the middle of a line: "1
// 2\n3 4\n5" is kept as "1 2\n3 4\n". Text without a line break is kept whole. The options pointer
// is held until accept writes through it, so it must outlive the dialog.
CImportPointsDlg::CImportPointsDlg(const QString& fileName, const std::string& start,
                                   PointListOptions* options, QWidget* parent)
    : QDialog(parent)
    , m_options(options)
    , m_start(PreviewStart(start, kPreviewLines))
    , m_sample(start.substr(0, start.find_last_of("\r\n") == std::string::npos ? start.size()
                                                                                 : start.find_last_of("\r\n") + 1))
{
    setWindowTitle(tr("Import points"));

    auto* fileLabel = new QLabel(tr("The first lines of %1:").arg(fileName), this);
    // Keeps a file name with markup characters from being shown as rich text.
    fileLabel->setTextFormat(Qt::PlainText);
    m_preview = new QPlainTextEdit(this);
    m_preview->setObjectName(QStringLiteral("preview"));
    m_preview->setReadOnly(true);
    m_preview->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_preview->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_preview->setPlainText(Shown(m_start));
    m_preview->setMinimumSize(Dlu(260), Dlu(90));

    auto* separatorLabel = new QLabel(tr("&Values separated by"), this);
    m_separatorCombo = new QComboBox(this);
    m_separatorCombo->setObjectName(QStringLiteral("separatorCombo"));
    m_separatorCombo->addItem(tr("Found in the file"), int(PointListSeparator::Automatic));
    m_separatorCombo->addItem(tr("Tab"), int(PointListSeparator::Tab));
    m_separatorCombo->addItem(tr("Comma"), int(PointListSeparator::Comma));
    m_separatorCombo->addItem(tr("Semicolon"), int(PointListSeparator::Semicolon));
    m_separatorCombo->addItem(tr("Blanks"), int(PointListSeparator::Blanks));
    separatorLabel->setBuddy(m_separatorCombo);

    auto* decimalLabel = new QLabel(tr("&Decimal mark"), this);
    m_decimalCombo = new QComboBox(this);
    m_decimalCombo->setObjectName(QStringLiteral("decimalCombo"));
    m_decimalCombo->addItem(tr("Found in the file"), int(PointListDecimal::Automatic));
    m_decimalCombo->addItem(tr("Point (1.5)"), int(PointListDecimal::Point));
    m_decimalCombo->addItem(tr("Comma (1,5)"), int(PointListDecimal::Comma));
    decimalLabel->setBuddy(m_decimalCombo);

    auto* xColumnLabel = new QLabel(tr("&X from column"), this);
    m_xColumnCombo = new QComboBox(this);
    m_xColumnCombo->setObjectName(QStringLiteral("xColumnCombo"));
    xColumnLabel->setBuddy(m_xColumnCombo);
    auto* yColumnLabel = new QLabel(tr("&Y from column"), this);
    m_yColumnCombo = new QComboBox(this);
    m_yColumnCombo->setObjectName(QStringLiteral("yColumnCombo"));
    yColumnLabel->setBuddy(m_yColumnCombo);
    for (QComboBox* combo : {m_xColumnCombo, m_yColumnCombo}) {
        // The entry for no choice comes first, as "(none)" does in the other combo boxes, so
        // UpdateColumns can treat all of them alike: column c is entry c + 1.
        combo->addItem(tr("Found in the file"), PointListOptions::kNamedOrTwo);
        combo->setToolTip(tr("Found in the file: the columns a heading names (x and y, easting and northing, "
                             "east and north, e and n), else the only two"));
    }

    m_verdict = new QLabel(this);
    m_verdict->setObjectName(QStringLiteral("verdict"));
    m_verdict->setTextFormat(Qt::PlainText);
    m_verdict->setWordWrap(true);

    CreateOkCancelButtons(this, m_okButton, m_cancelButton);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(Dlu(4));
    grid->setVerticalSpacing(Dlu(3));
    grid->addWidget(separatorLabel, 0, 0);
    grid->addWidget(m_separatorCombo, 0, 1);
    grid->addWidget(decimalLabel, 1, 0);
    grid->addWidget(m_decimalCombo, 1, 1);
    grid->addWidget(xColumnLabel, 0, 3);
    grid->addWidget(m_xColumnCombo, 0, 4);
    grid->addWidget(yColumnLabel, 1, 3);
    grid->addWidget(m_yColumnCombo, 1, 4);
    grid->setColumnMinimumWidth(2, Dlu(8));
    CreateDataColumns(grid, 2, 3);

    QHBoxLayout* buttons = OkCancelRow(m_okButton, m_cancelButton, 4);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(Dlu(7), Dlu(7), Dlu(7), Dlu(7));
    layout->setSpacing(Dlu(4));
    layout->addWidget(fileLabel);
    layout->addWidget(m_preview, 1);
    layout->addLayout(grid);
    layout->addWidget(m_verdict);
    layout->addSpacing(Dlu(6));
    layout->addLayout(buttons);

    // A value that is not offered, such as column 7 kept from a wider file, falls back to the
    // first entry.
    const auto select = [](QComboBox* combo, int value) {
        const int index = combo->findData(value);
        combo->setCurrentIndex(index < 0 ? 0 : index);
    };
    // The order counts from here on. The separator and decimal mark come first, because they
    // decide how the sample is split and so how many columns are offered; only then can the stored
    // columns be selected. The signals are connected last, so that filling in the dialog does not
    // run UpdateVerdict at each step, and it is called once at the end.
    select(m_separatorCombo, int(options->separator));
    select(m_decimalCombo, int(options->decimal));
    UpdateColumns(ReadPointList(m_sample, Chosen()).separator);
    select(m_xColumnCombo, options->xColumn);
    select(m_yColumnCombo, options->yColumn);
    SelectDataColumns(*options);
    for (QComboBox* combo : {m_separatorCombo, m_decimalCombo, m_xColumnCombo, m_yColumnCombo})
        connect(combo, &QComboBox::currentIndexChanged, this, &CImportPointsDlg::UpdateVerdict);
    for (QComboBox* combo : m_dataCombos)
        connect(combo, &QComboBox::currentIndexChanged, this, &CImportPointsDlg::UpdateVerdict);
    UpdateVerdict();
}

// Starts from default options and not from the caller's. The combo boxes hold the enum values and
// column numbers as item data, so their texts can be translated or reworded freely.
PointListOptions CImportPointsDlg::Chosen() const
{
    PointListOptions chosen;
    chosen.separator = PointListSeparator(m_separatorCombo->currentData().toInt());
    chosen.decimal = PointListDecimal(m_decimalCombo->currentData().toInt());
    chosen.xColumn = m_xColumnCombo->currentData().toInt();
    chosen.yColumn = m_yColumnCombo->currentData().toInt();
    // What the points carry is read as the import reads it: from the
    // columns a heading names, or from those chosen here.
    chosen.pointData = true;
    ChosenDataColumns(chosen);
    return chosen;
}

// Makes each combo box hold its first entry plus one for each column. Lines with 4 fields give 5
// entries, the numbers "1" to "4" carrying 0 to 3.
void CImportPointsDlg::UpdateColumns(PointListSeparator separator)
{
    // At least the two a plain list has, and never fewer than are chosen.
    std::vector<QComboBox*> combos = {m_xColumnCombo, m_yColumnCombo};
    combos.insert(combos.end(), std::begin(m_dataCombos), std::end(m_dataCombos));
    // The cap is applied before the cast to int, and it also keeps a line with a great many
    // separators from filling the lists without end.
    int columns = std::max(2, int(std::min<std::size_t>(MostFields(m_sample, separator), 999)));
    // A choice beyond the columns found keeps its entry: with column 6 chosen, item data 5, at
    // least 6 columns stay on offer. Removing the current entry would silently change the choice.
    for (const QComboBox* combo : combos)
        columns = std::max(columns, combo->currentData().toInt() + 1);
    for (QComboBox* combo : combos) {
        // Changing the entries can change the current index; without the blocker that would call
        // UpdateVerdict again from within itself.
        const QSignalBlocker quiet(combo);
        while (combo->count() > columns + 1)
            combo->removeItem(combo->count() - 1);
        while (combo->count() < columns + 1)
            combo->addItem(QString::number(combo->count()), combo->count() - 1);
    }
}

// Runs in a fixed order: read the combo boxes, settle the separator and decimal mark on the
// sample, refresh the columns offered, look for a refused choice, then read the shown lines.
// UpdateColumns keeps the current choices, so `chosen` still holds after it.
void CImportPointsDlg::UpdateVerdict()
{
    // What is found by itself is settled on all the lines the import will
    // settle it on, not on the few shown: the shown lines are then read
    // with that.
    // The separator and the decimal mark are settled on x and y alone, so
    // that a choice of columns refused below does not hide them.
    const PointListOptions chosen = Chosen();
    PointListOptions plain = chosen;
    plain.pointData = false;
    PointListResult settled = ReadPointList(m_sample, plain);
    UpdateColumns(settled.separator);
    // True when exactly one of x and y is chosen. Both left to be found is allowed, which is why
    // the test for the same column also asks that x is chosen.
    const bool oneColumn = (chosen.xColumn < 0) != (chosen.yColumn < 0);
    const bool sameColumn = chosen.xColumn >= 0 && chosen.xColumn == chosen.yColumn;
    // The other columns are chosen beside x and y; a heading names them
    // otherwise.
    const bool columnsChosen = chosen.xColumn >= 0 && chosen.yColumn >= 0;
    for (QComboBox* combo : m_dataCombos)
        combo->setEnabled(columnsChosen);
    const QString problem = oneColumn || sameColumn
                                ? (sameColumn ? tr("x and y must come from two different columns.")
                                              : tr("Choose the column of %1 too, or let both be found in the file.")
                                                    .arg(chosen.xColumn < 0 ? QStringLiteral("x")
                                                                            : QStringLiteral("y")))
                                : DataColumnsProblem(chosen);
    // Only a contradictory choice of columns disables OK. A shown line that is not a point is
    // reported below, but OK stays enabled.
    m_okButton->setEnabled(problem.isEmpty());
    if (!problem.isEmpty()) {
        m_verdict->setText(problem);
        return;
    }
    // The separator and decimal mark found on the sample replace "found in the file", so the few
    // shown lines cannot lead to another answer than the sample did.
    PointListOptions shown = chosen;
    shown.separator = settled.separator;
    shown.decimal = settled.decimal;
    const PointListResult result = ReadPointList(m_start, shown);
    QString text;
    if (result.failed) {
        text = tr("Line %1 is not a point: %2.")
                   .arg(result.error.lineNumber)
                   .arg(QString::fromStdString(result.error.reason));
    } else {
        const std::size_t count = result.PointCount();
        text = count == 1 ? tr("The lines shown give 1 point") : tr("The lines shown give %1 points").arg(count);
        if (result.headerLine > 0)
            text += tr("; line %1 is a header").arg(result.headerLine);
        // The plain order, x first and y second, goes without saying; any other is named, counted
        // from 1.
        if (result.xColumn != 0 || result.yColumn != 1)
            text += tr("; x from column %1, y from column %2").arg(result.xColumn + 1).arg(result.yColumn + 1);
        text += DataColumnsRead(result) + QLatin1Char('.');
    }
    // Only what was left to be found and was in fact settled is listed, in the combo box's own
    // words. This is also said when a line could not be read, as it may explain why.
    QStringList found;
    if (chosen.separator == PointListSeparator::Automatic && settled.separator != PointListSeparator::Automatic)
        found << m_separatorCombo->itemText(m_separatorCombo->findData(int(settled.separator)));
    if (chosen.decimal == PointListDecimal::Automatic && settled.decimal != PointListDecimal::Automatic)
        found << m_decimalCombo->itemText(m_decimalCombo->findData(int(settled.decimal)));
    if (!found.isEmpty())
        text += QLatin1Char(' ') + tr("Found in the file: %1.").arg(found.join(QStringLiteral(", ")));
    if (!result.failed)
        text += FirstPointData(result);
    m_verdict->setText(text);
}

// The state of the OK button is the one check made here, so UpdateVerdict must have run after the
// last change. The options are replaced as a whole before QDialog::accept ends exec(), so the
// caller finds them written when it returns.
void CImportPointsDlg::accept()
{
    // Enter with a choice the verdict refuses takes nothing.
    if (!m_okButton->isEnabled())
        return;
    *m_options = Chosen();
    QDialog::accept();
}
