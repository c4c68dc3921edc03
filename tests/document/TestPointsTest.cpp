/*
 * Checks generators that scatter random points along a line, circle or ellipse, either as text (a
 * count line, then "x,y" lines) or straight into a vector of doubles. One group of tests replays
 * the random integers and recomputes the expected numbers from them; another reads the text back
 * and measures each point against the figure's equation. The table of figure cases feeds the
 * parameterised tests, and each case builds its own generator because the seed and error level are
 * state held in the object. Where two runs are compared, the seed is set before each of them,
 * since a generator without one takes it from the clock. The remaining tests cover refused
 * parameters, progress and cancelling, similarity, range clamping and the locale.
 */
#include "document/TestPoints.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <ctime>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "document/PointsFile.h"
#include "tests/document/PointsTestSupport.h"

namespace {

// Exactly 1/32768, a power of two, so multiplying a draw by it loses nothing. The largest draw,
// 32767, gives a little less than 1, which makes every range scaled with it half-open: the upper
// end is not reached.
constexpr double kScale = 3.0517578125e-05;

// Seeds on each call, so the text depends only on the generator's parameters, the count and the
// seed, not on earlier calls. The result of Generate is dropped here; a refusal shows up as an
// empty string.
std::string Generated(TestPoints& generator, std::int32_t count, std::uint32_t seed = 1)
{
    generator.SetSeed(seed);
    std::ostringstream out;
    generator.Generate(count, out);
    return out.str();
}

std::string Fixed10(double value)
{
    // Large enough for any finite double: up to 309 digits before the point, plus a minus, the
    // point, ten decimals and the terminator, 322 characters in all.
    char text[400];
    std::snprintf(text, sizeof text, "%.10f", value);
    return text;
}

// The generators' point line: number "," number, each with an optional
// minus, digits, a point and exactly ten decimals; no exponent, no blanks.
bool IsFixedTenPointLine(const std::string& line)
{
    // Reads one number and moves the caller's index past it, so that the same lambda serves for
    // both halves of the line. On success the index stands on the first character after the
    // decimals.
    const auto number = [&line](std::size_t& at) {
        if (at < line.size() && line[at] == '-')
            ++at;
        const std::size_t digits = at;
        // The cast is needed because isdigit is undefined for negative values, which a plain char
        // can hold.
        while (at < line.size() && std::isdigit(static_cast<unsigned char>(line[at])))
            ++at;
        if (at == digits || at >= line.size() || line[at] != '.')
            return false;
        // Steps over the point first, so this is the index of the first decimal.
        const std::size_t decimals = ++at;
        while (at < line.size() && std::isdigit(static_cast<unsigned char>(line[at])))
            ++at;
        // The loop takes every digit there is, so eleven decimals fail just as nine do.
        return at - decimals == 10;
    };
    std::size_t at = 0;
    if (!number(at) || at >= line.size() || line[at] != ',')
        return false;
    ++at;
    // The second number must end the line; a trailing blank or carriage return makes it fail.
    return number(at) && at == line.size();
}

// The line break that ends the text adds no empty last element, so a text of n points gives n + 1
// lines, with the count at index 0.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

TEST(TestPointsRandom, IsTheClassicRuntimeSequence)
{
    // What the C runtime's rand() gives after srand(1) and srand(0).
    TestPointsRandom random;
    random.Seed(1);
    const std::vector<int> afterOne = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464};
    for (int expected : afterOne)
        EXPECT_EQ(random.Next(), expected);
    random.Seed(0);
    EXPECT_EQ(random.Next(), 38);
    EXPECT_EQ(random.Next(), 7719);

    // Exactly 0 ... 32767, both ends reached: the 1/32768 scale relies on it.
    int low = TestPointsRandom::kMax;
    int high = 0;
    // Each value is expected about 30 times in a million draws, so both ends turn up. The seed is
    // fixed, so the outcome is the same on every run.
    for (int i = 0; i < 1000000; ++i) {
        const int k = random.Next();
        low = std::min(low, k);
        high = std::max(high, k);
    }
    EXPECT_EQ(low, 0);
    EXPECT_EQ(high, 32767);
}

// The draws in their order and the formulas of each figure, point by point,
// against the same sequence of random integers.
TEST(TestPointsGenerate, DrawsInOrderWithTheirFormulas)
{
    const int count = 12;
    TestPointsRandom random;
    random.Seed(1);
    // Three draws per point are enough for the circle and the ellipse; the line takes two and uses
    // only the front part. Generated seeds with 1 by default, so each figure below starts again at
    // k[0].
    std::vector<int> k(3 * count);
    for (int& value : k)
        value = random.Next();
    // Maps a draw to [-e/2, e/2). With e = 3 the draw 41 gives 41 / 32768 * 3 - 1.5, about
    // -1.49625. The long-winded form fixes the order of the floating-point operations, since the
    // results are compared as printed digits.
    const auto noise = [](int draw, double e) { return draw * kScale * (e * 0.5 - -(e * 0.5)) + -(e * 0.5); };

    {
        TestPointsLine line(2, 1);
        line.randomError = 3;
        const std::vector<std::string> lines = Lines(Generated(line, count));
        // Stops the test here if lines are missing, because the loop indexes up to lines[count].
        ASSERT_EQ(lines.size(), std::size_t(count + 1));
        EXPECT_EQ(lines[0], "12");
        for (int i = 0; i < count; ++i) {
            // The x draw comes before the noise draw. The first draw, 41, gives 0.1251220703125 -
            // 50, printed as -49.8748779297.
            const double x = k[2 * i] * kScale * (50 - -50) + -50;
            const double y = noise(k[2 * i + 1], 3) + (2 * x + 1);
            EXPECT_EQ(lines[i + 1], Fixed10(x) + "," + Fixed10(y)) << "line point " << i;
        }
    }
    // Guards the test itself: if all twelve draws picked the upper half, the lower root would go
    // unchecked.
    bool negativeRoot = false;
    {
        TestPointsCircle circle(10, 20, 5);
        circle.randomError = 2;
        const std::vector<std::string> lines = Lines(Generated(circle, count));
        ASSERT_EQ(lines.size(), std::size_t(count + 1));
        for (int i = 0; i < count; ++i) {
            const double x = k[3 * i] * kScale * (5 - -5) + -5;
            // The second draw only picks the half. 16384 gives a noise of exactly 0 and counts as
            // upper, so draws below it mean the lower half. With an error level of 0 the noise is
            // 0 for every draw, which is why figures without error lie on the upper half only.
            const double sign = noise(k[3 * i + 1], 2) >= 0 ? 1 : -1;
            negativeRoot |= sign < 0;
            const double y = noise(k[3 * i + 2], 2) + sign * std::sqrt(25 - x * x);
            // The root is worked out about the origin and the centre is added last; adding it
            // earlier would change the rounding and so perhaps the last decimal.
            EXPECT_EQ(lines[i + 1], Fixed10(x + 10) + "," + Fixed10(y + 20)) << "circle point " << i;
        }
    }
    EXPECT_TRUE(negativeRoot) << "the sequence should give both signs";
    {
        TestPointsEllipse ellipse(-3, 4, 6, 2, 0.5);
        ellipse.randomError = 1;
        const std::vector<std::string> lines = Lines(Generated(ellipse, count));
        ASSERT_EQ(lines.size(), std::size_t(count + 1));
        const double s = std::sin(0.5);
        const double c = std::cos(0.5);
        for (int i = 0; i < count; ++i) {
            const double x = k[3 * i] * kScale * (6 - -6) + -6;
            const double sign = noise(k[3 * i + 1], 1) >= 0 ? 1 : -1;
            // 36 and 4 are the squares of the semi-axes 6 and 2. The noise is added before the
            // rotation, so it acts along the ellipse's own axis and not along the y axis of the
            // page.
            const double y = noise(k[3 * i + 2], 1) + sign * std::sqrt((1 - x * x / 36) * 4);
            const double rotatedX = c * x - s * y;
            const double rotatedY = c * y + s * x;
            EXPECT_EQ(lines[i + 1], Fixed10(rotatedX + -3) + "," + Fixed10(rotatedY + 4)) << "ellipse point " << i;
        }
    }
}

// Holds a factory and not a generator: every test changes the seed and error level of its own
// object, and the parameter has to be copyable, which a unique_ptr is not.
struct FigureCase {
    const char* name;
    std::function<std::unique_ptr<TestPoints>()> make;
    // How far (x, y) is off the figure: a distance, or for the ellipse the
    // misclosure of its equation. 0 on the figure.
    std::function<double(double, double)> deviation;
    // The offset along the figure's own y axis from the nearer of its two
    // halves: the size of the noise that was added.
    std::function<double(double, double)> verticalOffset;
    // Whether the point lies on the upper half in the figure's own frame.
    std::function<bool(double, double)> upperHalf;
};

// GoogleTest uses this to print the parameter; otherwise it would show the raw bytes of the
// struct.
std::ostream& operator<<(std::ostream& out, const FigureCase& c)
{
    return out << c.name;
}

double NearerHalf(double y, double halfHeight)
{
    return std::min(std::fabs(y - halfHeight), std::fabs(y + halfHeight));
}

// A line has no halves, so the vertical distance serves as both measures and every point counts as
// upper. The lambdas capture by value because they outlive this call inside the table.
FigureCase LineCase(const char* name, double m, double c)
{
    const auto offset = [=](double x, double y) { return std::fabs(y - (m * x + c)); };
    return {name, [=] { return std::make_unique<TestPointsLine>(m, c); }, offset, offset,
            [](double, double) { return true; }};
}

FigureCase CircleCase(const char* name, double cx, double cy, double r)
{
    return {name, [=] { return std::make_unique<TestPointsCircle>(cx, cy, r); },
            [=](double x, double y) { return std::fabs(std::hypot(x - cx, y - cy) - std::fabs(r)); },
            [=](double x, double y) {
                // Rounding to ten decimals can put x just outside the radius; without the limit at
                // 0 the root would then be nan. The radius enters squared, so a negative one needs
                // no special care here.
                return NearerHalf(y - cy, std::sqrt(std::max(0.0, r * r - (x - cx) * (x - cx))));
            },
            [=](double, double y) { return y - cy >= -1e-9; }};
}

// In the ellipse's own frame (u along a, w along b) it is
// (u / a)^2 + (w / b)^2 = 1.
FigureCase EllipseCase(const char* name, double cx, double cy, double a, double b, double t)
{
    // Undoes what the generator does, in reverse order: takes off the centre, then turns back by
    // the reduced rotation. It is the inverse of x' = c x - s y, y' = c y + s x.
    const auto frame = [=](double x, double y, double& u, double& w) {
        const double r = ReduceRotation(t, kGeneratorRotationTolerance);
        u = std::cos(r) * (x - cx) + std::sin(r) * (y - cy);
        w = std::cos(r) * (y - cy) - std::sin(r) * (x - cx);
    };
    return {name, [=] { return std::make_unique<TestPointsEllipse>(cx, cy, a, b, t); },
            [=](double x, double y) {
                double u, w;
                frame(x, y, u, w);
                return std::fabs(u * u / (a * a) + w * w / (b * b) - 1);
            },
            [=](double x, double y) {
                double u, w;
                frame(x, y, u, w);
                // The half height at u is |b| sqrt(1 - u^2 / a^2). The absolute value of b and the
                // square of a let negative semi-axes through, and the limit at 0 covers a u
                // rounded to just beyond the end.
                return NearerHalf(w, std::fabs(b) * std::sqrt(std::max(0.0, 1 - u * u / (a * a))));
            },
            [=](double x, double y) {
                double u, w;
                frame(x, y, u, w);
                return w >= -1e-9;
            }};
}

// Besides plain figures this covers a centre in the millions, where doubles have fewer decimals to
// spare, negative sizes, and rotations below 0 and above one turn.
const FigureCase kFigures[] = {
    LineCase("LineDefault", 0, 100),
    LineCase("LineSteep", -7.25, 1234.5),
    CircleCase("CircleDefault", 0, 100, 50),
    CircleCase("CircleSurveyScale", 412345.678, 5712345.01, 12.5),
    CircleCase("CircleNegativeRadius", 1, -2, -3),
    EllipseCase("EllipseDefault", 0, 100, 50, 25, 0.5),
    EllipseCase("EllipseRotationSeven", 10, 20, 8, 3, 7),
    EllipseCase("EllipseRotationMinusOne", -10, 5, 8, 3, -1),
    EllipseCase("EllipseNegativeSemiMajor", 2, 2, -4, 1.5, 2),
};

class TestPointsFigure : public testing::TestWithParam<FigureCase> {
};

// The case names become part of the test names, so they must be unique and hold only letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Figures, TestPointsFigure, testing::ValuesIn(kFigures),
                         [](const testing::TestParamInfo<FigureCase>& info) { return info.param.name; });

// The bit patterns, so that -0 and 0 count as different.
std::vector<std::uint64_t> Bits(const std::vector<double>& values)
{
    std::vector<std::uint64_t> bits(values.size());
    // An empty vector may return a null data pointer, which memcpy must not be given even for a
    // length of 0.
    if (!values.empty())
        std::memcpy(bits.data(), values.data(), values.size() * sizeof(double));
    return bits;
}

// The points made without text are exactly those its text reads back as,
// whatever the number of threads that round them.
TEST_P(TestPointsFigure, PointsWithoutTextAreThoseTheTextGives)
{
    for (const double error : {0.0, 10.0}) {
        const auto generator = GetParam().make();
        generator->randomError = error;
        // Enough points for two chunks of coordinates, the last one short.
        const std::int32_t count = 20001;
        const std::vector<double> expected = ReadPointsText(Generated(*generator, count, 777));
        for (const int threads : {1, 3}) {
            // The same seed as for the text, set again for each thread count; otherwise the runs
            // would compare different draws.
            generator->SetSeed(777);
            std::vector<double> points;
            ASSERT_TRUE(generator->GeneratePoints(count, points, {}, threads));
            ASSERT_EQ(Bits(points), Bits(expected)) << "error " << error << ", threads " << threads;
        }
    }
}

TEST_P(TestPointsFigure, WithoutErrorThePointsLieOnTheUpperHalfAndLoad)
{
    const auto generator = GetParam().make();
    generator->randomError = 0;
    const std::string text = Generated(*generator, 500, 12345);
    PointsFileError error;
    ASSERT_TRUE(CheckPointsText(text, &error)) << error.lineNumber << ": " << error.reason;
    const std::vector<double> points = ReadPointsText(text);
    ASSERT_EQ(points.size(), 1000u);
    for (std::size_t i = 0; i < points.size(); i += 2) {
        const double x = points[i];
        const double y = points[i + 1];
        // Ten decimals are written, and far from the origin a double holds
        // fewer.
        const double tolerance = 1e-9 + 4e-16 * (std::fabs(x) + std::fabs(y));
        // At the survey-scale circle |x| + |y| is about 6.1 million, which adds about 2.4e-9 to
        // the fixed 1e-9. Neighbouring doubles near 5.7 million are already about 9e-10 apart.
        EXPECT_LE(GetParam().deviation(x, y), tolerance) << x << "," << y;
        EXPECT_TRUE(GetParam().upperHalf(x, y)) << x << "," << y;
    }

    // The text is what the points file holds: count, then number "," number
    // with ten decimals and no exponent.
    const std::vector<std::string> lines = Lines(text);
    ASSERT_EQ(lines.size(), 501u);
    EXPECT_EQ(lines[0], "500");
    for (std::size_t i = 1; i < lines.size(); ++i)
        ASSERT_TRUE(IsFixedTenPointLine(lines[i])) << lines[i];
}

TEST_P(TestPointsFigure, ErrorStaysWithinHalfTheLevelAndTakesBothSigns)
{
    const auto generator = GetParam().make();
    generator->randomError = 4;
    const std::string text = Generated(*generator, 2000, 99);
    const std::vector<double> points = ReadPointsText(text);
    ASSERT_EQ(points.size(), 4000u);
    double largest = 0;
    for (std::size_t i = 0; i < points.size(); i += 2)
        largest = std::max(largest, GetParam().verticalOffset(points[i], points[i + 1]));
    // Noise in [-2, 2) along the figure's y axis, and over 2000 points some
    // of it close to 2.
    EXPECT_LE(largest, 2 + 1e-6);
    // A quarter of evenly spread draws give noise of a size above 1.5, so a smaller maximum over
    // 2000 points would mean that the noise is scaled too low.
    EXPECT_GT(largest, 1.5);
}

TEST(TestPointsGenerate, CircleTakesBothHalvesWithError)
{
    TestPointsCircle circle(0, 0, 10);
    // Not 0, because the sign of a noise draw picks the half and zero error would leave only the
    // upper one. The level is small enough that it hardly moves a point across the axis.
    circle.randomError = 0.001;
    const std::vector<double> points = ReadPointsText(Generated(circle, 400));
    int below = 0;
    for (std::size_t i = 1; i < points.size(); i += 2)
        below += points[i] < 0;
    // Of 400 points about 200 should lie below, with a standard deviation of 10, so the limits
    // leave eight deviations on either side.
    EXPECT_GT(below, 120);
    EXPECT_LT(below, 280);
}

TEST(TestPointsGenerate, DegenerateFigures)
{
    // Radius 0: the centre plus noise in y.
    TestPointsCircle dot(3, 4, 0);
    dot.randomError = 1;
    const std::vector<double> points = ReadPointsText(Generated(dot, 50));
    ASSERT_EQ(points.size(), 100u);
    for (std::size_t i = 0; i < points.size(); i += 2) {
        // The x range has no width, so every draw gives the centre's x exactly.
        EXPECT_EQ(points[i], 3);
        EXPECT_GE(points[i + 1], 3.5);
        EXPECT_LT(points[i + 1], 4.5);
    }

    // A semi-major axis of 0 must not write "nan": x is always 0, y is +-b.
    TestPointsEllipse needle(0, 0, 0, 2, 0);
    needle.randomError = 0;
    const std::string text = Generated(needle, 20);
    EXPECT_EQ(text.find("nan"), std::string::npos) << text;
    EXPECT_TRUE(CheckPointsText(text));
    const std::vector<double> ends = ReadPointsText(text);
    ASSERT_EQ(ends.size(), 40u);
    EXPECT_EQ(ends[0], 0);
    // Without error the upper half is taken, so y is +2 and not -2.
    EXPECT_EQ(ends[1], 2);
}

TEST(TestPointsGenerate, CountOfZeroOrLessWritesOnlyTheCount)
{
    // The smallest 32-bit value is written as a subtraction because 2147483648 does not fit an int
    // before the minus is applied.
    for (const std::int32_t count : {0, -1, -2147483647 - 1}) {
        TestPointsLine line(1, 1);
        const std::string text = Generated(line, count);
        EXPECT_EQ(text, std::to_string(count) + "\n");
        EXPECT_TRUE(CheckPointsText(text));
        EXPECT_TRUE(ReadPointsText(text).empty());
    }
}

TEST(TestPointsGenerate, RefusesParametersThatGiveNoFiniteNumbersAndWritesNothing)
{
    const struct {
        const char* what;
        FitShape figure;
        double parameters[5];
        const char* firstBad;
    } cases[] = {
        // r^2 overflows: the root is inf - x^2, inf or nan.
        {"huge radius", Circle, {0, 0, 1e200, 25, 0.5}, "point 1 of 20 "},
        // m x overflows once |x| > 18, which the first point already is.
        {"huge gradient", Line, {1e307, 0, 50, 25, 0.5}, "point 1 of 20 "},
        {"huge semi-major axis", Ellipse, {0, 0, 1e200, 25, 0.5}, "point 1 of 20 "},
        // The move to the centre overflows.
        {"centre at the largest double", Circle, {1.7976931348623157e308, 0, 1e308, 25, 0.5}, "point 1 of 20 "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto generator = CreateTestPoints(c.figure, c.parameters);
        generator->SetSeed(5);
        std::ostringstream out;
        std::string error;
        EXPECT_FALSE(generator->Generate(20, out, &error));
        // Not even the count may be written, so a refusal leaves no half-made text behind.
        EXPECT_EQ(out.str(), "");
        // Searching backwards from position 0 can only match at the start, so this tests for a
        // prefix. The blank at the end of firstBad makes sure that the total is 20 and not the
        // start of a longer number.
        EXPECT_EQ(error.rfind(std::string("the figure's parameters are too large: ") + c.firstBad, 0), 0u)
            << error;
    }

    // Large but representable figures are generated as usual.
    const double large[5] = {1e300, -1e300, 1e150, 1e150, 0.5};
    // 1e150 squared is 1e300, still finite, and the gradient 1e300 times an x of at most 50 is
    // too. No seed is set, so the draws vary from run to run; the checks hold for any of them.
    for (const FitShape figure : {Line, Circle, Ellipse}) {
        SCOPED_TRACE(figure);
        const auto generator = CreateTestPoints(figure, large);
        std::ostringstream out;
        EXPECT_TRUE(generator->Generate(20, out));
        EXPECT_TRUE(CheckPointsText(out.str()));
        EXPECT_EQ(ReadPointsText(out.str()).size(), 40u);
    }
}

TEST(TestPointsGenerate, LeavesTheStreamInFixedTenDecimals)
{
    TestPointsLine line(1, 1);
    std::ostringstream out;
    line.Generate(1, out);
    // Empties the text but keeps the format flags and precision, which are what the next output
    // shows.
    out.str("");
    out << 0.5;
    EXPECT_EQ(out.str(), "0.5000000000");
}

TEST(TestPointsGenerate, EverySeedRepeatsItsSequence)
{
    TestPointsEllipse ellipse(0, 100, 50, 25, 0.5);
    const std::string first = Generated(ellipse, 100, 42);
    // Reseeded on every call: the same object repeats itself.
    EXPECT_EQ(Generated(ellipse, 100, 42), first);
    EXPECT_EQ(ellipse.LastSeed(), 42u);
    // A second object with the same parameters shows that the sequence hangs on the seed and not
    // on the object.
    TestPointsEllipse other(0, 100, 50, 25, 0.5);
    EXPECT_EQ(Generated(other, 100, 42), first);
    EXPECT_NE(Generated(other, 100, 43), first);
}

TEST(TestPointsGenerate, SeededFromTheTimeInSeconds)
{
    // Two generations in the same second repeat each other; the seconds may
    // tick between them, so try again then.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const auto before = std::uint32_t(std::time(nullptr));
        TestPointsCircle a(0, 0, 10);
        TestPointsCircle b(0, 0, 10);
        std::ostringstream first;
        std::ostringstream second;
        a.Generate(50, first);
        b.Generate(50, second);
        const auto after = std::uint32_t(std::time(nullptr));
        EXPECT_GE(a.LastSeed(), before);
        EXPECT_LE(b.LastSeed(), after);
        // No seed was set, so LastSeed tells which second each generator took. The limits above
        // hold even when the clock ticked in between; the texts can be compared only when both
        // seeds are equal.
        if (a.LastSeed() == b.LastSeed()) {
            EXPECT_EQ(first.str(), second.str());
            return;
        }
    }
    FAIL() << "the clock ticked during every attempt";
}

TEST(TestPointsEllipse, RotationIsNormalisedWithTheElevenDecimalTurn)
{
    const double turn = 6.28318530718;
    // Both ends of the turn can come out: a full turn becomes 0, but minus a full turn becomes the
    // turn itself. For two turns and a bit the turn is subtracted twice, one after the other,
    // because each step rounds and the comparison is exact.
    const struct {
        double theta;
        double expected;
    } cases[] = {
        {0, 0},
        {0.5, 0.5},
        {7, 7 - turn},
        {-1, turn - 1},
        {turn, 0},
        {-turn, turn},
        {2 * turn + 1, (2 * turn + 1 - turn) - turn},
        {-0.0, 0},
        // Taken as typed: unlike the adjustment, no rounding is forgiven.
        {-5e-10, turn - 5e-10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.theta);
        const TestPointsEllipse ellipse(0, 0, 2, 1, c.theta);
        EXPECT_EQ(ellipse.rotation, c.expected);
        EXPECT_EQ(ellipse.sinRotation, std::sin(c.expected));
        EXPECT_EQ(ellipse.cosRotation, std::cos(c.expected));
    }
    // The sign of the semi-major axis disappears in the square but not in the range.
    EXPECT_EQ(TestPointsEllipse(0, 0, -3, 2, 0).semiMajorSquared, 9);
    // The lower end of the range is minus the semi-major axis, so -3 gives 3.
    EXPECT_EQ(TestPointsEllipse(0, 0, -3, 2, 0).xRangeMin, 3);

    // Huge rotations end, and still land within one turn.
    for (const double huge : {1e7, -1e7, 1e300, -1e300, 1.7976931348623157e308}) {
        SCOPED_TRACE(huge);
        const double t = TestPointsEllipse(0, 0, 2, 1, huge).rotation;
        EXPECT_GE(t, 0);
        // The upper end is allowed, as minus one full turn lands exactly on it.
        EXPECT_LE(t, turn);
    }
}

TEST(TestPoints, ClampRangeToTheFigure)
{
    const struct {
        std::unique_ptr<TestPoints> generator;
        double low;
        double high;
    } cases[] = {
        {std::make_unique<TestPointsLine>(1, 2), -100, 100},
        {std::make_unique<TestPointsCircle>(50, 50, 5), -5, 5},
        {std::make_unique<TestPointsEllipse>(50, 50, 7, 2, 1), -7, 7},
    };
    for (const auto& c : cases) {
        double low = -100;
        double high = 100;
        // Changes both limits in place. The figure's range is counted from its own centre: the
        // circle at 50 with radius 5 gives -5 to 5, not 45 to 55. A line is open at both ends and
        // leaves the limits alone.
        c.generator->ClampRange(low, high);
        EXPECT_EQ(low, c.low);
        EXPECT_EQ(high, c.high);
        // Already inside: unchanged.
        low = -1;
        high = 1;
        c.generator->ClampRange(low, high);
        EXPECT_EQ(low, -1);
        EXPECT_EQ(high, 1);
    }
}

// The rules as the program has always had them. The angle terms multiply an
// angle in radians by the degrees-to-radians factor, so they hardly ever
// decide anything; what decides is the error level against the offsets.
TEST(TestPoints, IsSimilar)
{
    const auto line = [](double m, double c, double e) {
        auto g = std::make_unique<TestPointsLine>(m, c);
        g->randomError = e;
        return g;
    };
    const auto circle = [](double x, double y, double r, double e) {
        auto g = std::make_unique<TestPointsCircle>(x, y, r);
        g->randomError = e;
        return g;
    };
    // The semi-axes are the same for every ellipse, so the cases differ only in centre, rotation
    // and error level.
    const auto ellipse = [](double x, double y, double t, double e) {
        auto g = std::make_unique<TestPointsEllipse>(x, y, 5, 2, t);
        g->randomError = e;
        return g;
    };
    // The difference must be strictly less than the first generator's level: intercepts 2 and 2.9
    // pass with a level of 1, while 2 and 3 do not. With level 0 even equal lines are not similar.
    // The borderline values, such as 1.5 - 1 = 0.5, are exact in binary, so rounding cannot tip
    // them. Different kinds of figure do not match, even with a level of 100.
    const struct {
        const char* name;
        std::unique_ptr<TestPoints> a;
        std::unique_ptr<TestPoints> b;
        bool similar;
    } cases[] = {
        {"same line", line(1, 2, 1), line(1, 2, 0), true},
        {"intercepts within e", line(1, 2, 1), line(1, 2.9, 0), true},
        {"intercepts e apart", line(1, 2, 1), line(1, 3, 0), false},
        {"any gradients", line(0, 2, 1), line(1000, 2, 0), true},
        {"error level of the first decides", line(1, 2, 0), line(1, 2, 5), false},
        {"same circle", circle(1, 2, 3, 0.5), circle(1, 2, 3, 0), true},
        {"circle centres within e", circle(1, 2, 3, 0.5), circle(1.4, 1.6, 3, 0), true},
        {"circle centre x e apart", circle(1, 2, 3, 0.5), circle(1.5, 2, 3, 0), false},
        {"circle radii e apart", circle(1, 2, 3, 0.5), circle(1, 2, 3.5, 0), false},
        {"same ellipse", ellipse(1, 2, 0.5, 1), ellipse(1, 2, 0.5, 0), true},
        {"ellipse centre y e apart", ellipse(1, 2, 0.5, 1), ellipse(1, 3, 0.5, 0), false},
        {"any rotations", ellipse(1, 2, 0, 1), ellipse(1, 2, 6, 0), true},
        {"line and circle", line(1, 2, 100), circle(1, 2, 3, 0), false},
        {"circle and ellipse", circle(1, 2, 5, 100), ellipse(1, 2, 0, 0), false},
        {"ellipse and line", ellipse(1, 2, 0, 100), line(1, 2, 0), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.a->IsSimilar(*c.b), c.similar) << c.name;
}

// Parameters that would make points that are not numbers are refused as
// Generate refuses them, with its words; tiny values still round to -0 and
// 0 as the ten decimals do.
TEST(TestPointsGeneratePoints, RefusesWhatGenerateRefuses)
{
    struct Case {
        const char* name;
        std::function<std::unique_ptr<TestPoints>()> make;
        bool refused;
    };
    // For the tiny line, m x + c stays within 6e-12 of zero for x from -50 to 50. That is below
    // 5e-11, half of the last decimal, so this value prints as zero with either sign.
    const Case cases[] = {
        {"overflowing radius", [] { return std::make_unique<TestPointsCircle>(0, 0, 1e200); }, true},
        {"huge gradient", [] { return std::make_unique<TestPointsLine>(1e307, 0); }, true},
        {"tiny line", [] { return std::make_unique<TestPointsLine>(1e-13, -1e-12); }, false},
    };
    for (const Case& c : cases) {
        const auto generator = c.make();
        generator->SetSeed(5);
        std::ostringstream text;
        std::string textError;
        ASSERT_EQ(generator->Generate(300, text, &textError), !c.refused) << c.name;

        // Seeded again so that both ways meet the same draws and fail at the same point; the
        // messages compared below name that point.
        generator->SetSeed(5);
        // Earlier contents show both rules at once: new points are appended, and a refusal leaves
        // the vector as it was.
        std::vector<double> points = {1, 2};
        std::string error;
        ASSERT_EQ(generator->GeneratePoints(300, points, {}, 0, &error), !c.refused) << c.name;
        EXPECT_EQ(error, textError) << c.name;
        if (c.refused) {
            EXPECT_EQ(points, (std::vector<double>{1, 2})) << c.name;
        } else {
            std::vector<double> expected = {1, 2};
            const std::vector<double> read = ReadPointsText(text.str());
            expected.insert(expected.end(), read.begin(), read.end());
            EXPECT_EQ(Bits(points), Bits(expected)) << c.name;
        }
    }
}

TEST(TestPointsGeneratePoints, ReportsProgressAndStopsWhenTold)
{
    TestPointsEllipse ellipse(0, 100, 50, 25, 0.5);
    ellipse.SetSeed(3);
    std::vector<double> points = {1, 2};
    std::int64_t last = -1;
    std::int64_t reportedTotal = 0;
    int calls = 0;
    ASSERT_TRUE(ellipse.GeneratePoints(
        300000, points,
        [&](std::int64_t done, std::int64_t total) {
            // Progress may stand still between two reports but must not go back. The counters are
            // plain locals, so the test counts on reports that do not overlap although two threads
            // do the rounding.
            EXPECT_GE(done, last);
            EXPECT_LE(done, total);
            last = done;
            reportedTotal = total;
            ++calls;
            return true;
        },
        2));
    EXPECT_GT(calls, 4);
    // The last report must be the complete one, so a progress display ends at its full mark.
    EXPECT_EQ(last, reportedTotal);
    // Appended after what was there.
    ASSERT_EQ(points.size(), 2 + 600000u);
    EXPECT_EQ(points[0], 1);

    // Told to stop in the drawing or in the rounding: nothing is kept.
    for (const std::int64_t stopAt : {std::int64_t(70000), std::int64_t(600000)}) {
        // The callback returns false from the first report at or beyond stopAt, which ends the
        // run. By the later stop much of the work is done, and still the vector must be back to
        // its two old values.
        std::vector<double> kept = {1, 2};
        EXPECT_FALSE(ellipse.GeneratePoints(
            300000, kept, [&](std::int64_t done, std::int64_t) { return done < stopAt; }, 2));
        EXPECT_EQ(kept, (std::vector<double>{1, 2})) << stopAt;
    }
}

TEST_F(UnderAGermanLocale, GeneratedTextKeepsItsDecimalPoint)
{
    // The intercept brings y = 0.5 x + 1000 to values on both sides of 1000, so a thousands
    // separator would show as well as a decimal comma. A decimal comma would also be confused with
    // the comma between x and y.
    TestPointsLine line(0.5, 1000);
    const std::string text = Generated(line, 1500);
    const std::vector<std::string> lines = Lines(text);
    // With German digit grouping the count would read "1.500".
    EXPECT_EQ(lines[0], "1500");
    for (std::size_t i = 1; i < lines.size(); ++i)
        ASSERT_TRUE(IsFixedTenPointLine(lines[i])) << lines[i];
    EXPECT_EQ(ReadPointsText(text).size(), 3000u);
}

} // namespace
