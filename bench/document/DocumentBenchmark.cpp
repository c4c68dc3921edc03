// The document's RunAdjustment on generated ellipse points, the report split
// into lines and handed to a report list included.
//
//   build/release/bench/document/document_bench
#include <benchmark/benchmark.h>

#include <sstream>

#include "document/CHalvemorrinDoc.h"
#include "document/PointsFile.h"
#include "document/ReportSink.h"
#include "document/TestPoints.h"

namespace {

class CollectingSink : public ReportSink {
public:
    void ClearReport() override { lines.clear(); }
    void AppendReportLine(const std::string& line) override { lines.push_back(line); }
    std::vector<std::string> lines;
};

void BM_RunAdjustmentEllipse(benchmark::State& state)
{
    TestPointsEllipse generator(0, 100, 50, 25, 0.5);
    generator.SetSeed(1);
    std::stringstream text;
    generator.Generate(std::int32_t(state.range(0)), text);

    CHalvemorrinDoc doc;
    CollectingSink sink;
    doc.SetReportSink(&sink);
    ReadPoints(text, doc.m_points);
    doc.m_shape = Ellipse;

    for (auto _ : state) {
        sink.ClearReport();
        doc.RunAdjustment();
        if (doc.m_solution.size() != 5)
            state.SkipWithError("no solution");
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.counters["report_lines"] = double(sink.lines.size());
}

} // namespace

BENCHMARK(BM_RunAdjustmentEllipse)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
