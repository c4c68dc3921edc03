#pragma once

#include <string>
#include <vector>

// Where the document sends the adjustment report: the output pane's report
// list implements it. The document works without one (no main window), and
// then simply shows no report.
class ReportSink {
public:
    virtual ~ReportSink() = default;

    // Empties the report list.
    virtual void ClearReport() = 0;

    // Appends one line to the end of the report list and scrolls it towards
    // that line.
    virtual void AppendReportLine(const std::string& line) = 0;

    // A new fit's report begins: the lines appended from now on are its,
    // under `heading` (UTF-8 lines naming the file, the figure, the method
    // and the time), and the report shown before becomes an older one. An
    // empty heading says that no fit is current any more (no points). The
    // default shows no heading.
    virtual void BeginReport(const std::vector<std::string>& heading) { (void)heading; }

    // Appends several lines in order, as one change of the list. The default
    // appends them one at a time.
    virtual void AppendReportLines(const std::vector<std::string>& lines)
    {
        for (const auto& line : lines)
            AppendReportLine(line);
    }
};
