#pragma once

#include <cstddef>
#include <vector>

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

// Marquardt's damped step for the methods whose Gauss-Newton increments
// cannot all be trusted (the orthogonal circle and ellipse, whose sum of
// squared distances has long curved valleys on short arcs): the increment
// solves (N + lambda D) delta = t, D the diagonal of N, so that a large
// lambda turns it into a short step down the gradient scaled to each
// unknown and a small one into the Gauss-Newton step. A step after which
// the sum grew is taken back and tried again with ten times lambda; an
// accepted one divides lambda by ten. Halving a step along one direction
// instead crawls along such a valley for hundreds of iterations.
class Damping {
public:
    static constexpr double kStart = 1e-3;
    static constexpr double kSmallest = 1e-12;
    // Beyond this no step shorter than rounding lowers the sum.
    static constexpr double kLargest = 1e16;

    // Lambda starts at 0: the Gauss-Newton step is tried first, so that a
    // fit that needs no damping takes exactly its Gauss-Newton steps, and
    // the first step taken back starts the damping at kStart.
    double Lambda() const { return m_lambda; }
    void Accepted()
    {
        if (m_lambda > 0)
            m_lambda = m_lambda / 10 < kSmallest ? kSmallest : m_lambda / 10;
    }
    // False once lambda has grown past kLargest.
    bool Rejected()
    {
        m_lambda = m_lambda > 0 ? m_lambda * 10 : kStart;
        return m_lambda <= kLargest;
    }

    // True when `objective` after a step does not exceed `previous` by more
    // than their rounding (the form of StepControl::Halve).
    static bool Lowers(double objective, double previous, double roundingScale2, std::size_t rows);

private:
    double m_lambda = 0;
};

// The damped increment (see Damping) of the normal equations N, t; the
// unknowns marked in `held` keep their values (their increment is 0). A
// diagonal element of N that vanishes is damped at 1e-12 of the largest, so
// that an unknown the points do not determine (the rotation of a circle)
// stays where it is. False when the damped matrix cannot be inverted.
bool DampedIncrement(const Matrix& normal, const Matrix& rhs, double lambda, const std::vector<bool>& held,
                     Matrix& increment);

// N with the rows and columns of the held unknowns replaced by those of the
// identity, and t with their elements 0: the undamped equations of the
// unknowns that move.
void HoldUnknowns(const std::vector<bool>& held, Matrix& normal, Matrix& rhs);
