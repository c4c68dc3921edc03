/*
 * Boils a fit result down to a headline, the unknowns and the statistics, and shows them as a grid
 * of labels. SetResult has Summarize turn the result into texts and verdicts, keeps that summary
 * but not the result, and calls Rebuild, which deletes the old rows and makes new ones. Verdicts
 * travel with the rows and become colours in Rebuild. Pointers from ValueLabel are good only until
 * the next SetResult.
 */
#include "views/ResultsPanel.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QLabel>

#include <algorithm>
#include <cmath>

#include "engine/FitResult.h"
#include "views/AngleDisplay.h"
#include "views/NumberFormat.h"

// Dark enough to read as text on a light background.
const QColor ResultsPanel::kPassed(0, 128, 0);
const QColor ResultsPanel::kFailed(192, 0, 0);

namespace {

// The flagged points named at most, by their names or, when the points
// have none, their numbers in the points grid.
constexpr std::size_t kNamedPoints = 5;

QString Number(double value, int decimals)
{
    return std::isfinite(value) ? FormatNumber(value, decimals) : ResultsPanel::tr("not a number");
}

// A name as the list shows it: quoted when it would read as two names, or
// as none.
QString ListedName(const std::string& name)
{
    const QString text = QString::fromStdString(name);
    if (!text.isEmpty() && !text.contains(QLatin1Char(',')) && text.trimmed() == text)
        return text;
    return QLatin1Char('"') + text + QLatin1Char('"');
}

QString PointNumbers(const std::vector<std::int32_t>& indexes, const std::vector<std::string>& names)
{
    QStringList numbers;
    // Indexes count from 0 and the shown numbers from 1: indexes 0 and 4 without names give "1,
    // 5". From the sixth point on, one ellipsis stands for all the rest.
    for (std::size_t i = 0; i < indexes.size() && i < kNamedPoints; ++i) {
        const std::size_t index = std::size_t(indexes[i]);
        numbers << (index < names.size() ? ListedName(names[index]) : QString::number(indexes[i] + 1));
    }
    if (indexes.size() > kNamedPoints)
        numbers << QStringLiteral("…");
    return numbers.join(QStringLiteral(", "));
}

} // namespace

ResultsPanel::ResultsPanel(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("resultsPanel"));
    // Beside the report, whose long lines want the width more.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    auto* layout = new QVBoxLayout(this);
    m_headline = new QLabel(this);
    m_headline->setObjectName(QStringLiteral("resultsHeadline"));
    m_headline->setWordWrap(true);
    m_headline->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_headline);
    m_rows = new QGridLayout;
    m_rows->setHorizontalSpacing(12);
    m_rows->setVerticalSpacing(2);
    layout->addLayout(m_rows);
    layout->addStretch(1);
    // Has to come last: Rebuild uses both the headline and the grid made above.
    SetResult(nullptr, 6);
}

ResultsPanel::Summary ResultsPanel::Summarize(const FitResult* result, int decimals, AngleUnit unit)
{
    Summary summary;
    if (result == nullptr) {
        summary.headline = tr("No fit yet.");
        return summary;
    }
    // Without a solution there is just the headline, marked as failed; both lists of rows stay
    // empty, and Rebuild then shows an empty grid.
    if (!result->Solved()) {
        summary.outcome = Verdict::Failed;
        summary.headline = result->Message().empty() ? tr("No solution.")
                                                     : QString::fromStdString(result->Message());
        return summary;
    }
    const bool orthogonal = result->Method() == FitMethod::Orthogonal;
    summary.headline = tr("Solved in %n iteration(s), %1.", nullptr, result->Iterations())
                           .arg(orthogonal ? tr("orthogonal distances") : tr("condition equations"));

    const QStringList names = UnknownLabels(result->Shape(), unit);
    const std::vector<double> solution = ShownUnknowns(result->Shape(), result->Solution(), unit, decimals);
    const std::vector<double> stdDevs = ShownStdDevs(result->Shape(), result->StdDevs(), unit);
    // A null stdDev leaves the ± part out, while one that is not finite shows as "± none", so that
    // the two cases look different.
    const auto withStdDev = [decimals](double value, const double* stdDev) {
        QString text = Number(value, decimals);
        if (stdDev != nullptr)
            text += QStringLiteral(" ± ") + (std::isfinite(*stdDev) ? FormatNumber(*stdDev, decimals) : tr("none"));
        return text;
    };
    // The lists are paired by position, and the loop ends with the shorter of names and solution;
    // an unknown past the end of the deviations gets no ± part.
    for (int i = 0; i < names.size() && std::size_t(i) < solution.size(); ++i)
        summary.unknowns.push_back({names[i], withStdDev(solution[std::size_t(i)], std::size_t(i) < stdDevs.size()
                                                                                  ? &stdDevs[std::size_t(i)]
                                                                                  : nullptr)});
    // A line's direction, which every line has (a north-south one has no
    // gradient), in [0, half turn) as the engine gives it.
    if (const std::optional<LineBearing>& line = result->BearingOfLine()) {
        const double stdDev = FromRadians(line->bearingStdDev, unit);
        summary.unknowns.push_back(
            {BearingLabel(unit), withStdDev(ShownRotation(line->bearing, unit, decimals), &stdDev)});
    }

    auto add = [&summary](const QString& name, const QString& value, Verdict verdict = Verdict::None) {
        summary.statistics.push_back({name, value, verdict});
    };
    add(tr("s0 a posteriori"), Number(result->StdDev(), decimals));
    add(tr("σ0 a priori"), Number(result->Settings().aprioriSigma, decimals));
    add(tr("Degrees of freedom"), QString::number(result->DegreesOfFreedom()));
    if (result->TestsMade()) {
        const GlobalTest& test = result->GlobalModelTest();
        // The sign follows the test's own verdict instead of comparing again, so it cannot
        // contradict it where both figures round to the same 3 decimals.
        const QString figures = QStringLiteral(" (%1 %2 %3)")
                                    .arg(Number(test.statistic, 3), test.passed ? QStringLiteral("≤") : QStringLiteral(">"),
                                         Number(test.critical, 3));
        add(tr("Global test"), (test.passed ? tr("passed") : tr("FAILED")) + figures,
            test.passed ? Verdict::Passed : Verdict::Failed);
        const std::vector<std::int32_t>& flagged = result->Outliers();
        // The count is filled in first and the names last, so that a percent sign with a digit in
        // a point's name is not taken for a place to fill.
        const QString named = flagged.size() == 1 ? tr("%1 (point %2)") : tr("%1 (points %2)");
        add(tr("Flagged points"),
            flagged.empty() ? tr("none") : named.arg(flagged.size()).arg(PointNumbers(flagged, result->PointIds())),
            flagged.empty() ? Verdict::Passed : Verdict::Failed);
    } else {
        add(tr("Global test"), tr("not made by the condition method"));
        add(tr("Flagged points"), tr("not tested by the condition method"));
    }
    // A robust adjustment's rejected points go here, as a row of their own
    // after the flagged ones, once the result carries them.
    return summary;
}

QColor ResultsPanel::VerdictColour(Verdict verdict)
{
    switch (verdict) {
    case Verdict::Passed:
        return kPassed;
    case Verdict::Failed:
        return kFailed;
    case Verdict::None:
        break;
    }
    // An invalid colour means none of its own: Colour then leaves the label's palette and font
    // alone.
    return QColor();
}

void ResultsPanel::SetResult(std::shared_ptr<const FitResult> result, int decimals)
{
    // Summarize takes the decimals as given, so they are brought into 0 to kMaxDecimals here: -1
    // becomes 0.
    m_summary = Summarize(result.get(), std::clamp(decimals, 0, kMaxDecimals), m_angleUnit);
    Rebuild();
}

QLabel* ResultsPanel::ValueLabel(const QString& name) const
{
    // The names compared are the translated texts on show, and the first match wins; the label
    // found is deleted by the next Rebuild, so it must not be held on to.
    for (const auto& [label, value] : m_valueLabels)
        if (label == name)
            return value;
    return nullptr;
}

namespace {

void Colour(QLabel* label, ResultsPanel::Verdict verdict)
{
    const QColor colour = ResultsPanel::VerdictColour(verdict);
    if (!colour.isValid())
        return;
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
}

} // namespace

void ResultsPanel::Rebuild()
{
    // takeAt hands over the layout item but does not delete its widget, so both are deleted here;
    // otherwise the old labels would stay on the panel. m_valueLabels is cleared next, as its
    // pointers now dangle.
    while (QLayoutItem* item = m_rows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    m_valueLabels.clear();
    m_headline->setText(m_summary.headline);
    // The headline label outlives a rebuild, so its palette and font are reset before Colour;
    // without this the red and bold of a failed fit would stay on the next headline.
    m_headline->setPalette(QPalette());
    m_headline->setFont(QFont());
    Colour(m_headline, m_summary.outcome);

    // The unknowns on the left, the statistics beside them, so that the
    // panel stays low under the plot.
    auto place = [this](const std::vector<Row>& rows, int column) {
        for (int i = 0; i < int(rows.size()); ++i) {
            auto* name = new QLabel(rows[std::size_t(i)].name, this);
            auto* value = new QLabel(rows[std::size_t(i)].value, this);
            value->setTextInteractionFlags(Qt::TextSelectableByMouse);
            Colour(value, rows[std::size_t(i)].verdict);
            m_rows->addWidget(name, i, column);
            m_rows->addWidget(value, i, column + 1);
            m_valueLabels.emplace_back(rows[std::size_t(i)].name, value);
        }
    };
    place(m_summary.unknowns, 0);
    place(m_summary.statistics, 3);
    // Unknowns fill columns 0 and 1, statistics 3 and 4. Column 2 is the gap between them, given
    // its width only when there are unknowns, and column 5 takes the spare width.
    m_rows->setColumnMinimumWidth(2, m_summary.unknowns.empty() ? 0 : 16);
    m_rows->setColumnStretch(5, 1);
}
