#pragma once

#include <array>
#include <cmath>
#include <optional>

#include "engine/FigureTable.h"
#include "engine/models/OrthogonalGeometry.h"
#include "engine/models/RowModel.h"
#include "engine/weighted/GaussHelmert.h"

// What the orthogonal line's rows need of its unknowns, formed once per
// pass: the sine and cosine of the bearing brought into [0, pi) and the
// offset turned with it, about the points' centroid (x0, y0).
struct OrthogonalLineFrame {
    double sinB = 0;
    double cosB = 1;
    double offset = 0;
    // -1 when the bearing unknown lay half a turn (or an odd number of
    // them) away: the offset unknown then has the other sign.
    double offsetSign = 1;
    double x0 = 0;
    double y0 = 0;
    // A precision per point, or null for equal precision.
    const PointPrecision* precision = nullptr;
};

// The straight line fitted by orthogonal (total least squares) regression:
// both coordinates of every point are observed with equal precision, and
// the line minimises the sum of squared distances of the points from it,
// measured at right angles to it.
//
// It is adjusted as its bearing b (radians clockwise from north) and its
// offset d about the centroid of the points (OrthogonalGeometry.h), a form
// with no singular direction: a line running north-south converges with
// the same precision as any other. Each point's condition is its signed
// distance, positive below the line; its design row the distance's
// derivatives, weight 1; its adjusted point the foot of the perpendicular.
// The start is the closed-form total-least-squares line, so the iteration
// only confirms it. The report and the result give the gradient and the
// Y-intercept (undefined within 1e-12 of north) with their precision
// propagated from the bearing's and the offset's, and the bearing itself.
class BestFitOrthogonalLine : public RowModel<BestFitOrthogonalLine, kFigures[Line].unknownCount, OrthogonalLineFrame> {
public:
    explicit BestFitOrthogonalLine(std::ostream& report);

    // Within this of north (sin b below it) the gradient and the intercept
    // are given as undefined: they would be huge numbers that say nothing.
    static constexpr double kNorthSouth = 1e-12;

    // The row kernel (see RowModel.h).
    OrthogonalLineFrame MakeFrame(const Matrix& unknowns) const
    {
        bool reversed = false;
        const double bearing = ReduceBearing(unknowns(0, 0), reversed);
        const double sign = reversed ? -1 : 1;
        return {std::sin(bearing), std::cos(bearing), sign * unknowns(1, 0), sign, m_x0, m_y0, Options().precision};
    }

    void Row(const OrthogonalLineFrame& f, std::size_t i, double x, double y, EquationRow<2>& row) const
    {
        DistanceRow d;
        LineDistance(f.sinB, f.cosB, f.x0, f.y0, f.offset, x, y, d);
        if (f.precision != nullptr) {
            WeightedRow<2>(Condition(f), x, y, f.precision->Covariance(i), row);
        } else {
            row.a[0] = d.derivatives[0];
            row.a[1] = d.derivatives[1] * f.offsetSign;
            row.l = -d.distance;
            row.p = 1;
        }
        row.lScale = std::fabs(x - f.x0) + std::fabs(y - f.y0) + std::fabs(f.offset);
    }

    double MisclosureAt(const OrthogonalLineFrame& f, double x, double y) const
    {
        DistanceRow d;
        LineDistance(f.sinB, f.cosB, f.x0, f.y0, f.offset, x, y, d);
        return d.distance;
    }

    // The adjusted point is the foot of the perpendicular on the final line.
    void Correction(const OrthogonalLineFrame&, const OrthogonalLineFrame& final, std::size_t i, double x, double y,
                    const EquationRow<2>&, double, double& cx, double& cy) const
    {
        DistanceRow d;
        LineDistance(final.sinB, final.cosB, final.x0, final.y0, final.offset, x, y, d);
        if (final.precision != nullptr)
            Condition(final).Foot(x, y, final.precision->Covariance(i), d.footX, d.footY);
        cx = d.footX - x;
        cy = d.footY - y;
    }

protected:
    void SetProvisionals() override;
    // The bearing into [0, pi), the offset turned with it.
    void Normalise() override;
    // The gradient and the Y-intercept, and their cofactors by the
    // Jacobian of the bearing and the offset.
    void PublishUnknowns(Matrix& unknowns, Matrix& cofactors) const override;
    bool DescribeLine(double stdDev, double aprioriSigma, LineBearing& line) const override;
    // A held gradient is a held bearing, and so is a held bearing; a held
    // Y-intercept a line through (0, c): the offset's reference moves there
    // and the offset is held at 0.
    void TranslateHolds(std::array<std::optional<double>, 5>& held) override;

private:
    static LineCondition Condition(const OrthogonalLineFrame& f)
    {
        return {f.sinB, f.cosB, f.offset, f.offsetSign, f.x0, f.y0};
    }

    // The reference of the offset: the centroid of the given points, or
    // (0, c) for a held Y-intercept c.
    double m_x0 = 0;
    double m_y0 = 0;
    // The centroid, whose foot is the line's point.
    double m_centroidX = 0;
    double m_centroidY = 0;
    // The held gradient and Y-intercept as given, published exactly.
    std::optional<double> m_heldGradient;
    std::optional<double> m_heldIntercept;
};
