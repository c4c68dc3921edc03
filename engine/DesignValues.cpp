/*
 * Names the unknowns that can be held or tested, finds them by key, and checks a set of held and
 * tested values before a fit uses it. The key table, DesignKey and DesignIndex share one index,
 * the unknown's place in the solution order, with the line's bearing as an extra entry past its
 * real unknowns. DesignValuesProblem goes through the values one by one, then looks at how they
 * combine, and returns the first problem it meets.
 */
#include "engine/DesignValues.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "engine/FigureTable.h"

namespace {

// Indexed by FitShape, in the order of kFigures' unknowns.
constexpr const char* kKeys[3][DesignValues::kSize] = {
    {"m", "c", "bearing", nullptr, nullptr},
    {"xc", "yc", "r", nullptr, nullptr},
    {"xc", "yc", "a", "b", "t"},
};

// Whether unknown j of `shape` is a length that only a positive value makes
// a figure of: the radius and the semi-axes.
bool MustBePositive(FitShape shape, int j)
{
    return (shape == Circle && j == 2) || (shape == Ellipse && (j == 2 || j == 3));
}

// The bearing's index is not below the line's unknown count, so each range check against that
// count must let this pair through separately.
bool IsLineBearing(FitShape shape, int j)
{
    return shape == Line && j == DesignValues::kLineBearing;
}

// "circle radius (r)": the report's label of the unknown and its key.
std::string Named(const FigureInfo& figure, int j)
{
    // The table holds null where a figure has no such unknown, and a null cannot be appended to a
    // string. Callers must have checked j against the figure first.
    return "the " + DesignValueName(figure.shape, j) + " (" + kKeys[figure.shape][j] + ")";
}

// Half a turn: a bearing's range.
constexpr double kHalfTurn = 3.14159265358979323846;

std::string Capitalised(std::string text)
{
    // toupper is undefined for negative values, which a plain char may hold.
    if (!text.empty())
        text[0] = char(std::toupper(static_cast<unsigned char>(text[0])));
    return text;
}

} // namespace

bool DesignValues::Empty() const
{
    const auto set = [](const std::optional<double>& value) { return value.has_value(); };
    // The a = b test alone makes the set count as not empty, so it still reaches the checks in
    // DesignValuesProblem.
    return !testRound && std::none_of(held.begin(), held.end(), set) &&
           std::none_of(tested.begin(), tested.end(), set);
}

int DesignValues::HeldCount() const
{
    // Tested values are left out, as they take no freedom from the adjustment; a held bearing
    // counts like any unknown.
    return int(std::count_if(held.begin(), held.end(), [](const std::optional<double>& v) { return v.has_value(); }));
}

const char* DesignKey(FitShape shape, int j)
{
    const FigureInfo* figure = FindFigure(shape);
    // These checks come before the table is indexed, which has rows for three figures and kSize
    // columns only.
    if (figure == nullptr || j < 0 || j >= DesignValues::kSize || (j >= figure->unknownCount && !IsLineBearing(shape, j)))
        return nullptr;
    return kKeys[shape][j];
}

std::string DesignValueName(FitShape shape, int j)
{
    if (IsLineBearing(shape, j))
        return "line bearing";
    return UnknownName(FindFigure(shape), std::size_t(j));
}

std::optional<int> DesignIndex(FitShape shape, std::string_view key)
{
    // Only the given key is lowered, so the keys in the table must be lower case to be found: "XC"
    // matches "xc" and gives 0.
    std::string lower(key);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    for (int j = 0; j < DesignValues::kSize; ++j) {
        const char* name = DesignKey(shape, j);
        if (name != nullptr && lower == name)
            return j;
    }
    return std::nullopt;
}

std::string DesignValuesProblem(FitShape shape, const DesignValues& values)
{
    if (values.Empty())
        return std::string();
    const FigureInfo* figure = FindFigure(shape);
    if (figure == nullptr)
        return "Held and tested values need a line, a circle or an ellipse.";
    for (int j = 0; j < DesignValues::kSize; ++j) {
        const bool any = values.held[j].has_value() || values.tested[j].has_value();
        if (!any)
            continue;
        // The message counts from 1: index 3 of a circle is reported as unknown 4. Returning here
        // also keeps Named away from null keys.
        if (j >= figure->unknownCount && !IsLineBearing(shape, j))
            return "The " + std::string(figure->key) + " has no unknown " + std::to_string(j + 1) + " to hold or test.";
        if (values.held[j] && values.tested[j])
            return Capitalised(Named(*figure, j)) + " cannot be both held and tested.";
        // Exactly one of the two is set by now, so the other branch can be read without a check.
        const double value = values.held[j] ? *values.held[j] : *values.tested[j];
        const char* kind = values.held[j] ? "held" : "tested";
        if (!std::isfinite(value))
            return "The " + std::string(kind) + " value of " + Named(*figure, j) + " must be a number.";
        if (MustBePositive(shape, j) && !(value > 0))
            return "The " + std::string(kind) + " value of " + Named(*figure, j) + " must be greater than 0.";
        // The upper end is excluded because pi is the same direction as 0.
        if (IsLineBearing(shape, j) && !(value >= 0 && value < kHalfTurn))
            return "The " + std::string(kind) + " value of " + Named(*figure, j) +
                   " must lie in [0, pi): radians clockwise from north.";
    }
    const auto any = [&](int j) { return values.held[j].has_value() || values.tested[j].has_value(); };
    if (shape == Line && any(0) && any(DesignValues::kLineBearing))
        return "The gradient (m) and the bearing are one direction: hold or test only one of them.";
    if (values.testRound && shape != Ellipse)
        return "Only an ellipse has two semi-axes to test for a = b.";
    // A line with c and its bearing held has 2 of 2 unknowns fixed and is refused; a circle with
    // only its centre held has 2 of 3 and passes.
    if (values.HeldCount() >= figure->unknownCount)
        return "At least one unknown of the " + std::string(figure->key) + " must stay free.";
    return std::string();
}
