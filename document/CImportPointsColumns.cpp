// The Import dialog's columns beside x and y: a point's name, its precision,
// its group and its use flag.
#include "document/CImportPointsDlg.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLocale>

#include "document/DialogLayout.h"
#include "document/PointsFile.h"

namespace {

// One combo box of the dialog. The label and the verdict's wording hold Greek letters and are
// decoded as UTF-8; the object name goes through fromLatin1 and stays plain ASCII.
struct DataColumnRow {
    const char* objectName;
    const char* label;
    // How the verdict names what the column gives.
    const char* named;
};

// In the order of CImportPointsDlg::DataColumn.
constexpr DataColumnRow kRows[CImportPointsDlg::kDataColumns] = {
    {"nameColumnCombo", "&Name from column", "the name"},
    {"sigmaColumnCombo", "σ (&both) from column", "σ"},
    {"sxColumnCombo", "σx from column", "σx"},
    {"syColumnCombo", "σy from column", "σy"},
    {"sxyColumnCombo", "σxy from column", "σxy"},
    {"rxyColumnCombo", "ρxy from column", "ρxy"},
    {"groupColumnCombo", "&Group from column", "the group"},
    {"useColumnCombo", "&Use from column", "the use flag"},
};

// Gives the field that belongs to a DataColumn as a reference, so that one switch serves both
// reading (ColumnOf) and writing (ChosenDataColumns). Name has no case of its own and is reached
// through the default, so a new enumerator needs a case here or it would share the name's column.
int& Column(PointDataColumns& data, PrecisionColumns& precision, int which)
{
    switch (which) {
    case CImportPointsDlg::Sigma:
        return precision.s;
    case CImportPointsDlg::Sx:
        return precision.sx;
    case CImportPointsDlg::Sy:
        return precision.sy;
    case CImportPointsDlg::Sxy:
        return precision.sxy;
    case CImportPointsDlg::Rxy:
        return precision.rxy;
    case CImportPointsDlg::Group:
        return data.group;
    case CImportPointsDlg::Use:
        return data.use;
    default:
        break;
    }
    return data.id;
}

// Takes both structures by value because Column wants them writable; the caller's const options
// are copied, and only the int leaves the function.
int ColumnOf(PointDataColumns data, PrecisionColumns precision, int which)
{
    return Column(data, precision, which);
}

QString Named(int which)
{
    return QString::fromUtf8(kRows[which].named);
}

QString Number(double value)
{
    return QString::fromStdString(FormatPointsNumber(value));
}

} // namespace

// Lays the rows out by arithmetic on the enum, so the precision columns must stay together from
// Sigma to Rxy, and Group must come right before Use. The combo boxes get only their first entry
// here; UpdateColumns adds the column numbers.
void CImportPointsDlg::CreateDataColumns(QGridLayout* grid, int row, int column)
{
    // The name, the group and the use under x and y; the precision in a
    // column of its own beside them.
    for (int which = 0; which < kDataColumns; ++which) {
        auto* label = new QLabel(QString::fromUtf8(kRows[which].label), this);
        auto* combo = new QComboBox(this);
        combo->setObjectName(QString::fromLatin1(kRows[which].objectName));
        // The entry for no column carries -1 and stands first, so column c, counted from 0, is
        // entry c + 1. UpdateColumns adds and removes entries by that rule.
        combo->addItem(tr("(none)"), -1);
        combo->setToolTip(tr("Chosen with the columns of x and y, for lines without a heading that names "
                             "the columns; a heading's id, s, sx, sy, sxy, rxy, group and use are read by "
                             "themselves"));
        label->setBuddy(combo);
        m_dataCombos[which] = combo;
        const bool precision = which >= Sigma && which <= Rxy;
        // Called with row 2 and column 3, this puts the name in row 2, the group in row 3 (2 + 6 -
        // 6 + 1) and the use flag in row 4. The precision ignores `row` and fills rows 0 to 4,
        // starting level with x, in grid columns 6 and 7.
        const int at = precision ? which - Sigma : (which == Name ? row : row + which - Group + 1);
        const int pair = precision ? column + 3 : column;
        grid->addWidget(label, at, pair);
        grid->addWidget(combo, at, pair + 1);
    }
    grid->setColumnMinimumWidth(column + 2, Dlu(8));
    grid->setColumnStretch(column + 5, 1);
}

// Needs the column numbers already in the combo boxes, so the constructor calls UpdateColumns
// first. A column that is not offered falls back to "(none)".
void CImportPointsDlg::SelectDataColumns(const PointListOptions& options)
{
    for (int which = 0; which < kDataColumns; ++which) {
        QComboBox* combo = m_dataCombos[which];
        const int index = combo->findData(ColumnOf(options.chosenData, options.chosenPrecision, which));
        combo->setCurrentIndex(index < 0 ? 0 : index);
    }
}

// Both structures are reset first, then each field is written through the reference that Column
// returns; "(none)" comes back as -1.
void CImportPointsDlg::ChosenDataColumns(PointListOptions& chosen) const
{
    chosen.chosenData = PointDataColumns();
    chosen.chosenPrecision = PrecisionColumns();
    for (int which = 0; which < kDataColumns; ++which)
        Column(chosen.chosenData, chosen.chosenPrecision, which) = m_dataCombos[which]->currentData().toInt();
}

// Returns the first problem found, with doubled columns before precision choices that do not fit
// together. Without both x and y chosen there is nothing to refuse, as the other columns count
// only beside those two.
QString CImportPointsDlg::DataColumnsProblem(const PointListOptions& chosen) const
{
    if (chosen.xColumn < 0 || chosen.yColumn < 0)
        return QString();
    // One column gives one thing, as --columns names each column once.
    std::vector<std::pair<int, QString>> taken = {{chosen.xColumn, QStringLiteral("x")},
                                                  {chosen.yColumn, QStringLiteral("y")}};
    // Each chosen column is compared with all taken before it, then joins them. With x from 0, y
    // from 1 and the name from 1, the message is that column 2 cannot give both y and the name.
    for (int which = 0; which < kDataColumns; ++which) {
        const int at = ColumnOf(chosen.chosenData, chosen.chosenPrecision, which);
        if (at < 0)
            continue;
        for (const auto& [other, name] : taken)
            if (other == at)
                return tr("Column %1 cannot give both %2 and %3.").arg(at + 1).arg(name, Named(which));
        taken.emplace_back(at, Named(which));
    }
    // PrecisionColumnsProblem decides whether the choice is refused; the branches below only find
    // the words for it. Their order matters: the last one takes it that a σxy or ρxy without any σ
    // is what remains.
    const PrecisionColumns& p = chosen.chosenPrecision;
    if (PrecisionColumnsProblem(p).empty())
        return QString();
    if (p.s >= 0 && (p.sx >= 0 || p.sy >= 0))
        return tr("Choose σ (both) or σx and σy, not both.");
    if (p.sxy >= 0 && p.rxy >= 0)
        return tr("Choose σxy or ρxy, not both.");
    // Names the missing partner: with σx chosen it asks for σy, and the other way round.
    if (p.sx >= 0 || p.sy >= 0)
        return tr("Choose the column of %1 too, or σ (both) alone.").arg(p.sx >= 0 ? Named(Sy) : Named(Sx));
    return tr("%1 needs σ (both), or σx and σy.").arg(p.sxy >= 0 ? Named(Sxy) : Named(Rxy));
}

// Goes by the columns the result reports, so those found through a heading are listed too. They
// count from 0 and are shown from 1. The text opens with "; " because UpdateVerdict appends it to
// a sentence and adds the full stop itself.
QString CImportPointsDlg::DataColumnsRead(const PointListResult& result)
{
    QStringList read;
    for (int which = 0; which < kDataColumns; ++which) {
        const int at = ColumnOf(result.dataColumns, result.precisionColumns, which);
        if (at >= 0)
            read << tr("%1 from column %2").arg(Named(which)).arg(at + 1);
    }
    return read.isEmpty() ? QString() : QStringLiteral("; ") + read.join(QStringLiteral(", "));
}

// A vector is empty when the list does not carry that item, so each is tested before its element 0
// is read. The points lie flat, x at 0 and y at 1 for the first one.
QString CImportPointsDlg::FirstPointData(const PointListResult& result)
{
    const PointData& data = result.data;
    if (data.Empty() || result.PointCount() == 0)
        return QString();
    QStringList parts;
    if (!data.ids.empty())
        parts << QStringLiteral("\"%1\"").arg(QString::fromStdString(data.ids[0]));
    parts << QStringLiteral("x %1, y %2").arg(Number(result.points[0]), Number(result.points[1]));
    const PointPrecision& precision = data.precision;
    // A filled sx stands for precision of either kind: with a single σ column its value is shown
    // once, otherwise sy is read along with sx.
    if (!precision.sx.empty()) {
        const PrecisionColumns& columns = result.precisionColumns;
        if (columns.s >= 0)
            parts << QStringLiteral("σ %1").arg(Number(precision.sx[0]));
        else
            parts << QStringLiteral("σx %1, σy %2").arg(Number(precision.sx[0]), Number(precision.sy[0]));
        // A correlation is kept as the covariance it gives.
        if (!precision.sxy.empty())
            parts << QStringLiteral("σxy %1").arg(Number(precision.sxy[0]));
    }
    if (!data.groups.empty())
        parts << tr("group \"%1\"").arg(QString::fromStdString(data.groups[0]));
    if (!data.used.empty())
        parts << (data.used[0] != 0 ? tr("used") : tr("not used"));
    return QLatin1Char(' ') + tr("The first point: %1.").arg(parts.join(QStringLiteral(", ")));
}
