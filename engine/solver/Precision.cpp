/*
 * Carries the inverse normal matrix over to the unknowns' own basis, derives standard deviations
 * and correlations from it, and keeps it matched to unknowns that are later swapped or change
 * sign.
 */
#include "engine/solver/Precision.h"

#include <cmath>
#include <utility>

Matrix UnknownsCofactor(const Matrix& normalInverse, const Matrix* basis)
{
    if (basis == nullptr)
        return normalInverse;
    // The first product is stored because uBLAS does not accept a product nested directly inside
    // another.
    const Matrix half = ublas::prod(*basis, normalInverse);
    return ublas::prod(half, ublas::trans(*basis));
}

void UnknownPrecision(const Matrix& cofactors, double stdDev, double* stdDevs, double* correlations)
{
    const std::size_t u = cofactors.size1();
    for (std::size_t j = 0; j < u; ++j)
        stdDevs[j] = stdDev * std::sqrt(cofactors(j, j));
    for (std::size_t j = 0; j < u; ++j)
        for (std::size_t k = 0; k < u; ++k)
            // The inverse is symmetric but for rounding: both halves alike.
            correlations[j * u + k] =
                j == k ? 1.0
                       : 0.5 * (cofactors(j, k) + cofactors(k, j)) / std::sqrt(cofactors(j, j) * cofactors(k, k));
}

void ExchangeUnknowns(Matrix& cofactors, std::size_t j, std::size_t k)
{
    const std::size_t u = cofactors.size1();
    if (j >= u || k >= u)
        return;
    // Rows first, then columns: together they also trade the variances C(j, j) and C(k, k). With j
    // equal to k nothing changes.
    for (std::size_t i = 0; i < u; ++i)
        std::swap(cofactors(j, i), cofactors(k, i));
    for (std::size_t i = 0; i < u; ++i)
        std::swap(cofactors(i, j), cofactors(i, k));
}

void NegateUnknown(Matrix& cofactors, std::size_t j)
{
    const std::size_t u = cofactors.size1();
    if (j >= u)
        return;
    // At i == j the element is negated twice, so the variance keeps its sign and only the
    // covariances of j flip.
    for (std::size_t i = 0; i < u; ++i) {
        cofactors(j, i) = -cofactors(j, i);
        cofactors(i, j) = -cofactors(i, j);
    }
}
