#pragma once

// The linear algebra of the adjustment: the three uBLAS storage kinds the
// engine uses, the matrix inverse built on uBLAS's LU routines, and (through
// uBLAS's own stream operators) the text form of matrices and vectors that
// the report shows, such as [2,1]((1.5),(-0.5)) and [3](0,0.25,-1).

#include <boost/numeric/ublas/banded.hpp>
#include <boost/numeric/ublas/io.hpp>
#include <boost/numeric/ublas/matrix.hpp>
#include <boost/numeric/ublas/vector.hpp>

namespace ublas = boost::numeric::ublas;

// Dense row-major matrix: unknowns, design matrix, l-matrix, normal matrix...
using Matrix = ublas::matrix<double>;

// Diagonal n x n matrix holding only its n diagonal elements: the weights.
using DiagonalMatrix = ublas::banded_matrix<double>;

using Vector = ublas::vector<double>;

// Inverts the square matrix `input` into `inverse` (resized to match) by LU
// factorisation with partial pivoting. Returns false, leaving `inverse`
// unspecified, when a pivot is exactly zero; a nearly singular matrix is
// inverted and gives very large values. `input` is never changed.
bool InvertMatrix(const Matrix& input, Matrix& inverse);

// The products with the weight matrix. P is diagonal, so P * A is row i of
// A scaled by P(i, i); the functions below form such scaled rows a block at
// a time and immediately multiply the block into the small u x u or u x 1
// result. That costs O(n u) and reads each n-row operand once, instead of
// keeping an n x u copy of P * A and walking it once per result element as
// prod(trans(A), P * A) does (for 10^6 rows, dozens of passes through main
// memory). uBLAS's own banded products are no option: prod() reaches every
// element of P through the band's iterators, about ten times the work, and
// axpy_prod() visits all n x n positions.

// normal = A^T * (P * A) and rhs = A^T * (P * l), in that association: P * A
// and P * l are formed first. Both results are resized.
void FormNormalEquations(const Matrix& a, const DiagonalMatrix& p, const Matrix& l,
                         Matrix& normal, Matrix& rhs);

// result = (X^T * P) * Y when `weightLeft`, X^T * (P * Y) otherwise. X and Y
// have P's number of rows. `result` is resized.
void WeightedTransposedProduct(const Matrix& x, const DiagonalMatrix& p, const Matrix& y,
                               bool weightLeft, Matrix& result);
