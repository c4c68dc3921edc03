#pragma once

#include <iosfwd>
#include <string>
#include <string_view>

#include "engine/AngleUnit.h"

class FitResult;

// Writes the result of one fit as one JSON object on a line of its own
// (JSON Lines, whatever the number of files), keys in this order:
//   file                   the file as it was named ("-" for standard input)
//   shape                  "line", "circle" or "ellipse"
//   method                 "condition" or "orthogonal"
//   converged              true when there is a solution
//   status                 what came of the fit: "converged", "no_points",
//                          "too_few_points", "singular", "not_converged",
//                          "not_finite", "rejected", "same_x", "no_figure",
//                          "unbounded" (and, should memory run out,
//                          "out_of_memory")
//   message                null, or the "No solution." line
//   iterations             null or the number of iterations made
//   unknown_names          the solution grid's row labels
//   solution               the unknowns in the model's order ([] on failure)
//   std_devs               their standard deviations ([] on failure)
//   correlations           u rows of u correlations ([] on failure)
//   line                   a line's {bearing (radians clockwise from north,
//                          in [0, pi)), point [x, y] (the centroid's foot),
//                          std_devs {bearing, offset}, std_devs_a_priori
//                          {bearing, offset}}; null for the other figures
//                          and on failure
//   rotation               an ellipse's {value, std_dev}: its rotation
//                          reduced to [0, half turn), the same for both
//                          methods; null for the other figures and on
//                          failure
//   degrees_of_freedom     null or n - u
//   variance, std_dev      null or the variance of unit weight and its root
//   global_check_passed, unknowns_check_passed    null or true/false
//   global_test            the orthogonal method's {statistic,
//                          degrees_of_freedom, critical, passed}; null for
//                          the condition method and on failure
//   residuals              one per point ([] on failure)
//   standardized_residuals one per point, null where the redundancy is 0
//                          ([] on failure)
//   redundancy             one per point ([] on failure)
//   outliers               the orthogonal method's flagged points, 0-based
//                          indices ([] when none and on failure); null for
//                          the condition method, which makes no tests
//   adjusted               [x, y] per point ([] on failure)
//   mdb, bias_to_noise     the orthogonal method's minimal detectable bias
//                          and bias-to-noise ratio per point ([] on
//                          failure); null for the condition method
//   centre_shift           the same for the centre's shift by an error of
//                          the MDB; also null for a line
//   centre_ellipse         {a, b, angle, scale_a_priori,
//                          scale_a_posteriori}: the centre's standard
//                          ellipse; null for a line, the condition method
//                          and on failure
//   held                   the held unknowns by name, {"r": 4} ({} when none)
//   design_tests           the tests of design values, [{unknown, value,
//                          difference, std_dev, t, t_critical, f,
//                          f_critical, rejected}] ([] when none)
//   rejected               the points the robust estimation rejected,
//                          0-based indices ([] when none); null without it
//   robust                 {method, reweight, threshold, seed} of the robust
//                          estimation; null without it
//   report                 the report lines
// Every number goes through AppendJsonNumber: it reads back as the same
// double, and a value that is not finite (a statistic over a tiny sigma) is
// written as null. The angles beside the solution (the line's bearing and
// its standard deviations, the rotation, the centre ellipse's angle, that
// reduced to [0, half turn) as well) are in `angles`; the solution and
// its std_devs stay in radians.
//
// The residuals and points of a large fit are formatted on the threads of
// the result's settings (0: one per core).
void WriteFitJson(std::ostream& stream, const FitResult& result, std::string_view file,
                  AngleUnit angles = AngleUnit::Radians);

// The line of a file that gave no fit because it could not be read or is
// not a points file: {"file": ..., "error": ...}.
void WriteFileErrorJson(std::ostream& stream, std::string_view file, std::string_view error);

// Appends value as a JSON number, or null when it is not finite; the one
// writer of the JSON's numbers.
void AppendJsonNumber(std::string& text, double value);

// The same as a string of its own.
std::string JsonNumber(double value);

// text as a JSON string literal. Bytes that are not valid UTF-8 become
// U+FFFD, so that the output is always valid JSON.
std::string JsonString(std::string_view text);
