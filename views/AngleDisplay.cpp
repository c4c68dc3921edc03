/*
 * Converts a fit's rotation from radians to the unit on display and labels its row to match. The
 * figure table says which unknown is the rotation, and the other unknowns pass through unchanged.
 * A rotation is first reduced to a half turn, but its standard deviation is a spread, not a
 * direction, and is only converted. The work is done on copies, so the caller's vectors keep their
 * radians.
 */
#include "views/AngleDisplay.h"

#include <cmath>

#include "engine/FigureTable.h"

namespace {

QString Symbol(AngleUnit unit)
{
    return QString::fromUtf8(AngleUnitSymbol(unit));
}

// The figure's rotation among `values`, or null.
double* RotationIn(FitShape figure, std::vector<double>& values)
{
    const FigureInfo* info = FindFigure(figure);
    // A failed fit's empty vector ends here too, as its size is checked against the index.
    if (info == nullptr || info->rotationUnknown < 0 || std::size_t(info->rotationUnknown) >= values.size())
        return nullptr;
    return &values[std::size_t(info->rotationUnknown)];
}

} // namespace

double ShownRotation(double radians, AngleUnit unit, int places)
{
    // With 2 places in degrees, 179.996 is 0.004 short of 180, within the 0.005 limit, and becomes
    // 0; 179.99 stays.
    const double shown = FromRadians(HalfTurnRotation(radians), unit);
    // Half a unit of the last decimal shown: what rounds up to the half turn.
    if (HalfTurn(unit) - shown <= 0.5 * std::pow(10.0, -places))
        return 0;
    return shown;
}

std::vector<double> ShownUnknowns(FitShape figure, const std::vector<double>& solution, AngleUnit unit,
                                  int places)
{
    std::vector<double> shown = solution;
    if (double* rotation = RotationIn(figure, shown))
        *rotation = ShownRotation(*rotation, unit, places);
    return shown;
}

std::vector<double> ShownStdDevs(FitShape figure, const std::vector<double>& stdDevs, AngleUnit unit)
{
    std::vector<double> shown = stdDevs;
    if (double* rotation = RotationIn(figure, shown))
        *rotation = FromRadians(*rotation, unit);
    return shown;
}

QStringList UnknownLabels(FitShape figure, AngleUnit unit)
{
    QStringList labels;
    const FigureInfo* info = FindFigure(figure);
    if (info == nullptr)
        return labels;
    for (std::int32_t j = 0; j < info->unknownCount; ++j) {
        QString label = QString::fromLatin1(info->unknownNames[j]);
        if (j == info->rotationUnknown && unit != AngleUnit::Radians) {
            // The table names radians in brackets at the end.
            const qsizetype bracket = label.lastIndexOf(QStringLiteral(" ("));
            // "Ellipse rotation (radians)" is cut to "Ellipse rotation" before the new symbol is
            // added; a name without a bracket is kept whole.
            label = (bracket >= 0 ? label.left(bracket) : label) + QStringLiteral(" (%1)").arg(Symbol(unit));
        }
        labels << label;
    }
    return labels;
}

QString BearingLabel(AngleUnit unit)
{
    return QStringLiteral("Line bearing (%1)").arg(Symbol(unit));
}
