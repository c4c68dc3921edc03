/*
 * Decides when an increment is small enough to stop, whether a step made the sum of squares grow
 * beyond its rounding, and what the damped step is. Both growth tests use the same tolerance, a
 * relative 1e-10 plus a rounding term. The damped solve first fixes the held unknowns, then
 * strengthens the diagonal, then inverts.
 */
#include "engine/solver/StepControl.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The spacing of the doubles near 1.
constexpr double kEpsilon = std::numeric_limits<double>::epsilon();

} // namespace

bool AllFinite(const Matrix& m)
{
    for (auto it = m.data().begin(); it != m.data().end(); ++it)
        if (!std::isfinite(*it))
            return false;
    return true;
}

double ConvergenceLimit(const ConvergenceInputs& in)
{
    double limit = in.base;
    // Lengths of a figure smaller than 1 get a tighter limit: size 0.01 turns 1e-9 into 1e-11.
    // Larger figures and unknowns that are not lengths keep the base.
    if (in.isLength && in.figureSize > 0 && in.figureSize < 1)
        limit *= in.figureSize;
    // The absolute value keeps the root real if rounding left the cofactor slightly negative.
    const double propagated = std::sqrt(in.roundingScale2 * std::fabs(in.cofactor));
    const double rounding = in.roundingFactor * kEpsilon * (std::fabs(in.unknown) + propagated);
    // A rounding level that overflowed says nothing.
    if (rounding > limit && rounding <= std::numeric_limits<double>::max())
        limit = rounding;
    return limit;
}

double CofactorDiagonal(const Matrix& normalInverse, const Matrix* basis, std::size_t j)
{
    if (basis == nullptr)
        return normalInverse(j, j);
    double cofactor = 0;
    for (std::size_t l = 0; l < normalInverse.size2(); ++l) {
        double half = 0;
        for (std::size_t k = 0; k < normalInverse.size1(); ++k)
            half += (*basis)(j, k) * normalInverse(k, l);
        cofactor += half * (*basis)(j, l);
    }
    return cofactor;
}

bool StepControl::Halve(int iterations, double objective, double roundingScale2, std::size_t rows)
{
    // Iteration 0 has no earlier objective to compare with, so it is accepted.
    if (m_halves && iterations > 0 && m_halvings < m_maxHalvings) {
        const double rounding = 16 * kEpsilon * kEpsilon * roundingScale2 * double(rows);
        // The rounding term has epsilon squared because the objective is a sum of squares; it
        // matters when the previous sum is close to 0. An objective that is not finite counts as
        // grown.
        if (!std::isfinite(objective) || objective > m_previousObjective * (1 + 1e-10) + rounding) {
            ++m_halvings;
            return true;
        }
    }
    m_halvings = 0;
    // Updated on acceptance only, so repeated halvings are compared with the last accepted sum.
    // Once the halvings are used up, even a grown sum becomes the reference.
    m_previousObjective = objective;
    return false;
}

bool Damping::Lowers(double objective, double previous, double roundingScale2, std::size_t rows)
{
    const double rounding = 16 * kEpsilon * kEpsilon * roundingScale2 * double(rows);
    return std::isfinite(objective) && objective <= previous * (1 + 1e-10) + rounding;
}

void HoldUnknowns(const std::vector<bool>& held, Matrix& normal, Matrix& rhs)
{
    const std::size_t u = normal.size1();
    for (std::size_t j = 0; j < u; ++j) {
        if (!held[j])
            continue;
        for (std::size_t k = 0; k < u; ++k) {
            normal(j, k) = 0;
            normal(k, j) = 0;
        }
        normal(j, j) = 1;
        rhs(j, 0) = 0;
    }
}

bool DampedIncrement(const Matrix& normal, const Matrix& rhs, double lambda, const std::vector<bool>& held,
                     Matrix& increment)
{
    const std::size_t u = normal.size1();
    // Works on copies, so the caller can try another lambda on the same equations.
    Matrix damped = normal;
    Matrix t = rhs;
    HoldUnknowns(held, damped, t);
    double largest = 0;
    for (std::size_t j = 0; j < u; ++j)
        largest = std::max(largest, std::fabs(damped(j, j)));
    // With diagonal elements 1e4 and 0 and lambda 1e-3, the second gets 1e-3 * 1e-8 = 1e-11
    // instead of staying 0.
    for (std::size_t j = 0; j < u; ++j)
        damped(j, j) += lambda * std::max(std::fabs(damped(j, j)), 1e-12 * largest);
    Matrix inverse;
    if (!InvertMatrix(damped, inverse))
        return false;
    increment = ublas::prod(inverse, t);
    // A nearly singular matrix can pass the inversion and still overflow, so the increment itself
    // is tested.
    return AllFinite(increment);
}
