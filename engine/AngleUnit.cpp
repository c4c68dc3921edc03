#include "engine/AngleUnit.h"

#include <array>
#include <cctype>
#include <cmath>

namespace {

constexpr double kPi = 3.141592653589793;

struct UnitRow {
    AngleUnit unit;
    const char* key;
    const char* symbol;
    double halfTurn;
};

constexpr std::array<UnitRow, 3> kUnits = {{
    {AngleUnit::Radians, "rad", "radians", kPi},
    {AngleUnit::Degrees, "deg", "°", 180.0},
    {AngleUnit::Gon, "gon", "gon", 200.0},
}};

const UnitRow& Row(AngleUnit unit)
{
    for (const UnitRow& row : kUnits)
        if (row.unit == unit)
            return row;
    return kUnits[0];
}

bool SameKey(std::string_view text, std::string_view key)
{
    if (text.size() != key.size())
        return false;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != key[i])
            return false;
    return true;
}

} // namespace

const char* AngleUnitKey(AngleUnit unit)
{
    return Row(unit).key;
}

std::optional<AngleUnit> AngleUnitFromKey(std::string_view key)
{
    for (const UnitRow& row : kUnits)
        if (SameKey(key, row.key))
            return row.unit;
    return std::nullopt;
}

const char* AngleUnitSymbol(AngleUnit unit)
{
    return Row(unit).symbol;
}

double FromRadians(double radians, AngleUnit unit)
{
    // Radians pass through untouched, so that they read back bit for bit;
    // the others are scaled by their half turn over pi, multiplied first
    // so that pi / 2 gives 90 and 100 exactly.
    if (unit == AngleUnit::Radians)
        return radians;
    return radians * Row(unit).halfTurn / kPi;
}

double HalfTurn(AngleUnit unit)
{
    return Row(unit).halfTurn;
}

double HalfTurnRotation(double radians)
{
    if (!std::isfinite(radians))
        return radians;
    double r = std::fmod(radians, kPi);
    if (r < 0)
        r += kPi;
    else if (r == 0)
        r = 0; // not -0, which would be shown with its sign
    // Either end of the half-open range is the same direction: what rounding
    // leaves just short of a half turn is taken as 0.
    if (r >= kPi - kHalfTurnTolerance)
        r = 0;
    return r;
}
