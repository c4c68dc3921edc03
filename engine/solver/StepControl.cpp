#include "engine/solver/StepControl.h"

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
    if (in.isLength && in.figureSize > 0 && in.figureSize < 1)
        limit *= in.figureSize;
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
    if (m_halves && iterations > 0 && m_halvings < m_maxHalvings) {
        const double rounding = 16 * kEpsilon * kEpsilon * roundingScale2 * double(rows);
        if (!std::isfinite(objective) || objective > m_previousObjective * (1 + 1e-10) + rounding) {
            ++m_halvings;
            return true;
        }
    }
    m_halvings = 0;
    m_previousObjective = objective;
    return false;
}
