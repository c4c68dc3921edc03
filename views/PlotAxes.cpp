#include "views/PlotAxes.h"

#include <algorithm>
#include <cmath>

namespace {

// Multiples of `step` within [low, high], and the first one's index.
double TickCount(double low, double high, double step, double& firstIndex)
{
    firstIndex = std::ceil(low / step);
    const double lastIndex = std::floor(high / step);
    return lastIndex < firstIndex ? 0.0 : lastIndex - firstIndex + 1.0;
}

} // namespace

double AxisTicks::Value(int i) const
{
    // From the index, not by adding steps: no drift over many ticks. Adding
    // 0 turns a -0 index into 0.
    return (firstIndex + i) * step + 0.0;
}

QString AxisTicks::Label(int i) const
{
    const double value = Value(i);
    // Fixed notation for everything a surveyor meets, coordinates of
    // millions to the millimetre included; beyond that the exponent keeps
    // the label short, with the digits the step needs.
    if (decimals <= 9 && std::fabs(value) < 1e15)
        return QString::number(value, 'f', decimals);
    const double magnitude = std::max(std::fabs(value), step);
    const int digits = int(std::floor(std::log10(magnitude)) - std::floor(std::log10(step))) + 1;
    return QString::number(value, 'g', std::clamp(digits, 1, 17));
}

AxisTicks NiceTicks(double low, double high, int maxTicks)
{
    AxisTicks ticks;
    const double range = high - low;
    if (!std::isfinite(low) || !std::isfinite(high) || !std::isfinite(range) || !(range > 0.0))
        return ticks;
    const int limit = std::max(maxTicks, 1);
    // A step a little below the range's share of the ticks, then upward
    // through the candidates until the ticks fit: the first that does is
    // the smallest.
    const double start = std::floor(std::log10(range / limit));
    if (!std::isfinite(start))
        return ticks;
    int exponent = int(start) - 1;
    static const int kMantissas[3] = {1, 2, 5};
    for (int round = 0; round < 12; ++round, ++exponent) {
        for (const int mantissa : kMantissas) {
            const double step = mantissa * std::pow(10.0, exponent);
            if (!(step > 0.0) || !std::isfinite(step))
                continue;
            double first = 0.0;
            const double count = TickCount(low, high, step, first);
            if (count > limit)
                continue;
            ticks.step = step;
            ticks.firstIndex = first;
            ticks.count = int(count);
            ticks.decimals = std::max(0, -exponent);
            return ticks;
        }
    }
    return ticks;
}
