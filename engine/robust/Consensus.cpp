/*
 * Scores many small random samples of the points and returns the figure of the best one.
 * ConsensusSearch draws each sample, fits a figure through it and keeps its squared distances and
 * their median in slots indexed by the sample. The least median gives the scale, and from that the
 * threshold when none is given. MSAC then scores the stored distances a second time, so its sum
 * has to wait until every median is known.
 */
#include "engine/robust/Consensus.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/parallel/ThreadPool.h"
#include "engine/robust/MinimalFits.h"

namespace {

constexpr double kConfidence = 0.99;
constexpr double kAssumedOutlierShare = 0.5;

// Sample k's distinct point indices.
void DrawSample(std::uint64_t seed, std::size_t k, std::size_t count, std::size_t m, std::int32_t* sample)
{
    // Each sample gets a block of 256 counters of its own, sample 3 starting at 768, so repeated
    // indices can be redrawn without touching the next sample's numbers. The loop ends only if
    // count is at least m.
    std::uint64_t counter = std::uint64_t(k) << 8;
    for (std::size_t j = 0; j < m;) {
        const std::int32_t index = std::int32_t(CounterRandom(seed, counter++) % count);
        if (std::find(sample, sample + j, index) == sample + j)
            sample[j++] = index;
    }
}

// The squared distances of every point from one figure.
void SquaredDistances(FitShape shape, const double* unknowns, const double* points, std::size_t count,
                      std::vector<double>& out)
{
    const FigureDistance distance(shape, unknowns);
    out.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        const double d = distance(points[2 * i], points[2 * i + 1]);
        // NaN would break the ordering nth_element relies on; infinity simply sorts last.
        out[i] = std::isfinite(d) ? d * d : std::numeric_limits<double>::infinity();
    }
}

double Median(std::vector<double>& values)
{
    // For an even count this is the upper of the two middle values: of 4 values, the third
    // smallest. The vector must not be empty.
    const auto middle = values.begin() + std::ptrdiff_t(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

std::size_t Best(const std::vector<double>& costs)
{
    std::size_t best = 0;
    for (std::size_t k = 1; k < costs.size(); ++k)
        if (costs[k] < costs[best])
            best = k;
    return best;
}

} // namespace

std::size_t ConsensusSampleCount(FitShape shape)
{
    // The chance that all m points are good: 0.25 for a line, so log 0.01 / log 0.75 = 16.01,
    // rounded up to 17.
    const double clean = std::pow(1 - kAssumedOutlierShare, double(MinimalSampleSize(shape)));
    return std::size_t(std::ceil(std::log(1 - kConfidence) / std::log(1 - clean)));
}

std::uint64_t CounterRandom(std::uint64_t seed, std::uint64_t counter)
{
    std::uint64_t z = seed + 0x9e3779b97f4a7c15ULL * (counter + 1);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

double MedianScale(std::vector<double>& d, std::size_t sampleSize)
{
    for (double& value : d)
        value = std::fabs(value);
    // The guard also keeps the unsigned difference from wrapping. Ten values and samples of 2 give
    // 1 + 5/8 = 1.625.
    const double small = d.size() > sampleSize ? 1 + 5.0 / double(d.size() - sampleSize) : 1;
    return 1.4826 * small * Median(d);
}

ConsensusOutcome ConsensusSearch(FitShape shape, const double* points, std::size_t count, RobustMethod method,
                                 double threshold, double critical, std::uint64_t seed, int threads)
{
    ConsensusOutcome outcome;
    const std::size_t m = MinimalSampleSize(shape);
    if (count < m)
        return outcome;
    const std::size_t samples = ConsensusSampleCount(shape);
    outcome.samples = samples;
    constexpr double kNone = std::numeric_limits<double>::infinity();
    // Every sample's squared distances are kept (at most 146 x 4096
    // doubles), so that MSAC's sum after the medians costs no distance more.
    std::vector<double> figures(samples * 5, 0.0);
    // Samples without a figure keep infinity here and in the medians, and so lose to any that has
    // one.
    std::vector<double> squares(samples * count, kNone);
    std::vector<double> medians(samples, kNone);
    ParallelFor(samples, threads, [&](std::size_t k) {
        std::int32_t sample[5];
        DrawSample(seed, k, count, m, sample);
        double* u = &figures[k * 5];
        if (!MinimalFigure(shape, points, sample, u))
            return;
        std::vector<double> d2;
        SquaredDistances(shape, u, points, count, d2);
        std::copy(d2.begin(), d2.end(), squares.begin() + std::ptrdiff_t(k * count));
        medians[k] = Median(d2);
    });
    const std::size_t byMedian = Best(medians);
    // Infinite when no sample gave a figure; `found` then stays false.
    if (!(medians[byMedian] < kNone))
        return outcome;
    // The median of the squared distances is that of |d|, squared.
    const double small = count > m ? 1 + 5.0 / double(count - m) : 1;
    outcome.scale = 1.4826 * small * std::sqrt(medians[byMedian]);
    std::size_t best = byMedian;
    const double t = threshold > 0 ? threshold : critical * outcome.scale;
    // Without a threshold (points without noise) every truncated sum is 0:
    // the median decides then.
    if (method == RobustMethod::Msac && t > 0) {
        const double t2 = t * t;
        std::vector<double> costs(samples, kNone);
        ParallelFor(samples, threads, [&](std::size_t k) {
            // Without this skip a sample with no figure would cost count * t2, a finite sum that
            // could tie with a real one.
            if (!(medians[k] < kNone))
                return;
            const double* d2 = &squares[k * count];
            double sum = 0;
            // With t = 2, distances of 1, 3 and 10 cost 1 + 4 + 4 = 9: a far point weighs no more
            // than one at the threshold.
            for (std::size_t i = 0; i < count; ++i)
                sum += std::min(d2[i], t2);
            costs[k] = sum;
        });
        best = Best(costs);
    }
    outcome.found = true;
    std::copy(&figures[best * 5], &figures[best * 5] + 5, outcome.unknowns);
    return outcome;
}
