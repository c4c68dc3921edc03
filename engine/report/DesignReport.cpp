// The report's lines of held values and tests of design values: after
// everything the adjustment itself reports.
#include <cmath>
#include <ostream>
#include <string>

#include "engine/FigureTable.h"
#include "engine/report/ReportWriter.h"

namespace {

// The padded label of the report's value lines.
std::string Label(std::string label)
{
    if (label.size() < 35)
        label.resize(35, ' ');
    else
        label += ' ';
    return label;
}

} // namespace

void ReportWriter::HeldAndDesignTests(std::ostream& stream, std::int32_t verbosity, FitShape shape,
                                      const DesignValues& values, const std::vector<DesignTest>& tests)
{
    const FigureInfo* figure = FindFigure(shape);
    if (verbosity < 1 || figure == nullptr)
        return;
    stream.precision(6);
    stream.setf(std::ios::fixed, std::ios::floatfield);
    if (values.HeldCount() > 0) {
        stream << "***********************************" << std::endl;
        stream << "Held unknowns (standard deviation 0)" << std::endl;
        for (int j = 0; j < DesignValues::kSize; ++j)
            if (values.held[j] && DesignKey(shape, j) != nullptr)
                stream << Label("Held " + DesignValueName(shape, j)) << *values.held[j] << std::endl;
    }
    if (tests.empty())
        return;
    stream << "***********************************" << std::endl;
    stream << "Tests of design values" << std::endl;
    for (const DesignTest& test : tests) {
        if (test.unknown == DesignTest::kRound) {
            stream << "Test of a = b: would a circle do" << std::endl;
            stream << Label("Difference a - b") << test.difference << std::endl;
            stream << Label("Std. dev. of the difference") << test.stdDev << std::endl;
            stream << Label("t statistic") << test.t << std::endl;
            stream << Label("t critical value") << test.tCritical << std::endl;
            stream << Label("F statistic of the circle") << test.f << std::endl;
            stream << Label("F critical value") << test.fCritical << std::endl;
            stream << "Test of a = b                      ***" << (test.rejected ? "FAILS***" : "PASSES***")
                   << std::endl;
            continue;
        }
        stream << Label("Design value " + DesignValueName(shape, test.unknown)) << test.value << std::endl;
        stream << Label("Difference") << test.difference << std::endl;
        stream << Label("Std. dev. of the difference") << test.stdDev << std::endl;
        stream << Label("t statistic") << test.t << std::endl;
        stream << Label("t critical value") << test.tCritical << std::endl;
        stream << Label("F statistic of holding it") << test.f << std::endl;
        stream << Label("F critical value") << test.fCritical << std::endl;
        stream << "Test of the design value           ***" << (test.rejected ? "FAILS***" : "PASSES***")
               << std::endl;
    }
}
