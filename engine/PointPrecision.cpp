#include "engine/PointPrecision.h"

#include <cmath>

namespace {

bool Refuse(std::string* why, std::string text)
{
    if (why != nullptr)
        *why = std::move(text);
    return false;
}

} // namespace

bool PointPrecision::IsValid(std::size_t pointCount, FitShape, const FitSettings& settings,
                             std::string* why) const
{
    if (Empty())
        return true;
    if (settings.RobustWanted())
        return Refuse(why, "A precision per point cannot be combined with the robust estimation yet.");
    if (sx.size() != pointCount || sy.size() != pointCount || (!sxy.empty() && sxy.size() != pointCount))
        return Refuse(why, "The precision must give every point its standard deviations: " +
                               std::to_string(sx.size()) + " for " + std::to_string(pointCount) + " points.");
    for (std::size_t i = 0; i < pointCount; ++i) {
        const std::string point = "point " + std::to_string(i + 1);
        if (!(std::isfinite(sx[i]) && sx[i] > 0 && std::isfinite(sy[i]) && sy[i] > 0))
            return Refuse(why, "The standard deviations of " + point + " must be finite and greater than 0.");
        const double c = sxy.empty() ? 0.0 : sxy[i];
        // The covariance matrix must be positive definite: its correlation
        // inside (-1, 1), by a margin that keeps its Cholesky factor from
        // rounding to nothing (divided, not multiplied, so as not to
        // overflow for large standard deviations).
        if (!std::isfinite(c) || !(std::fabs(c / sx[i] / sy[i]) < kMaxCorrelation))
            return Refuse(why, "The covariance of " + point +
                                   " must be smaller in size than the product of its standard deviations.");
    }
    return true;
}
