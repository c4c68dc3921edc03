#pragma once

#include <string>
#include <vector>

#include "document/ReportSink.h"

// The output pane's report list as the document sees it, without the shell
// (whose own tests check that the pane shows what it is given): the lines in
// the order they came.
class FakeReportSink : public ReportSink {
public:
    void ClearReport() override { m_lines.clear(); }
    void AppendReportLine(const std::string& line) override { m_lines.push_back(line); }

    const std::vector<std::string>& Lines() const { return m_lines; }
    int Count() const { return int(m_lines.size()); }

private:
    std::vector<std::string> m_lines;
};
