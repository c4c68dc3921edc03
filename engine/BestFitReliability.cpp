// The reliability figures of an adjustment that makes tests (BestFit.h):
// per point the minimal detectable bias, its bias-to-noise ratio and the
// centre's shift it causes, the standard ellipse of the centre, and the
// warning of a weak geometry.

#include "engine/BestFit.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <queue>
#include <string>
#include <utility>

#include "engine/FigureTable.h"
#include "engine/report/PointNames.h"
#include "engine/solver/Precision.h"
#include "engine/solver/Reliability.h"

namespace {

// The most weak points a warning names; the rest it counts.
constexpr std::size_t kNamedWeakPoints = 10;

// Weaker first: the smaller redundancy, then the earlier point; a
// redundancy that is not a number counts as none at all.
bool Weaker(double r, std::int32_t i, double otherR, std::int32_t other)
{
    const double a = std::isnan(r) ? -HUGE_VAL : r;
    const double b = std::isnan(otherR) ? -HUGE_VAL : otherR;
    return a < b || (a == b && i < other);
}

// "points 5, 9 and 12" with the points' 1-based numbers, and how many more.
// `numbers`, when given, maps the fitted points to the caller's (a robust
// fit's kept points), whose numbers the user knows.
std::string PointList(const std::vector<std::int32_t>& points, std::size_t count,
                      const std::vector<std::int32_t>* numbers, const std::vector<std::string>* ids)
{
    std::string text = count == 1 ? "point " : "points ";
    for (std::size_t k = 0; k < points.size(); ++k) {
        if (k > 0)
            text += k + 1 == points.size() && count == points.size() ? " and " : ", ";
        const std::int32_t point = numbers != nullptr ? (*numbers)[std::size_t(points[k])] : points[k];
        text += PointName(std::size_t(point), ids);
    }
    if (count > points.size())
        text += " and " + std::to_string(count - points.size()) + " more";
    return text;
}

} // namespace

void BestFit::ComputeReliability()
{
    const std::size_t n = std::size_t(pointCount);
    const double lambda0 = NonCentrality(m_options.alphaOutlier, m_options.power);
    AdjustmentRecord& r = m_record;
    r.reliabilityMade = true;
    r.nonCentrality = lambda0;
    r.power = m_options.power;
    const bool centred = m_figure != nullptr && m_figure->centreUnknown >= 0;

    if (m_wantsReliabilityPoints) {
        m_mdb.assign(n, 0.0);
        m_biasToNoise.assign(n, 0.0);
        if (centred)
            m_centreShift.assign(n, 0.0);
        RunPass(1, m_blockSums, [this, lambda0, centred](std::size_t begin, std::size_t end, double*) {
            for (std::size_t i = begin; i < end; ++i) {
                double a[5];
                double p = 0;
                LastRow(i, a, p);
                const double mdb = MinimalDetectableBias(m_options.aprioriSigma, p, m_redundancy[i], lambda0);
                m_mdb[i] = mdb;
                m_biasToNoise[i] = BiasToNoiseRatio(m_redundancy[i], lambda0);
                if (centred)
                    m_centreShift[i] = CentreShiftOf(a, p, mdb);
            }
        });
    }
    SelectWeakest(lambda0);

    std::vector<std::int32_t> weak;
    std::size_t weakCount = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (!(m_redundancy[i] < kWeakRedundancy))
            continue;
        if (weak.size() < kNamedWeakPoints)
            weak.push_back(std::int32_t(i));
        ++weakCount;
    }

    double span = 360;
    if (centred) {
        const std::size_t c = std::size_t(m_figure->centreUnknown);
        const double sx = r.stdDevs[c];
        const double sy = r.stdDevs[c + 1];
        const double cxy = r.correlations[c * std::size_t(unknownCount) + c + 1] * sx * sy;
        r.centreEllipse = StandardEllipse(sx * sx, cxy, sy * sy);
        r.centreEllipse.scaleAPriori = std::sqrt(ChiSquareQuantile(2, 0.95));
        r.centreEllipse.scaleAPosteriori = std::sqrt(2 * FisherQuantile(2, pointCount - unknownCount, 0.95));
        r.centreEllipseMade = true;
        span = ArcSpanDegrees();
    }
    WarnWeakGeometry(span, weak, weakCount);
}

void BestFit::SelectWeakest(double lambda0)
{
    // The weakest kReliabilityRows points by redundancy in one heap, so
    // that a million points need no order of their own.
    const std::size_t n = std::size_t(pointCount);
    const std::size_t keep = AdjustmentRecord::kReliabilityRows;
    // The heap's top is the strongest point kept, the first to give way.
    const auto weaker = [this](std::int32_t i, std::int32_t j) {
        return Weaker(m_redundancy[std::size_t(i)], i, m_redundancy[std::size_t(j)], j);
    };
    std::priority_queue<std::int32_t, std::vector<std::int32_t>, decltype(weaker)> heap(weaker);
    for (std::size_t i = 0; i < n; ++i) {
        const std::int32_t point = std::int32_t(i);
        if (heap.size() < keep) {
            heap.push(point);
        } else if (weaker(point, heap.top())) {
            heap.pop();
            heap.push(point);
        }
    }
    std::vector<std::int32_t> points;
    while (!heap.empty()) {
        points.push_back(heap.top());
        heap.pop();
    }
    std::reverse(points.begin(), points.end());

    const bool centred = m_figure != nullptr && m_figure->centreUnknown >= 0;
    m_record.weakest.clear();
    for (const std::int32_t point : points) {
        const std::size_t i = std::size_t(point);
        double a[5];
        double p = 0;
        LastRow(i, a, p);
        ReliabilityRow row;
        row.point = point;
        row.redundancy = m_redundancy[i];
        row.mdb = MinimalDetectableBias(m_options.aprioriSigma, p, row.redundancy, lambda0);
        row.biasToNoise = BiasToNoiseRatio(row.redundancy, lambda0);
        row.centreShift = centred ? CentreShiftOf(a, p, row.mdb) : std::numeric_limits<double>::quiet_NaN();
        m_record.weakest.push_back(row);
    }
    m_record.morePoints = n - points.size();
}

double BestFit::CentreShiftOf(const double* a, double p, double bias) const
{
    const std::size_t u = std::size_t(unknownCount);
    double reduced[5];
    const Matrix* basis = m_solvesInBasis ? &m_basis : nullptr;
    ToSolveBasis(basis, u, a, reduced);
    return CentreShift(normalInverse, basis, u, std::size_t(m_figure->centreUnknown), reduced, p, bias);
}

double BestFit::ArcSpanDegrees()
{
    const double* points = RequestPoints();
    const std::size_t c = std::size_t(m_figure->centreUnknown);
    const double xc = unknownVector(c, 0);
    const double yc = unknownVector(c + 1, 0);
    RunPass(ArcCover::kWords, m_blockSums, [points, xc, yc](std::size_t begin, std::size_t end, double* words) {
        for (std::size_t i = begin; i < end; ++i)
            ArcCover::Add(points[2 * i], points[2 * i + 1], xc, yc, words);
    });
    ArcCover cover;
    for (std::size_t b = 0; b < m_blockSums.size(); b += ArcCover::kWords)
        cover.Merge(&m_blockSums[b]);
    return cover.SpanDegrees();
}

void BestFit::WarnWeakGeometry(double span, const std::vector<std::int32_t>& weak, std::size_t weakCount)
{
    std::string line;
    if (span < kWeakArcDegrees)
        line = "the points span only about " + std::to_string(int(std::lround(span))) +
               " degrees of the figure seen from its centre";
    if (weakCount > 0) {
        if (!line.empty())
            line += "; ";
        line += PointList(weak, weakCount, m_options.pointNumbers, m_options.pointIds) + (weakCount == 1 ? " has a redundancy number" : " have redundancy numbers") +
                " below 0.1 (weakly controlled: an error there moves the figure more than its residual)";
    }
    if (!line.empty())
        Warn("weak_geometry", "Warning: weak geometry: " + line + ".");
}
