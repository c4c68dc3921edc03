// libFuzzer target for halvemorrin-fit's arguments: the input is split at
// NUL bytes into an argument list. Whatever the list, ParseFitArguments must
// not crash, leak or hang, must give the same answer twice, and what it
// accepts must hold together: a fit names its files (standard input at most
// once, one file for --plot, --csv, --dxf and --report, each its own) with settings the fit can use (a sigma and
// significance levels with their critical values),
// a generator's values are within their ranges. A refusal says why in text
// that reaches the terminal quoted, and every argument, however odd, makes
// a valid JSON string.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cli/FitArguments.h"
#include "document/ConsoleText.h"
#include "cli/FitJson.h"
#include "engine/StatisticalTests.h"
#include "engine/FigureTable.h"
#include "tests/cli/StrictJson.h"

namespace {

void Require(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "command line fuzzer: %s\n", what);
        std::abort();
    }
}

std::vector<std::string> Arguments(const std::uint8_t* data, std::size_t size)
{
    constexpr std::size_t kMaxArguments = 64;
    std::vector<std::string> arguments(1);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] != 0) {
            arguments.back() += char(data[i]);
        } else if (arguments.size() < kMaxArguments) {
            arguments.emplace_back();
        }
    }
    return arguments;
}

bool Quiet(const std::string& shown)
{
    return std::none_of(shown.begin(), shown.end(), [](char c) {
        const unsigned char byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7F;
    });
}

void CheckFit(const FitRequest& fit, const std::vector<std::string>& arguments)
{
    Require(!fit.files.empty(), "a fit without a file");
    Require(std::count(fit.files.begin(), fit.files.end(), std::string("-")) <= 1, "standard input twice");
    for (const std::string& file : fit.files)
        Require(std::find(arguments.begin(), arguments.end(), file) != arguments.end(), "a file nobody named");
    Require(FindFigure(fit.shape) != nullptr, "no such figure");
    Require(ValidSigma(fit.settings.aprioriSigma), "a sigma the tests cannot use");
    Require(ValidSignificance(fit.settings.alpha), "an alpha the tests cannot use");
    Require(std::isfinite(ChiSquareUpperQuantile(1, fit.settings.alpha)), "an alpha without a critical value");
    Require(std::isfinite(OutlierCriticalValue(fit.settings.alphaOutlier)), "an alpha0 without a critical value");
    Require(fit.settings.IsValid(nullptr), "settings a fit cannot use");
    Require(fit.jobs >= 0 && fit.jobs <= 1024, "jobs out of range");
    Require((fit.plotFormat == PlotFormat::None) == fit.plotPath.empty(), "a plot without a format");
    Require(fit.plotFormat == PlotFormat::None || fit.files.size() == 1, "a plot of several files");
    Require((fit.csvPath.empty() && fit.dxfPath.empty()) || fit.files.size() == 1, "an export of several files");
    Require(fit.csvPath.empty() || (fit.csvPath != fit.dxfPath && fit.csvPath != fit.plotPath),
            "one file for two outputs");
    Require(fit.dxfPath.empty() || fit.dxfPath != fit.plotPath, "one file for two outputs");
    Require((fit.reportFormat == ReportFormat::None) == fit.reportPath.empty(), "a report file without a format");
    Require(fit.reportFormat == ReportFormat::None || fit.files.size() == 1, "a report file of several files");
    // A stack of sections: a list's circles or ellipses, and nothing that
    // draws or writes one fit.
    if (fit.sections.split != SectionsRequest::Split::None) {
        Require(fit.import && fit.shape != Line, "sections of a points file or of lines");
        Require(std::isfinite(fit.sections.tolerance) && fit.sections.tolerance >= 0, "a tolerance out of range");
        Require(fit.plotPath.empty() && fit.csvPath.empty() && fit.dxfPath.empty() && fit.reportPath.empty(),
                "an output of one fit beside sections");
    }
}

void CheckGenerate(const GenerateRequest& generate)
{
    const TestPointsSettings& settings = generate.settings;
    Require(FindFigure(settings.figure) != nullptr, "no such figure to generate");
    Require(settings.count >= 0 && settings.count <= TestPointsSettings::kMaxCount, "count out of range");
    Require(std::isfinite(generate.randomError) && generate.randomError >= 0, "a random error out of range");
    for (const double parameter : settings.parameters)
        Require(std::isfinite(parameter), "a parameter that is not finite");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::vector<std::string> arguments = Arguments(data, size);
    FitArguments command;
    std::string error;
    const bool parsed = ParseFitArguments(arguments, command, error);

    FitArguments again;
    std::string againError;
    Require(ParseFitArguments(arguments, again, againError) == parsed && againError == error,
            "a second parse answers otherwise");

    if (!parsed) {
        Require(!error.empty(), "a refusal without a reason");
        const std::string shown = ConsoleText(error);
        Require(Quiet(shown), "a control character reaches the terminal");
        Require(ConsoleText(shown) == shown, "quoted text still holds something to quote");
    } else if (command.mode == CommandMode::Fit) {
        CheckFit(command.fit, arguments);
        Require(again.fit.files == command.fit.files, "a second parse names other files");
    } else if (command.mode == CommandMode::Generate) {
        CheckGenerate(command.generate);
    }

    for (const std::string& argument : arguments)
        Require(StrictJson::Valid(JsonString(argument)), "an argument makes invalid JSON");
    return 0;
}
