#include "cli/FitArguments.h"

#include <algorithm>
#include <cctype>
#include <limits>
#include <map>
#include <string_view>

#include "document/DecimalText.h"
#include "document/IntegerText.h"
#include "engine/StatisticalTests.h"
#include "engine/FigureTable.h"

namespace {

std::string Lowercase(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// A whole argument as a decimal integer in [low, high]; no blanks, no "0x",
// an optional sign.
template <typename Integer>
bool ParseInteger(std::string_view text, Integer low, Integer high, Integer& value)
{
    Integer parsed = 0;
    std::size_t length = 0;
    if (ScanInteger(text, true, parsed, length) != IntegerScan::Ok || length != text.size())
        return false;
    if (parsed < low || parsed > high)
        return false;
    value = parsed;
    return true;
}

// A whole argument as a number, "." as the decimal point whatever the
// locale; the points file's rules.
bool ParseNumber(std::string_view text, double& value)
{
    return ScanWholeDouble(text, value) == DecimalScan::Ok;
}

// A number into one field of the fit's settings, taken only when the
// settings' own check accepts it; the settings stay as they were otherwise.
bool ParseSetting(std::string_view text, double FitSettings::*field, FitSettings& settings)
{
    FitSettings taken = settings;
    if (!ParseNumber(text, taken.*field) || !taken.IsValid(nullptr))
        return false;
    settings = taken;
    return true;
}

enum class Option {
    Shape, Verbosity, Json, Plot, Jobs, Method, Sigma, Alpha, AlphaOutlier,
    Generate, Count, Params, Error, Seed, Out,
    Help, Version, Report,
};

struct OptionInfo {
    Option option;
    bool takesValue;
    // Used only with --generate (true) or only without it (false); neither
    // for --help and --version.
    enum { FitOnly, GenerateOnly, Either } use;
};

const std::map<std::string, OptionInfo, std::less<>>& Options()
{
    static const std::map<std::string, OptionInfo, std::less<>> options = {
        {"shape", {Option::Shape, true, OptionInfo::FitOnly}},
        {"verbosity", {Option::Verbosity, true, OptionInfo::FitOnly}},
        {"json", {Option::Json, false, OptionInfo::FitOnly}},
        {"plot", {Option::Plot, true, OptionInfo::FitOnly}},
        {"jobs", {Option::Jobs, true, OptionInfo::FitOnly}},
        {"method", {Option::Method, true, OptionInfo::FitOnly}},
        {"sigma", {Option::Sigma, true, OptionInfo::FitOnly}},
        {"alpha", {Option::Alpha, true, OptionInfo::FitOnly}},
        {"alpha0", {Option::AlphaOutlier, true, OptionInfo::FitOnly}},
        {"generate", {Option::Generate, true, OptionInfo::Either}},
        {"count", {Option::Count, true, OptionInfo::GenerateOnly}},
        {"params", {Option::Params, true, OptionInfo::GenerateOnly}},
        {"error", {Option::Error, true, OptionInfo::GenerateOnly}},
        {"seed", {Option::Seed, true, OptionInfo::GenerateOnly}},
        {"out", {Option::Out, true, OptionInfo::GenerateOnly}},
        {"help", {Option::Help, false, OptionInfo::Either}},
        {"version", {Option::Version, false, OptionInfo::Either}},
        {"report", {Option::Report, true, OptionInfo::FitOnly}},
    };
    return options;
}

// More threads than this would only wait on each other.
constexpr std::int32_t kMaxJobs = 1024;

bool Fail(std::string& error, std::string message)
{
    error = std::move(message);
    return false;
}

bool ParseParameters(const std::string& text, double (&parameters)[5], std::string& error)
{
    const std::string problem =
        "--params takes 1 to 5 numbers separated by commas, e.g. 0,100,50,25,0.5; got \"" + text + "\"";
    std::size_t start = 0;
    int index = 0;
    for (;;) {
        const std::size_t comma = text.find(',', start);
        const std::string_view item =
            std::string_view(text).substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (index == 5 || !ParseNumber(item, parameters[index]))
            return Fail(error, problem);
        ++index;
        if (comma == std::string::npos)
            return true;
        start = comma + 1;
    }
}

bool ApplyValue(Option option, const std::string& name, const std::string& value, FitArguments& command,
                std::string& error)
{
    FitRequest& fit = command.fit;
    GenerateRequest& generate = command.generate;
    switch (option) {
    case Option::Shape:
    case Option::Generate: {
        const auto shape = FigureFromKey(value);
        if (!shape)
            return Fail(error, "--" + name + " takes line, circle or ellipse, not \"" + value + "\"");
        if (option == Option::Shape)
            fit.shape = *shape;
        else
            generate.settings.figure = *shape;
        return true;
    }
    case Option::Verbosity:
        if (!ParseInteger<std::int32_t>(value, std::numeric_limits<std::int32_t>::min(),
                                        std::numeric_limits<std::int32_t>::max(), fit.verbosity))
            return Fail(error, "--verbosity takes a whole number, not \"" + value + "\"");
        return true;
    case Option::Plot: {
        const std::string lower = Lowercase(value);
        const auto endsWith = [&lower](std::string_view suffix) {
            return lower.size() > suffix.size() &&
                   lower.compare(lower.size() - suffix.size(), suffix.size(), suffix) == 0;
        };
        if (endsWith(".png"))
            fit.plotFormat = PlotFormat::Png;
        else if (endsWith(".svg"))
            fit.plotFormat = PlotFormat::Svg;
        else if (endsWith(".pdf"))
            fit.plotFormat = PlotFormat::Pdf;
        else
            return Fail(error, "--plot needs a file name ending in .png, .svg or .pdf, not \"" + value + "\"");
        fit.plotPath = value;
        return true;
    }
    case Option::Jobs:
        if (!ParseInteger<std::int32_t>(value, 1, kMaxJobs, fit.jobs))
            return Fail(error, "--jobs takes a whole number from 1 to " + std::to_string(kMaxJobs) + ", not \"" +
                                   value + "\"");
        return true;
    case Option::Method: {
        const std::string lower = Lowercase(value);
        if (lower == "condition")
            fit.settings.method = FitMethod::Condition;
        else if (lower == "orthogonal")
            fit.settings.method = FitMethod::Orthogonal;
        else
            return Fail(error, "--method takes condition or orthogonal, not \"" + value + "\"");
        return true;
    }
    case Option::Sigma:
        if (!ParseSetting(value, &FitSettings::aprioriSigma, fit.settings))
            return Fail(error, "--sigma takes a standard deviation greater than 0, not \"" + value + "\"");
        return true;
    case Option::Alpha:
        if (!ParseSetting(value, &FitSettings::alpha, fit.settings))
            return Fail(error, "--alpha takes a significance between 0 and 1 (such as 0.05), not \"" + value + "\"");
        return true;
    case Option::AlphaOutlier:
        if (!ParseSetting(value, &FitSettings::alphaOutlier, fit.settings))
            return Fail(error,
                        "--alpha0 takes a significance between 0 and 1 (such as 0.001), not \"" + value + "\"");
        return true;
    case Option::Count:
        if (!ParseInteger<std::int32_t>(value, 0, TestPointsSettings::kMaxCount, generate.settings.count))
            return Fail(error, "--count takes a whole number of points from 0 to " +
                                   std::to_string(TestPointsSettings::kMaxCount) + ", not \"" + value + "\"");
        return true;
    case Option::Params:
        return ParseParameters(value, generate.settings.parameters, error);
    case Option::Error:
        if (!ParseNumber(value, generate.randomError) || generate.randomError < 0)
            return Fail(error, "--error takes a number, 0 or more, not \"" + value + "\"");
        return true;
    case Option::Seed: {
        std::uint32_t seed = 0;
        if (!ParseInteger<std::uint32_t>(value, 0, std::numeric_limits<std::uint32_t>::max(), seed))
            return Fail(error, "--seed takes a whole number from 0 to " +
                                   std::to_string(std::numeric_limits<std::uint32_t>::max()) + ", not \"" + value +
                                   "\"");
        generate.seed = seed;
        return true;
    }
    case Option::Out:
        if (value.empty())
            return Fail(error, "--out needs a file name");
        generate.outPath = value;
        return true;
    case Option::Report: {
        const std::string lower = Lowercase(value);
        if (lower == "html")
            fit.reportFormat = ReportFormat::Html;
        else if (lower == "pdf")
            fit.reportFormat = ReportFormat::Pdf;
        else
            return Fail(error, "--report takes html or pdf and a file name, not \"" + value + "\"");
        return true;
    }
    case Option::Json:
    case Option::Help:
    case Option::Version:
        break;
    }
    return true;
}

} // namespace

bool ParseFitArguments(const std::vector<std::string>& arguments, FitArguments& command, std::string& error)
{
    command = FitArguments();

    // --help and --version answer whatever else was given.
    for (const std::string& argument : arguments) {
        if (argument == "--")
            break;
        if (argument == "--help") {
            command.mode = CommandMode::Help;
            return true;
        }
        if (argument == "--version") {
            command.mode = CommandMode::Version;
            return true;
        }
    }

    std::vector<std::string> files;
    std::string fitOnly;       // the first option that needs fit mode
    std::string generateOnly;  // the first option that needs --generate
    bool generate = false;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (optionsEnded || argument == "-" || argument.empty() || argument[0] != '-') {
            files.push_back(argument);
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        if (argument.compare(0, 2, "--") != 0)
            return Fail(error, "unknown option \"" + argument + "\"");

        const std::size_t equals = argument.find('=');
        const std::string name = argument.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
        const auto found = Options().find(name);
        if (found == Options().end())
            return Fail(error, "unknown option \"--" + name + "\"");
        const OptionInfo& info = found->second;

        std::string value;
        if (info.takesValue) {
            if (equals != std::string::npos) {
                value = argument.substr(equals + 1);
            } else if (i + 1 < arguments.size()) {
                value = arguments[++i];
            } else {
                return Fail(error, "--" + name + " needs a value");
            }
        } else if (equals != std::string::npos) {
            return Fail(error, "--" + name + " takes no value");
        }

        if (info.option == Option::Json)
            command.fit.json = true;
        if (info.option == Option::Generate)
            generate = true;
        if (info.use == OptionInfo::FitOnly && fitOnly.empty())
            fitOnly = "--" + name;
        if (info.use == OptionInfo::GenerateOnly && generateOnly.empty())
            generateOnly = "--" + name;
        if (!ApplyValue(info.option, name, value, command, error))
            return false;
        // --report's second value: the file it writes.
        if (info.option == Option::Report) {
            if (i + 1 >= arguments.size() || arguments[i + 1].empty())
                return Fail(error, "--report needs a file name after its format: --report html|pdf OUT");
            command.fit.reportPath = arguments[++i];
        }
    }

    if (generate) {
        command.mode = CommandMode::Generate;
        if (!fitOnly.empty())
            return Fail(error, fitOnly + " cannot be used with --generate");
        if (!files.empty())
            return Fail(error, "--generate reads no points file (\"" + files.front() +
                                   "\"); use --out to name the file to write");
        return true;
    }

    command.mode = CommandMode::Fit;
    if (!generateOnly.empty())
        return Fail(error, generateOnly + " can only be used with --generate");
    if (files.empty())
        return Fail(error, "no points file given (use - for standard input)");
    if (std::count(files.begin(), files.end(), std::string("-")) > 1)
        return Fail(error, "standard input (-) can be read only once");
    if (files.size() > 1 && command.fit.plotFormat != PlotFormat::None)
        return Fail(error, "--plot draws one fit: give one points file with it");
    if (files.size() > 1 && command.fit.reportFormat != ReportFormat::None)
        return Fail(error, "--report writes one fit's report: give one points file with it");
    command.fit.files = std::move(files);
    return true;
}

const std::string& UsageText()
{
    static const std::string text =
        "Usage: halvemorrin-fit [--shape line|circle|ellipse] [--verbosity N] [--json]\n"
        "                       [--method condition|orthogonal] [--sigma S] [--alpha A]\n"
        "                       [--alpha0 A] [--plot OUT.png|OUT.svg|OUT.pdf] [--jobs N]\n"
        "                       [--report html|pdf OUT] FILE...\n"
        "       halvemorrin-fit --generate line|circle|ellipse [--count N]\n"
        "                       [--params P1,P2,P3,P4,P5] [--error E] [--seed S]\n"
        "                       [--out FILE]\n"
        "       halvemorrin-fit --help | --version\n"
        "\n"
        "Fits a line, a circle or an ellipse to the points in FILE (a points file, or -\n"
        "for standard input) by least-squares adjustment and writes the adjustment\n"
        "report to standard output. Several files are fitted one by one, their\n"
        "results in the order given: each report after a line \"==> FILE <==\", or\n"
        "with --json one object per line, with the key \"file\".\n"
        "\n"
        "  --shape S        the figure to fit: line (the default), circle or ellipse\n"
        "  --verbosity N    report detail: 0 the unknowns only, 1 (the default) the\n"
        "                   checks, statistics and solution, 2 and 3 more of the\n"
        "                   iterations; below 0 only a \"No solution.\" line, if any\n"
        "  --json           write one JSON object with the solution, the statistics,\n"
        "                   residuals, adjusted points and the report lines instead\n"
        "  --method M       condition (the default): the classic condition\n"
        "                   equations; orthogonal: the orthogonal-distance adjustment\n"
        "                   of both coordinates, with the precision of the unknowns,\n"
        "                   a global test and an outlier test of every point\n"
        "  --sigma S        the a priori standard deviation of a coordinate, in the\n"
        "                   points' units (default 1): the standardized residuals'\n"
        "                   and the orthogonal method's tests'\n"
        "  --alpha A        the significance of the global test (default 0.05)\n"
        "  --alpha0 A       the significance of the outlier test of each point\n"
        "                   (default 0.001)\n"
        "  --plot OUT       also draw the plot into OUT, an 800 x 600 PNG, SVG or PDF\n"
        "                   (one FILE only)\n"
        "  --jobs N         fit N files at the same time (default: one per core the\n"
        "                   process may use)\n"
        "  --report F OUT   also write the fit's report as a file: F is html or pdf;\n"
        "                   heading, plot, unknowns, tests, points and the text\n"
        "                   report (one FILE only)\n"
        "\n"
        "  --generate S     write test points around a line, circle or ellipse instead\n"
        "  --count N        how many points, 0 to 10000000 (default 20)\n"
        "  --params P,...   up to five figure parameters (default 0,100,50,25,0.5):\n"
        "                   line: gradient, Y-intercept; circle: centre x, centre y,\n"
        "                   radius; ellipse: centre x, centre y, semi-major axis,\n"
        "                   semi-minor axis, rotation in radians\n"
        "  --error E        the random error: y gets noise in [-E/2, E/2) (default 1)\n"
        "  --seed S         start the random numbers from S, so the points repeat\n"
        "                   (default: the time in seconds)\n"
        "  --out FILE       write the points to FILE instead of standard output\n"
        "\n"
        "Exit status: 0 a solution was found (or the points were written), 1 \"No\n"
        "solution.\", 2 a usage error or a file that cannot be read, written or is\n"
        "not a points file; for several files the worst of theirs.\n";
    return text;
}
