#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

class FitResult;

// The points and what a fit gave each of them as one CSV table, for a
// spreadsheet (halvemorrin-fit --csv, File > Export results...):
//
//   # Halvemorrin results: circle, condition method, converged
//   # unknown,value,std_dev
//   # Centre X,4.7398,0.21
//   ...
//   id,x,y,adjusted_x,adjusted_y,residual,standardized_residual,redundancy,flagged
//   1,1,7,...
//
// The lines beginning with "#" name the fit and give its unknowns with their
// standard deviations, the degrees of freedom and the standard deviation of
// unit weight (after a failure the "No solution." line instead); Import
// skips them, and so does any reader told that "#" begins a comment. The
// heading row follows, then one row per point: its 1-based number, the
// observed x and y, and what the fit gave it. When the fit's points have
// names (FitResult::PointIds), a first column "name" gives them, quoted as
// a CSV cell where need be; without names the table is as above. Cells the fit did not give are
// empty: all of them after a failure, the standardized residual where the
// redundancy is 0, and "flagged" (1 for a point the outlier test flagged,
// else 0) when no test was made (the condition method). Numbers have the
// fewest digits that read back to the same double, "." as the decimal
// point; File > Import points... reads x and y back exactly.
//
// `result` may be null (no fit ran) and may belong to other points: its
// per-point cells are written only when it has one value for every point.
// The text goes to `write` in pieces of about a megabyte; false from it
// stops, and the function then returns false.
bool WriteResultsCsv(const std::vector<double>& points, const FitResult* result,
                     const std::function<bool(std::string_view)>& write);

// The same as one string, for tests and small lists.
std::string ResultsCsvText(const std::vector<double>& points, const FitResult* result);
