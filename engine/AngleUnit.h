#pragma once

#include <optional>
#include <string_view>

// The units an angle is shown in: the engine computes in radians, and the
// report and the JSON's solution stay in radians; the window's grids, its
// Results panel and the JSON's angles beside the solution may show degrees
// or gon instead.
enum class AngleUnit { Radians, Degrees, Gon };

// "rad", "deg", "gon": --angles and the stored setting.
const char* AngleUnitKey(AngleUnit unit);
// The unit whose key is `key`, in any case; none for another text.
std::optional<AngleUnit> AngleUnitFromKey(std::string_view key);
// What a heading or a row label names the unit by: "radians", "°", "gon".
const char* AngleUnitSymbol(AngleUnit unit);

// `radians` in `unit` (a standard deviation converts alike).
double FromRadians(double radians, AngleUnit unit);
// Half a turn in `unit`: pi, 180 or 200.
double HalfTurn(AngleUnit unit);

// How close below half a turn a reduced rotation may come and still count
// as 0: the adjustment's rounding, as in kAdjustedRotationTolerance.
constexpr double kHalfTurnTolerance = 1e-9;

// The rotation of a figure that a half turn leaves as it is (an ellipse, an
// axis), in radians, brought into [0, pi): the same ellipse comes out of
// one method as 6.28 and of the other as 3.14, and both are 0 here. A value
// within kHalfTurnTolerance below a half turn is 0 too; one that is not a
// number stays so.
double HalfTurnRotation(double radians);
