// A stack of sections through halvemorrin-fit --sections: a synthetic
// tilted cylinder whose axis is known, cut by height or by group, and the
// axis the command finds through the section centres.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <cmath>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "cli/Sections.h"
#include "tests/cli/CliTestSupport.h"
#include "tests/cli/StrictJson.h"

namespace {

// Points around x = x0 + a z, y = y0 + b z with radius 2.5: five sections
// of twelve points at z = 10, 12, ..., 18 (each point's height within 1 cm
// of its section's), x and y with normal noise of `noise`.
struct Cylinder {
    // At these sizes neighbouring doubles lie about 6e-11 (x0) and 9e-10 (y0) apart, so tolerances
    // on absolute coordinates cannot be as tight as those on slopes.
    double x0 = 412000.5;
    double y0 = 5712000.25;
    double a = 0;
    double b = 0;
    // Zero also switches off the height jitter in CylinderRows, so the twelve heights of a section
    // are then exactly equal.
    double noise = 0;
    std::uint32_t seed = 7;
    // Changes only the text CylinderText writes; the points themselves stay the same.
    bool ringColumn = false;
    bool shuffled = false;
};

constexpr double kPi = 3.14159265358979323846;

struct Row {
    double x, y, z;
    // The section's number from 1, carried with the point so that it survives shuffling; the text
    // writes it as R1 to R5.
    int ring;
};

// The rows depend on the argument alone, since the random engines are local. Tests rely on this:
// they call it again with the same Cylinder to rebuild exactly the points, and the order, that
// CylinderText wrote.
std::vector<Row> CylinderRows(const Cylinder& cylinder)
{
    std::mt19937 random(cylinder.seed);
    std::normal_distribution<double> normal(0, 1);
    std::uniform_real_distribution<double> jitter(-0.01, 0.01);
    std::vector<Row> rows;
    for (int s = 0; s < 5; ++s) {
        const double z = 10 + 2 * s;
        for (int i = 0; i < 12; ++i) {
            // Each point lies on its own height's circle.
            const double height = cylinder.noise > 0 ? z + jitter(random) : z;
            // Points stand 30 degrees apart and each section starts 0.3 rad further round, so the
            // points of different sections do not line up along the axis.
            const double angle = 2 * kPi * i / 12 + 0.3 * s;
            // x and y are drawn in separate statements after the height, which fixes the order of
            // the random numbers. Reordering these lines changes every noisy data set. With zero
            // noise the draws still happen but are multiplied away.
            const double x = cylinder.x0 + cylinder.a * height + 2.5 * std::cos(angle) + cylinder.noise * normal(random);
            const double y = cylinder.y0 + cylinder.b * height + 2.5 * std::sin(angle) + cylinder.noise * normal(random);
            rows.push_back({x, y, height, s + 1});
        }
    }
    // The shuffle has an engine of its own, so the same seed gives the same points shuffled or
    // not, only in another order.
    if (cylinder.shuffled)
        std::shuffle(rows.begin(), rows.end(), std::mt19937(cylinder.seed + 1));
    return rows;
}

std::string CylinderText(const Cylinder& cylinder)
{
    std::ostringstream text;
    // Seventeen significant digits bring a double back unchanged when read. The stream's default
    // of six would drop the decimals of 412000.5.
    text.precision(17);
    text << (cylinder.ringColumn ? "Point,Easting,Northing,Height,Ring\n" : "id,x,y,z\n");
    // Numbered in the order written, so after a shuffle the ids say nothing about the section.
    int id = 1;
    for (const Row& row : CylinderRows(cylinder)) {
        text << "P" << id++ << "," << row.x << "," << row.y << "," << row.z;
        if (cylinder.ringColumn)
            text << ",R" << row.ring;
        text << "\n";
    }
    return text.str();
}

// Parses one object per output line. A line that is not valid JSON fails the test but still adds
// an empty object, so the result keeps one entry per line and callers can check the count. EXPECT
// is used because ASSERT cannot return from a function with a result.
std::vector<QJsonObject> JsonLines(const std::string& out)
{
    std::vector<QJsonObject> objects;
    for (const std::string& line : Lines(out)) {
        EXPECT_TRUE(StrictJson::Valid(line)) << line.substr(0, 200);
        objects.push_back(QJsonDocument::fromJson(QByteArray::fromStdString(line)).object());
    }
    return objects;
}

// The axis is read from the last line because the command writes it after the sections. No output
// gives an empty object.
QJsonObject AxisOf(const CommandRun& run)
{
    const std::vector<QJsonObject> lines = JsonLines(run.out);
    return lines.empty() ? QJsonObject() : lines.back()["axis"].toObject();
}

// `key` must name an array with more than `index` entries; the callers read only pairs and triples
// they expect to be there.
double At(const QJsonObject& object, const char* key, int index)
{
    return object[key].toArray()[index].toDouble();
}

TEST(Sections, NoiselessCylinderGivesItsAxisExactly)
{
    Cylinder cylinder;
    cylinder.a = 0.03;
    cylinder.b = -0.02;
    for (const char* method : {"condition", "orthogonal"}) {
        SCOPED_TRACE(method);
        // A tolerance of 0.5 lies well between the spread within a section (none here) and the
        // step of 2 between sections, so exactly five sections result.
        const CommandRun run = RunCommand(
            {"--import", "--shape", "circle", "--method", method, "--sections", "z=0.5", "--json", "-"},
            CylinderText(cylinder));
        ASSERT_EQ(run.status, 0) << run.err << run.out.substr(0, 500);
        const std::vector<QJsonObject> lines = JsonLines(run.out);
        // Five section lines and one axis line. This must be an ASSERT, since the loop below
        // indexes the lines.
        ASSERT_EQ(lines.size(), 6u);
        for (int s = 0; s < 5; ++s) {
            const QJsonObject section = lines[std::size_t(s)]["section"].toObject();
            EXPECT_EQ(section["points"].toInt(), 12);
            EXPECT_DOUBLE_EQ(section["z"].toDouble(), 10 + 2 * s);
            // The third unknown of a circle's solution is its radius, after the two centre
            // coordinates.
            EXPECT_NEAR(lines[std::size_t(s)]["solution"].toArray()[2].toDouble(), 2.5, 1e-7);
            EXPECT_EQ(lines[std::size_t(s)]["file"].toString(), "-");
        }
        const QJsonObject axis = AxisOf(run);
        // The closed form: the centres lie on the axis, z-bar = 14.
        EXPECT_NEAR(At(axis, "slopes", 0), 0.03, 1e-9);
        EXPECT_NEAR(At(axis, "slopes", 1), -0.02, 1e-9);
        // The axis is expressed at the mean height, (10 + 12 + 14 + 16 + 18) / 5 = 14, so x there
        // is 412000.5 + 0.42 = 412000.92.
        EXPECT_NEAR(At(axis, "through", 0), cylinder.x0 + 0.03 * 14, 1e-7);
        EXPECT_NEAR(At(axis, "through", 1), cylinder.y0 - 0.02 * 14, 1e-7);
        EXPECT_DOUBLE_EQ(At(axis, "through", 2), 14);
        // The intercepts are the axis carried down to z = 0. An error in the slope counts fourteen
        // times there, hence the wider tolerance than for the point at z = 14.
        EXPECT_NEAR(At(axis, "intercepts", 0), cylinder.x0, 1e-6);
        EXPECT_NEAR(At(axis, "intercepts", 1), cylinder.y0, 1e-6);
    }
}

TEST(Sections, NoiselessEllipticSectionsGiveTheirAxisExactly)
{
    // Sections 3 x 2 turned by 0.4 rad, their centres on the axis.
    std::ostringstream text;
    text.precision(17);
    text << "e n h\n";
    const double c = std::cos(0.4), s = std::sin(0.4);
    for (int section = 0; section < 4; ++section) {
        // The heights are 100, 103, 106 and 109, with mean 104.5, the height at which the axis
        // point is checked below.
        const double z = 100 + 3 * section;
        for (int i = 0; i < 10; ++i) {
            // u and v are the point in the ellipse's own frame; the next line turns them by 0.4
            // rad and moves them to the axis at this height.
            const double u = 3 * std::cos(2 * kPi * i / 10), v = 2 * std::sin(2 * kPi * i / 10);
            text << 50 - 0.02 * z + c * u - s * v << " " << 70 + 0.01 * z + s * u + c * v << " " << z << "\n";
        }
    }
    const CommandRun run =
        RunCommand({"--import", "--shape", "ellipse", "--sections", "z=1", "--json", "-"}, text.str());
    ASSERT_EQ(run.status, 0) << run.err;
    const QJsonObject axis = AxisOf(run);
    EXPECT_EQ(axis["sections"].toInt(), 4);
    EXPECT_NEAR(At(axis, "slopes", 0), -0.02, 1e-9);
    EXPECT_NEAR(At(axis, "slopes", 1), 0.01, 1e-9);
    // 50 - 0.02 * 104.5 = 47.91, and for the other coordinate 70 + 0.01 * 104.5 = 71.045.
    EXPECT_NEAR(At(axis, "through", 0), 50 - 0.02 * 104.5, 1e-8);
    EXPECT_NEAR(At(axis, "through", 1), 70 + 0.01 * 104.5, 1e-8);
}

TEST(Sections, TiltIsFoundWithinItsPrecisionAndTested)
{
    struct Case {
        const char* name;
        double a, b;
        // Whether the test of a vertical axis should reject.
        bool rejected;
    };
    // The tilts are far above what the noise can hide. A centre from twelve points is good to
    // about 0.002 * sqrt(2 / 12) = 0.0008, and the squared heights about their mean sum to 40, so
    // a slope is good to about 0.0008 / sqrt(40) = 0.00013. A tilt of 0.01 is then more than
    // seventy times its standard deviation, and one of 0.004 about thirty.
    const Case cases[] = {
        {"1:100 tilt", 0.01, 0, true},
        {"tilt both ways", -0.004, 0.007, true},
        {"vertical", 0, 0, false},
    };
    for (const Case& c : cases) {
        for (const char* method : {"condition", "orthogonal"}) {
            SCOPED_TRACE(std::string(c.name) + ", " + method);
            Cylinder cylinder;
            cylinder.a = c.a;
            cylinder.b = c.b;
            cylinder.noise = 0.002;
            // Jitter spreads a section over at most 0.02 and leaves at least 1.98 between
            // sections, so 0.1 separates them cleanly.
            const CommandRun run = RunCommand({"--import", "--shape", "circle", "--method", method, "--sections",
                                               "z=0.1", "--json", "-"},
                                              CylinderText(cylinder));
            ASSERT_EQ(run.status, 0) << run.err;
            const QJsonObject axis = AxisOf(run);
            EXPECT_EQ(axis["weights"].toString(), "centres");
            const double expected[2] = {c.a, c.b};
            for (int i = 0; i < 2; ++i) {
                const double sigma = At(axis, "std_devs", i);
                EXPECT_GT(sigma, 0);
                EXPECT_LT(sigma, 0.002);
                // The true value is held against the precision the command itself reports, so this
                // checks the slope and its standard deviation together. Bounds are used rather
                // than fixed values because std::normal_distribution may give other numbers with
                // another standard library.
                EXPECT_NEAR(At(axis, "slopes", i), expected[i], 4 * sigma);
                EXPECT_NEAR(At(axis, "through", i), (i == 0 ? cylinder.x0 : cylinder.y0) + expected[i] * 14,
                            4 * At(axis, "through_std_devs", i));
            }
            const QJsonObject test = axis["vertical_test"].toObject();
            EXPECT_EQ(test["degrees_of_freedom"].toInt(), 2);
            // With two degrees of freedom the upper chi-square quantile is -2 ln(alpha); for alpha
            // = 0.05 that is 5.991464547.
            EXPECT_NEAR(test["critical"].toDouble(), 5.991464547, 1e-8);
            EXPECT_EQ(test["rejected"].toBool(), c.rejected);
            // The reported decision must also agree with the reported numbers, not just with the
            // expected outcome.
            EXPECT_EQ(test["statistic"].toDouble() > test["critical"].toDouble(), c.rejected);
        }
    }
}

TEST(Sections, GroupsGiveTheSameSectionsAsHeights)
{
    Cylinder cylinder;
    cylinder.a = 0.01;
    cylinder.noise = 0.002;
    cylinder.ringColumn = true;
    cylinder.shuffled = true;
    // Both runs read this same text, so only the way of splitting differs between them.
    const std::string text = CylinderText(cylinder);
    const CommandRun byHeight =
        RunCommand({"--import", "--shape", "circle", "--sections", "z=0.05", "--json", "-"}, text);
    const CommandRun byGroup = RunCommand({"--import", "--shape", "circle", "--sections", "group", "--json", "-"}, text);
    ASSERT_EQ(byHeight.status, 0) << byHeight.err;
    ASSERT_EQ(byGroup.status, 0) << byGroup.err;
    const std::vector<QJsonObject> height = JsonLines(byHeight.out);
    const std::vector<QJsonObject> group = JsonLines(byGroup.out);
    ASSERT_EQ(height.size(), 6u);
    ASSERT_EQ(group.size(), 6u);
    // Groups go in the order they first appear in the shuffled file.
    std::vector<std::string> firstSeen;
    // Repeats the generation to learn the shuffled order; it matches the file because the rows
    // depend only on `cylinder`.
    for (const Row& row : CylinderRows(cylinder)) {
        const std::string name = "R" + std::to_string(row.ring);
        if (std::find(firstSeen.begin(), firstSeen.end(), name) == firstSeen.end())
            firstSeen.push_back(name);
    }
    for (std::size_t s = 0; s < 5; ++s) {
        const QJsonObject section = group[s]["section"].toObject();
        EXPECT_EQ(section["group"].toString().toStdString(), firstSeen[s]);
        EXPECT_EQ(section["points"].toInt(), 12);
        // Takes the number after the R: R3 is ring 3, whose nominal height is 10 + 2 * 2 = 14. The
        // mean of its jittered heights cannot be further than 0.01 from that.
        const int ring = std::stoi(firstSeen[s].substr(1));
        EXPECT_NEAR(section["z"].toDouble(), 10 + 2 * (ring - 1), 0.01);
    }
    const QJsonObject a = AxisOf(byHeight);
    const QJsonObject b = AxisOf(byGroup);
    // The two runs take the sections in different orders, so sums may round differently. The
    // tolerance grows with the value: about 1e-9 for a slope, about 4e-4 for an x near 412000.
    for (const char* key : {"slopes", "through", "std_devs"})
        for (int i = 0; i < 2; ++i)
            EXPECT_NEAR(At(a, key, i), At(b, key, i), 1e-9 * (1 + std::abs(At(a, key, i)))) << key;
}

TEST(Sections, HeightsSplitWhereTheGapExceedsTheTolerance)
{
    struct Case {
        std::vector<double> heights;
        double tolerance;
        // The expected sections from the lowest up, each a list of indexes into `heights`.
        std::vector<std::vector<std::size_t>> sections;
    };
    // In the third case the sorted heights are 1.0, 1.02, 3.0, 5.0 and 5.01, giving points {1, 3},
    // {4} and {0, 2}; point 0 stays before point 2 although it is the higher. The exact-gap case
    // uses 0.5 because it has no rounding in binary, so the comparison is truly one of equals. No
    // heights give no sections.
    const Case cases[] = {
        {{0, 0.02, 0.04, 1.0, 1.03}, 0.05, {{0, 1, 2}, {3, 4}}},
        // A chain of small gaps stays one section, however tall.
        {{0, 0.04, 0.08, 0.12}, 0.05, {{0, 1, 2, 3}}},
        // Sorted by height; each section keeps its points in file order.
        {{5.01, 1.0, 5.0, 1.02, 3.0}, 0.05, {{1, 3}, {4}, {0, 2}}},
        // A gap of exactly the tolerance does not split.
        {{0, 0.5, 1.0}, 0.5, {{0, 1, 2}}},
        {{1, 1, 2, 2}, 0, {{0, 1}, {2, 3}}},
        {{}, 1, {}},
    };
    for (const Case& c : cases) {
        const std::vector<Section> sections = SectionsByHeight(c.heights, c.tolerance);
        ASSERT_EQ(sections.size(), c.sections.size());
        for (std::size_t s = 0; s < sections.size(); ++s) {
            EXPECT_EQ(sections[s].points, c.sections[s]);
            double sum = 0;
            for (const std::size_t i : c.sections[s])
                sum += c.heights[i];
            // The mean is compared to within a few units in the last place, so the order in which
            // the heights are summed does not matter.
            EXPECT_DOUBLE_EQ(sections[s].meanZ, sum / double(c.sections[s].size()));
        }
    }
}

TEST(Sections, TextGivesEachSectionsReportAndTheAxisBlock)
{
    Cylinder cylinder;
    cylinder.a = 0.01;
    cylinder.noise = 0.002;
    const std::string text = CylinderText(cylinder);
    const CommandRun run = RunCommand({"--import", "--shape", "circle", "--sections", "z=0.1", "-"}, text);
    ASSERT_EQ(run.status, 0) << run.err;
    for (int s = 0; s < 5; ++s) {
        const std::string header = "==> standard input section " + std::to_string(s + 1) + " (z = ";
        const std::size_t at = run.out.find(header);
        ASSERT_NE(at, std::string::npos) << s;
        EXPECT_NE(run.out.find(", 12 points) <==\n", at), std::string::npos);
    }
    // Each section's report is the report of its points alone.
    std::ostringstream first;
    first.precision(17);
    first << "x,y\n";
    // Without shuffling, ring 1 comes out in the same order and with the same digits as in the
    // full list. That lets the two reports be compared as exact text below.
    for (const Row& row : CylinderRows(cylinder))
        if (row.ring == 1)
            first << row.x << "," << row.y << "\n";
    const CommandRun alone = RunCommand({"--import", "--shape", "circle", "-"}, first.str());
    EXPECT_NE(run.out.find(alone.out), std::string::npos);
    // The searches after this start at the axis block, so nothing in the sections' reports can
    // satisfy them.
    const std::size_t axis = run.out.find("\nAxis through the centres\n");
    ASSERT_NE(axis, std::string::npos);
    // Only the leading digits are fixed: with noise the slope of 0.01 may print as slightly less
    // or slightly more, and both begin with 0.0.
    EXPECT_NE(run.out.find("dx/dz = 0.0", axis), std::string::npos);
    EXPECT_NE(run.out.find(": rejected, the axis leans\n", axis), std::string::npos);
}

TEST(Sections, FewerThanTwoSectionsGiveNoAxis)
{
    Cylinder cylinder;
    cylinder.noise = 0.002;
    // A tolerance larger than every gap: one section.
    const CommandRun one =
        RunCommand({"--import", "--shape", "circle", "--sections", "z=5", "--json", "-"}, CylinderText(cylinder));
    // Status 1 says that the input was read but some result is lacking; refused arguments or lists
    // give 2 in the tests below.
    EXPECT_EQ(one.status, 1);
    const std::vector<QJsonObject> lines = JsonLines(one.out);
    // The axis line is written even when there is no axis: `axis` is then null and `error` tells
    // why.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]["section"].toObject()["points"].toInt(), 60);
    EXPECT_TRUE(lines[1]["axis"].isNull());
    EXPECT_NE(lines[1]["error"].toString().toStdString().find("only one section"), std::string::npos);

    // Sections of two points have no circle: no centres, no axis.
    const CommandRun few = RunCommand({"--import", "--shape", "circle", "--sections", "z=0.1", "-"},
                                      "x,y,z\n0,0,1\n1,1,1\n0,0,2\n1,1,2\n");
    EXPECT_EQ(few.status, 1);
    EXPECT_NE(few.out.find("Axis through the centres\nNo axis: no section has a solution"), std::string::npos)
        << few.out;

    // Groups without heights: the sections are fitted, the axis cannot be.
    Cylinder cylinder2;
    cylinder2.ringColumn = true;
    std::string noHeights;
    for (const std::string& line : Lines(CylinderText(cylinder2))) {
        // Point,Easting,Northing,Height,Ring without the height.
        const std::size_t third = line.find(',', line.find(',', line.find(',') + 1) + 1);
        noHeights += line.substr(0, third) + line.substr(line.find(',', third + 1)) + "\n";
    }
    // Checks the edited text itself, so a change to CylinderText's header shows up here and not as
    // a puzzling failure of the command.
    ASSERT_EQ(noHeights.substr(0, 26), "Point,Easting,Northing,Rin");
    const CommandRun groups =
        RunCommand({"--import", "--shape", "circle", "--sections", "group", "--json", "-"}, noHeights);
    EXPECT_EQ(groups.status, 1);
    const std::vector<QJsonObject> groupLines = JsonLines(groups.out);
    ASSERT_EQ(groupLines.size(), 6u);
    // Lacking heights spoil only the axis: the section's own fit still converges, and its z is
    // null rather than zero.
    EXPECT_TRUE(groupLines[0]["converged"].toBool());
    EXPECT_TRUE(groupLines[0]["section"].toObject()["z"].isNull());
    EXPECT_EQ(groupLines[0]["section"].toObject()["group"].toString(), "R1");
    EXPECT_TRUE(groupLines[5]["axis"].isNull());
    EXPECT_NE(groupLines[5]["error"].toString().toStdString().find("no heights"), std::string::npos);
}

TEST(Sections, RequestsThatCannotHoldAreUsageErrors)
{
    struct Case {
        std::vector<std::string> arguments;
        const char* message;
    };
    // Each message is about the arguments, so the file f need not exist. The cases cover a missing
    // or unfitting companion option, a tolerance that is negative, empty, not a number or
    // infinite, unknown ways to split, and outputs meant for a single fit.
    const Case cases[] = {
        {{"--shape", "circle", "--sections", "z=0.1", "f"}, "give --import"},
        {{"--import", "--sections", "z=0.1", "f"}, "give --shape circle or ellipse"},
        {{"--import", "--shape", "line", "--sections", "group", "f"}, "give --shape circle or ellipse"},
        {{"--import", "--shape", "circle", "--sections", "z=-0.1", "f"}, "--sections takes z=TOL"},
        {{"--import", "--shape", "circle", "--sections", "z=", "f"}, "--sections takes z=TOL"},
        {{"--import", "--shape", "circle", "--sections", "z=abc", "f"}, "--sections takes z=TOL"},
        {{"--import", "--shape", "circle", "--sections", "z=inf", "f"}, "--sections takes z=TOL"},
        {{"--import", "--shape", "circle", "--sections", "height=1", "f"}, "--sections takes z=TOL"},
        {{"--import", "--shape", "circle", "--sections", "groups", "f"}, "--sections takes z=TOL"},
        {{"--import", "--shape", "circle", "--sections", "group", "--plot", "a.png", "f"}, "draw or write one fit"},
        {{"--import", "--shape", "circle", "--sections", "group", "--csv", "a.csv", "f"}, "draw or write one fit"},
        {{"--generate", "circle", "--sections", "group"}, "cannot be used with --generate"},
    };
    for (const Case& c : cases) {
        const CommandRun run = RunCommand(c.arguments);
        EXPECT_EQ(run.status, 2) << c.message;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        // A refusal goes to standard error alone, so whatever reads standard output gets nothing.
        EXPECT_EQ(run.out, "");
    }
    // --columns implies --import, and may name the height.
    const CommandRun columns = RunCommand({"--columns", "id,e,n,h", "--shape", "circle", "--sections", "z=0.1", "-"},
                                          "1,0,1,5\n2,1,0,5\n3,0,-1,5\n4,-1,0,5\n");
    EXPECT_EQ(columns.status, 1) << columns.err;
    EXPECT_NE(columns.out.find("section 1 (z = 5, 4 points)"), std::string::npos) << columns.out;
}

TEST(Sections, AListWithoutTheColumnIsRefusedNamingIt)
{
    struct Case {
        const char* split;
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"z=0.1", "x,y\n0,1\n1,0\n", "standard input: no z column"},
        {"group", "x,y,z\n0,1,1\n1,0,1\n", "standard input: no group column"},
        {"z=0.1", "x,y,z\n0,1,1\n1,0,one\n", "standard input: not a list of points: line 3: z is not a number"},
        {"group", "x,y,ring\n0,1,A\n1,0\n", "line 3: the group column is missing"},
    };
    for (const Case& c : cases) {
        const CommandRun run = RunCommand({"--import", "--shape", "circle", "--sections", c.split, "-"}, c.text);
        EXPECT_EQ(run.status, 2) << c.text;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
        // With --json the same refusal is also one JSON object on standard output, with no section
        // or axis lines beside it.
        const CommandRun json =
            RunCommand({"--import", "--shape", "circle", "--sections", c.split, "--json", "-"}, c.text);
        const std::vector<QJsonObject> lines = JsonLines(json.out);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0]["error"].toString().toStdString().find(c.message), std::string::npos);
    }
}

// The README's axis block is what its command gives for the chimney it was
// made from (kept with the tests).
TEST(Sections, TheReadmeAxisBlockIsItsCommandsOutput)
{
    // Opened as binary so that the bytes are compared as they are; the searched texts hold bare
    // newlines.
    std::ifstream in(HALVEMORRIN_README, std::ios::binary);
    const std::string readme((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The later searches start from this heading, so a similar block earlier in the README is not
    // taken by mistake.
    const std::size_t section = readme.find("### A stack of sections and its axis");
    ASSERT_NE(section, std::string::npos);
    const std::string command = "halvemorrin-fit --import --shape circle --sections z=0.5 chimney.csv\n";
    ASSERT_NE(readme.find("```sh\n" + command + "```\n", section), std::string::npos);
    const std::size_t block = readme.find("```text\nAxis through the centres\n", section);
    ASSERT_NE(block, std::string::npos);
    // Steps over the opening fence. The text shown runs from there to the closing fence and keeps
    // its last newline.
    const std::size_t start = block + std::string("```text\n").size();
    const std::string shown = readme.substr(start, readme.find("```\n", start) - start);

    const CommandRun run = RunCommand({"--import", "--shape", "circle", "--sections", "z=0.5",
                                       std::string(HALVEMORRIN_CLI_TEST_DATA) + "/chimney.csv"});
    ASSERT_EQ(run.status, 0) << run.err;
    // Needed before the subtraction below: the sizes are unsigned, and a shorter output would wrap
    // round to a huge offset.
    ASSERT_GE(run.out.size(), shown.size());
    // Only the end of the output is compared, since the section headers name the file by a path
    // the README's command does not have.
    EXPECT_EQ(run.out.substr(run.out.size() - shown.size()), shown);
    EXPECT_NE(run.out.find("chimney.csv section 1 (z = 51.99891667, 12 points) <==\n"), std::string::npos);
}

} // namespace
