/*
 * Turns a report heading into four lines of UTF-8 text: file, figure with method, settings, and
 * time of the fit. The method and settings wording comes from helpers that other code can call
 * too.
 */
#include "document/ReportHeading.h"

#include <charconv>

#include "engine/FigureTable.h"

std::string MethodName(FitMethod method)
{
    return method == FitMethod::Orthogonal ? "orthogonal distances" : "condition equations";
}

std::string ShortestNumber(double value)
{
    char text[64];
    const std::to_chars_result written = std::to_chars(text, text + sizeof text, value);
    return std::string(text, written.ptr);
}

std::string SettingsText(const FitSettings& settings)
{
    // The literals break off after the Greek letter because a hex escape takes in every hex digit
    // that follows: "\x83" joined to "0" would be read as one escape.
    std::string text = "\xcf\x83" "0 = " + ShortestNumber(settings.aprioriSigma) + ", \xce\xb1 = " +
                       ShortestNumber(settings.alpha) + ", \xce\xb1" "0 = " + ShortestNumber(settings.alphaOutlier);
    if (settings.method == FitMethod::Condition)
        text += " (the condition method makes no tests)";
    return text;
}

std::vector<std::string> ReportHeadingLines(const ReportHeading& heading)
{
    const FigureInfo* figure = FindFigure(heading.shape);
    return {
        "Report of " + heading.file,
        std::string("Figure: ") + (figure != nullptr ? figure->name : "?") + ", method: " +
            MethodName(heading.settings.method),
        "Settings: " + SettingsText(heading.settings),
        "Fitted: " + heading.fitted,
    };
}
