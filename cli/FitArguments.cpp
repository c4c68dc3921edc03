/*
 * Turns the command line into a FitArguments, or returns false with a message in `error`.
 * ParseFitArguments looks for --help and --version first, then walks the arguments once: Options()
 * tells whether a name takes a value and in which mode it may stand, and ApplyValue stores the
 * value in the fit's or the generator's request. What depends on a later argument waits until the
 * walk is over: the seed, whose range differs by mode, and --hold and --test, whose names depend
 * on --shape. The checks across options come last, and the first problem met ends the parsing.
 */
#include "cli/FitArguments.h"

#include <algorithm>
#include <cctype>
#include <limits>
#include <map>
#include <optional>
#include <string_view>
#include <utility>

#include "document/DecimalText.h"
#include "document/IntegerText.h"
#include "engine/OutlierCriterion.h"
#include "engine/StatisticalTests.h"
#include "engine/FigureTable.h"

namespace {

std::string Lowercase(std::string text)
{
    // std::tolower is undefined for negative values other than EOF, so the bytes go through
    // unsigned char; a byte above 127 would otherwise be negative where char is signed.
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
    // The scan may stop early: comparing its length with the text's refuses "12x", of which just
    // "12" was read.
    if (ScanInteger(text, true, parsed, length) != IntegerScan::Ok || length != text.size())
        return false;
    if (parsed < low || parsed > high)
        return false;
    // Written only after both checks, so callers may pass a field of the request directly: a
    // refused argument leaves it as it was.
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
    // The pointer to member lets one function serve --sigma, --alpha, --alpha0, --power and
    // --inlier-threshold. IsValid is called on a complete FitSettings, hence a copy of the whole
    // with one field changed.
    FitSettings taken = settings;
    // No reason is asked for (nullptr), since each caller writes its own message naming its
    // option.
    if (!ParseNumber(text, taken.*field) || !taken.IsValid(nullptr))
        return false;
    settings = taken;
    return true;
}

// What the code switches on once a name has been looked up. A new option needs a value here, a row
// in Options() and a case in ApplyValue.
enum class Option {
    Shape, Verbosity, Json, Plot, Jobs, Method, Sigma, Alpha, AlphaOutlier,
    Import, Columns,
    Csv, Dxf,
    OutlierTestKind, Power,
    Generate, Count, Params, Error, Seed, Out,
    Help, Version,
    Hold, Test,
    // Robust estimation against gross errors.
    Robust, Reweight, InlierThreshold,
    Report,
    // A stack of sections and the axis through their centres.
    Sections,
    // Angle units.
    Angles,
    // Variance components by group.
    VarianceComponents,
};

// What the walk must know before it looks at a value: whether to consume one, and which mode the
// option belongs to.
struct OptionInfo {
    Option option;
    bool takesValue;
    // Used only with --generate (true) or only without it (false); neither
    // for --help and --version.
    enum { FitOnly, GenerateOnly, Either } use;
};

// The options by name, without the leading dashes. The lookup is exact, so "--Shape" is unknown
// although many values are read in either case.
const std::map<std::string, OptionInfo, std::less<>>& Options()
{
    // Built at the first call and shared by later ones, so the iterators and references the parser
    // takes from it stay valid.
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
        {"import", {Option::Import, false, OptionInfo::FitOnly}},
        {"columns", {Option::Columns, true, OptionInfo::FitOnly}},
        {"csv", {Option::Csv, true, OptionInfo::FitOnly}},
        {"dxf", {Option::Dxf, true, OptionInfo::FitOnly}},
        {"outlier-test", {Option::OutlierTestKind, true, OptionInfo::FitOnly}},
        {"power", {Option::Power, true, OptionInfo::FitOnly}},
        {"generate", {Option::Generate, true, OptionInfo::Either}},
        {"count", {Option::Count, true, OptionInfo::GenerateOnly}},
        {"params", {Option::Params, true, OptionInfo::GenerateOnly}},
        {"error", {Option::Error, true, OptionInfo::GenerateOnly}},
        // The generator's seed with --generate, the robust estimation's without.
        {"seed", {Option::Seed, true, OptionInfo::Either}},
        {"out", {Option::Out, true, OptionInfo::GenerateOnly}},
        {"help", {Option::Help, false, OptionInfo::Either}},
        {"version", {Option::Version, false, OptionInfo::Either}},
        {"hold", {Option::Hold, true, OptionInfo::FitOnly}},
        {"test", {Option::Test, true, OptionInfo::FitOnly}},
        {"robust", {Option::Robust, true, OptionInfo::FitOnly}},
        {"reweight", {Option::Reweight, true, OptionInfo::FitOnly}},
        {"inlier-threshold", {Option::InlierThreshold, true, OptionInfo::FitOnly}},
        {"report", {Option::Report, true, OptionInfo::FitOnly}},
        {"sections", {Option::Sections, true, OptionInfo::FitOnly}},
        {"angles", {Option::Angles, true, OptionInfo::FitOnly}},
        {"variance-components", {Option::VarianceComponents, false, OptionInfo::FitOnly}},
    };
    return options;
}

// More threads than this would only wait on each other.
constexpr std::int32_t kMaxJobs = 1024;

// Stores the message and returns false, so that a caller can report a problem and leave in one
// statement.
bool Fail(std::string& error, std::string message)
{
    error = std::move(message);
    return false;
}

// Fills the parameters from the front; those beyond the last number given keep the values they
// had.
bool ParseParameters(const std::string& text, double (&parameters)[5], std::string& error)
{
    const std::string problem =
        "--params takes 1 to 5 numbers separated by commas, e.g. 0,100,50,25,0.5; got \"" + text + "\"";
    std::size_t start = 0;
    int index = 0;
    // With "0,100" the first pass finds the comma at 1, reads "0" and goes on at 2; the second
    // finds no comma, reads "100" to the end and returns with two parameters set.
    for (;;) {
        const std::size_t comma = text.find(',', start);
        const std::string_view item =
            std::string_view(text).substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        // The index is tested first: a sixth number is refused before parameters[5], past the end
        // of the array, could be touched.
        if (index == 5 || !ParseNumber(item, parameters[index]))
            return Fail(error, problem);
        ++index;
        if (comma == std::string::npos)
            return true;
        start = comma + 1;
    }
}

// --columns id,x,y,z: the names of a list's columns in order, of which
// those of x and y, the point's name, precision, group and use flag are
// read (under the names a heading may give them) and the others skipped.
bool ParseColumns(const std::string& text, PointListOptions& options, std::string& error)
{
    const std::string problem = "--columns takes the names of the columns separated by commas, x and y among "
                                "them, e.g. id,x,y,z; got \"" + text + "\"";
    // -1 stands for a column not named; positions count from 0.
    int x = -1;
    int y = -1;
    int z = -1;
    int group = -1;
    std::size_t start = 0;
    // The index goes up for skipped columns too, as it is the position in the file's rows:
    // "id,x,y,z" gives x = 1, y = 2 and z = 3.
    for (int index = 0;; ++index) {
        const std::size_t comma = text.find(',', start);
        const std::string name = Lowercase(text.substr(start, comma == std::string::npos ? std::string::npos
                                                                                          : comma - start));
        // Refuses "x,,y" as well as a trailing comma, as in "x,y,", whose last name is empty. To
        // skip a column, give it a name that means nothing here.
        if (name.empty())
            return Fail(error, problem);
        const bool isX = name == "x" || name == "easting" || name == "east" || name == "e";
        const bool isY = name == "y" || name == "northing" || name == "north" || name == "n";
        // The check is by meaning and not by spelling: "x,easting,y" names the x column twice.
        if ((isX && x >= 0) || (isY && y >= 0))
            return Fail(error, "--columns names the " + std::string(isX ? "x" : "y") + " column twice: \"" + text +
                                   "\"");
        if (isX)
            x = index;
        if (isY)
            y = index;
        // A stack's sections: the height and the group, kept when asked for.
        if (IsHeightHeading(name) && z < 0)
            z = index;
        // The first group heading counts here, as the first height heading does above; this step
        // does not refuse a second one.
        if (IsGroupHeading(name) && group < 0)
            group = index;
        // What the points carry beside x and y: names, precision, groups
        // and use flags.
        if (int* column = DataColumnFor(name, options.chosenData, options.chosenPrecision)) {
            // DataColumnFor gave a pointer to the place for this column's position; null means the
            // name is none of these. A position of 0 or more there counts as already taken.
            if (*column >= 0)
                return Fail(error, "--columns names the " + name + " column twice: \"" + text + "\"");
            *column = index;
        }
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    // Checked after the whole list, since x and y may stand anywhere in it.
    if (x < 0 || y < 0)
        return Fail(error, problem);
    // An empty text means that the precision columns named go together.
    const std::string precision = PrecisionColumnsProblem(options.chosenPrecision);
    if (!precision.empty())
        return Fail(error, "--columns: " + precision + ": \"" + text + "\"");
    // These four positions are handed over together, once the whole list has been accepted.
    options.xColumn = x;
    options.yColumn = y;
    options.zColumn = z;
    options.groupColumn = group;
    return true;
}

// The generator's seed, 0 ... 2^32 - 1.
bool ParseGenerateSeed(const std::string& value, GenerateRequest& generate, std::string& error)
{
    std::uint32_t seed = 0;
    if (!ParseInteger<std::uint32_t>(value, 0, std::numeric_limits<std::uint32_t>::max(), seed))
        return Fail(error, "--seed takes a whole number from 0 to " +
                               std::to_string(std::numeric_limits<std::uint32_t>::max()) + ", not \"" + value + "\"");
    generate.seed = seed;
    return true;
}

// The robust estimation's seed, 0 ... 2^64 - 1.
bool ParseRobustSeed(const std::string& value, FitRequest& fit, std::string& error)
{
    std::uint64_t seed = 0;
    if (!ParseInteger<std::uint64_t>(value, 0, std::numeric_limits<std::uint64_t>::max(), seed))
        return Fail(error, "--seed takes a whole number from 0 to " +
                               std::to_string(std::numeric_limits<std::uint64_t>::max()) + ", not \"" + value + "\"");
    fit.settings.seed = seed;
    return true;
}

// The values of --robust, --reweight and --inlier-threshold, the three options ApplyValue sends
// here.
bool ApplyRobustValue(Option option, const std::string& value, FitRequest& fit, std::string& error)
{
    if (option == Option::Robust) {
        const std::string key = Lowercase(value);
        if (key == "msac" || key == "lmeds" || key == "none") {
            // "none" is a value of its own, so a later option can take back an earlier one:
            // "--robust msac --robust none" ends without a robust method.
            fit.settings.robust = key == "msac" ? RobustMethod::Msac : key == "lmeds" ? RobustMethod::Lmeds : RobustMethod::None;
            return true;
        }
        return Fail(error, "--robust takes msac, lmeds or none, not \"" + value + "\"");
    }
    if (option == Option::Reweight) {
        const std::string key = Lowercase(value);
        if (key == "huber" || key == "danish" || key == "none") {
            fit.settings.reweight =
                key == "huber" ? Reweighting::Huber : key == "danish" ? Reweighting::Danish : Reweighting::None;
            return true;
        }
        return Fail(error, "--reweight takes huber, danish or none, not \"" + value + "\"");
    }
    // What remains is --inlier-threshold; another option sent here without a branch of its own
    // would be read as one.
    if (!ParseSetting(value, &FitSettings::robustThreshold, fit.settings))
        return Fail(error, "--inlier-threshold takes a distance, 0 (automatic) or more, not \"" + value + "\"");
    return true;
}

// Stores one option's value in the request it belongs to. `name` is the option as looked up,
// needed for the messages of cases that two options share. Repeating an option such as --method
// replaces its earlier value. Options whose work is done in ParseFitArguments pass through and
// return true.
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
        // --shape and --generate take the same figures but set different requests, so one does not
        // change the other's figure.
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
        // Lowercased for the comparison alone: "Plan.PNG" is taken as a PNG, while the path is
        // stored as typed because file names may be case-sensitive.
        const std::string lower = Lowercase(value);
        const auto endsWith = [&lower](std::string_view suffix) {
            // Strictly longer than the suffix, so a bare ".png" is refused as having no name
            // before its ending. The test also keeps the subtraction in the next line from
            // wrapping below zero.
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
    case Option::Columns:
        // Naming columns implies --import, which need not be given as well.
        fit.import = true;
        return ParseColumns(value, fit.listOptions, error);
    case Option::Csv:
    case Option::Dxf:
        // "--csv=" can bring an empty value. An empty path means "not asked for" in the later
        // checks, so the option would otherwise be dropped without a word.
        if (value.empty())
            return Fail(error, "--" + name + " needs a file name");
        (option == Option::Csv ? fit.csvPath : fit.dxfPath) = value;
        return true;
    case Option::OutlierTestKind: {
        const std::string lower = Lowercase(value);
        // The accepted words come from OutlierTestKey, but the error message lists them by hand: a
        // new test has to be added to both this array and the message.
        const OutlierTest kinds[] = {OutlierTest::Baarda, OutlierTest::Pope, OutlierTest::Sidak};
        for (const OutlierTest kind : kinds)
            if (lower == OutlierTestKey(kind)) {
                fit.settings.outlierTest = kind;
                return true;
            }
        return Fail(error, "--outlier-test takes baarda, pope or sidak, not \"" + value + "\"");
    }
    case Option::Power:
        if (!ParseSetting(value, &FitSettings::power, fit.settings))
            return Fail(error, "--power takes a probability between 0 and 1 (such as 0.80), not \"" + value + "\"");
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
    case Option::Seed:
        // Its range depends on the mode: checked once the mode is known.
        return true;
    case Option::Robust:
    case Option::Reweight:
    case Option::InlierThreshold:
        return ApplyRobustValue(option, value, fit, error);
    case Option::Out:
        // Refused for the same reason as an empty --csv path: the option was given, but names
        // nothing.
        if (value.empty())
            return Fail(error, "--out needs a file name");
        generate.outPath = value;
        return true;
    case Option::Report: {
        // Only the format is read here. The file name is a second argument, which
        // ParseFitArguments takes after this call returns.
        const std::string lower = Lowercase(value);
        if (lower == "html")
            fit.reportFormat = ReportFormat::Html;
        else if (lower == "pdf")
            fit.reportFormat = ReportFormat::Pdf;
        else
            return Fail(error, "--report takes html or pdf and a file name, not \"" + value + "\"");
        return true;
    }
    case Option::Sections:
        return ParseSectionsValue(value, fit.sections, error);
    case Option::Angles:
        // The optional stays empty unless --angles is given; the check that --json goes with it
        // relies on that.
        fit.angles = AngleUnitFromKey(value);
        if (!fit.angles)
            return Fail(error, "--angles takes rad, deg or gon, not \"" + value + "\"");
        return true;
    case Option::VarianceComponents:
        fit.settings.varianceComponents = true;
        return true;
    // --json and --import are set in the walk itself. --help and --version do not get here: the
    // bare words return before the walk, and "--help=x" is refused for its value.
    case Option::Json:
    case Option::Import:
    case Option::Help:
    case Option::Version:
    // Read once the figure is known (ApplyDesignValues).
    case Option::Hold:
    case Option::Test:
        break;
    }
    return true;
}

// Held values and tests of design values: "--hold r=4", "--test xc=5,yc=3"
// for the figure of --shape, wherever that stands. Repeated, they add up;
// the last value of one unknown counts.
bool ApplyDesignValues(bool hold, const std::string& text, FitRequest& fit, std::string& error)
{
    const std::string option = hold ? "--hold" : "--test";
    // The figure decides which names are known, so this runs after the walk, when --shape is
    // final.
    const FigureInfo* figure = FindFigure(fit.shape);
    // The figure's unknowns, listed for the error message. DesignKey gives null at positions the
    // figure does not use, and those are left out.
    std::string names;
    for (int j = 0; figure != nullptr && j < DesignValues::kSize; ++j)
        if (DesignKey(fit.shape, j) != nullptr)
            names += std::string(j == 0 ? "" : ", ") + DesignKey(fit.shape, j);
    // Just the entry of the chosen figure is touched. Within it an unknown is either held or
    // tested: storing it in one list resets it in the other, so "--hold r=4 --test r=5" leaves r
    // tested at 5 and no longer held.
    DesignValues& values = fit.settings.designValues[fit.shape];
    std::size_t start = 0;
    for (;;) {
        // "xc=5,yc=3" is read as "xc=5", then as "yc=3" from position 5.
        const std::size_t comma = text.find(',', start);
        const std::string item = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        const std::size_t equals = item.find('=');
        double value = 0;
        // The ellipse's a = b: a test of whether a circle would do.
        const std::string lowered = Lowercase(item);
        if (lowered == "a=b" || lowered == "b=a") {
            // Looked at before the general NAME=VALUE form, which would try to read "b" as a
            // number and report the wrong problem.
            if (hold || fit.shape != Ellipse)
                return Fail(error, option + " a=b: the test of a = b is an ellipse's (--shape ellipse, --test "
                                            "a=b); to hold the semi-axes equal, fit a circle");
            values.testRound = true;
            if (comma == std::string::npos)
                break;
            start = comma + 1;
            continue;
        }
        if (equals == std::string::npos || !ParseNumber(std::string_view(item).substr(equals + 1), value))
            return Fail(error, option + " takes NAME=VALUE, several separated by commas (such as r=4 or "
                                        "xc=5,yc=3), not \"" + text + "\"");
        // Compared in lower case, while the message below quotes the name as typed.
        const std::string name = Lowercase(item.substr(0, equals));
        const std::optional<int> index = DesignIndex(fit.shape, name);
        if (!index)
            return Fail(error, option + ": the " + std::string(figure->key) + " has no unknown \"" +
                                   item.substr(0, equals) + "\" (its unknowns are " + names +
                                   "; --shape chooses the figure)");
        (hold ? values.held : values.tested)[std::size_t(*index)] = value;
        (hold ? values.tested : values.held)[std::size_t(*index)].reset();
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    std::string why;
    FitSettings::Field at = FitSettings::Field::None;
    // A copy, because the method set for this check must not reach the real settings.
    FitSettings check = fit.settings;
    // The method may still follow; it is checked once all is read.
    check.method = FitMethod::Orthogonal;
    // A complaint about another field is not this option's to report, so it is passed over.
    // Checking after each --hold or --test lets the message name the option that brought the bad
    // value.
    if (!check.IsValid(&why, &at) && at == FitSettings::Field::DesignValues)
        return Fail(error, option + " " + text + ": " + why);
    return true;
}

} // namespace

// On false the command may be partly filled and is not meant for use. On true its mode tells which
// part counts: the fit's, the generator's, or neither for help and version.
bool ParseFitArguments(const std::vector<std::string>& arguments, FitArguments& command, std::string& error)
{
    // Starts from the defaults, so a command used before carries nothing over.
    command = FitArguments();

    // --help and --version answer whatever else was given.
    for (const std::string& argument : arguments) {
        // What follows "--" is a file name, even if it reads "--help".
        if (argument == "--")
            break;
        // This pass does not know which arguments are values, so "--csv --help" shows the help
        // too.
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
    // Their order matters, since a later value replaces an earlier one for the same unknown.
    std::vector<std::pair<bool, std::string>> designValues;  // --hold (true) and --test, in order
    // The first is enough for the message. It is noted and not refused at once, because --generate
    // may still follow.
    std::string fitOnly;       // the first option that needs fit mode
    std::string generateOnly;  // the first option that needs --generate
    bool generate = false;
    bool optionsEnded = false;
    // An optional tells "no --seed", which keeps the default, from "--seed=", which is refused for
    // its empty value.
    std::optional<std::string> seed; // the last --seed
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // A lone "-" is standard input and counts as a file. Files and options may be mixed in any
        // order until "--".
        if (optionsEnded || argument == "-" || argument.empty() || argument[0] != '-') {
            files.push_back(argument);
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        // A single dash before anything else is refused, as in "-x". Negative numbers are not
        // caught here: as values they are consumed along with their option.
        if (argument.compare(0, 2, "--") != 0)
            return Fail(error, "unknown option \"" + argument + "\"");

        const std::size_t equals = argument.find('=');
        // The first "=" divides name and value: in "--shape=line" it is at 7, which leaves five
        // characters, "shape". "--hold=r=4" thus gives the name "hold" and the value "r=4".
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
                // Takes the next argument whatever it begins with, so "--params -5,3" works;
                // stepping i keeps it from being read again as an option or a file.
                value = arguments[++i];
            } else {
                return Fail(error, "--" + name + " needs a value");
            }
        } else if (equals != std::string::npos) {
            return Fail(error, "--" + name + " takes no value");
        }

        if (info.option == Option::Json)
            command.fit.json = true;
        if (info.option == Option::Import)
            command.fit.import = true;
        // Kept as text for now; the names can be checked only when the figure is known.
        if (info.option == Option::Hold || info.option == Option::Test)
            designValues.emplace_back(info.option == Option::Hold, value);
        if (info.option == Option::Generate)
            generate = true;
        if (info.use == OptionInfo::FitOnly && fitOnly.empty())
            fitOnly = "--" + name;
        if (info.use == OptionInfo::GenerateOnly && generateOnly.empty())
            generateOnly = "--" + name;
        if (info.option == Option::Seed)
            seed = value;
        if (!ApplyValue(info.option, name, value, command, error))
            return false;
        // --report's second value: the file it writes.
        if (info.option == Option::Report) {
            // The file name is taken from the next argument in the "--report=html out.html" form
            // too.
            if (i + 1 >= arguments.size() || arguments[i + 1].empty())
                return Fail(error, "--report needs a file name after its format: --report html|pdf OUT");
            command.fit.reportPath = arguments[++i];
        }
    }

    if (generate) {
        command.mode = CommandMode::Generate;
        // With --generate the fit's options would have no effect, so they are refused instead of
        // being ignored.
        if (!fitOnly.empty())
            return Fail(error, fitOnly + " cannot be used with --generate");
        if (!files.empty())
            return Fail(error, "--generate reads no points file (\"" + files.front() +
                                   "\"); use --out to name the file to write");
        // Without --seed the generator keeps its default seed.
        return !seed || ParseGenerateSeed(*seed, command.generate, error);
    }

    command.mode = CommandMode::Fit;
    if (!generateOnly.empty())
        return Fail(error, generateOnly + " can only be used with --generate");
    if (seed && !ParseRobustSeed(*seed, command.fit, error))
        return false;
    if (files.empty())
        return Fail(error, "no points file given (use - for standard input)");
    // The first reading uses up the input, so a second "-" would find nothing left.
    if (std::count(files.begin(), files.end(), std::string("-")) > 1)
        return Fail(error, "standard input (-) can be read only once");
    // There is one path for the plot, and the fits of several files would overwrite each other
    // there. The same holds for --csv, --dxf and --report.
    if (files.size() > 1 && command.fit.plotFormat != PlotFormat::None)
        return Fail(error, "--plot draws one fit: give one points file with it");
    if (files.size() > 1 && !command.fit.csvPath.empty())
        return Fail(error, "--csv writes one fit: give one points file with it");
    if (files.size() > 1 && !command.fit.dxfPath.empty())
        return Fail(error, "--dxf writes one fit: give one points file with it");
    // One file written twice would keep only the last of them.
    const std::string* outputs[] = {&command.fit.plotPath, &command.fit.csvPath, &command.fit.dxfPath,
                                    &command.fit.reportPath};
    // Compares each pair once, six for the four outputs. Paths left empty are equal too, but were
    // not asked for, hence the test for an empty one.
    for (std::size_t i = 0; i < std::size(outputs); ++i)
        for (std::size_t j = i + 1; j < std::size(outputs); ++j)
            if (!outputs[i]->empty() && *outputs[i] == *outputs[j])
                return Fail(error, "\"" + *outputs[i] + "\" is named for two outputs: give each its own file");
    // Runs in the order given on the command line and before the method is checked, so an unknown
    // name is reported ahead of a wrong method.
    for (const auto& [hold, value] : designValues)
        if (!ApplyDesignValues(hold, value, command.fit, error))
            return false;
    // The method is final here, wherever --method stood.
    if (!designValues.empty() && command.fit.settings.method != FitMethod::Orthogonal)
        return Fail(error, "--hold and --test need --method orthogonal: the condition equations neither "
                           "hold unknowns nor test design values");
    if (files.size() > 1 && command.fit.reportFormat != ReportFormat::None)
        return Fail(error, "--report writes one fit's report: give one points file with it");
    // The file list is still in the local `files` at this point, not in command.fit.
    if (!CheckSectionsRequest(command.fit, error))
        return false;
    if (command.fit.settings.varianceComponents && command.fit.settings.method != FitMethod::Orthogonal)
        return Fail(error, "--variance-components needs --method orthogonal: the condition method's residuals "
                           "are not the points' own, so their groups' variances cannot be estimated from them");
    // Reached with the orthogonal method, the check above having refused the other.
    if (command.fit.settings.varianceComponents && command.fit.settings.RobustWanted())
        return Fail(error, "--variance-components cannot be combined with --robust or --reweight");
    if (command.fit.angles && !command.fit.json)
        return Fail(error, "--angles sets the units of the JSON's angles: give --json with it");
    // Comes last: the checks above still read `files`, which is left unspecified by the move.
    command.fit.files = std::move(files);
    return true;
}
