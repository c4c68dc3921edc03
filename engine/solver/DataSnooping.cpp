#include "engine/solver/DataSnooping.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/StatisticalTests.h"
#include "engine/solver/Precision.h"

DataSnooping::DataSnooping(Inputs inputs)
    : m_in(std::move(inputs))
{
}

void DataSnooping::Run()
{
    const std::size_t n = m_in.points;
    const std::size_t u = m_in.unknowns;
    const std::vector<double>& redundancy = *m_in.redundancy;
    const std::vector<double>& standardized = *m_in.standardized;
    m_flagged.assign(n, 0);
    m_cofactor = *m_in.normalInverse;
    m_shift.assign(u, 0.0);
    m_critical = m_in.critical;
    m_sigma = m_in.aprioriSigma;
    m_omega = m_in.omega;
    m_degreesOfFreedom = m_in.degreesOfFreedom;
    if (!ValidSigma(m_in.aprioriSigma))
        return;
    if (m_in.aposteriori)
        m_sigma = std::sqrt(m_omega / m_degreesOfFreedom);
    if (!std::isfinite(m_critical) || !ValidSigma(m_sigma))
        return;

    // How far taking one point out can move another's standardized
    // residual: by Cauchy-Schwarz in the metric of Q, |w_j| sqrt(h_j / r_j)
    // times sqrt(h_i / r_i), with h = 1 - r the point's leverage. `spread`
    // is the largest second factor.
    double spread = 0;
    for (std::size_t i = 0; i < n; ++i)
        if (redundancy[i] > 1e-10)
            spread = std::max(spread, std::sqrt(std::max(0.0, 1 - redundancy[i]) / redundancy[i]));

    // The first round is the plain test of every point, which the residual
    // pass has made already.
    Round round;
    for (std::size_t i = 0; i < n; ++i)
        Count(round, i, Statistic(standardized[i]), redundancy[i]);

    for (int rounds = 0; round.count > 0; ++rounds) {
        // Together the candidates could move no verdict by more than this:
        // with many points and few outliers (or many chance ones among a
        // million) they are flagged at once, as their plain test has them.
        if (round.influence * spread < kJointOutlierInfluence || rounds == kMaxOutlierRounds) {
            FlagAtOnce(rounds == 0);
            break;
        }
        Found(round.worst, round.statistic);
        m_roundCritical.push_back(m_critical);
        if (!TakeOut(round.worst))
            break;
        // The others, tested again without it.
        round = NextRound();
    }
    SortOutliers(m_roundCritical.size());
}

void DataSnooping::SortOutliers(std::size_t searched)
{
    // Those found one at a time come first in any order, those flagged at
    // once after them in point order: a sort of the first part and a merge.
    std::vector<std::pair<std::int32_t, double>> found(m_foundOrder.size());
    for (std::size_t f = 0; f < found.size(); ++f)
        found[f] = {m_foundOrder[f], m_foundStatistic[f]};
    const auto byPoint = [](const std::pair<std::int32_t, double>& a, const std::pair<std::int32_t, double>& b) {
        return a.first < b.first;
    };
    const auto middle = found.begin() + std::ptrdiff_t(std::min(searched, found.size()));
    std::sort(found.begin(), middle, byPoint);
    std::inplace_merge(found.begin(), middle, found.end(), byPoint);
    m_outliers.resize(found.size());
    m_outlierStatistics.resize(found.size());
    for (std::size_t f = 0; f < found.size(); ++f) {
        m_outliers[f] = found[f].first;
        m_outlierStatistics[f] = found[f].second;
    }
}

void DataSnooping::Found(std::size_t i, double statistic)
{
    m_flagged[i] = 1;
    m_foundOrder.push_back(std::int32_t(i));
    m_foundStatistic.push_back(statistic);
}

void DataSnooping::FlagAtOnce(bool firstRound)
{
    const std::size_t n = m_in.points;
    if (firstRound) {
        const std::vector<double>& standardized = *m_in.standardized;
        for (std::size_t i = 0; i < n; ++i)
            if (std::fabs(Statistic(standardized[i])) > m_critical)
                Found(i, Statistic(standardized[i]));
        return;
    }
    m_markingStatistic.assign(n, 0.0);
    m_marking = true;
    m_in.pass(kSums, m_sums, [this](std::size_t begin, std::size_t end, double* sums) { Block(begin, end, sums); });
    m_marking = false;
    for (std::size_t i = 0; i < n; ++i) {
        if (m_flagged[i] == 2) {
            Found(i, m_markingStatistic[i]);
        }
    }
    m_markingStatistic = std::vector<double>();
}

bool DataSnooping::TakeOut(std::size_t worst)
{
    // With g = Q a, r = 1 - p a' g and the point's current residual v, the
    // unknowns change by g p v / r and the cofactor matrix by p g g' / r
    // (Sherman-Morrison).
    const std::size_t u = m_in.unknowns;
    double reduced[5];
    double p = 0;
    m_in.row(worst, reduced, p);
    double g[5];
    double ag = 0;
    double shift = 0;
    for (std::size_t j = 0; j < u; ++j) {
        g[j] = 0;
        for (std::size_t m = 0; m < u; ++m)
            g[j] += m_cofactor(j, m) * reduced[m];
        ag += reduced[j] * g[j];
        shift += reduced[j] * m_shift[j];
    }
    const double r = 1 - p * ag;
    const double v = (*m_in.weightedResiduals)[worst] / std::sqrt(p) + shift;
    if (!(r > 1e-10) || !std::isfinite(v))
        return false;
    for (std::size_t j = 0; j < u; ++j) {
        m_shift[j] += g[j] * p * v / r;
        for (std::size_t m = 0; m < u; ++m)
            m_cofactor(j, m) += p * g[j] * g[m] / r;
    }
    if (!m_in.aposteriori)
        return true;
    // Without the point the sum of squares is smaller by its share p v^2 / r
    // and the adjustment has one degree of freedom less.
    m_omega -= p * v * v / r;
    m_degreesOfFreedom -= 1;
    m_sigma = std::sqrt(std::max(0.0, m_omega) / m_degreesOfFreedom);
    m_critical = m_in.criticalFor ? m_in.criticalFor(m_degreesOfFreedom) : m_critical;
    return ValidSigma(m_sigma) && std::isfinite(m_critical);
}

DataSnooping::Round DataSnooping::NextRound()
{
    m_in.pass(kSums, m_sums, [this](std::size_t begin, std::size_t end, double* sums) { Block(begin, end, sums); });
    Round round;
    const std::size_t blocks = m_sums.size() / kSums;
    for (std::size_t b = 0; b < blocks; ++b) {
        const double* sums = &m_sums[b * kSums];
        if (sums[0] >= 0 && (round.count == 0 || std::fabs(sums[1]) > std::fabs(round.statistic))) {
            round.worst = std::size_t(sums[0]);
            round.statistic = sums[1];
        }
        round.count += std::size_t(sums[2]);
        round.influence += sums[3];
    }
    return round;
}

void DataSnooping::Count(Round& round, std::size_t i, double w, double r) const
{
    if (!(std::fabs(w) > m_critical))
        return;
    if (round.count == 0 || std::fabs(w) > std::fabs(round.statistic)) {
        round.worst = i;
        round.statistic = w;
    }
    ++round.count;
    round.influence += std::fabs(w) * std::sqrt(std::max(0.0, 1 - r) / r);
}

void DataSnooping::Block(std::size_t begin, std::size_t end, double* sums)
{
    // sums: the largest |w| and its point (-1 for none), that w, the number
    // of candidates and their summed influence.
    const std::size_t u = m_in.unknowns;
    Round round;
    for (std::size_t i = begin; i < end; ++i) {
        if (m_flagged[i] != 0)
            continue;
        double reduced[5];
        double p = 0;
        m_in.row(i, reduced, p);
        double shift = 0;
        for (std::size_t j = 0; j < u; ++j)
            shift += reduced[j] * m_shift[j];
        const double r = RedundancyNumber(m_cofactor, u, reduced, p);
        const double w = StandardizedResidual((*m_in.weightedResiduals)[i] / std::sqrt(p) + shift, p, r, m_sigma);
        if (m_marking) {
            // Only this block's own rows.
            if (std::fabs(w) > m_critical) {
                m_flagged[i] = 2;
                m_markingStatistic[i] = w;
            }
            continue;
        }
        Count(round, i, w, r);
    }
    sums[0] = round.count > 0 ? double(round.worst) : -1;
    sums[1] = round.statistic;
    sums[2] = double(round.count);
    sums[3] = round.influence;
}
