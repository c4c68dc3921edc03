#pragma once

#include <cstddef>
#include <vector>

#include "engine/solver/MatrixAlgebra.h"

// What the blocks of the two kinds of pass leave, added up in block order.
//
// One block of the equations pass leaves, at these offsets of its sums,
// N (u x u, row-major), then t (u), then the sum of P(i, i) * lScale_i^2,
// then l' P l; one block of the residual pass (A^T P) v (u), then v^T P v,
// then the number of points that fail the global check.
inline std::size_t EquationSumsSize(std::size_t u) { return u * (u + 1) + 2; }
inline std::size_t ResidualSumsSize(std::size_t u) { return u + 2; }

struct NormalEquations {
    Matrix normal;         // u x u: N = A^T P A (in the solve basis)
    Matrix rhs;            // u x 1: t = A^T P l
    double roundingScale2 = 0;  // S^2: the mean of P(i, i) * lScale_i^2
    double objective = 0;       // l^T P l
};

// Adds the equations pass's block sums for u unknowns and `rows` points.
void SumEquationBlocks(const std::vector<double>& sums, std::size_t u, std::size_t rows, NormalEquations& equations);

struct ResidualSums {
    Matrix aTPv;            // u x 1: (A^T P) v
    double omega = 0;       // v^T P v
    double failures = 0;    // points beyond the global check
};

ResidualSums SumResidualBlocks(const std::vector<double>& sums, std::size_t u);

// The check of the evaluated unknowns: every element of (A^T P) v, which
// vanishes when the increment solves the normal equations, at most 1e-9.
bool UnknownsCheckPasses(const Matrix& aTPv);
