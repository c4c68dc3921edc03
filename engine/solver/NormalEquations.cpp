/*
 * Folds the partial sums that each block of a pass left in one flat vector into a single system of
 * equations, or into the residual totals, and tests the result against zero. Blocks are added by
 * ascending index, so the rounding of the totals does not depend on which block finished first.
 */
#include "engine/solver/NormalEquations.h"

#include <cmath>

void SumEquationBlocks(const std::vector<double>& sums, std::size_t u, std::size_t rows, NormalEquations& equations)
{
    // For u = 2 a block is 8 doubles: N at 0 to 3, t at 4 and 5, the scale sum at 6, the objective
    // at 7.
    const std::size_t stride = EquationSumsSize(u);
    equations.normal.resize(u, u, false);
    equations.rhs.resize(u, 1, false);
    // Resizing without preserving leaves the elements unspecified, so they are zeroed before the
    // additions.
    equations.normal.clear();
    equations.rhs.clear();
    double scale2 = 0;
    double objective = 0;
    const std::size_t blocks = sums.size() / stride;
    for (std::size_t b = 0; b < blocks; ++b) {
        const double* block = &sums[b * stride];
        for (std::size_t j = 0; j < u; ++j)
            for (std::size_t k = 0; k < u; ++k)
                equations.normal(j, k) += block[j * u + k];
        for (std::size_t j = 0; j < u; ++j)
            equations.rhs(j, 0) += block[u * u + j];
        scale2 += block[u * u + u];
        objective += block[u * u + u + 1];
    }
    equations.roundingScale2 = scale2 / double(rows);
    equations.objective = objective;
}

ResidualSums SumResidualBlocks(const std::vector<double>& sums, std::size_t u)
{
    ResidualSums total;
    total.aTPv.resize(u, 1, false);
    total.aTPv.clear();
    const std::size_t stride = ResidualSumsSize(u);
    const std::size_t blocks = sums.size() / stride;
    for (std::size_t b = 0; b < blocks; ++b) {
        const double* block = &sums[b * stride];
        for (std::size_t j = 0; j < u; ++j)
            total.aTPv(j, 0) += block[j];
        total.omega += block[u];
        total.failures += block[u + 1];
    }
    return total;
}

bool UnknownsCheckPasses(const Matrix& aTPv)
{
    bool passes = true;
    // Written as a negated <= so that a NaN element fails the check too.
    for (std::size_t j = 0; j < aTPv.size1(); ++j)
        if (!(std::fabs(aTPv(j, 0)) <= 1e-9))
            passes = false;
    return passes;
}
