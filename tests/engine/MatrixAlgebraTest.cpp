/*
 * Checks matrix inversion and the exact stream text of matrices and vectors. MakeMatrix builds the
 * inputs from literals and Text renders values through operator<<, so a comparison of strings
 * covers shape and elements at once. Inversion reports singularity by its return value, and the
 * inverse is read only after a true one.
 */
#include "engine/solver/MatrixAlgebra.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// Values are taken row by row with no check of their number: the list must hold at least rows *
// cols of them.
Matrix MakeMatrix(std::size_t rows, std::size_t cols, std::initializer_list<double> values)
{
    Matrix m(rows, cols);
    auto it = values.begin();
    for (std::size_t i = 0; i < rows; ++i)
        for (std::size_t j = 0; j < cols; ++j)
            m(i, j) = *it++;
    return m;
}

template <class T>
std::string Text(const T& value, bool fixed = false)
{
    std::ostringstream s;
    if (fixed) {
        s.precision(6);
        s.setf(std::ios::fixed, std::ios::floatfield);
    }
    s << value;
    return s.str();
}

TEST(InvertMatrix, SingularWhenAPivotIsExactlyZero)
{
    struct Case {
        const char* name;
        Matrix input;
    };
    // The zeros arise without rounding: in the first case, eliminating 1 with the pivot 2 leaves 2
    // - 0.5 * 4 = 0.
    const Case cases[] = {
        {"second pivot zero", MakeMatrix(2, 2, {1, 2, 2, 4})},
        {"zero second column", MakeMatrix(2, 2, {2, 0, 0, 0})},
        {"all zero", MakeMatrix(3, 3, {0, 0, 0, 0, 0, 0, 0, 0, 0})},
    };
    for (const auto& c : cases) {
        Matrix inverse;
        EXPECT_FALSE(InvertMatrix(c.input, inverse)) << c.name;
    }
}

TEST(InvertMatrix, PivotsAndLeavesTheInputAlone)
{
    // The leading zero cannot serve as a pivot, so this succeeds only if rows are exchanged.
    const Matrix swap = MakeMatrix(2, 2, {0, 1, 1, 0});
    Matrix inverse;
    ASSERT_TRUE(InvertMatrix(swap, inverse));
    EXPECT_EQ(Text(inverse), "[2,2]((0,1),(1,0))");
    EXPECT_EQ(Text(swap), "[2,2]((0,1),(1,0))");

    const Matrix general = MakeMatrix(3, 3, {4, 7, 2, 3, 6, 1, 2, 5, 3});
    const Matrix before = general;
    ASSERT_TRUE(InvertMatrix(general, inverse));
    const Matrix product = ublas::prod(general, inverse);
    for (std::size_t i = 0; i < 3; ++i)
        for (std::size_t j = 0; j < 3; ++j) {
            EXPECT_NEAR(product(i, j), i == j ? 1.0 : 0.0, 1e-12);
            EXPECT_EQ(general(i, j), before(i, j));
        }
}

TEST(InvertMatrix, NearlySingularIsInvertedWithLargeValues)
{
    Matrix inverse;
    // The determinant is about 1e-12, small but not zero, so the first element of the inverse is
    // near 1e12.
    ASSERT_TRUE(InvertMatrix(MakeMatrix(2, 2, {1, 1, 1, 1 + 1e-12}), inverse));
    EXPECT_GT(std::fabs(inverse(0, 0)), 1e11);
}

TEST(StreamForm, MatricesAndVectors)
{
    EXPECT_EQ(Text(MakeMatrix(3, 2, {0, 0, 1, 0, 2, 3})), "[3,2]((0,0),(1,0),(2,3))");
    EXPECT_EQ(Text(MakeMatrix(2, 1, {1.5, -0.5})), "[2,1]((1.5),(-0.5))");
    EXPECT_EQ(Text(MakeMatrix(2, 1, {1.5, -0.5}), true), "[2,1]((1.500000),(-0.500000))");
    // The default format keeps six significant digits, so 1e-10 survives here where fixed would
    // print zeros.
    EXPECT_EQ(Text(MakeMatrix(1, 2, {1.0 / 3, 1e-10})), "[1,2]((0.333333,1e-10))");

    Vector v(3);
    v(0) = 0;
    v(1) = 0.25;
    v(2) = -1;
    EXPECT_EQ(Text(v), "[3](0,0.25,-1)");
    EXPECT_EQ(Text(v, true), "[3](0.000000,0.250000,-1.000000)");
}

TEST(StreamForm, EmptyShapes)
{
    EXPECT_EQ(Text(Matrix(0, 3)), "[0,3]()");
    EXPECT_EQ(Text(Matrix(0, 3), true), "[0,3]()");
    EXPECT_EQ(Text(Vector(0)), "[0]()");
    EXPECT_EQ(Text(Vector(0), true), "[0]()");
}

} // namespace
