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
