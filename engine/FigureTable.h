#pragma once

#include <string>

#include <array>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string_view>

#include "engine/FitShape.h"
#include "engine/solver/MatrixAlgebra.h"

// Everything that differs between the three figures apart from their
// equations, in one place: how many unknowns a figure has and what they are
// called in the report, the grids and the JSON; what the figure is called in
// the window and on the command line; the Generate dialog's parameter rows.
// The engine, the document, the dialogs, the views and the command line all
// read it from here, so a label or a count cannot drift apart between them.
// The test-point generators live in the points library, which the engine
// cannot see: CreateTestPoints there is keyed by the same FitShape.

// The most unknowns of any figure (the ellipse's five).
constexpr int kMaxUnknowns = 5;
// The Generate dialog's and the command line's figure parameters.
constexpr int kFigureParameterCount = 5;

// One row of the Generate dialog.
struct FigureParameter {
    // The row's label, or null when the figure does not use the parameter
    // (the dialog then shows "n/a" and disables the row).
    const char* label;
    // The value the dialog and --generate start from.
    double defaultValue;
};

struct FigureInfo {
    FitShape shape;
    // "Line": the figure combo box and the Generate dialog's radio button.
    const char* name;
    // "line": --shape, --generate and the JSON's "shape".
    const char* key;
    // u: the number of unknowns, in the order of the solution.
    std::int32_t unknownCount;
    // The report's solution labels, 35 characters each: the value follows the
    // last blank directly.
    const char* reportLabels[kMaxUnknowns];
    // The solution grid's row labels and the JSON's "unknown_names".
    const char* unknownNames[kMaxUnknowns];
    FigureParameter parameters[kFigureParameterCount];
    // The index of the centre's x among the unknowns, its y the next; -1
    // for a figure without a centre (the reliability figures' centre shift
    // and the centre's confidence ellipse).
    std::int32_t centreUnknown;
    // Angle units: the index of the figure's rotation among the unknowns,
    // an angle that a half turn leaves as it was; -1 for a figure without.
    std::int32_t rotationUnknown = -1;
};

// Indexed by FitShape.
inline constexpr std::array<FigureInfo, 3> kFigures = {{
    {Line, "Line", "line", 2,
     {"Adj. line gradient                 ", "Adj. line Y-intercept              "},
     {"Line gradient", "Y-intercept"},
     {{"Line gradient", 0}, {"Line Y-intercept", 100}, {nullptr, 50}, {nullptr, 25}, {nullptr, 0.5}},
     -1, -1},
    {Circle, "Circle", "circle", 3,
     {"Adj. circle centre X               ", "Adj. circle centre Y               ",
      "Adj. circle radius                 "},
     {"Centre X", "Centre Y", "Circle radius"},
     {{"Circle centre X", 0}, {"Circle centre Y", 100}, {"Circle radius", 50}, {nullptr, 25}, {nullptr, 0.5}},
     0, -1},
    {Ellipse, "Ellipse", "ellipse", 5,
     {"Adj. ellipse centre X              ", "Adj. ellipse centre Y              ",
      "Adj. ellipse semi-major axis       ", "Adj. ellipse semi-minor axis       ",
      "Adj. ellipse rotation              "},
     {"Centre X", "Centre Y", "Major axis", "Minor axis", "Ellipse rotation (radians)"},
     {{"Ellipse centre X", 0}, {"Ellipse centre Y", 100}, {"Ellipse major axis", 50}, {"Ellipse minor axis", 25},
      {"Ellipse rotation (radians)", 0.5}},
     0, 4},
}};

// The row of `shape`; null for a value that is no figure (a figure index
// from outside: a setting, a file, a cast).
const FigureInfo* FindFigure(FitShape shape);

// The figure whose key is `key`, in any case ("Circle", "ELLIPSE").
std::optional<FitShape> FigureFromKey(std::string_view key);

// Writes an unknown's value as the stream is set, or "undefined" for one
// that is not a number (the gradient of a line running north-south).
void PrintUnknown(std::ostream& stream, double value);

// Sets the stream to six fixed decimals and writes one labelled line per
// unknown of `figure`, from `unknowns` (u x 1): the report's solution.
void PrintFigureSolution(std::ostream& stream, const FigureInfo& figure, const Matrix& unknowns);

// The ellipse's full and quarter turn. They are deliberately the 11-decimal
// values, not 2 pi and pi / 2 to full precision, so that rotations come out
// exactly as they always have (7 is reduced to 7 - 6.28318530718).
constexpr double kFullTurn = 6.28318530718;
constexpr double kQuarterTurn = 1.57079632679;

// How far below 0 a rotation may lie and still count as not negative: the
// adjustment forgives rounding (-5e-10 becomes +5e-10), the generators take
// the rotation as typed.
constexpr double kAdjustedRotationTolerance = 1e-9;
constexpr double kGeneratorRotationTolerance = 0;

// The rotation theta brought into [0, kFullTurn] the one way both the
// adjustment and the generators do it: |theta| less whole turns, and for a
// theta below -tolerance a full turn less that (so that -kFullTurn becomes
// kFullTurn, not 0).
double ReduceRotation(double theta, double tolerance);

// The name of unknown j as the report's extensions give it: the figure's
// solution label without its "Adj. " and padding ("circle radius").
std::string UnknownName(const FigureInfo* figure, std::size_t j);
