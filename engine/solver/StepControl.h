#pragma once

#include <cstddef>

#include "engine/solver/MatrixAlgebra.h"

// The iteration's step control: when an increment counts as vanished, and,
// for a method whose conditions are not linear enough for every
// Gauss-Newton increment to be trusted, when one is taken back half way.

// True when no element of `m` is infinite or not a number.
bool AllFinite(const Matrix& m);

// What the convergence limit of one unknown depends on (see
// BestFit::ConvergenceLimit).
struct ConvergenceInputs {
    double base = 1e-9;        // the limit for figures of ordinary size
    double roundingFactor = 16;
    double figureSize = 0;     // the larger side of the points' extents
    bool isLength = true;
    double unknown = 0;        // the unknown's current value
    double cofactor = 0;       // element (j, j) of the unknowns' cofactor matrix
    double roundingScale2 = 0; // S^2 of the last equations
};

double ConvergenceLimit(const ConvergenceInputs& in);

// Element (j, j) of B N^-1 B^T, summed as the two matrix products would be,
// (B N^-1) first; N^-1(j, j) itself without a basis.
double CofactorDiagonal(const Matrix& normalInverse, const Matrix* basis, std::size_t j);

// Watches l^T P l from one accepted iteration to the next and says when an
// increment went too far. The condition method never halves, and keeps its
// iteration exactly.
class StepControl {
public:
    StepControl(bool halvesGrowingSteps, int maxHalvings)
        : m_halves(halvesGrowingSteps)
        , m_maxHalvings(maxHalvings)
    {
    }

    // After the equations of iteration `iterations` (0 for the start): true
    // when the last increment is to be halved, because the sum grew by more
    // than its rounding (the linearisation did not hold as far as it went)
    // and it has not been halved kMaxHalvings times yet. False accepts the
    // equations.
    bool Halve(int iterations, double objective, double roundingScale2, std::size_t rows);

    // The halvings since the last accepted equations.
    int Halvings() const { return m_halvings; }

private:
    bool m_halves;
    int m_maxHalvings;
    int m_halvings = 0;
    double m_previousObjective = 0;
};
