/*
 * Inverts a square matrix through its LU factors and forms products of a transposed matrix,
 * diagonal weights and a second matrix. Both product functions walk the rows in blocks: WeightRows
 * writes a weighted copy of one block into a scratch matrix, and its product with the matching
 * unweighted block is added to the result. The result is resized and zeroed before any operand row
 * is read, so it must not be one of the operands.
 */
#include "engine/MatrixAlgebra.h"

#include <boost/numeric/ublas/lu.hpp>

#include <algorithm>

bool InvertMatrix(const Matrix& input, Matrix& inverse)
{
    using Permutation = ublas::permutation_matrix<std::size_t>;

    // lu_factorize overwrites its argument with the factors, so it gets a copy.
    Matrix factors(input);
    Permutation permutation(factors.size1());

    // lu_factorize reports the first column whose pivot is exactly zero
    // (1-based), or 0 when every pivot is usable.
    if (ublas::lu_factorize(factors, permutation) != 0)
        return false;

    inverse.resize(factors.size1(), factors.size1(), false);
    // Solving in place against the identity turns it into the inverse; lu_substitute first applies
    // the row exchanges recorded in `permutation`.
    inverse.assign(ublas::identity_matrix<double>(factors.size1()));
    ublas::lu_substitute(factors, permutation, inverse);
    return true;
}

namespace {

// 512 rows of five doubles: 20 KiB a block, so a block of the operand and
// its weighted copy stay in the first-level cache while they are multiplied.
constexpr std::size_t kBlockRows = 512;

// Rows [start, start + block.size1()) of `source`, each scaled by its weight.
void WeightRows(const DiagonalMatrix& p, const Matrix& source, std::size_t start, Matrix& block)
{
    const std::size_t columns = source.size2();
    for (std::size_t i = 0; i < block.size1(); ++i) {
        const double weight = p(start + i, start + i);
        for (std::size_t j = 0; j < columns; ++j)
            block(i, j) = weight * source(start + i, j);
    }
}

} // namespace

void FormNormalEquations(const Matrix& a, const DiagonalMatrix& p, const Matrix& l,
                         Matrix& normal, Matrix& rhs)
{
    const std::size_t rows = a.size1();
    const ublas::range unknowns(0, a.size2());
    normal.resize(a.size2(), a.size2(), false);
    rhs.resize(a.size2(), 1, false);
    // resize with false leaves the elements unspecified and the loop only adds, so the sums must
    // start from zero here.
    normal.clear();
    rhs.clear();

    Matrix weightedA(kBlockRows, a.size2());
    Matrix weightedL(kBlockRows, 1);
    for (std::size_t start = 0; start < rows; start += kBlockRows) {
        // The last block may be short: 1200 rows give blocks of 512, 512 and 176.
        const std::size_t count = std::min(kBlockRows, rows - start);
        const ublas::range block(start, start + count);
        // WeightRows takes its row count from the block, so without this a short block would read
        // past the last row.
        if (count != weightedA.size1()) {
            weightedA.resize(count, a.size2(), false);
            weightedL.resize(count, 1, false);
        }
        WeightRows(p, a, start, weightedA);
        WeightRows(p, l, start, weightedL);
        const auto aBlockT = ublas::trans(ublas::project(a, block, unknowns));
        ublas::noalias(normal) += ublas::prod(aBlockT, weightedA);
        ublas::noalias(rhs) += ublas::prod(aBlockT, weightedL);
    }
}

void WeightedTransposedProduct(const Matrix& x, const DiagonalMatrix& p, const Matrix& y,
                               bool weightLeft, Matrix& result)
{
    const std::size_t rows = x.size1();
    const ublas::range xColumns(0, x.size2());
    const ublas::range yColumns(0, y.size2());
    result.resize(x.size2(), y.size2(), false);
    result.clear();

    // Both associations are equal in exact arithmetic but can round differently, so `weightLeft`
    // may change the last bits of the result.
    const Matrix& weighted = weightLeft ? x : y;
    Matrix scaled(kBlockRows, weighted.size2());
    for (std::size_t start = 0; start < rows; start += kBlockRows) {
        const std::size_t count = std::min(kBlockRows, rows - start);
        const ublas::range block(start, start + count);
        if (count != scaled.size1())
            scaled.resize(count, weighted.size2(), false);
        WeightRows(p, weighted, start, scaled);
        if (weightLeft)
            ublas::noalias(result) += ublas::prod(ublas::trans(scaled), ublas::project(y, block, yColumns));
        else
            ublas::noalias(result) += ublas::prod(ublas::trans(ublas::project(x, block, xColumns)), scaled);
    }
}
