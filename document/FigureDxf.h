#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

class FitResult;

// The fit's picture for CAD as an ASCII DXF file (AutoCAD 2000, AC1015, the
// oldest version that has the ELLIPSE entity; read by AutoCAD, LibreCAD,
// QCAD, ezdxf and the like), in the points' own units and coordinates:
//
//   layer POINTS    a POINT at each observed point (red)
//   layer ADJUSTED  a POINT at each adjusted point (blue)
//   layer FIGURE    the fitted figure: a LINE from the foot point of the
//                   first to that of the last point along it, a CIRCLE, or
//                   a full ELLIPSE (its major axis and the ratio of the
//                   minor to the major axis, as DXF gives an ellipse)
//
// Numbers have the fewest digits that read back to the same double. The
// header's extents frame the points and the figure, so that "zoom extents"
// shows them all.
//
// Without a solution (or with a result of other points) there are only the
// observed points: DxfHasFigure says so beforehand. `result` may be null.
// The text goes to `write` in pieces of about a megabyte; false from it
// stops, and the function then returns false.
bool WriteFigureDxf(const std::vector<double>& points, const FitResult* result,
                    const std::function<bool(std::string_view)>& write);

// Whether WriteFigureDxf draws the figure and the adjusted points.
bool DxfHasFigure(const std::vector<double>& points, const FitResult* result);

// The same as one string, for tests and small lists.
std::string FigureDxfText(const std::vector<double>& points, const FitResult* result);
