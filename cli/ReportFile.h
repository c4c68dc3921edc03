#pragma once

#include <string>
#include <vector>

#include "cli/FitArguments.h"
#include "engine/FitResult.h"

// --report: one fit's report as an HTML or a PDF file (views/ReportDocument.h),
// headed by `file` as it was named ("-" is "standard input") and the time
// now. The file is replaced only once the whole report is made, through the
// one save. Needs no display (as the plot). False with a message naming the
// file when it cannot be made or written.
bool WriteReportFile(const std::string& path, ReportFormat format, const std::string& file,
                     const FitResult& result, const std::vector<double>& points, std::string& error);
