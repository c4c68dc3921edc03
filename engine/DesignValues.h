#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "engine/FitShape.h"

// Unknowns of one figure held at given values while the others are
// adjusted (a tank of known radius, a level axis), and design values tested
// against the free solution without holding them; by the unknown's index
// in the figure's solution order. A held unknown keeps its value, has a
// standard deviation of 0 and adds one degree of freedom. A tested value
// gives the difference of the free solution from it with its t test, and
// the F test of holding it (engine/DesignTests.h).
struct DesignValues {
    static constexpr int kSize = 5;  // the most unknowns of any figure
    // The line's bearing (radians clockwise from north, in [0, pi)), by this
    // index beside its two unknowns m and c: the orthogonal method adjusts
    // the line as bearing and offset, and a line running north has no m.
    static constexpr int kLineBearing = 2;
    std::array<std::optional<double>, kSize> held{};
    std::array<std::optional<double>, kSize> tested{};
    // The ellipse's test of a = b: whether a circle would do as well.
    bool testRound = false;

    bool Empty() const;
    int HeldCount() const;

    bool operator==(const DesignValues& other) const
    {
        return held == other.held && tested == other.tested && testRound == other.testRound;
    }
    bool operator!=(const DesignValues& other) const { return !(*this == other); }
};

// The test of one design value against the free solution.
struct DesignTest {
    // kRound for the ellipse's test of a = b: the difference is a - b, its
    // standard deviation from a's, b's and their correlation, and the F
    // statistic that of the circle against the ellipse, (Omega circle -
    // Omega) / 2 / (Omega / f), against F(1 - alpha; 2, f).
    static constexpr int kRound = -1;
    int unknown = 0;        // its index in the figure's solution order
    double value = 0;       // the design value
    double difference = 0;  // the free solution's unknown less the value
    double stdDev = 0;      // the free unknown's standard deviation
    double t = 0;           // difference / stdDev
    double tCritical = 0;   // Student's t exceeded in absolute value with probability alpha, f degrees of freedom
    double f = 0;           // (Omega held - Omega) / (Omega / f), f of the free fit
    double fCritical = 0;   // F(1 - alpha; 1, f)
    bool rejected = false;  // f > fCritical (t against tCritical when the held fit has no solution)
};

// The command line's and the JSON's short name of unknown j of `shape`:
// m, c (and "bearing" at kLineBearing); xc, yc, r; xc, yc, a, b, t. Null
// beyond the figure's unknowns.
const char* DesignKey(FitShape shape, int j);

// The index of the unknown `key` names (in any case) for `shape`.
std::optional<int> DesignIndex(FitShape shape, std::string_view key);

// The report's name of design value j of `shape`: the unknown's label
// ("circle radius"), or "line bearing".
std::string DesignValueName(FitShape shape, int j);

// What keeps `values` from being used for `shape`, in a sentence naming the
// unknown ("The held value of the circle radius (r) must be greater than
// 0."); empty when they can be.
std::string DesignValuesProblem(FitShape shape, const DesignValues& values);
