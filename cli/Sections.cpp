/*
 * Cuts one list of points into sections by height or by group, fits a circle or an ellipse to
 * each, and then fits an axis through the centres. ParseSectionsValue and CheckSectionsRequest
 * check what was asked for. FitSections does the work: it loads the list, has SplitInput choose
 * the cut, and for each section copies the coordinates, fits them and writes the result at once,
 * as text or as a JSON line. Solved sections with a finite mean height each hand a centre to the
 * axis, which is written last. Sections hold indices into the loaded list, so its order must not
 * change while they are in use.
 */
#include "cli/Sections.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numeric>
#include <ostream>
#include <sstream>

#include "cli/FitArguments.h"
#include "cli/FitCommand.h"
#include "cli/FitJson.h"
#include "document/ConsoleText.h"
#include "document/DecimalText.h"
#include "engine/AxisFit.h"
#include "engine/Fit.h"
#include "engine/FitResult.h"

namespace {

// Stands for a value that does not exist, such as a missing height or standard deviation; the code
// here detects it with std::isfinite.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

std::string ErrorLine(std::string_view message)
{
    return "halvemorrin-fit: " + ConsoleText(message) + "\n";
}

// Text reports show "-" for a NaN or an infinity, so a missing standard deviation reads as "+/-
// -".
std::string Fixed(double value, int decimals)
{
    if (!std::isfinite(value))
        return "-";
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

std::string Points(std::size_t count)
{
    return std::to_string(count) + (count == 1 ? " point" : " points");
}

// What the header line says of a section besides its number.
std::string SectionLabel(const Section& section, bool byGroup)
{
    // Builds for example "group A, z = 1.25, 12 points"; without heights the z part drops out and
    // leaves "group A, 12 points". A cut by height starts directly with "z = ".
    std::string label = byGroup ? "group " + section.group : std::string();
    if (std::isfinite(section.meanZ)) {
        // Ten digits: the JSON keeps every one of a mean.
        char z[64];
        std::snprintf(z, sizeof z, "%.10g", section.meanZ);
        label += (label.empty() ? "" : ", ") + std::string("z = ") + z;
    }
    return label + ", " + Points(section.points.size());
}

// The section's points, x and y interleaved, in file order.
std::vector<double> SectionPoints(const std::vector<double>& points, const Section& section)
{
    // An index counts points, not numbers: point 3 has its x at 6 and its y at 7 in the
    // interleaved list.
    std::vector<double> chosen;
    chosen.reserve(2 * section.points.size());
    for (const std::size_t index : section.points) {
        chosen.push_back(points[2 * index]);
        chosen.push_back(points[2 * index + 1]);
    }
    return chosen;
}

// The fit's JSON line with the section's own key at its end.
void WriteSectionJson(std::ostream& out, const FitResult& result, const std::string& file, const Section& section,
                      bool byGroup)
{
    std::ostringstream line;
    WriteFitJson(line, result, file);
    std::string text = line.str();
    // The line ends in "}\n": the object is reopened for one more key.
    text.resize(text.size() - 2);
    // Adds for example "section": {"z": 1.25, "points": 12}. The two braces written at the end
    // close the section and then the object reopened above.
    text += ", \"section\": {\"z\": " + JsonNumber(section.meanZ);
    if (byGroup)
        text += ", \"group\": " + JsonString(section.group);
    text += ", \"points\": " + std::to_string(section.points.size()) + "}}\n";
    out << text;
}

std::string JsonPair(double first, double second)
{
    return "[" + JsonNumber(first) + ", " + JsonNumber(second) + "]";
}

std::string JsonBool(bool value)
{
    return value ? "true" : "false";
}

// Writes exactly one line. Without a solution "axis" is null and the reason stands under "error",
// and no other field of the result is read.
void WriteAxisJson(std::ostream& out, const std::string& file, const AxisFitResult& axis)
{
    std::string text = "{\"file\": " + JsonString(file);
    if (!axis.solved) {
        out << text << ", \"axis\": null, \"error\": " << JsonString(axis.error) << "}\n";
        return;
    }
    const VerticalityTest& test = axis.vertical;
    text += ", \"axis\": {\"sections\": " + std::to_string(axis.sections);
    text += std::string(", \"weights\": ") + (axis.centreWeights ? "\"centres\"" : "\"unit\"");
    text += ", \"through\": [" + JsonNumber(axis.through[0]) + ", " + JsonNumber(axis.through[1]) + ", " +
            JsonNumber(axis.through[2]) + "]";
    text += ", \"through_std_devs\": " + JsonPair(axis.throughStdDevs[0], axis.throughStdDevs[1]);
    text += ", \"slopes\": " + JsonPair(axis.slopes[0], axis.slopes[1]);
    text += ", \"std_devs\": " + JsonPair(axis.slopeStdDevs[0], axis.slopeStdDevs[1]);
    text += ", \"slope_covariance\": " + JsonNumber(axis.slopeCovariance);
    text += ", \"intercepts\": " + JsonPair(axis.intercepts[0], axis.intercepts[1]);
    text += ", \"intercept_std_devs\": " + JsonPair(axis.interceptStdDevs[0], axis.interceptStdDevs[1]);
    text += ", \"std_dev_unit_weight\": " + JsonNumber(axis.stdDevUnitWeight);
    text += ", \"vertical_test\": ";
    if (!test.made) {
        text += "null";
    } else {
        // Denominator degrees of freedom above 0 mark an F test. Otherwise the statistic is a
        // chi-square, which has no denominator, and null is written for it.
        const bool f = test.denominatorDegreesOfFreedom > 0;
        text += std::string("{\"distribution\": ") + (f ? "\"f\"" : "\"chi_square\"");
        text += ", \"statistic\": " + JsonNumber(test.statistic) + ", \"critical\": " + JsonNumber(test.critical);
        text += ", \"degrees_of_freedom\": " + std::to_string(test.degreesOfFreedom);
        text += ", \"denominator_degrees_of_freedom\": " +
                (f ? std::to_string(test.denominatorDegreesOfFreedom) : std::string("null"));
        text += ", \"rejected\": " + JsonBool(test.rejected) + "}";
    }
    out << text << "}}\n";
}

void WriteVerticality(std::ostream& out, const AxisFitResult& axis, double alpha)
{
    const VerticalityTest& test = axis.vertical;
    out << "Verticality (dx/dz = dy/dz = 0): ";
    // Two centres give four coordinates for four unknowns, two intercepts and two slopes, so with
    // unit weights nothing is left over to estimate a variance from. With centre weights or more
    // than two sections, the text names a singular covariance instead.
    if (!test.made) {
        out << "not tested: "
            << (axis.centreWeights || axis.sections > 2
                    ? "the slopes' covariance is singular"
                    : "two sections with unit weights leave no redundancy for the slopes' precision")
            << "\n";
        return;
    }
    // The critical value belongs to the level 1 - alpha, so an alpha of 0.05 is shown as 0.95. The
    // 2 printed after it is for the two slopes tested together.
    const std::string level = JsonNumber(1 - alpha);
    if (test.denominatorDegreesOfFreedom > 0)
        out << "F = " << Fixed(test.statistic, 4) << ", F(" << level << "; 2, " << test.denominatorDegreesOfFreedom
            << ") = " << Fixed(test.critical, 4);
    else
        out << "chi2 = " << Fixed(test.statistic, 4) << ", chi2(" << level << "; 2) = " << Fixed(test.critical, 4);
    out << (test.rejected ? ": rejected, the axis leans\n" : ": not rejected, the axis may stand vertical\n");
}

void WriteAxisText(std::ostream& out, const AxisFitResult& axis, double alpha)
{
    out << "Axis through the centres\n";
    if (!axis.solved) {
        out << "No axis: " << axis.error << ".\n";
        return;
    }
    out << "Sections: " << axis.sections << ", weighted "
        << (axis.centreWeights ? "by 1/sigma^2 of their centres" : "alike (a centre without a standard deviation)")
        << "\n";
    out << "Point at the mean z: x = " << Fixed(axis.through[0], 6) << " +/- " << Fixed(axis.throughStdDevs[0], 6)
        << ", y = " << Fixed(axis.through[1], 6) << " +/- " << Fixed(axis.throughStdDevs[1], 6)
        << ", z = " << Fixed(axis.through[2], 6) << "\n";
    out << "dx/dz = " << Fixed(axis.slopes[0], 8) << " +/- " << Fixed(axis.slopeStdDevs[0], 8) << "\n";
    out << "dy/dz = " << Fixed(axis.slopes[1], 8) << " +/- " << Fixed(axis.slopeStdDevs[1], 8) << "\n";
    out << "At z = 0: x0 = " << Fixed(axis.intercepts[0], 6) << " +/- " << Fixed(axis.interceptStdDevs[0], 6)
        << ", y0 = " << Fixed(axis.intercepts[1], 6) << " +/- " << Fixed(axis.interceptStdDevs[1], 6) << "\n";
    out << "Std. dev. of the centres about the axis (unit weight): " << Fixed(axis.stdDevUnitWeight, 6) << "\n";
    WriteVerticality(out, axis, alpha);
}

// The centre of a solved section for the axis.
AxisCentre CentreOf(const FitResult& result, double z)
{
    // The result must be solved: the first two unknowns are read as the centre's x and y without a
    // check of the size.
    AxisCentre centre;
    centre.z = z;
    centre.x = result.Solution()[0];
    centre.y = result.Solution()[1];
    const std::vector<double>& sigmas = result.StdDevs();
    const std::size_t u = result.Solution().size();
    centre.sigmaX = sigmas.size() > 1 ? sigmas[0] : kNaN;
    centre.sigmaY = sigmas.size() > 1 ? sigmas[1] : kNaN;
    // The matrix is stored as one array of u * u values, so element 1 pairs unknowns 0 and 1, the
    // centre's x and y. With u = 3 there must be 9 values; any other size counts as no
    // correlation.
    centre.correlation = result.Correlations().size() == u * u ? result.Correlations()[1] : kNaN;
    return centre;
}

// The sections the request asks for, or why there are none.
bool SplitInput(const SectionsRequest& request, const PointsInput& input, std::vector<Section>& sections,
                std::string& problem)
{
    // Every split other than Height is handled as Group below, so a request with None must not get
    // this far.
    if (request.split == SectionsRequest::Split::Height) {
        if (!input.hasHeights) {
            problem = "no z column: --sections z=TOL needs a column headed z, height, h or elevation (or so "
                      "named by --columns)";
            return false;
        }
        sections = SectionsByHeight(input.heights, request.tolerance);
        return true;
    }
    if (!input.hasGroups) {
        problem = "no group column: --sections group needs a column headed group, section or ring (or so named "
                  "by --columns)";
        return false;
    }
    // Heights are optional for groups; an empty vector tells SectionsByGroup that there are none,
    // and the mean heights become NaN.
    sections = SectionsByGroup(input.groups, input.groupNames, input.hasHeights ? input.heights : std::vector<double>());
    return true;
}

} // namespace

bool ParseSectionsValue(const std::string& value, SectionsRequest& sections, std::string& error)
{
    if (value == "group") {
        sections.split = SectionsRequest::Split::Group;
        return true;
    }
    double tolerance = 0;
    // The whole rest after "z=" must be a number: "z=0.05" gives 0.05, while "z=", "z=-1" and
    // "z=0.05m" fall through to the error. `sections` is written only on success.
    if (value.rfind("z=", 0) == 0 && ScanWholeDouble(std::string_view(value).substr(2), tolerance) == DecimalScan::Ok &&
        std::isfinite(tolerance) && tolerance >= 0) {
        sections.split = SectionsRequest::Split::Height;
        sections.tolerance = tolerance;
        return true;
    }
    error = "--sections takes z=TOL (the largest gap in height within a section, 0 or more, e.g. z=0.05) or "
            "group, not \"" + value + "\"";
    return false;
}

bool CheckSectionsRequest(const FitRequest& request, std::string& error)
{
    if (request.sections.split == SectionsRequest::Split::None)
        return true;
    // The conditions are tried in order and the first that holds gives the message, so a request
    // with several conflicts reports one at a time.
    if (!request.import)
        error = "--sections reads the heights or groups of a plain list: give --import (or --columns) with it";
    else if (request.shape == Line)
        error = "--sections fits a circle or an ellipse to each section, for the axis through their centres: "
                "give --shape circle or ellipse";
    else if (request.plotFormat != PlotFormat::None || !request.csvPath.empty() || !request.dxfPath.empty() ||
             request.reportFormat != ReportFormat::None)
        error = "--sections makes a fit per section: --plot, --csv, --dxf and --report draw or write one fit";
    else
        return true;
    return false;
}

// Sorts indices instead of heights, so each section can refer back to the list. Heights 0.00,
// 1.02, 0.03, 1.00 with a tolerance of 0.05 are visited as 0, 2, 3, 1, and the gap of 0.97 cuts
// them into points {0, 2} with mean 0.015 and {1, 3} with mean 1.01.
std::vector<Section> SectionsByHeight(const std::vector<double>& heights, double tolerance)
{
    std::vector<std::size_t> order(heights.size());
    std::iota(order.begin(), order.end(), std::size_t(0));
    std::stable_sort(order.begin(), order.end(), [&](std::size_t l, std::size_t r) { return heights[l] < heights[r]; });
    std::vector<Section> sections;
    for (std::size_t at = 0; at < order.size(); ++at) {
        // The gap is measured to the previous point, not to the section's first: 0.00, 0.04 and
        // 0.08 stay together at 0.05 although they span more. With tolerance 0, equal heights
        // still share a section.
        if (at == 0 || heights[order[at]] - heights[order[at - 1]] > tolerance)
            sections.emplace_back();
        sections.back().points.push_back(order[at]);
    }
    for (Section& section : sections) {
        // Each section's points in file order, as they were measured.
        std::sort(section.points.begin(), section.points.end());
        double sum = 0;
        for (const std::size_t index : section.points)
            sum += heights[index];
        // Never divides by zero, since a section is opened only to receive a point at once.
        section.meanZ = sum / double(section.points.size());
    }
    return sections;
}

std::vector<Section> SectionsByGroup(const std::vector<std::uint32_t>& groups,
                                     const std::vector<std::string>& groupNames, const std::vector<double>& heights)
{
    // One section per name, at the name's own index. Each value in `groups` is used as such an
    // index below, so it must be less than the number of names.
    std::vector<Section> sections(groupNames.size());
    for (std::size_t i = 0; i < sections.size(); ++i)
        sections[i].group = groupNames[i];
    for (std::size_t index = 0; index < groups.size(); ++index)
        sections[groups[index]].points.push_back(index);
    for (Section& section : sections) {
        double sum = 0;
        for (const std::size_t index : section.points)
            sum += heights.empty() ? kNaN : heights[index];
        // A single NaN height makes the whole mean NaN, and so does a group without points,
        // through 0 / 0. FitSections keeps such sections out of the axis.
        section.meanZ = sum / double(section.points.size());
    }
    return sections;
}

void FitSections(const FitRequest& request, const std::string& file, std::istream& input,
                 const FitSettings& settings, const InputAdmission& admit, std::ostream& out, std::string& err,
                 int& status)
{
    PointListOptions options = request.listOptions;
    // Set whatever the request says, since SplitInput depends on the height and group columns
    // being kept.
    options.keepHeightAndGroup = true;
    const PointsInput points = LoadPointListInput(file, input, options, admit);
    std::vector<Section> sections;
    std::string problem = points.error;
    if (!points.loaded || !SplitInput(request.sections, points, sections, problem)) {
        // A loading error already names the input, but the text from SplitInput does not, so the
        // name is added for that case alone.
        if (points.loaded)
            problem = InputName(file) + ": " + problem;
        err += ErrorLine(problem);
        // With JSON the failure also goes to `out`, so a reader of the lines finds an entry for
        // this input.
        if (request.json)
            WriteFileErrorJson(out, file, problem);
        status = kExitFailure;
        return;
    }

    const bool byGroup = request.sections.split == SectionsRequest::Split::Group;
    // From here on the status can only change to kExitNoSolution; a later success does not set it
    // back.
    status = kExitSolved;
    std::vector<AxisCentre> centres;
    bool heights = true;
    for (std::size_t i = 0; i < sections.size(); ++i) {
        const Section& section = sections[i];
        const FitResult result = Fit(SectionPoints(points.points, section), request.shape, request.verbosity, settings);
        if (request.json) {
            WriteSectionJson(out, result, file, section, byGroup);
        } else {
            out << (i > 0 ? "\n" : "") << "==> " << ConsoleText(InputName(file)) << " section " << i + 1 << " ("
                << ConsoleText(SectionLabel(section, byGroup)) << ") <==\n"
                << result.Report();
        }
        // An unsolved section does not stop the run: the others are still fitted, and the axis
        // uses the centres that remain.
        if (!result.Solved())
            status = kExitNoSolution;
        else if (std::isfinite(section.meanZ))
            centres.push_back(CentreOf(result, section.meanZ));
        else
            heights = false;
    }

    AxisFitResult axis;
    // One solved section without a height is enough to give up the axis, rather than to draw it
    // through only some of the solved centres.
    if (!heights)
        axis.error = "the sections have no heights: the axis needs a z column beside the group column";
    else
        axis = FitAxis(centres, settings.alpha);
    if (request.json) {
        WriteAxisJson(out, file, axis);
    } else {
        out << (sections.empty() ? "" : "\n");
        WriteAxisText(out, axis, settings.alpha);
    }
    // Even when every section was solved, a missing axis makes the whole run count as having no
    // solution.
    if (!axis.solved)
        status = kExitNoSolution;
}
