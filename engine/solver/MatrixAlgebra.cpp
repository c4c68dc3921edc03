#include "engine/solver/MatrixAlgebra.h"

#include <boost/numeric/ublas/lu.hpp>

bool InvertMatrix(const Matrix& input, Matrix& inverse)
{
    using Permutation = ublas::permutation_matrix<std::size_t>;

    Matrix factors(input);
    Permutation permutation(factors.size1());

    // lu_factorize reports the first column whose pivot is exactly zero
    // (1-based), or 0 when every pivot is usable.
    if (ublas::lu_factorize(factors, permutation) != 0)
        return false;

    inverse.resize(factors.size1(), factors.size1(), false);
    inverse.assign(ublas::identity_matrix<double>(factors.size1()));
    ublas::lu_substitute(factors, permutation, inverse);
    return true;
}
