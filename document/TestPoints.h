#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/FigureTable.h"
#include "engine/FitShape.h"

// The random source of the generators: the classic C runtime's linear
// congruential generator, yielding integers 0 ... 32767. Kept per object so
// that nothing else in the program can disturb a generator's sequence.
class TestPointsRandom {
public:
    static constexpr int kMax = 32767;

    void Seed(std::uint32_t seed) { m_state = seed; }

    int Next()
    {
        m_state = m_state * 214013u + 2531011u;
        return int((m_state >> 16) & 0x7FFF);
    }

private:
    std::uint32_t m_state = 1;
};

// Artificial observations around a known figure, with a uniformly
// distributed error in y, written as points-file text. A generator serves
// one generation: the caller makes one, sets randomError, calls Generate and
// destroys it through a TestPoints pointer.
class TestPoints {
public:
    // 1 / 32768: scales a random integer 0 ... 32767 to [0, 1).
    static constexpr double kRandomScale = 3.0517578125e-05;

    TestPoints() = default;
    virtual ~TestPoints();

    TestPoints(const TestPoints&) = delete;
    TestPoints& operator=(const TestPoints&) = delete;

    // Whether other describes nearly the same figure; false unless it is of
    // the same class.
    virtual bool IsSimilar(const TestPoints& other) const;

    // y of the figure (before rotation and translation) at x. For the circle
    // and the ellipse this draws the random sign of the root.
    virtual double YForX(double x) = 0;

    // Narrows [low, high] to the figure's x extent.
    virtual void ClampRange(double& low, double& high) const;

    virtual void Rotate(double& x, double& y) const;
    virtual void Translate(double& x, double& y) const;

    // Writes count, then count points "x,y" with ten fixed decimals, in the
    // points-file format. Per point the draws are x, (for the circle and the
    // ellipse) the sign, then the noise. The random source is seeded afresh
    // on every call, with the time in whole seconds unless SetSeed gave a
    // seed, so two generations in the same second repeat each other. As a
    // stream would, it leaves the stream in fixed notation, precision 10.
    //
    // Figure parameters too large for a double (a radius of 1e200, a
    // gradient of 1e307) would give points that are not numbers, which no
    // points file may hold: then Generate writes nothing at all, not even
    // the count, and returns false with `error` (when given) saying so and
    // naming the first such point.
    bool Generate(std::int32_t count, std::ostream& stream, std::string* error = nullptr);

    // The points Generate would write, as ReadPoints reads them back from
    // that text, appended to `points` (x and y interleaved) without writing
    // any text: the same random draws, and every coordinate the double that
    // its ten written decimals give. The random numbers are drawn in order
    // on the calling thread; turning the coordinates into their ten-decimal
    // values uses up to `threads` threads (0: one per core), which changes
    // nothing in the result.
    //
    // `progress`, when given, is called now and then on the calling thread
    // with the work done so far out of `total`; returning false stops the
    // generation. A generation that stops, or that Generate would refuse
    // (`error` then says why, as Generate's does), returns false with
    // `points` as it was. Throws std::bad_alloc when the points do not fit
    // in memory, also leaving `points` as it was.
    using Progress = std::function<bool(std::int64_t done, std::int64_t total)>;
    bool GeneratePoints(std::int32_t count, std::vector<double>& points,
                        const Progress& progress = Progress(), int threads = 0,
                        std::string* error = nullptr);

    // Every later Generate starts from seed instead of the time.
    void SetSeed(std::uint32_t seed) { m_fixedSeed = seed; }

    // The seed the latest Generate started from (to repeat a generation).
    std::uint32_t LastSeed() const { return m_lastSeed; }

    double xRangeMin = -50;   // x is drawn from [xRangeMin, xRangeMax)
    double xRangeMax = 50;
    double randomError = 1;   // e: y gets noise uniform in [-e/2, e/2)

protected:
    int NextRandom() { return m_random.Next(); }

    // A random integer k turned into [-e/2, e/2) the way the noise is; the
    // same form decides the sign of the root for the circle and the ellipse.
    double RandomHalfError();

    // +1 or -1 with equal chances when randomError > 0; always +1 when it
    // is 0 (points then lie on the upper half).
    double RandomSign();

private:
    // The next point of the sequence: x, y of the figure, the noise, then
    // the turn and the move to the centre.
    void NextPoint(double& x, double& y);

    // True when every point is sure to be finite, judged from the figure's
    // extent without drawing the points.
    bool SurelyFinite();

    TestPointsRandom m_random;
    std::optional<std::uint32_t> m_fixedSeed;
    std::uint32_t m_lastSeed = 0;
};

// y = gradient * x + intercept, x drawn from [-50, 50).
class TestPointsLine : public TestPoints {
public:
    TestPointsLine(double gradient, double intercept);

    bool IsSimilar(const TestPoints& other) const override;
    double YForX(double x) override;

    double gradient;
    double intercept;
};

// Centre (centreX, centreY) and radius r; x drawn from [-r, r).
class TestPointsCircle : public TestPoints {
public:
    TestPointsCircle(double centreX, double centreY, double radius);

    bool IsSimilar(const TestPoints& other) const override;
    double YForX(double x) override;
    void ClampRange(double& low, double& high) const override;
    void Translate(double& x, double& y) const override;

    double centreX;
    double centreY;
    double radius;
    double radiusSquared;
};

// Centred at the origin with semi-axis a along x and b along y, turned by
// rotation counter-clockwise, then moved to (centreX, centreY); x drawn from
// [-a, a).
class TestPointsEllipse : public TestPoints {
public:
    TestPointsEllipse(double centreX, double centreY, double semiMajorAxis, double semiMinorAxis,
                      double rotation);

    bool IsSimilar(const TestPoints& other) const override;
    double YForX(double x) override;
    void ClampRange(double& low, double& high) const override;
    void Rotate(double& x, double& y) const override;
    void Translate(double& x, double& y) const override;

    double centreX;
    double centreY;
    double semiMajorAxis;
    double semiMinorAxis;
    double rotation;   // ReduceRotation of the given one, taken exactly as typed
    double semiMajorSquared;
    double semiMinorSquared;
    double sinRotation;
    double cosRotation;
};

// The generator of `figure` on the figure's parameters, in the order of its
// rows in kFigures (the Generate dialog's and --params' order): the line
// takes the first two, the circle three, the ellipse all five. Null for a
// value that is no figure.
std::unique_ptr<TestPoints> CreateTestPoints(FitShape figure, const double (&parameters)[kFigureParameterCount]);
