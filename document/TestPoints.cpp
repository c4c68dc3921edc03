#include "document/TestPoints.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <ctime>
#include <ostream>
#include <string>
#include <thread>

#include "engine/parallel/ThreadPool.h"

namespace {

// Degrees to radians, as the similarity rules have always applied it.
constexpr double kDegreesToRadians = 0.017453292519944444;

// The widest text of a double with ten fixed decimals: sign, 309 integer
// digits, point, ten decimals.
constexpr std::size_t kFixed10Text = 330;

// Fixed notation with ten decimals, as "%.10f" writes it, but never with the
// global locale's decimal comma.
void AppendFixed10(std::string& out, double value)
{
    char text[kFixed10Text];
    const std::to_chars_result written =
        std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 10);
    out.append(text, written.ptr);
}

// The value the ten written decimals of value read back as.
double ThroughTenDecimals(double value)
{
    char text[kFixed10Text];
    const std::to_chars_result written =
        std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 10);
    double read = 0;
    std::from_chars(text, written.ptr, read);
    return read;
}

// A coordinate for a message: "%g" in the C locale, or in words.
std::string FormatCoordinate(double value)
{
    if (std::isnan(value))
        return "not a number";
    if (std::isinf(value))
        return value < 0 ? "minus infinity" : "infinity";
    char text[32];
    const std::to_chars_result written = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 6);
    return std::string(text, written.ptr);
}

// Why a generation was refused, for its first point that is not finite.
std::string NotFiniteMessage(std::int32_t index, std::int32_t count, double x, double y)
{
    return "the figure's parameters are too large: point " + std::to_string(index + 1) + " of " +
           std::to_string(count) + " would be x " + FormatCoordinate(x) + ", y " + FormatCoordinate(y);
}

} // namespace

TestPoints::~TestPoints() = default;

bool TestPoints::IsSimilar(const TestPoints&) const
{
    return false;
}

void TestPoints::ClampRange(double&, double&) const
{
}

void TestPoints::Rotate(double&, double&) const
{
}

void TestPoints::Translate(double&, double&) const
{
}

double TestPoints::RandomHalfError()
{
    const double h = randomError * 0.5;
    return NextRandom() * kRandomScale * (h - -h) + -h;
}

double TestPoints::RandomSign()
{
    return RandomHalfError() >= 0 ? 1.0 : -1.0;
}

void TestPoints::NextPoint(double& x, double& y)
{
    x = NextRandom() * kRandomScale * (xRangeMax - xRangeMin) + xRangeMin;
    y = YForX(x);
    y = RandomHalfError() + y;
    Rotate(x, y);
    Translate(x, y);
}

bool TestPoints::SurelyFinite()
{
    // Before the turn x lies within the range, and |y| within the noise and
    // the largest |y| of the figure at the ends and the middle of the range
    // (a line is largest at an end, the half circle and the half ellipse in
    // the middle). Turning and moving are affine, so the box of such points
    // lands with its extremes at its corners. Far below the largest double,
    // rounding cannot overflow. (Written so that a NaN anywhere says no.)
    constexpr double kSafe = 1e300;
    const auto safe = [](double value) { return std::fabs(value) <= kSafe; };
    const double xBound = std::max(std::fabs(xRangeMin), std::fabs(xRangeMax));
    double yBound = std::fabs(randomError) * 0.5;
    if (!safe(xBound) || !safe(yBound))
        return false;
    double figureBound = 0;
    for (const double x : {xRangeMin, 0.0, xRangeMax}) {
        const double y = YForX(x);
        if (!safe(y))
            return false;
        figureBound = std::max(figureBound, std::fabs(y));
    }
    yBound += figureBound;
    for (const double sx : {-1.0, 1.0}) {
        for (const double sy : {-1.0, 1.0}) {
            double x = sx * xBound;
            double y = sy * yBound;
            Rotate(x, y);
            Translate(x, y);
            if (!safe(x) || !safe(y))
                return false;
        }
    }
    return true;
}

bool TestPoints::Generate(std::int32_t count, std::ostream& stream, std::string* error)
{
    m_lastSeed = m_fixedSeed ? *m_fixedSeed : std::uint32_t(std::time(nullptr));

    // Only figures near the limits of a double need the points drawn once to
    // check before they are drawn again to be written.
    if (count > 0 && !SurelyFinite()) {
        m_random.Seed(m_lastSeed);
        for (std::int32_t i = 0; i < count; ++i) {
            double x = 0;
            double y = 0;
            NextPoint(x, y);
            if (!std::isfinite(x) || !std::isfinite(y)) {
                if (error)
                    *error = NotFiniteMessage(i, count, x, y);
                return false;
            }
        }
    }

    std::string text = std::to_string(count);
    text += '\n';
    m_random.Seed(m_lastSeed);
    stream.setf(std::ios::fixed, std::ios::floatfield);
    stream.precision(10);

    for (std::int32_t i = 0; i < count; ++i) {
        double x = 0;
        double y = 0;
        NextPoint(x, y);
        AppendFixed10(text, x);
        text += ',';
        AppendFixed10(text, y);
        text += '\n';
        if (text.size() >= 1 << 16) {
            stream.write(text.data(), std::streamsize(text.size()));
            text.clear();
        }
    }
    stream.write(text.data(), std::streamsize(text.size()));
    return true;
}

bool TestPoints::GeneratePoints(std::int32_t count, std::vector<double>& points,
                                const Progress& progress, int threads, std::string* error)
{
    m_lastSeed = m_fixedSeed ? *m_fixedSeed : std::uint32_t(std::time(nullptr));
    m_random.Seed(m_lastSeed);
    if (count <= 0)
        return true;

    const std::size_t first = points.size();
    const std::size_t values = 2 * std::size_t(count);
    // Drawing is quick, rounding through the text form is not: it has most
    // of the progress bar.
    const std::int64_t total = 4 * std::int64_t(count);
    const auto stop = [&](std::int64_t done) { return progress && !progress(done, total); };
    const auto abandon = [&] {
        points.resize(first);
        points.shrink_to_fit();
        return false;
    };
    points.reserve(first + values);

    // The draws form one sequence: they are made in order, in blocks
    // between which the caller hears how far it has come.
    constexpr std::int64_t kBlock = 1 << 16;
    for (std::int64_t start = 0; start < count; start += kBlock) {
        if (stop(start))
            return abandon();
        const auto end = std::int32_t(std::min<std::int64_t>(count, start + kBlock));
        for (auto i = std::int32_t(start); i < end; ++i) {
            double x = 0;
            double y = 0;
            NextPoint(x, y);
            // Generate refuses such a figure whole; so does this.
            if (!std::isfinite(x) || !std::isfinite(y)) {
                if (error)
                    *error = NotFiniteMessage(i, count, x, y);
                return abandon();
            }
            points.push_back(x);
            points.push_back(y);
        }
    }

    // Each coordinate becomes what its ten decimals read back as, exactly
    // the conversions the text would have gone through; the values are
    // independent, so the threads share them out in chunks.
    double* const data = points.data() + first;
    constexpr std::size_t kChunk = 1 << 15;
    const std::size_t chunks = (values + kChunk - 1) / kChunk;
    std::atomic<std::size_t> finished{0};
    std::atomic<bool> stopping{false};
    const std::thread::id caller = std::this_thread::get_id();
    ParallelFor(chunks, threads, [&](std::size_t chunk) {
        if (stopping.load(std::memory_order_relaxed))
            return;
        const std::size_t end = std::min(values, (chunk + 1) * kChunk);
        for (std::size_t i = chunk * kChunk; i < end; ++i)
            data[i] = ThroughTenDecimals(data[i]);
        const std::size_t done = finished.fetch_add(1, std::memory_order_relaxed) + 1;
        // The calling thread works along, and between its chunks it tells
        // the caller how far all have come and hears whether to stop.
        if (std::this_thread::get_id() == caller) {
            const auto converted = std::int64_t(std::min(values, done * kChunk));
            if (stop(count + 3 * converted / 2))
                stopping = true;
        }
    });
    if (stopping || stop(total))
        return abandon();

    return true;
}

TestPointsLine::TestPointsLine(double gradient, double intercept)
    : gradient(gradient), intercept(intercept)
{
}

bool TestPointsLine::IsSimilar(const TestPoints& other) const
{
    const auto* line = dynamic_cast<const TestPointsLine*>(&other);
    if (!line)
        return false;
    return std::fabs(std::atan(gradient) * kDegreesToRadians - std::atan(line->gradient) * kDegreesToRadians) < 1 &&
           randomError > std::fabs(intercept - line->intercept);
}

double TestPointsLine::YForX(double x)
{
    return gradient * x + intercept;
}

TestPointsCircle::TestPointsCircle(double centreX, double centreY, double radius)
    : centreX(centreX), centreY(centreY), radius(radius), radiusSquared(radius * radius)
{
    xRangeMin = -radius;
    xRangeMax = radius;
}

bool TestPointsCircle::IsSimilar(const TestPoints& other) const
{
    const auto* circle = dynamic_cast<const TestPointsCircle*>(&other);
    if (!circle)
        return false;
    const double e = randomError;
    return e > std::fabs((centreY - radius) - (circle->centreY - circle->radius)) &&
           e > std::fabs((centreX + radius) - (circle->centreX + circle->radius)) &&
           e > std::fabs((centreX - radius) - (circle->centreX - circle->radius)) &&
           e > std::fabs((centreY + radius) - (circle->centreY + circle->radius));
}

double TestPointsCircle::YForX(double x)
{
    const double sign = RandomSign();
    return sign * std::sqrt(radiusSquared - x * x);
}

void TestPointsCircle::ClampRange(double& low, double& high) const
{
    low = std::max(low, -radius);
    high = std::min(high, radius);
}

void TestPointsCircle::Translate(double& x, double& y) const
{
    x += centreX;
    y += centreY;
}

TestPointsEllipse::TestPointsEllipse(double centreX, double centreY, double semiMajorAxis, double semiMinorAxis,
                                     double rotation)
    : centreX(centreX),
      centreY(centreY),
      semiMajorAxis(semiMajorAxis),
      semiMinorAxis(semiMinorAxis),
      rotation(ReduceRotation(rotation, kGeneratorRotationTolerance)),
      semiMajorSquared(semiMajorAxis * semiMajorAxis),
      semiMinorSquared(semiMinorAxis * semiMinorAxis),
      sinRotation(std::sin(this->rotation)),
      cosRotation(std::cos(this->rotation))
{
    xRangeMin = -semiMajorAxis;
    xRangeMax = semiMajorAxis;
}

bool TestPointsEllipse::IsSimilar(const TestPoints& other) const
{
    const auto* ellipse = dynamic_cast<const TestPointsEllipse*>(&other);
    if (!ellipse)
        return false;
    const double e = randomError;
    return e > std::fabs(centreX - ellipse->centreX) && e > std::fabs(centreY - ellipse->centreY) &&
           std::fabs(rotation * kDegreesToRadians - ellipse->rotation * kDegreesToRadians) < 1;
}

double TestPointsEllipse::YForX(double x)
{
    const double sign = RandomSign();
    // With a semi-major axis of 0 every x is 0 too, and 0 / 0 would write
    // "nan" into the text; the point then lies at the end of the b-axis.
    const double xSquared = x * x;
    const double ratio = xSquared == 0 ? 0 : xSquared / semiMajorSquared;
    return sign * std::sqrt((1 - ratio) * semiMinorSquared);
}

void TestPointsEllipse::ClampRange(double& low, double& high) const
{
    low = std::max(low, -semiMajorAxis);
    high = std::min(high, semiMajorAxis);
}

void TestPointsEllipse::Rotate(double& x, double& y) const
{
    const double rotatedX = cosRotation * x - sinRotation * y;
    const double rotatedY = cosRotation * y + sinRotation * x;
    x = rotatedX;
    y = rotatedY;
}

void TestPointsEllipse::Translate(double& x, double& y) const
{
    x += centreX;
    y += centreY;
}

std::unique_ptr<TestPoints> CreateTestPoints(FitShape figure, const double (&parameters)[kFigureParameterCount])
{
    const double* p = parameters;
    switch (figure) {
    case Line:
        return std::make_unique<TestPointsLine>(p[0], p[1]);
    case Circle:
        return std::make_unique<TestPointsCircle>(p[0], p[1], p[2]);
    case Ellipse:
        return std::make_unique<TestPointsEllipse>(p[0], p[1], p[2], p[3], p[4]);
    }
    return nullptr;
}
