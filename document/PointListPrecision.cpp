/*
 * Turns one line's split fields into a point's standard deviations and optional covariance.
 * PrecisionColumnFor hands back the index a heading should fill, PrecisionColumnsProblem judges
 * the filled indices together, and ReadPrecisionFields then uses the same indices for line after
 * line, where a negative index means the column is not given.
 */
#include "document/PointListPrecision.h"

#include <algorithm>
#include <cmath>

#include "document/DecimalText.h"

namespace {

// The whole field as a number with `decimal` as its decimal mark, as the
// list's coordinates are read.
bool ParseField(std::string_view field, char decimal, double& value)
{
    if (field.empty() || field.size() > 400)
        return false;
    std::string token(field);
    if (decimal != '.') {
        // With a comma as the mark, "1.5" is refused instead of being taken for 1.5. Only the
        // first mark is replaced, so "1,2,3" goes to the scan as "1.2,3".
        if (token.find('.') != std::string::npos)
            return false;
        const std::size_t mark = token.find(decimal);
        if (mark != std::string::npos)
            token[mark] = '.';
    }
    return ScanWholeDouble(token, value) == DecimalScan::Ok;
}

bool Field(const std::vector<std::string_view>& fields, int column, const char* name, char mark, double& value,
           std::string& reason)
{
    // An index of -1 turns into a huge unsigned value here, so a column that was never set is also
    // reported as missing and not looked up.
    if (std::size_t(column) >= fields.size()) {
        reason = std::string("the ") + name + " column is missing";
        return false;
    }
    if (!ParseField(fields[std::size_t(column)], mark, value) || !std::isfinite(value)) {
        reason = std::string(name) + " is not a number";
        return false;
    }
    return true;
}

} // namespace

int PrecisionColumns::Last() const
{
    return std::max({s, sx, sy, sxy, rxy});
}

int* PrecisionColumnFor(const std::string& name, PrecisionColumns& columns)
{
    if (name == "s" || name == "sigma")
        return &columns.s;
    if (name == "sx")
        return &columns.sx;
    if (name == "sy")
        return &columns.sy;
    if (name == "sxy")
        return &columns.sxy;
    if (name == "rxy")
        return &columns.rxy;
    return nullptr;
}

std::string PrecisionColumnsProblem(const PrecisionColumns& columns)
{
    if (!columns.Any())
        return std::string();
    if (columns.s >= 0 && (columns.sx >= 0 || columns.sy >= 0))
        return "the precision columns give both s and sx or sy; give s, or sx and sy";
    // This also catches sxy or rxy given alone: a covariance or correlation is of no use without
    // the deviations.
    if (columns.s < 0 && (columns.sx < 0 || columns.sy < 0))
        return "the precision columns need s, or sx and sy";
    if (columns.sxy >= 0 && columns.rxy >= 0)
        return "the precision columns give both sxy and rxy; give one of them";
    return std::string();
}

bool ReadPrecisionFields(const std::vector<std::string_view>& fields, char mark, const PrecisionColumns& columns,
                         PointPrecision& precision, std::string& reason)
{
    double sx = 0;
    double sy = 0;
    if (columns.s >= 0) {
        if (!Field(fields, columns.s, "s", mark, sx, reason))
            return false;
        sy = sx;
    } else if (!Field(fields, columns.sx, "sx", mark, sx, reason) || !Field(fields, columns.sy, "sy", mark, sy, reason)) {
        return false;
    }
    // Must come before the covariance check, which divides by both.
    if (!(sx > 0 && sy > 0)) {
        reason = "a standard deviation (s, sx, sy) must be greater than 0";
        return false;
    }
    double sxy = 0;
    if (columns.sxy >= 0 && !Field(fields, columns.sxy, "sxy", mark, sxy, reason))
        return false;
    if (columns.rxy >= 0) {
        double r = 0;
        if (!Field(fields, columns.rxy, "rxy", mark, r, reason))
            return false;
        if (!(std::fabs(r) < PointPrecision::kMaxCorrelation)) {
            reason = "the correlation rxy must lie between -1 and 1";
            return false;
        }
        // For example, rxy 0.5 with sx 2 and sy 3 gives a covariance of 3.
        sxy = r * sx * sy;
    }
    // Divides in two steps because sx * sy can underflow: with both at 1e-200 the product would be
    // 0.
    if (columns.sxy >= 0 && !(std::fabs(sxy / sx / sy) < PointPrecision::kMaxCorrelation)) {
        reason = "the covariance sxy must be smaller in size than sx times sy";
        return false;
    }
    // Nothing is appended until every check has passed, so a refused line leaves the vectors
    // equally long. With the same columns for all lines, sxy gets an entry for each accepted line
    // or for none.
    precision.sx.push_back(sx);
    precision.sy.push_back(sy);
    if (columns.sxy >= 0 || columns.rxy >= 0)
        precision.sxy.push_back(sxy);
    return true;
}
