/*
 * Computes how large an error must be to be detected, how far it would move the centre, the axes
 * of a covariance ellipse, and how much of a turn the points cover. The first four are plain
 * functions of their arguments. The arc cover works in two stages: blocks set bits in their own
 * words, which are then merged into one set of bins before the span is read.
 */
#include "engine/solver/Reliability.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kPi = 3.14159265358979323846;

// As the outlier test's: below this the point alone fixes part of the
// figure and no error on it can be detected.
constexpr double kLeastRedundancy = 1e-10;

} // namespace

double MinimalDetectableBias(double aprioriSigma, double weight, double redundancy, double lambda0)
{
    // The negated comparisons also catch NaN arguments. With sigma 0.01, weight 1, redundancy 0.25
    // and lambda0 16 the result is 0.01 * sqrt(64) = 0.08.
    if (!(redundancy > kLeastRedundancy) || !(weight > 0) || !(lambda0 > 0))
        return kNaN;
    return aprioriSigma / std::sqrt(weight) * std::sqrt(lambda0 / redundancy);
}

double BiasToNoiseRatio(double redundancy, double lambda0)
{
    if (!(redundancy > kLeastRedundancy) || !(lambda0 > 0))
        return kNaN;
    // A redundancy a rounding above 1 has no leverage at all.
    return std::sqrt(lambda0 * std::max(0.0, 1 - redundancy) / redundancy);
}

double CentreShift(const Matrix& normalInverse, const Matrix* basis, std::size_t u, std::size_t centre,
                   const double* reduced, double p, double bias)
{
    // Holds Q a' on the stack, so u must not exceed 5.
    double g[5];
    for (std::size_t j = 0; j < u; ++j) {
        g[j] = 0;
        for (std::size_t k = 0; k < u; ++k)
            g[j] += normalInverse(j, k) * reduced[k];
    }
    double shift[2];
    for (std::size_t c = 0; c < 2; ++c) {
        const std::size_t j = centre + c;
        if (basis == nullptr) {
            shift[c] = g[j];
            continue;
        }
        shift[c] = 0;
        for (std::size_t k = 0; k < u; ++k)
            shift[c] += (*basis)(j, k) * g[k];
    }
    // The shift is linear in p and the bias, so both scale the length at the end; the sign of the
    // bias does not matter.
    return std::hypot(shift[0], shift[1]) * p * std::fabs(bias);
}

CentreEllipse StandardEllipse(double cxx, double cxy, double cyy)
{
    CentreEllipse ellipse;
    const double mean = 0.5 * (cxx + cyy);
    // The eigenvalues are mean plus and minus radius: cxx = cyy = 5 with cxy = 3 gives 8 and 2,
    // and an angle of 45 degrees.
    const double radius = std::hypot(0.5 * (cxx - cyy), cxy);
    ellipse.a = std::sqrt(mean + radius);
    // Rounding may leave the smaller eigenvalue of a nearly singular
    // covariance a little below 0.
    ellipse.b = std::sqrt(std::max(0.0, mean - radius));
    double angle = 0.5 * std::atan2(2 * cxy, cxx - cyy);
    if (angle < 0)
        angle += kPi;
    // A tiny negative angle plus pi can round to pi itself; this keeps the range half open, [0,
    // pi).
    if (angle >= kPi)
        angle -= kPi;
    ellipse.angle = angle;
    return ellipse;
}

void ArcCover::Add(double x, double y, double xc, double yc, double* words)
{
    const double degrees = std::atan2(y - yc, x - xc) * (180 / kPi);
    // A NaN must not reach the integer conversion below, which is undefined for it.
    if (!std::isfinite(degrees))
        return;
    double turned = degrees < 0 ? degrees + 360 : degrees;
    std::size_t bin = std::size_t(turned);
    // A tiny negative angle plus 360 can round to exactly 360, which is the direction of bin 0.
    if (bin >= kBins)
        bin = 0;
    const std::size_t word = bin / kBitsPerWord;
    const std::uint64_t bit = std::uint64_t(1) << (bin % kBitsPerWord);
    // A word uses 45 bits, below the 53 a double holds exactly, so the round trip loses nothing.
    // Bin 100 is bit 10 of word 2.
    const std::uint64_t bits = std::uint64_t(words[word]);
    words[word] = double(bits | bit);
}

void ArcCover::Merge(const double* words)
{
    for (std::size_t word = 0; word < kWords; ++word) {
        const std::uint64_t bits = std::uint64_t(words[word]);
        for (std::size_t b = 0; b < kBitsPerWord; ++b) {
            const std::size_t bin = word * kBitsPerWord + b;
            if (bin < kBins && ((bits >> b) & 1) != 0)
                m_bins[bin] = true;
        }
    }
}

double ArcCover::SpanDegrees() const
{
    const std::size_t occupied = std::size_t(std::count(m_bins.begin(), m_bins.end(), true));
    if (occupied == 0)
        return 0;
    // The widest circular run of empty bins, walked twice round.
    std::size_t widest = 0;
    std::size_t run = 0;
    // The second turn joins a run that crosses from bin 359 to bin 0. With bins 350 to 359 and 0
    // to 9 occupied, the widest run is 340 and the span 20.
    for (std::size_t k = 0; k < 2 * kBins; ++k) {
        if (m_bins[k % kBins]) {
            run = 0;
            continue;
        }
        widest = std::max(widest, ++run);
    }
    return double(kBins - std::min(widest, kBins));
}
