#include "engine/AxisFit.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/StatisticalTests.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

bool HasSigma(double sigma)
{
    return std::isfinite(sigma) && sigma > 0;
}

// One coordinate against the height, about the mean height: c(t) = p0 +
// p1 t with t = z - mean z, so that p0 is the axis at the mean height and
// the normal equations stay well conditioned for heights far from zero.
struct LineRegression {
    double p0 = 0;
    double p1 = 0;
    // The cofactors (N^-1): a priori covariance with the centres' weights.
    double q00 = 0;
    double q01 = 0;
    double q11 = 0;
    // Sum of weighted squared residuals.
    double omega = 0;
    // Each centre's share of p0 and p1: p = sum g_i c_i, for the
    // covariance between the x and the y regression.
    std::vector<double> g0;
    std::vector<double> g1;
};

LineRegression Regress(const std::vector<double>& t, const std::vector<double>& c, const std::vector<double>& w)
{
    double s0 = 0, s1 = 0, s2 = 0, b0 = 0, b1 = 0;
    for (std::size_t i = 0; i < t.size(); ++i) {
        s0 += w[i];
        s1 += w[i] * t[i];
        s2 += w[i] * t[i] * t[i];
        b0 += w[i] * c[i];
        b1 += w[i] * t[i] * c[i];
    }
    LineRegression line;
    const double det = s0 * s2 - s1 * s1;
    line.q00 = s2 / det;
    line.q01 = -s1 / det;
    line.q11 = s0 / det;
    line.p0 = line.q00 * b0 + line.q01 * b1;
    line.p1 = line.q01 * b0 + line.q11 * b1;
    line.g0.resize(t.size());
    line.g1.resize(t.size());
    for (std::size_t i = 0; i < t.size(); ++i) {
        line.g0[i] = (line.q00 + line.q01 * t[i]) * w[i];
        line.g1[i] = (line.q01 + line.q11 * t[i]) * w[i];
        const double v = c[i] - (line.p0 + line.p1 * t[i]);
        line.omega += w[i] * v * v;
    }
    return line;
}

void Verticality(AxisFitResult& axis, double alpha)
{
    const double c00 = axis.slopeStdDevs[0] * axis.slopeStdDevs[0];
    const double c11 = axis.slopeStdDevs[1] * axis.slopeStdDevs[1];
    const double c01 = axis.slopeCovariance;
    const double det = c00 * c11 - c01 * c01;
    if (!(std::isfinite(det) && det > 0))
        return;
    const double a = axis.slopes[0];
    const double b = axis.slopes[1];
    const double quadratic = (a * a * c11 - 2 * a * b * c01 + b * b * c00) / det;
    VerticalityTest& test = axis.vertical;
    test.made = true;
    test.degreesOfFreedom = 2;
    if (axis.centreWeights) {
        test.statistic = quadratic;
        test.critical = ChiSquareUpperQuantile(2, alpha);
    } else {
        test.denominatorDegreesOfFreedom = int(2 * (axis.sections - 2));
        test.statistic = quadratic / 2;
        test.critical = FisherQuantile(2, test.denominatorDegreesOfFreedom, 1 - alpha);
    }
    test.rejected = test.statistic > test.critical;
}

} // namespace

AxisFitResult FitAxis(const std::vector<AxisCentre>& centres, double alpha)
{
    AxisFitResult axis;
    const std::size_t k = centres.size();
    axis.sections = k;
    if (k < 2) {
        axis.error = k == 0 ? "no section has a solution; the axis needs two"
                            : "only one section has a solution; the axis needs two";
        return axis;
    }
    double meanZ = 0;
    for (const AxisCentre& centre : centres)
        meanZ += centre.z / double(k);
    const auto [low, high] = std::minmax_element(centres.begin(), centres.end(),
                                                 [](const AxisCentre& l, const AxisCentre& r) { return l.z < r.z; });
    if (!(high->z > low->z)) {
        axis.error = "the sections all lie at one height; the axis needs two heights";
        return axis;
    }
    // The centres' precision weights them only when every one has it: a
    // centre fitted without redundancy would otherwise weigh infinitely.
    axis.centreWeights = std::all_of(centres.begin(), centres.end(), [](const AxisCentre& centre) {
        return HasSigma(centre.sigmaX) && HasSigma(centre.sigmaY) && std::isfinite(centre.correlation);
    });
    std::vector<double> t(k), x(k), y(k), wx(k, 1.0), wy(k, 1.0);
    for (std::size_t i = 0; i < k; ++i) {
        t[i] = centres[i].z - meanZ;
        x[i] = centres[i].x;
        y[i] = centres[i].y;
        if (axis.centreWeights) {
            wx[i] = 1 / (centres[i].sigmaX * centres[i].sigmaX);
            wy[i] = 1 / (centres[i].sigmaY * centres[i].sigmaY);
        }
    }
    const LineRegression rx = Regress(t, x, wx);
    const LineRegression ry = Regress(t, y, wy);
    const double variance = k > 2 ? (rx.omega + ry.omega) / double(2 * (k - 2)) : kNaN;
    axis.stdDevUnitWeight = std::sqrt(variance);

    // The covariances of (p0, p1) of x and of y, and between the two.
    double scale = 1;
    double cross[2][2] = {{0, 0}, {0, 0}};
    if (axis.centreWeights) {
        for (std::size_t i = 0; i < k; ++i) {
            const double covariance = centres[i].correlation * centres[i].sigmaX * centres[i].sigmaY;
            const double gx[2] = {rx.g0[i], rx.g1[i]};
            const double gy[2] = {ry.g0[i], ry.g1[i]};
            for (int r = 0; r < 2; ++r)
                for (int c = 0; c < 2; ++c)
                    cross[r][c] += gx[r] * gy[c] * covariance;
        }
    } else {
        // Unit weights: the centres' scatter about the axis is their
        // precision, the same in x and y and uncorrelated for all we know.
        scale = variance;
    }

    axis.solved = true;
    axis.through[0] = rx.p0;
    axis.through[1] = ry.p0;
    axis.through[2] = meanZ;
    axis.throughStdDevs[0] = std::sqrt(scale * rx.q00);
    axis.throughStdDevs[1] = std::sqrt(scale * ry.q00);
    axis.slopes[0] = rx.p1;
    axis.slopes[1] = ry.p1;
    axis.slopeStdDevs[0] = std::sqrt(scale * rx.q11);
    axis.slopeStdDevs[1] = std::sqrt(scale * ry.q11);
    axis.slopeCovariance = cross[1][1];
    const LineRegression* lines[2] = {&rx, &ry};
    for (int i = 0; i < 2; ++i) {
        const LineRegression& line = *lines[i];
        axis.intercepts[i] = line.p0 - line.p1 * meanZ;
        axis.interceptStdDevs[i] =
            std::sqrt(scale * (line.q00 - 2 * meanZ * line.q01 + meanZ * meanZ * line.q11));
    }
    Verticality(axis, alpha);
    return axis;
}
