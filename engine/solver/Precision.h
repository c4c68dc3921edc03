#pragma once

#include <cstddef>

#include "engine/solver/MatrixAlgebra.h"

// The precision of an adjustment from the inverse normal matrix Q of its
// last iteration, in the basis its equations were solved in (`basis` null:
// the unknowns' own).

// The unknowns' cofactor matrix B Q B^T (Q itself without a basis).
Matrix UnknownsCofactor(const Matrix& normalInverse, const Matrix* basis);

// a' = B^T a, the first u elements of `a` in the solve basis (a itself
// without one). Inline, as the next: the passes call them for every point.
inline void ToSolveBasis(const Matrix* basis, std::size_t u, const double* a, double* reduced)
{
    for (std::size_t k = 0; k < u; ++k) {
        if (basis != nullptr) {
            double t = 0;
            for (std::size_t j = 0; j < u; ++j)
                t += (*basis)(j, k) * a[j];
            reduced[k] = t;
        } else {
            reduced[k] = a[k];
        }
    }
}

// 1 - p a' Q a for a row `reduced` already in the basis of Q.
inline double RedundancyNumber(const Matrix& normalInverse, std::size_t u, const double* reduced, double p)
{
    double quadratic = 0;
    for (std::size_t j = 0; j < u; ++j) {
        double qa = 0;
        for (std::size_t k = 0; k < u; ++k)
            qa += normalInverse(j, k) * reduced[k];
        quadratic += reduced[j] * qa;
    }
    return 1 - p * quadratic;
}

// The unknowns' standard deviations stdDev * sqrt(C(j, j)) and their
// correlations C(j, k) / sqrt(C(j, j) C(k, k)), u x u row by row, from the
// cofactor matrix C.
void UnknownPrecision(const Matrix& cofactors, double stdDev, double* stdDevs, double* correlations);

// The cofactor matrix following a normalisation that exchanged unknowns j
// and k, or changed the sign of unknown j; nothing for an index beyond it.
void ExchangeUnknowns(Matrix& cofactors, std::size_t j, std::size_t k);
void NegateUnknown(Matrix& cofactors, std::size_t j);
