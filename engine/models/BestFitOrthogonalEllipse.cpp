#include "engine/models/BestFitOrthogonalEllipse.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <ostream>
#include <utility>

#include "engine/models/BestFitEllipse.h"
#include "engine/FigureTable.h"

BestFitOrthogonalEllipse::BestFitOrthogonalEllipse(std::ostream& report)
    : RowModel(report, kFigures[Ellipse], FitMethod::Orthogonal)
{
    // The rotation is an angle; the centre and the semi-axes are lengths.
    unknownIsLength[4] = false;
    dampsSteps = true;
    acceleratesSteps = true;
}

void BestFitOrthogonalEllipse::SetProvisionals()
{
    m_start = DirectEllipse(GivenPoints(), std::size_t(pointCount));
    if (!m_start.found && m_start.status == FitStatus::NoFigure) {
        // The direct fit can find a degenerate conic for few points near a
        // circle; the algebraic circle is then a start as good.
        const StartValues circle = AlgebraicCircle(GivenPoints(), std::size_t(pointCount));
        if (circle.found) {
            m_start = circle;
            m_start.unknowns[3] = 0.9 * circle.unknowns[2];
            m_start.unknowns[4] = 0;
        }
    }
    if (!m_start.found) {
        RejectStart(m_start.status, m_start.reason);
        return;
    }
    for (int j = 0; j < 5; ++j)
        unknownVector(j, 0) = m_start.unknowns[j];
}

void BestFitOrthogonalEllipse::AlternativeStarts(std::vector<Matrix>& starts)
{
    // As for the circle: on a short arc the centroid lies near the chord,
    // and the start may be in the wrong one of the basins on either side.
    const double* x = m_start.unknowns;
    const double gap = std::hypot(x[0] - m_start.centroidX, x[1] - m_start.centroidY);
    if (!(gap > 0.3 * std::min(std::fabs(x[2]), std::fabs(x[3]))))
        return;
    const double direction =
        SpreadDirection(GivenPoints(), std::size_t(pointCount), m_start.centroidX, m_start.centroidY);
    Matrix mirrored = unknownVector;
    MirrorAcross(m_start.centroidX, m_start.centroidY, direction, mirrored(0, 0), mirrored(1, 0));
    mirrored(4, 0) = 2 * direction - mirrored(4, 0);
    starts.push_back(mirrored);
    // A circle through the arc, slightly flattened so that its rotation is
    // defined.
    const StartValues circle = AlgebraicCircle(GivenPoints(), std::size_t(pointCount));
    if (circle.found) {
        Matrix round(5, 1);
        round(0, 0) = circle.unknowns[0];
        round(1, 0) = circle.unknowns[1];
        round(2, 0) = circle.unknowns[2];
        round(3, 0) = 0.9 * circle.unknowns[2];
        round(4, 0) = direction;
        starts.push_back(round);
    }
}

std::int32_t BestFitOrthogonalEllipse::DampedIterationLimit() const
{
    const double budget = kLongRunPoints / std::max(double(pointCount), 1.0);
    return std::int32_t(std::clamp(budget, double(kMaxDampedIterations), double(kLongRunIterations)));
}

std::string BestFitOrthogonalEllipse::UnboundedReason(const Matrix* earlier) const
{
    const double extent = std::max(maxX - minX, maxY - minY);
    const double larger = std::max(std::fabs(unknownVector(2, 0)), std::fabs(unknownVector(3, 0)));
    const bool grown = larger > kUnboundedFactor * extent;
    const bool growing = earlier != nullptr && larger > kStillGrowingFactor * extent &&
                         (larger > kStillGrowingFactor * kStillGrowingFactor * extent ||
                          larger > 1.2 * std::max(std::fabs((*earlier)(2, 0)), std::fabs((*earlier)(3, 0))));
    if (!grown && !growing)
        return std::string();
    // A width that stays near the points' extent while the length grows is
    // a band between two parallel lines; a parabola's semi-axes grow both
    // (b as the square root of a times the radius of its vertex).
    const double smaller = std::min(std::fabs(unknownVector(2, 0)), std::fabs(unknownVector(3, 0)));
    if (smaller < kBandWidth * extent)
        return "The points lie nearly on a straight line or two parallel ones: the best ellipse grows without "
               "bound; fit a line.";
    return "The points lie nearly on a parabola: the best ellipse grows without bound; fit a circle or a line.";
}

bool BestFitOrthogonalEllipse::HoldUndetermined(const Matrix* cofactor, double omega)
{
    // A semi-axis or the rotation held at a value (by the options) stays
    // as it is: a held rotation is determined, and a held semi-axis is no
    // average of the two.
    if (m_circle || heldUnknowns[2] || heldUnknowns[3] || heldUnknowns[4])
        return false;
    const double a = std::fabs(unknownVector(2, 0));
    const double b = std::fabs(unknownVector(3, 0));
    const double gap = std::fabs(a - b);
    bool round = gap <= 1e-10 * std::max(a, b);
    if (!round && cofactor != nullptr && pointCount > 5) {
        // The variance of a - b from the cofactors of the signed semi-axes.
        const double sign = unknownVector(2, 0) * unknownVector(3, 0) < 0 ? -1 : 1;
        const double q = (*cofactor)(2, 2) + (*cofactor)(3, 3) - 2 * sign * (*cofactor)(2, 3);
        const double variance = omega / double(DegreesOfFreedom()) * q;
        // And the rotation is as good as unknown: on a short arc the
        // semi-axes may agree within their precision while the rotation
        // is still determined.
        const double rotationVariance = omega / double(DegreesOfFreedom()) * (*cofactor)(4, 4);
        round = variance >= 0 && gap < 2 * std::sqrt(variance) && rotationVariance > kUndefinedRotation2 &&
                gap < kRoundGap * std::max(a, b);
    }
    if (!round)
        return false;
    m_circle = true;
    heldUnknowns[3] = true;
    heldUnknowns[4] = true;
    const double r = 0.5 * (a + b);
    unknownVector(2, 0) = r;
    unknownVector(3, 0) = r;
    unknownVector(4, 0) = 0;
    Warn("rotation_undefined", kRotationUndefined);
    return true;
}

void BestFitOrthogonalEllipse::Normalise()
{
    if (m_circle) {
        // b is a: its precision is a's, and the two are one.
        unknownVector(3, 0) = unknownVector(2, 0);
        Matrix& q = Cofactors();
        for (std::size_t k = 0; k < 5; ++k) {
            q(3, k) = q(2, k);
            q(k, 3) = q(k, 2);
        }
        q(3, 3) = q(2, 2);
        q(3, 4) = q(4, 3) = std::numeric_limits<double>::quiet_NaN();
    }
    // Only the squares of the semi-axes shape the figure; the distances
    // take them as they are, so their signs go.
    double a = std::fabs(unknownVector(2, 0));
    double b = std::fabs(unknownVector(3, 0));
    if (unknownVector(2, 0) < 0)
        NegateUnknown(2);
    if (unknownVector(3, 0) < 0)
        NegateUnknown(3);

    // Then as the condition model normalises: the larger semi-axis first,
    // the rotation within one of its full turns.
    double r = unknownVector(4, 0);
    if (BestFitEllipse::NormaliseAxes(a, b, r))
        ExchangeUnknowns(2, 3);
    unknownVector(2, 0) = a;
    unknownVector(3, 0) = b;
    unknownVector(4, 0) = r;
    if (BestFitEllipse::Collapsed(a, b, std::max(maxX - minX, maxY - minY)))
        RejectSolution(BestFitEllipse::kCollapseReason);
}
