/*
 * Makes one fit's report in memory, as PDF or HTML bytes, and then hands them to SaveBytes in a
 * single call. A failure in either step returns false with a message that begins with the output
 * path.
 */
#include "cli/ReportFile.h"

#include <QByteArray>
#include <QDateTime>

#include "cli/GuiApplicationScope.h"
#include "document/ReportHeading.h"
#include "document/SaveFile.h"
#include "views/ReportDocument.h"

bool WriteReportFile(const std::string& path, ReportFormat format, const std::string& file,
                     const FitResult& result, const std::vector<double>& points, std::string& error)
{
    const GuiApplicationScope application;

    ReportInput input;
    input.heading.file = file == "-" ? "standard input" : file;
    input.heading.shape = result.Shape();
    input.heading.settings = result.Settings();
    input.heading.fitted =
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString();
    // The input only points at the caller's result and points, which outlive it because it is
    // local to this call.
    input.result = &result;
    input.points = &points;

    QString reason;
    const QByteArray bytes =
        ReportFileBytes(input, format == ReportFormat::Pdf ? ReportFileFormat::Pdf : ReportFileFormat::Html, reason);
    // No bytes at all is the sign of failure; returning here leaves `path` untouched.
    if (bytes.isEmpty()) {
        error = path + ": cannot make the report: " + reason.toStdString();
        return false;
    }
    const SaveFileResult saved = SaveBytes(path, std::string_view(bytes.constData(), std::size_t(bytes.size())));
    if (!saved.saved) {
        error = path + ": cannot write the report: " + saved.reason;
        return false;
    }
    return true;
}
