#include "engine/report/ReportWriter.h"

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <ostream>
#include <sstream>

#include "engine/FigureTable.h"
#include "engine/LineBearing.h"
#include "engine/report/AdjustmentRecord.h"
#include "engine/report/PointNames.h"
#include "engine/report/ReportNumbers.h"

namespace {

const char* Verdict(bool passes) { return passes ? "PASSES***" : "FAILS***"; }

// A label of the precision block, padded so that values line up with the
// statistics above them. A label as long as the column or longer (one that
// holds a point's name) keeps one blank before its value, so that the value
// never runs into the name.
std::string Padded(std::string label)
{
    if (label.size() < 35)
        label.resize(35, ' ');
    else
        label += ' ';
    return label;
}

// The report lists at most this many flagged points: the window's pane
// must never fill with millions of lines.
constexpr std::size_t kListedOutliers = 50;

// The positions of the `limit` largest |statistics|, largest first (the
// earlier found first among equals), without a copy of them all.
std::vector<std::size_t> LargestFirst(const std::vector<double>& statistics, std::size_t limit)
{
    const auto before = [&statistics](std::size_t a, std::size_t b) {
        const double x = std::fabs(statistics[a]), y = std::fabs(statistics[b]);
        return x > y || (x == y && a < b);
    };
    // A heap of the best so far with the least of them on top.
    std::vector<std::size_t> best;
    best.reserve(limit + 1);
    for (std::size_t f = 0; f < statistics.size(); ++f) {
        best.push_back(f);
        std::push_heap(best.begin(), best.end(), before);
        if (best.size() > limit) {
            std::pop_heap(best.begin(), best.end(), before);
            best.pop_back();
        }
    }
    std::sort_heap(best.begin(), best.end(), before);
    return best;
}

const char* OutlierTestName(OutlierTest kind)
{
    return kind == OutlierTest::Pope ? "Pope's tau, a posteriori std. dev." : "Baarda's w, Sidak's significance";
}

// The number the report gives point i: from 1 in the points' order, or
// in the caller's when the points are a selection of its own.
std::string PointNumber(const AdjustmentRecord& record, std::size_t i)
{
    return PointName(record.pointNumbers != nullptr ? std::size_t((*record.pointNumbers)[i]) : i, record.pointIds);
}

} // namespace

void ReportWriter::Observations(const Matrix& observations)
{
    if (m_verbosity >= 2)
        m_stream << "Observations:    " << observations << std::endl;
}

void ReportWriter::Equations(const Matrix& provisionals, const Matrix& lMatrix)
{
    if (m_verbosity < 2)
        return;
    m_stream << "Provisionals:    " << provisionals << std::endl;
    m_stream << "l-matrix:        " << lMatrix << std::endl;
}

void ReportWriter::HalvedIncrement(const Matrix& increment)
{
    if (m_verbosity >= 3)
        m_stream << "Halved increment " << increment << std::endl;
}

void ReportWriter::RejectedIncrement(const Matrix& increment)
{
    if (m_verbosity >= 3)
        m_stream << "Rejected increment" << increment << std::endl;
}

void ReportWriter::Increment(const Matrix& increment)
{
    if (m_verbosity >= 3)
        m_stream << "Iter. solution   " << increment << std::endl;
}

void ReportWriter::ImprovedUnknowns(const Matrix& unknowns)
{
    if (m_verbosity >= 3)
        m_stream << "Iter adj unknowns" << unknowns << std::endl;
}

void ReportWriter::Failure(const std::string& line)
{
    m_stream << line << std::endl;
}

std::string ReportWriter::FailureLine(FitStatus status, const std::string& reason)
{
    switch (status) {
    case FitStatus::Singular:
        return "No solution. Cannot invert matrix.";
    case FitStatus::NotConverged:
        return "No solution. Does not converge.";
    case FitStatus::NotFinite:
        return "No solution. Degenerate input points (the adjustment produced values that are not finite).";
    case FitStatus::Rejected:
    case FitStatus::NoFigure:
    case FitStatus::Unbounded:
        return "No solution. " + reason;
    case FitStatus::Cancelled:
        return "No solution. The adjustment was cancelled.";
    default:
        return "No solution. Internal error.";
    }
}

void ReportWriter::Results(const AdjustmentRecord& record)
{
    Checks(record);
    Statistics(record);
    PrecisionAndTests(record);
    if (m_verbosity == 0)
        for (std::size_t j = 0; j < record.unknowns.size1(); ++j) {
            PrintUnknown(m_stream, record.unknowns(j, 0));
            m_stream << std::endl;
        }
}

void ReportWriter::Checks(const AdjustmentRecord& record)
{
    if (m_verbosity >= 2) {
        m_stream << "Residuals:       " << *record.residuals << std::endl;
        m_stream << "Adj. observations" << *record.adjusted << std::endl;
        m_stream << "Global check:    " << *record.globalCheck << std::endl;
    }
    if (m_verbosity >= 1)
        m_stream << "Global check of the adjustment     ***" << Verdict(record.globalCheckPassed) << std::endl;
    if (m_verbosity >= 2 && !record.unknownsCheckPassed)
        m_stream << "aTPv             " << record.aTPv << std::endl;
    if (m_verbosity >= 1)
        m_stream << "Check of the evaluated unknowns    ***" << Verdict(record.unknownsCheckPassed) << std::endl;
}

void ReportWriter::Statistics(const AdjustmentRecord& record)
{
    if (m_verbosity < 1)
        return;
    m_stream.precision(6);
    m_stream.setf(std::ios::fixed, std::ios::floatfield);
    m_stream << "Number of observations             " << record.pointCount << std::endl;
    m_stream << "Number of unknowns                 " << record.unknownCount << std::endl;
    m_stream << "Degrees of freedom                 " << record.degreesOfFreedom << std::endl;
    m_stream << "Iterations until convergence       " << record.iterations << std::endl;
    m_stream << "Variance                           " << record.variance << std::endl;
    m_stream << "Std. dev. observation unit weight  " << record.stdDev << std::endl;
    m_stream << "***********************************" << std::endl;
    if (record.figure != nullptr)
        PrintFigureSolution(m_stream, *record.figure, record.unknowns);
}

void ReportWriter::PrecisionAndTests(const AdjustmentRecord& record)
{
    if (!record.testsMade || m_verbosity < 1)
        return;
    const std::size_t u = std::size_t(record.unknownCount);
    m_stream << "***********************************" << std::endl;
    m_stream << "Orthogonal distances: precision of the unknowns" << std::endl;
    for (std::size_t j = 0; j < u; ++j)
        m_stream << Padded("Std. dev. " + UnknownName(record.figure, j)) << Significant(record.stdDevs[j])
                 << std::endl;
    m_stream << "Correlations of the unknowns" << std::endl;
    for (std::size_t j = 0; j < u; ++j) {
        std::ostringstream row;
        row.precision(6);
        row.setf(std::ios::fixed, std::ios::floatfield);
        for (std::size_t k = 0; k < u; ++k)
            row << std::setw(k == 0 ? 9 : 10) << record.correlations[j * u + k];
        m_stream << row.str() << std::endl;
    }
    if (record.hasLine)
        LineBearingLines(record.line);
    if (m_verbosity >= 2) {
        const std::size_t n = std::size_t(record.pointCount);
        Vector redundancy(n), standardized(n);
        for (std::size_t i = 0; i < n; ++i) {
            redundancy(i) = (*record.redundancy)[i];
            standardized(i) = (*record.standardized)[i];
        }
        m_stream << "Redundancy:      " << redundancy << std::endl;
        m_stream << "Standardized res." << standardized << std::endl;
    }
    for (const std::string& warning : record.warnings)
        m_stream << warning << std::endl;
    Tests(record);
    Reliability(record);
}

void ReportWriter::LineBearingLines(const LineBearing& line)
{
    // A line in any direction: its bearing and a point of it, which every
    // line has, and their precision, which the gradient's and intercept's
    // standard deviations cannot give for a steep line.
    m_stream << Padded("Line bearing (radians from north)") << line.bearing << std::endl;
    m_stream << Padded("Line point X (centroid's foot)") << line.pointX << std::endl;
    m_stream << Padded("Line point Y (centroid's foot)") << line.pointY << std::endl;
    m_stream << Padded("Std. dev. line bearing") << line.bearingStdDev << std::endl;
    m_stream << Padded("Std. dev. line offset") << line.offsetStdDev << std::endl;
}

void ReportWriter::Tests(const AdjustmentRecord& record)
{
    m_stream << "***********************************" << std::endl;
    m_stream << "Orthogonal distances: tests of the model" << std::endl;
    m_stream << "A priori std. dev. of a coordinate " << Significant(record.aprioriSigma) << std::endl;
    m_stream << "Significance of the global test    " << Significant(record.alpha) << std::endl;
    m_stream << "Global test statistic              " << record.globalTest.statistic << std::endl;
    m_stream << "Global test critical value         " << record.globalTest.critical << std::endl;
    m_stream << "Global test of the model           ***" << Verdict(record.globalTest.passed) << std::endl;
    if (record.outlierTest != OutlierTest::Baarda)
        m_stream << Padded("Outlier test") << OutlierTestName(record.outlierTest) << std::endl;
    m_stream << "Significance of each outlier test  " << Significant(record.alphaOutlier) << std::endl;
    if (record.outlierTest == OutlierTest::Sidak) {
        // Far below alpha0 for many points: in general notation, not fixed.
        std::ostringstream significance;
        significance << record.outlierSignificance;
        m_stream << Padded("Significance of each point") << significance.str() << std::endl;
    }
    m_stream << "Outlier test critical value        " << record.outlierCritical << std::endl;
    const std::vector<double>& standardized = *record.standardized;
    std::size_t largest = 0;
    bool any = false;
    for (std::size_t i = 0; i < std::size_t(record.pointCount); ++i) {
        if (!std::isfinite(standardized[i]))
            continue;
        if (!any || std::fabs(standardized[i]) > std::fabs(standardized[largest]))
            largest = i;
        any = true;
    }
    if (any)
        m_stream << "Largest standardized residual      " << standardized[largest] << " (point " << PointNumber(record, largest)
                 << ")" << std::endl;
    m_stream << "Outlier test of the points         ***" << Verdict(record.outliers.empty()) << std::endl;
    // The largest first, each with the statistic its decision compared:
    // once the points found before it were taken out. Pope's critical value
    // falls with the degrees of freedom those took along.
    const std::vector<std::size_t> listed = LargestFirst(record.foundStatistic, kListedOutliers);
    for (const std::size_t f : listed) {
        m_stream << Padded("Outlier: point " + PointNumber(record, std::size_t(record.foundOrder[f]))) << record.foundStatistic[f];
        const double critical = f < record.roundCritical.size() ? record.roundCritical[f] : record.lastCritical;
        if (critical != record.outlierCritical)
            m_stream << " (critical " << critical << ")";
        m_stream << std::endl;
    }
    if (record.foundOrder.size() > listed.size())
        m_stream << Padded("Outliers not listed") << record.foundOrder.size() - listed.size() << std::endl;
    m_stream << Padded("Outliers expected by chance") << record.outliersExpected << std::endl;
}
