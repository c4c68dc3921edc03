#include "engine/FigureTable.h"

#include <cctype>
#include <cmath>
#include <iterator>
#include <ostream>

#include "engine/FitData.h"

static_assert(kMaxUnknowns == int(sizeof(FitData::solution) / sizeof(double)), "FitData holds the largest solution");

namespace {

constexpr bool RowsFollowTheShapes()
{
    for (std::size_t i = 0; i < kFigures.size(); ++i)
        if (kFigures[i].shape != FitShape(i) || kFigures[i].unknownCount > kMaxUnknowns)
            return false;
    return true;
}
static_assert(RowsFollowTheShapes(), "kFigures is indexed by FitShape");

bool SameKey(std::string_view text, const char* key)
{
    const std::string_view expected(key);
    if (text.size() != expected.size())
        return false;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != expected[i])
            return false;
    return true;
}

} // namespace

const FigureInfo* FindFigure(FitShape shape)
{
    const auto index = std::size_t(shape);
    if (shape < 0 || index >= kFigures.size())
        return nullptr;
    return &kFigures[index];
}

std::optional<FitShape> FigureFromKey(std::string_view key)
{
    for (const FigureInfo& figure : kFigures)
        if (SameKey(key, figure.key))
            return figure.shape;
    return std::nullopt;
}

void PrintUnknown(std::ostream& stream, double value)
{
    // A line running north-south has no gradient and no intercept.
    if (std::isfinite(value))
        stream << value;
    else
        stream << "undefined";
}

void PrintFigureSolution(std::ostream& stream, const FigureInfo& figure, const Matrix& unknowns)
{
    stream.precision(6);
    stream.setf(std::ios::fixed, std::ios::floatfield);
    for (std::int32_t j = 0; j < figure.unknownCount; ++j) {
        stream << figure.reportLabels[j];
        PrintUnknown(stream, unknowns(std::size_t(j), 0));
        stream << std::endl;
    }
}

double ReduceRotation(double theta, double tolerance)
{
    double r = std::fabs(theta);
    // Whole turns come off one at a time, which is what fixes the exact
    // values; a rotation of millions of turns would keep that loop busy for
    // ages (for ever once r no longer changes), so it is cut down first.
    if (r >= kFullTurn * 1e6)
        r = std::fmod(r, kFullTurn);
    while (r >= kFullTurn)
        r -= kFullTurn;
    if (theta < -tolerance)
        r = kFullTurn - r;
    return r;
}

std::string UnknownName(const FigureInfo* figure, std::size_t j)
{
    if (figure == nullptr || j >= std::size_t(figure->unknownCount))
        return "unknown " + std::to_string(j + 1);
    std::string label = figure->reportLabels[j];
    if (label.compare(0, 5, "Adj. ") == 0)
        label.erase(0, 5);
    label.erase(label.find_last_not_of(' ') + 1);
    return label;
}
