// The DXF drawing: a well-formed AutoCAD 2000 file whose entities put the
// points and the figure where the fit and plane geometry say. (The ctest
// dxf_ezdxf reads the command's files with a DXF library as well.)

#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "document/FigureDxf.h"
#include "engine/Fit.h"

namespace {

// Parses the text of a DXF drawing back into entities and compares them with the fit result the
// drawing was made from. Tags cuts the text into pairs of group code and value, CheckedEntities
// checks the file as a whole and returns what stands in its ENTITIES section, and OnLayer, Figure
// and ExpectPoints pick from that list by layer name. The pointers handed out point into the
// vector of entities, so a test keeps that vector in a variable of its own for as long as it uses
// them.
struct Tag {
    int code;
    std::string value;
};

// A multimap, since a group code may come more than once in an entity, as 100 does for the
// subclass markers. find may return any one of several equal keys, so Real and Text suit only
// codes that occur once.
struct Entity {
    std::string type;
    std::multimap<int, std::string> tags;

    // A missing group fails the test but does not stop it: the NAN returned equals nothing and
    // lies near nothing, so the caller's own comparison fails too.
    double Real(int code) const
    {
        const auto found = tags.find(code);
        EXPECT_NE(found, tags.end()) << type << " has no group " << code;
        return found == tags.end() ? NAN : std::strtod(found->second.c_str(), nullptr);
    }
    // Unlike Real, a missing group is no failure here, because OnLayer asks this of entities of
    // every kind.
    std::string Text(int code) const
    {
        const auto found = tags.find(code);
        return found == tags.end() ? std::string() : found->second;
    }
};

std::vector<Tag> Tags(const std::string& dxf)
{
    std::vector<Tag> tags;
    std::istringstream in(dxf);
    for (std::string code, value; std::getline(in, code);) {
        EXPECT_TRUE(std::getline(in, value)) << "a group code without its value at the end";
        char* end = nullptr;
        const long number = std::strtol(code.c_str(), &end, 10);
        // strtol skips leading blanks, so a padded code such as "  0" passes, while "10x" leaves
        // end before the terminator and fails. The test for empty is needed because an empty line
        // would also leave end at a terminator.
        EXPECT_TRUE(!code.empty() && *end == '\0') << "not a group code: \"" << code << "\"";
        tags.push_back(Tag{int(number), value});
    }
    return tags;
}

// What a reader checks of the whole file; the entities of ENTITIES.
std::vector<Entity> CheckedEntities(const std::string& dxf)
{
    const std::vector<Tag> tags = Tags(dxf);
    EXPECT_FALSE(tags.empty());
    // EXPECT_FALSE only records the failure; without this return, back() would be called on an
    // empty vector.
    if (tags.empty())
        return {};
    EXPECT_EQ(tags.back().code, 0);
    EXPECT_EQ(tags.back().value, "EOF");

    std::vector<std::string> sections;
    std::set<unsigned long> handles;
    std::vector<unsigned long> owners;
    unsigned long seed = 0;
    std::vector<Entity> entities;
    std::string section;
    for (std::size_t i = 0; i < tags.size(); ++i) {
        const Tag& tag = tags[i];
        // The name of a section is the value of the pair right after 0/SECTION, hence the look
        // ahead and its bound.
        if (tag.code == 0 && tag.value == "SECTION" && i + 1 < tags.size()) {
            section = tags[i + 1].value;
            sections.push_back(section);
        }
        // The seed's value is written under group 5 like a handle, in hexadecimal. Counted among
        // the handles it would be the largest of them, and the comparison of seed and handles
        // below could not hold.
        if (tag.code == 9 && tag.value == "$HANDSEED" && i + 1 < tags.size()) {
            seed = std::strtoul(tags[i + 1].value.c_str(), nullptr, 16);
            ++i;  // its value is no object's handle
            continue;
        }
        // Dimension styles carry their handle in group 105 instead of 5. insert().second is false
        // for a number that is already in the set, which is how a duplicate shows.
        if (tag.code == 5 || tag.code == 105)
            EXPECT_TRUE(handles.insert(std::strtoul(tag.value.c_str(), nullptr, 16)).second)
                << "handle " << tag.value << " twice";
        // Owners are only collected here and looked up after the loop, since an object may come
        // before its owner in the file. An owner of 0 means none.
        if (tag.code == 330 && tag.value != "0")
            owners.push_back(std::strtoul(tag.value.c_str(), nullptr, 16));
        // The section's own name pair also arrives while section is "ENTITIES"; it is dropped by
        // the next branch because no entity has been started yet.
        if (section == "ENTITIES" && tag.code == 0 && tag.value != "SECTION" && tag.value != "ENDSEC")
            entities.push_back(Entity{tag.value, {}});
        else if (section == "ENTITIES" && !entities.empty() && tag.code != 0)
            entities.back().tags.emplace(tag.code, tag.value);
        // Cleared only after the ENDSEC pair has passed the tests above, so that what follows up
        // to the next SECTION is not taken for an entity's data.
        if (tag.code == 0 && tag.value == "ENDSEC")
            section.clear();
    }
    EXPECT_EQ(sections, (std::vector<std::string>{"HEADER", "CLASSES", "TABLES", "BLOCKS", "ENTITIES", "OBJECTS"}));
    EXPECT_FALSE(handles.empty());
    // The set is ordered, so rbegin is the largest handle. The seed is the next handle a program
    // may give out, so being equal is not enough.
    EXPECT_GT(seed, *handles.rbegin()) << "the handle seed must lie beyond every handle";
    for (const unsigned long owner : owners)
        EXPECT_EQ(handles.count(owner), 1u) << "owner " << std::hex << owner << " is no object of the file";
    return entities;
}

// Group 8 is the layer name. The order of the file is kept, which ExpectPoints relies on when it
// compares by index.
std::vector<const Entity*> OnLayer(const std::vector<Entity>& entities, const std::string& layer)
{
    std::vector<const Entity*> found;
    for (const Entity& entity : entities)
        if (entity.Text(8) == layer)
            found.push_back(&entity);
    return found;
}

// The POINTs of a layer are exactly these coordinates, in order.
void ExpectPoints(const std::vector<Entity>& entities, const std::string& layer, const std::vector<double>& xy)
{
    const std::vector<const Entity*> points = OnLayer(entities, layer);
    // Guards the indexing below. ASSERT leaves only this helper; the calling test goes on with its
    // other checks.
    ASSERT_EQ(points.size(), xy.size() / 2) << layer;
    for (std::size_t i = 0; i < points.size(); ++i) {
        EXPECT_EQ(points[i]->type, "POINT");
        // Exact on purpose: the drawing must write enough digits for strtod to give back the very
        // same double.
        EXPECT_EQ(points[i]->Real(10), xy[2 * i]) << layer << " " << i;
        EXPECT_EQ(points[i]->Real(20), xy[2 * i + 1]) << layer << " " << i;
        EXPECT_EQ(points[i]->Real(30), 0.0);
    }
}

// Returns null unless the layer holds exactly one entity, so callers assert the pointer before
// they use it.
const Entity* Figure(const std::vector<Entity>& entities)
{
    const std::vector<const Entity*> figure = OnLayer(entities, "FIGURE");
    EXPECT_EQ(figure.size(), 1u);
    return figure.size() == 1 ? figure.front() : nullptr;
}

TEST(FigureDxf, TheCircleAndItsPointsAreWhereTheFitPutThem)
{
    const std::vector<double> points = {1, 7, 2, 6, 5, 8, 7, 7, 9, 5, 3, 7};
    FitSettings settings;
    // The literature values below belong to the fit of perpendicular distances, so the method must
    // be set.
    settings.method = FitMethod::Orthogonal;
    const FitResult result = Fit(points, Circle, 1, settings);
    ASSERT_TRUE(result.Solved());
    ASSERT_TRUE(DxfHasFigure(points, &result));
    const std::vector<Entity> entities = CheckedEntities(FigureDxfText(points, &result));
    ExpectPoints(entities, "POINTS", points);
    ExpectPoints(entities, "ADJUSTED", result.Adjusted());
    const Entity* circle = Figure(entities);
    ASSERT_NE(circle, nullptr);
    EXPECT_EQ(circle->type, "CIRCLE");
    // Gander, Golub and Strebel's geometric circle of these points.
    EXPECT_NEAR(circle->Real(10), 4.7398, 5e-5);
    EXPECT_NEAR(circle->Real(20), 2.9835, 5e-5);
    EXPECT_NEAR(circle->Real(40), 4.7142, 5e-5);
    EXPECT_EQ(circle->Real(10), result.Solution()[0]);
    EXPECT_EQ(circle->Real(40), result.Solution()[2]);
}

TEST(FigureDxf, TheEllipseHasItsMajorAxisAndRatio)
{
    // Points on an ellipse of survey coordinates.
    const double cx = 412345.5, cy = 5712345.25, a = 30, b = 12, rotation = 0.7;
    std::vector<double> points;
    // The last t is 23 * 0.26 = 5.98, a little short of a full turn of 6.28, so the points
    // surround the ellipse without repeating one.
    for (int i = 0; i < 24; ++i) {
        const double t = 0.26 * i;
        points.push_back(cx + a * std::cos(t) * std::cos(rotation) - b * std::sin(t) * std::sin(rotation));
        points.push_back(cy + a * std::cos(t) * std::sin(rotation) + b * std::sin(t) * std::cos(rotation));
    }
    const FitResult result = Fit(points, Ellipse, 1, FitSettings());
    ASSERT_TRUE(result.Solved()) << result.Message();
    const std::vector<Entity> entities = CheckedEntities(FigureDxfText(points, &result));
    const Entity* ellipse = Figure(entities);
    ASSERT_NE(ellipse, nullptr);
    EXPECT_EQ(ellipse->type, "ELLIPSE");
    EXPECT_NEAR(ellipse->Real(10), cx, 1e-6);
    EXPECT_NEAR(ellipse->Real(20), cy, 1e-6);
    // Groups 11 and 21 give the end of the major axis relative to the centre, not as a position,
    // so their length is the semi-axis itself.
    const double ax = ellipse->Real(11), ay = ellipse->Real(21);
    EXPECT_NEAR(std::hypot(ax, ay), a, 1e-6);
    // The axis is a direction: either end of it will do.
    EXPECT_NEAR(std::remainder(std::atan2(ay, ax) - rotation, M_PI), 0, 1e-8);
    EXPECT_NEAR(ellipse->Real(40), b / a, 1e-8);
    // Groups 41 and 42 are the start and end parameters; 0 to 2 pi draws the closed ellipse rather
    // than an arc.
    EXPECT_EQ(ellipse->Real(41), 0.0);
    EXPECT_NEAR(ellipse->Real(42), 2 * M_PI, 1e-15);
    EXPECT_EQ(ellipse->Real(230), 1.0);
    ExpectPoints(entities, "ADJUSTED", result.Adjusted());
}

// DXF's ratio is at most 1: an ellipse given with its smaller semi-axis
// first is drawn about its larger one, turned a quarter.
TEST(FigureDxf, AnEllipseGivenMinorAxisFirstIsDrawnAboutItsMajorAxis)
{
    const std::vector<double> points = {0, 0, 1, 1, 2, 0, 3, 1, 4, 0, 5, 1};
    // Built by hand, as a real fit could not be made to give the smaller semi-axis first.
    FitResult::Fields fields;
    fields.shape = Ellipse;
    fields.status = FitStatus::Converged;
    fields.solution = {10, 20, 12, 30, 0.7};
    fields.adjusted = std::make_shared<const std::vector<double>>(points);
    const FitResult result(fields);
    const std::vector<Entity> entities = CheckedEntities(FigureDxfText(points, &result));
    const Entity* ellipse = Figure(entities);
    ASSERT_NE(ellipse, nullptr);
    const double ax = ellipse->Real(11), ay = ellipse->Real(21);
    EXPECT_NEAR(std::hypot(ax, ay), 30, 1e-12);
    // The axis expected is 0.7 plus a quarter turn, about 2.271; remainder by pi drops a half
    // turn, so the opposite end passes too.
    EXPECT_NEAR(std::remainder(std::atan2(ay, ax) - (0.7 + M_PI / 2), M_PI), 0, 1e-12);
    EXPECT_NEAR(ellipse->Real(40), 12.0 / 30.0, 1e-15);
}

// The line runs between the foot points of the outermost points along it.
TEST(FigureDxf, TheLineEndsAtTheOutermostFootPoints)
{
    // The smallest and largest x stand second and third in the list, so a line drawn from the
    // first listed point to the last would fail.
    const std::vector<double> points = {412301, 5712301.4, 412300, 5712300.2, 412304, 5712304.5,
                                        412302, 5712301.9, 412303, 5712303.1};
    for (const FitMethod method : {FitMethod::Condition, FitMethod::Orthogonal}) {
        SCOPED_TRACE(int(method));
        FitSettings settings;
        settings.method = method;
        const FitResult result = Fit(points, Line, 1, settings);
        ASSERT_TRUE(result.Solved()) << result.Message();
        const double m = result.Solution()[0], c = result.Solution()[1];
        const std::vector<Entity> entities = CheckedEntities(FigureDxfText(points, &result));
        const Entity* line = Figure(entities);
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->type, "LINE");
        const double x1 = line->Real(10), y1 = line->Real(20), x2 = line->Real(11), y2 = line->Real(21);
        EXPECT_NEAR(y1, m * x1 + c, 1e-6);
        EXPECT_NEAR(y2, m * x2 + c, 1e-6);
        // The foot points of the first and the last x (the line rises).
        const auto foot = [m, c](double x, double y) { return (x + m * (y - c)) / (1 + m * m); };
        // foot is the x of the perpendicular projection onto y = m x + c. With m = 1 and c = 0 the
        // point (0, 2) gives (0 + 1 * 2) / 2 = 1.
        EXPECT_NEAR(x1, foot(412300, 5712300.2), 1e-6);
        EXPECT_NEAR(x2, foot(412304, 5712304.5), 1e-6);
    }
}

// Without a solution the drawing holds the observed points alone.
TEST(FigureDxf, WithoutASolutionOnlyThePoints)
{
    // All three points have x = 1, and no line y = m x + c is vertical, so this fit cannot be
    // solved.
    const std::vector<double> points = {1, 2, 1, 3, 1, 4};
    const FitResult failed = Fit(points, Line, 1, FitSettings());
    ASSERT_FALSE(failed.Solved());
    const FitResult otherPoints = Fit({0, 0, 1, 1, 2, 2.5, 3, 2.9}, Line, 1, FitSettings());
    // The cast gives the list one element type; a bare nullptr beside the two addresses would not
    // let it be deduced. The last result belongs to four other points, not to the three drawn
    // here.
    for (const FitResult* result : {static_cast<const FitResult*>(nullptr), &failed, &otherPoints}) {
        EXPECT_FALSE(DxfHasFigure(points, result));
        const std::vector<Entity> entities = CheckedEntities(FigureDxfText(points, result));
        ExpectPoints(entities, "POINTS", points);
        // Three entities for three points: neither adjusted points nor a figure were added.
        EXPECT_EQ(entities.size(), 3u);
    }
    // Nothing at all is still a drawing.
    EXPECT_TRUE(CheckedEntities(FigureDxfText({}, nullptr)).empty());
}

TEST(FigureDxf, AFailedWriteStopsTheExport)
{
    std::vector<double> points;
    for (int i = 0; i < 30000; ++i) {
        points.push_back(100 * std::cos(i * 0.001));
        points.push_back(100 * std::sin(i * 0.001));
    }
    const FitResult result = Fit(points, Circle, 1, FitSettings());
    int calls = 0;
    // The sink refuses the first piece it is given, so the export must return false and must not
    // call it again.
    EXPECT_FALSE(WriteFigureDxf(points, &result, [&calls](std::string_view) {
        ++calls;
        return false;
    }));
    EXPECT_EQ(calls, 1);
}

} // namespace
