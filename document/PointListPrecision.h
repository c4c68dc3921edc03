#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/PointPrecision.h"

// The columns of a list of points that give each point's precision, for the
// orthogonal method's weighted fit (engine/PointPrecision.h): "s" or
// "sigma", one standard deviation for both coordinates; or "sx" and "sy";
// with either, "sxy", the covariance of x and y, or "rxy", their
// correlation. Headings are matched in any case. A list reads them only when
// its options ask for them (PointListOptions::precisionColumns).
struct PrecisionColumns {
    int s = -1;
    int sx = -1;
    int sy = -1;
    int sxy = -1;
    int rxy = -1;

    bool Any() const { return s >= 0 || sx >= 0 || sy >= 0 || sxy >= 0 || rxy >= 0; }
    // The largest of the columns, -1 for none.
    int Last() const;
};

// Which precision column a heading names (lowered, unquoted): the member of
// `columns` it is, or null.
int* PrecisionColumnFor(const std::string& name, PrecisionColumns& columns);

// Empty when the columns make sense together; otherwise why not.
std::string PrecisionColumnsProblem(const PrecisionColumns& columns);

// Reads one line's precision from its fields with the decimal mark `mark`
// into `precision` (sx, sy and, with a covariance or correlation column,
// sxy); returns false with `reason` (in the reader's words) for a missing
// or bad field, a standard deviation that is not greater than 0 or a
// correlation that is not inside (-1, 1).
bool ReadPrecisionFields(const std::vector<std::string_view>& fields, char mark, const PrecisionColumns& columns,
                         PointPrecision& precision, std::string& reason);
