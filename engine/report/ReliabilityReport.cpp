// The report's reliability blocks (ReportWriter.h): the weakest points'
// reliability figures and the confidence ellipse of the centre.

#include "engine/report/ReportWriter.h"

#include <iomanip>
#include <ostream>
#include <sstream>
#include <string>

#include "engine/report/AdjustmentRecord.h"
#include "engine/report/ReportNumbers.h"

namespace {

std::string Label(std::string label)
{
    if (label.size() < 35)
        label.resize(35, ' ');
    return label;
}

} // namespace

void ReportWriter::Reliability(const AdjustmentRecord& record)
{
    if (!record.reliabilityMade)
        return;
    m_stream << "***********************************" << std::endl;
    m_stream << "Orthogonal distances: reliability of the points" << std::endl;
    m_stream << Label("Power of each outlier test") << Significant(record.power) << std::endl;
    m_stream << Label("Non-centrality parameter") << Significant(record.nonCentrality) << std::endl;
    const bool centred = record.centreEllipseMade;
    std::ostringstream heading;
    heading << std::setw(7) << "Point" << std::setw(13) << "Redundancy" << std::setw(13) << "MDB" << std::setw(13)
            << "Bias/noise";
    if (centred)
        heading << std::setw(14) << "Centre shift";
    m_stream << heading.str() << std::endl;
    for (const ReliabilityRow& row : record.weakest) {
        std::ostringstream line;
        // A robust fit's kept points go by the caller's numbers.
        const std::size_t point = record.pointNumbers != nullptr ? std::size_t((*record.pointNumbers)[row.point])
                                                                 : std::size_t(row.point);
        line << std::setw(7) << point + 1 << std::setw(13) << Significant(row.redundancy) << std::setw(13)
             << Significant(row.mdb) << std::setw(13) << Significant(row.biasToNoise);
        if (centred)
            line << std::setw(14) << Significant(row.centreShift);
        m_stream << line.str() << std::endl;
    }
    if (record.morePoints > 0)
        m_stream << "and " << record.morePoints << (record.morePoints == 1 ? " more point" : " more points")
                 << ", each with a larger redundancy" << std::endl;
    if (!centred)
        return;
    const CentreEllipse& e = record.centreEllipse;
    m_stream << "***********************************" << std::endl;
    m_stream << "Orthogonal distances: standard ellipse of the centre" << std::endl;
    m_stream << Label("A posteriori std. dev. unit weight") << Significant(record.stdDev) << std::endl;
    m_stream << Label("Semi-major axis") << Significant(e.a) << std::endl;
    m_stream << Label("Semi-minor axis") << Significant(e.b) << std::endl;
    m_stream << Label("Major axis from +x (radians)") << Significant(e.angle) << std::endl;
    m_stream << Label("95% scale factor, a priori") << Significant(e.scaleAPriori) << std::endl;
    m_stream << Label("95% scale factor, a posteriori") << Significant(e.scaleAPosteriori) << std::endl;
}
