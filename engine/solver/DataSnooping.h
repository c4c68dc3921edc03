#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/solver/MatrixAlgebra.h"
#include "engine/parallel/PassRunner.h"

// Baarda's data snooping, one point at a time: the point with the largest
// standardized residual beyond the critical value is flagged, its
// observation's effect is taken out of the adjustment (exactly, for the
// linearised model: a rank-one downdate of the cofactor matrix and the
// matching change of the unknowns), and the others are tested again, until
// none exceeds it. A single gross error thus flags its own point, not the
// good points its residual spreads to. Each point found so costs one pass
// over the points. Once the points still beyond the value could not, all
// together, move any other's standardized residual by
// kJointOutlierInfluence (many points with few gross errors, or the chance
// ones among a million points), they are flagged at once as they stand; so
// are they after kMaxOutlierRounds.
//
// Pope's test (`aposteriori`) divides by the a posteriori sigma instead of
// the a priori one: each point taken out takes its share p v^2 / r out of
// the sum of squares and one degree of freedom, so that the others' tau and
// the critical value are those of the adjustment without it. Whatever the
// test, the statistic each flagged point is listed with is the one its
// decision compared.
class DataSnooping {
public:
    static constexpr int kMaxOutlierRounds = 100;
    static constexpr double kJointOutlierInfluence = 0.05;

    // Row i of the last iteration in the basis its equations were solved
    // in (u elements) and its weight; called on any thread.
    using RowSource = std::function<void(std::size_t i, double* reduced, double& p)>;
    // Runs a pass of blocks of `stride` sums over the points (PassRunner).
    using PassSource = std::function<void(std::size_t stride, std::vector<double>& sums, const PassRunner::Block&)>;

    // What the adjustment gives the search: per point the redundancy number,
    // the standardized residual of the plain test and v sqrt(p), and Q, the
    // inverse normal matrix of the last iteration in the solve basis.
    struct Inputs {
        std::size_t points = 0;
        std::size_t unknowns = 0;
        double critical = 0;
        double aprioriSigma = 1;
        // Pope's test: the sum of squares and the degrees of freedom of the
        // adjustment, and the critical value for fewer degrees of freedom.
        bool aposteriori = false;
        double omega = 0;
        double degreesOfFreedom = 0;
        std::function<double(double degreesOfFreedom)> criticalFor;
        const Matrix* normalInverse = nullptr;
        const std::vector<double>* redundancy = nullptr;
        const std::vector<double>* standardized = nullptr;
        const std::vector<double>* weightedResiduals = nullptr;
        RowSource row;
        PassSource pass;
    };

    explicit DataSnooping(Inputs inputs);

    void Run();

    // The flagged points in point order, and in the order the search found
    // them with their standardized residual at the time.
    const std::vector<std::int32_t>& Outliers() const { return m_outliers; }
    const std::vector<std::int32_t>& FoundOrder() const { return m_foundOrder; }
    const std::vector<double>& FoundStatistic() const { return m_foundStatistic; }
    // The statistic of each flagged point as its decision used it, in the
    // order of Outliers().
    const std::vector<double>& OutlierStatistics() const { return m_outlierStatistics; }
    // The critical value each point found one at a time was compared with
    // (the first of FoundOrder()), and the one of those flagged at once.
    const std::vector<double>& RoundCritical() const { return m_roundCritical; }
    double LastCritical() const { return m_critical; }

private:
    // What one round found among the points not yet flagged: the one with
    // the largest |w| beyond the critical value, how many are beyond it,
    // and how far they could move the others' w.
    struct Round {
        std::size_t worst = 0;
        double statistic = 0;
        std::size_t count = 0;
        double influence = 0;
    };
    static constexpr std::size_t kSums = 4;

    void Count(Round& round, std::size_t i, double w, double r) const;
    // One block of a round, with the effect of the points flagged so far
    // removed; kSums sums.
    void Block(std::size_t begin, std::size_t end, double* sums);
    void Found(std::size_t i, double statistic);
    void FlagAtOnce(bool firstRound);
    // Takes the worst point's observation out; false when it alone fixes
    // part of the figure and cannot be.
    bool TakeOut(std::size_t worst);
    Round NextRound();
    // The search's own statistic from the a priori sigma's w.
    double Statistic(double w) const { return m_in.aposteriori ? w * (m_in.aprioriSigma / m_sigma) : w; }
    void SortOutliers(std::size_t searched);

    Inputs m_in;
    std::vector<std::uint8_t> m_flagged;
    Matrix m_cofactor;
    std::vector<double> m_shift;
    // The last round's flagging of every candidate at once: m_flagged 2 and
    // its w, written by the pass for its own rows.
    bool m_marking = false;
    std::vector<double> m_markingStatistic;
    std::vector<double> m_sums;
    std::vector<std::int32_t> m_outliers;
    std::vector<std::int32_t> m_foundOrder;
    std::vector<double> m_foundStatistic;
    std::vector<double> m_outlierStatistics;
    // The current critical value and sigma of the statistic, the sum of
    // squares and degrees of freedom without the points taken out, and the
    // critical value of each point found one at a time.
    double m_critical = 0;
    double m_sigma = 1;
    double m_omega = 0;
    double m_degreesOfFreedom = 0;
    std::vector<double> m_roundCritical;
};
