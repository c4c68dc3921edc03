#pragma once

#include <cmath>

#include "engine/FigureTable.h"
#include "engine/models/OrthogonalGeometry.h"
#include "engine/models/RowModel.h"
#include "engine/weighted/GaussHelmert.h"

struct OrthogonalEllipseFrame {
    double unknowns[5] = {0, 0, 0, 0, 0};  // xc, yc, a, b, t
    double s = 0;                          // sin t
    double c = 0;                          // cos t
    bool circle = false;                   // a = b: the distances are the circle's
    // A precision per point, or null for equal precision.
    const PointPrecision* precision = nullptr;
};

// The ellipse fitted by orthogonal distances: both coordinates of every
// point are observed with equal precision, and the centre, the semi-axes and
// the rotation minimise the sum of squared distances of the points from the
// ellipse. Each point's condition is its signed distance (positive outside)
// to its foot point, the nearest point of the ellipse; its design row the
// distance's derivatives F_p / |F_x| at the foot point, weight 1; its
// adjusted point the foot point on the final ellipse. The start is the
// direct least-squares ellipse fit, which is an ellipse whatever the points;
// points it finds no ellipse for end in "No solution.". After convergence
// the unknowns are normalised as the condition model's are: a is the larger
// semi-axis, t lies in [0, 6.28318530718).
//
// The steps are damped (BestFit::dampsSteps); on a short arc the algebraic
// circle and the mirror image of the start across the chord are tried too.
// An ellipse that grows without bound (points nearly on a parabola) ends in
// Unbounded. One whose semi-axes agree within their precision has no
// rotation: it is fitted on as the circle it is, a = b with the rotation
// held at 0, and says so in a warning.
class BestFitOrthogonalEllipse : public RowModel<BestFitOrthogonalEllipse, kFigures[Ellipse].unknownCount, OrthogonalEllipseFrame> {
public:
    explicit BestFitOrthogonalEllipse(std::ostream& report);

    // The row kernel (see RowModel.h).
    OrthogonalEllipseFrame MakeFrame(const Matrix& unknowns) const
    {
        OrthogonalEllipseFrame f;
        for (int j = 0; j < 5; ++j)
            f.unknowns[j] = unknowns(j, 0);
        f.s = std::sin(f.unknowns[4]);
        f.c = std::cos(f.unknowns[4]);
        f.circle = m_circle;
        f.precision = Options().precision;
        return f;
    }

    void Row(const OrthogonalEllipseFrame& f, std::size_t i, double x, double y, EquationRow<5>& row) const
    {
        DistanceRow d;
        Distance(f, x, y, d);
        if (f.precision != nullptr) {
            WeightedRow(f, i, x, y, row);
        } else {
            for (int k = 0; k < 5; ++k)
                row.a[k] = d.derivatives[k];
            row.l = -d.distance;
            row.p = 1;
        }
        row.lScale = std::fabs(d.distance) + std::fabs(f.unknowns[2]) + std::fabs(f.unknowns[3]);
    }

    double MisclosureAt(const OrthogonalEllipseFrame& f, double x, double y) const
    {
        DistanceRow d;
        Distance(f, x, y, d);
        return d.distance;
    }

    // The adjusted point is the foot point on the final ellipse.
    void Correction(const OrthogonalEllipseFrame&, const OrthogonalEllipseFrame& final, std::size_t i, double x,
                    double y, const EquationRow<5>&, double, double& cx, double& cy) const
    {
        DistanceRow d;
        Distance(final, x, y, d);
        if (final.precision != nullptr) {
            const PointCovariance s = final.precision->Covariance(i);
            if (final.circle)
                RoundEllipseCondition{final.unknowns}.Foot(x, y, s, d.footX, d.footY);
            else
                EllipseCondition{final.unknowns, final.s, final.c}.Foot(x, y, s, d.footX, d.footY);
        }
        cx = d.footX - x;
        cy = d.footY - y;
    }

    // A short arc whose best ellipse is large and barely determined lies
    // at the end of a long curved valley, which the damped steps follow
    // slowly (a thousand iterations and more): a run has kLongRunPoints
    // point-iterations, at least kMaxDampedIterations and at most
    // kLongRunIterations.
    static constexpr double kLongRunPoints = 2e7;
    static constexpr std::int32_t kLongRunIterations = 2000;
    // Beyond this many times the points' extent a semi-axis is taken to grow
    // without bound (see BestFitOrthogonalCircle::kUnboundedFactor).
    static constexpr double kUnboundedFactor = 1e4;
    // At the iteration limit, a figure beyond this many times the extent
    // that grew by half over the last half of the iterations counts as
    // growing without bound too.
    static constexpr double kStillGrowingFactor = 10;
    // An unbounded ellipse whose smaller semi-axis is below this many
    // times the points' extent is a band, not a parabola.
    static constexpr double kBandWidth = 3;
    // The variance of the rotation beyond which, with semi-axes that agree
    // within their precision, it counts as undefined: (0.5 rad)^2.
    static constexpr double kUndefinedRotation2 = 0.25;
    // ... and the semi-axes differ by less than this part of the larger:
    // on a short arc a clearly oval figure may also be that uncertain.
    static constexpr double kRoundGap = 0.05;
    static constexpr const char* kRotationUndefined =
        "Warning: the semi-axes agree within their precision: the rotation is undefined and held at 0.";

protected:
    void SetProvisionals() override;
    void Normalise() override;
    void AlternativeStarts(std::vector<Matrix>& starts) override;
    std::string UnboundedReason(const Matrix* earlier) const override;
    std::int32_t DampedIterationLimit() const override;
    bool HoldUndetermined(const Matrix* cofactor, double omega) override;

private:
    static void Distance(const OrthogonalEllipseFrame& f, double x, double y, DistanceRow& d)
    {
        if (f.circle) {
            // The centre and the common semi-axis move; b and t are held.
            CircleDistance(f.unknowns, x, y, d);
            d.derivatives[3] = 0;
            d.derivatives[4] = 0;
            return;
        }
        EllipseDistance(f.unknowns, f.s, f.c, x, y, d);
    }

    // The weighted row of point i (engine/weighted/GaussHelmert.h).
    static void WeightedRow(const OrthogonalEllipseFrame& f, std::size_t i, double x, double y,
                            EquationRow<5>& row)
    {
        const PointCovariance s = f.precision->Covariance(i);
        if (f.circle)
            ::WeightedRow<5>(RoundEllipseCondition{f.unknowns}, x, y, s, row);
        else
            ::WeightedRow<5>(EllipseCondition{f.unknowns, f.s, f.c}, x, y, s, row);
    }

    bool m_circle = false;
    StartValues m_start;
};
