#pragma once

#include <QString>

// The ticks of one plot axis: multiples of a "nice" step (1, 2 or 5 times a
// power of ten) that lie within a range of world values.
struct AxisTicks {
    // 0 when the range has no ticks to give (empty, not finite).
    double step = 0.0;
    // The first tick is firstIndex * step; ticks follow one step apart.
    double firstIndex = 0.0;
    int count = 0;
    // Digits after the decimal point that tell neighbouring ticks apart.
    int decimals = 0;

    double Value(int i) const;
    QString Label(int i) const;
};

// The smallest step of {1, 2, 5} x 10^k whose multiples within [low, high]
// number at most `maxTicks` (at least 1), and those multiples.
AxisTicks NiceTicks(double low, double high, int maxTicks);
