#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "engine/BestFit.h"

// One point's equation at given unknowns: what a model's row kernel fills.
template <int U>
struct EquationRow {
    // The design row: the negated partial derivatives of l with respect to
    // the unknowns, so that A * delta ~ l.
    double a[U];
    // The point's condition in the form the model uses for its equations.
    double l;
    // The point's weight, P(i, i).
    double p;
    // The size of the terms l is computed from (say |y| + |m x| + |c| for
    // y - (m x + c)): l carries a rounding error of a few DBL_EPSILON times
    // it. The driver needs no better than its order of magnitude; it gives
    // the level below which increments cannot fall.
    double lScale;
};

// The helper a model derives from to have its rows formed inside the
// driver's block passes (see BestFit.h). `Model` is the deriving class, U its
// number of unknowns and Frame what one pass computes once from the unknowns
// (copies of them, their squares, the sine and cosine of an angle), a plain
// struct declared before the model:
//
//   struct CircleFrame { double a, b, r; };
//   class BestFitCircle : public RowModel<BestFitCircle, 3, CircleFrame> { ... };
//
// The model supplies, as ordinary (non-virtual, preferably inline) members
// that RowModel may reach (public, or protected with RowModel a friend):
//
//   Frame MakeFrame(const Matrix& unknowns) const;
//   void Row(const Frame& f, std::size_t i, double x, double y, EquationRow<U>& row);
//       The equation of point i at (x, y): every field of `row`. It may do
//       per-point work of any kind (a foot-point iteration, say) and keep
//       per-point state of its own in element i of an array it sized in
//       SetProvisionals, but nothing else: rows of different blocks are
//       formed on several threads at once.
//   double MisclosureAt(const Frame& f, double x, double y) const;
//       The global check's misclosure of the point (x, y): Misclosure.
//
// and, when the default correction (the point moves along the gradient of
// its condition, cx = a[0] * p * v, cy = a[1] * p * v) is not the model's:
//
//   void Correction(const Frame& formed, const Frame& final, std::size_t i,
//                   double x, double y, const EquationRow<U>& row, double v,
//                   double& cx, double& cy);
//       The corrections to the given point (x, y) with residual v; `row` is
//       the point's equation of the last iteration (at `formed`), `final`
//       the frame of the converged, normalised unknowns, for a model whose
//       adjusted point is a foot point on the final figure.
//
// RowModel implements FormEquations, Misclosure and ObservationCorrection
// from these, so they cannot disagree with the passes; a model overrides
// SetProvisionals and, if it needs to, Normalise.
template <class Model, int U, class Frame>
class RowModel : public BestFit {
protected:
    RowModel(std::ostream& report, const FigureInfo& figure, FitMethod method = FitMethod::Condition)
        : BestFit(report, figure, method)
    {
    }
    // A model that belongs to no figure.
    explicit RowModel(std::ostream& report)
        : BestFit(report, U)
    {
    }

    // The row a kernel fills: EquationRow<U>.
    using Equation = EquationRow<U>;

    // The default correction; a model that declares its own hides it.
    void Correction(const Frame&, const Frame&, std::size_t,
                    double, double, const Equation& row, double v, double& cx, double& cy)
    {
        static_assert(U >= 2, "the default correction needs the centre as the first two unknowns");
        cx = row.a[0] * row.p * v;
        cy = row.a[1] * row.p * v;
    }

    double Misclosure(double x, double y) final
    {
        return model().MisclosureAt(model().MakeFrame(unknownVector), x, y);
    }

    void FormEquations() final
    {
        const std::size_t n = std::size_t(pointCount);
        if (designMatrix.size1() != n || designMatrix.size2() != std::size_t(U))
            designMatrix.resize(n, U, false);
        if (lMatrix.size1() != n)
            lMatrix.resize(n, 1, false);
        if (weightMatrix.size1() != n)
            weightMatrix.resize(n, n, 0, 0, false);
        const auto frame = model().MakeFrame(unknownVector);
        const double* points = GivenPoints();
        Equation row;
        for (std::size_t i = 0; i < n; ++i) {
            model().Row(frame, i, points[2 * i], points[2 * i + 1], row);
            for (std::size_t k = 0; k < std::size_t(U); ++k)
                designMatrix(i, k) = row.a[k];
            lMatrix(i, 0) = row.l;
            weightMatrix(i, i) = row.p;
        }
    }

    // Point i's correction as the residual pass makes it, from the row of
    // the last iteration formed again (during Solve: it reads the given
    // point).
    void ObservationCorrection(std::int32_t i, double& cx, double& cy) final
    {
        const auto formed = model().MakeFrame(formedUnknowns);
        const auto converged = model().MakeFrame(unknownVector);
        const double x = GivenPoints()[2 * i];
        const double y = GivenPoints()[2 * i + 1];
        Equation row;
        model().Row(formed, std::size_t(i), x, y, row);
        double t = 0;
        for (int k = 0; k < U; ++k)
            t += row.a[k] * increment(k, 0);
        model().Correction(formed, converged, std::size_t(i), x, y, row, t - row.l, cx, cy);
    }

    void BeginEquationsPass() final
    {
        m_formed = model().MakeFrame(formedUnknowns);
        if (SolvesInBasis())
            for (int j = 0; j < U; ++j)
                for (int k = 0; k < U; ++k)
                    m_basis[j][k] = Basis()(j, k);
    }

    void BeginResidualPass() final
    {
        m_formed = model().MakeFrame(formedUnknowns);
        m_final = model().MakeFrame(unknownVector);
    }

    void EquationsBlock(std::size_t begin, std::size_t end, double* sums) final
    {
        // The sums in the association of the method's normal equations, N = A^T (P A) and t = A^T (P l), each element over the block's
        // rows in order: the same arithmetic as forming P A and P l and
        // multiplying them out, only without storing any of it.
        double normal[U][U] = {};
        double rhs[U] = {};
        double scale2 = 0;
        double objective = 0;
        const bool keepL = KeepsMatrices();
        const bool inBasis = SolvesInBasis();
        const double* points = GivenPoints();
        // A copy the loop's stores cannot alias: the compiler may then take
        // the frame's tests (a precision or none) out of the loop.
        const Frame formed = m_formed;
        Equation row;
        for (std::size_t i = begin; i < end; ++i) {
            model().Row(formed, i, points[2 * i], points[2 * i + 1], row);
            if (keepL)
                lMatrix(i, 0) = row.l;
            if (inBasis)
                ToBasis(row);
            double weighted[U];
            for (int k = 0; k < U; ++k)
                weighted[k] = row.p * row.a[k];
            const double pl = row.p * row.l;
            for (int j = 0; j < U; ++j) {
                for (int k = 0; k < U; ++k)
                    normal[j][k] += row.a[j] * weighted[k];
                rhs[j] += row.a[j] * pl;
            }
            scale2 += row.p * (row.lScale * row.lScale);
            objective += pl * row.l;
        }
        for (int j = 0; j < U; ++j)
            for (int k = 0; k < U; ++k)
                sums[j * U + k] = normal[j][k];
        for (int j = 0; j < U; ++j)
            sums[U * U + j] = rhs[j];
        sums[U * U + U] = scale2;
        sums[U * U + U + 1] = objective;
    }

    void BeginCurvaturePass(const Matrix& probe) final
    {
        m_formed = model().MakeFrame(formedUnknowns);
        m_final = model().MakeFrame(probe);
        for (int k = 0; k < U; ++k)
            m_probeStep[k] = probe(k, 0) - formedUnknowns(k, 0);
    }

    void CurvatureBlock(std::size_t begin, std::size_t end, double* sums) final
    {
        double w[U] = {};
        const double* points = GivenPoints();
        Equation row;
        Equation moved;
        for (std::size_t i = begin; i < end; ++i) {
            model().Row(m_formed, i, points[2 * i], points[2 * i + 1], row);
            model().Row(m_final, i, points[2 * i], points[2 * i + 1], moved);
            // What the linearisation leaves of the condition at the probe.
            double left = moved.l - row.l;
            for (int k = 0; k < U; ++k)
                left += row.a[k] * m_probeStep[k];
            const double pl = row.p * left;
            for (int j = 0; j < U; ++j)
                w[j] += row.a[j] * pl;
        }
        for (int j = 0; j < U; ++j)
            sums[j] = w[j];
    }

    void LastRow(std::size_t i, double* a, double& p) final
    {
        // The residual pass may have adjusted GivenPoints in place.
        const double* points = RequestPoints();
        Equation row;
        model().Row(m_formed, i, points[2 * i], points[2 * i + 1], row);
        for (int k = 0; k < U; ++k)
            a[k] = row.a[k];
        p = row.p;
    }

    void ResidualBlock(std::size_t begin, std::size_t end, double* sums) final
    {
        double delta[U];
        for (int k = 0; k < U; ++k)
            delta[k] = increment(k, 0);
        double w[U] = {};
        double omega = 0;
        double failures = 0;
        const bool keep = KeepsMatrices();
        const double* points = GivenPoints();
        double* adjusted = AdjustedPointsOut();
        double* residuals = ResidualsOut();
        Equation row;
        for (std::size_t i = begin; i < end; ++i) {
            const double x = points[2 * i];
            const double y = points[2 * i + 1];
            model().Row(m_formed, i, x, y, row);
            double t = 0;
            for (int k = 0; k < U; ++k)
                t += row.a[k] * delta[k];
            const double v = t - row.l;
            if (residuals)
                residuals[i] = v;

            double cx = 0;
            double cy = 0;
            model().Correction(m_formed, m_final, i, x, y, row, v, cx, cy);
            const double ax = x + cx;
            const double ay = y + cy;
            if (adjusted) {
                adjusted[2 * i] = ax;
                adjusted[2 * i + 1] = ay;
            }
            const double g = model().MisclosureAt(m_final, ax, ay);
            if (keep)
                SetGlobalCheckValue(i, g);
            if (!(std::fabs(g) < 0.01))
                failures += 1;

            for (int j = 0; j < U; ++j)
                w[j] += row.p * row.a[j] * v;
            omega += v * (row.p * v);
            if (KeepsPointStatistics())
                PointStatistics(i, row.a, row.p, v);
        }
        for (int j = 0; j < U; ++j)
            sums[j] = w[j];
        sums[U] = omega;
        sums[U + 1] = failures;
    }

private:
    Model& model() { return static_cast<Model&>(*this); }

    // a' = T^T a (see BestFit::SolveInBasis).
    void ToBasis(Equation& row) const
    {
        double reduced[U];
        for (int k = 0; k < U; ++k) {
            double t = 0;
            for (int j = 0; j < U; ++j)
                t += m_basis[j][k] * row.a[j];
            reduced[k] = t;
        }
        for (int k = 0; k < U; ++k)
            row.a[k] = reduced[k];
    }

    double m_basis[U][U] = {};

    // The frames of the pass in progress: of the unknowns the equations are
    // formed at, and of the final unknowns for the residual pass.
    Frame m_formed{};
    Frame m_final{};
    // The probe's step of the curvature pass.
    double m_probeStep[U] = {};
};
