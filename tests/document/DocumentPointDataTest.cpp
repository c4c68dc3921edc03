// What the points carry beside x and y (names, precision, groups, use)
// stays with its points through every change of the document, its undo and
// its save; points can be left out of the fit and taken back in, each time
// one step.
#include "document/CHalvemorrinDoc.h"
#include "document/DocumentPointData.h"
#include "document/PointsFile.h"
#include "document/UndoHistory.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QUndoStack>

#include <string>
#include <vector>

#include "tests/document/FakeReportSink.h"

namespace {

using Names = std::vector<std::string>;
using Flags = std::vector<std::uint8_t>;

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// The names the document gives its points, one by one, as a user reads
// them in the grid.
Names ShownNames(const CHalvemorrinDoc& doc)
{
    Names names;
    for (std::size_t i = 0; i < doc.m_points.size() / 2; ++i)
        names.push_back(doc.PointName(i).toStdString());
    return names;
}

class DocumentPointDataTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        doc.SetReportSink(&sink);
        doc.SetErrorHook([this](const QString& text) { errors.push_back(text.toStdString()); });
    }

    // Four points named by a field book, the second one left out.
    void LoadNamed()
    {
        PointData data;
        data.ids = {"A", "B", "C", "D"};
        data.used = {1, 0, 1, 1};
        data.groups = {"n", "n", "s", "s"};
        ASSERT_TRUE(doc.ReplacePoints({0, 1, 1, 3, 2, 5, 4, 9}, std::move(data), Line, "Load"));
    }

    FakeReportSink sink;
    CHalvemorrinDoc doc;
    std::vector<std::string> errors;
};

// Each step and what the names, groups and flags are after it; then undo
// all the way back and redo all the way forward, checking each state.
TEST_F(DocumentPointDataTest, NamesGroupsAndFlagsFollowTheirPointsThroughUndoAndRedo)
{
    LoadNamed();
    struct State {
        std::vector<double> points;
        Names names;
        Names groups;
        Flags used;
    };
    std::vector<State> states;
    const auto keep = [&] {
        states.push_back({doc.m_points, ShownNames(doc), doc.m_pointData.groups, doc.m_pointData.used});
    };
    keep();
    ASSERT_TRUE(doc.RemovePoint(2));  // C
    keep();
    EXPECT_EQ(states.back().names, (Names{"A", "B", "D"}));
    EXPECT_EQ(states.back().groups, (Names{"n", "n", "s"}));
    EXPECT_EQ(states.back().used, (Flags{1, 0, 1}));
    EXPECT_EQ(states.back().points, (std::vector<double>{0, 1, 1, 3, 4, 9}));
    ASSERT_TRUE(doc.AddObservation(7, 7));
    keep();
    // Beyond the point count (3) and no name is a number: 4.
    EXPECT_EQ(states.back().names, (Names{"A", "B", "D", "4"}));
    EXPECT_EQ(states.back().groups, (Names{"n", "n", "s", ""}));
    EXPECT_EQ(states.back().used, (Flags{1, 0, 1, 1}));
    ASSERT_TRUE(doc.SetPointsUsed({1}, true));
    keep();
    EXPECT_TRUE(doc.m_pointData.used.empty()) << "every point used again holds no flags";
    ASSERT_TRUE(doc.RemovePoint(0));
    keep();
    EXPECT_EQ(states.back().names, (Names{"B", "D", "4"}));

    for (std::size_t k = states.size() - 1; k-- > 0;) {
        ASSERT_TRUE(doc.Undo());
        SCOPED_TRACE("undone to state " + std::to_string(k));
        EXPECT_EQ(doc.m_points, states[k].points);
        EXPECT_EQ(ShownNames(doc), states[k].names);
        EXPECT_EQ(doc.m_pointData.groups, states[k].groups);
        EXPECT_EQ(doc.m_pointData.used, states[k].used);
    }
    for (std::size_t k = 1; k < states.size(); ++k) {
        ASSERT_TRUE(doc.Redo());
        SCOPED_TRACE("redone to state " + std::to_string(k));
        EXPECT_EQ(doc.m_points, states[k].points);
        EXPECT_EQ(ShownNames(doc), states[k].names);
        EXPECT_EQ(doc.m_pointData.groups, states[k].groups);
        EXPECT_EQ(doc.m_pointData.used, states[k].used);
    }
    EXPECT_TRUE(errors.empty());
}

// Points without names are known by their numbers at load; taking one out
// renames none of the others, a new one gets the next free number, and
// undoing both leaves no names held, as before.
TEST_F(DocumentPointDataTest, NumberedPointsKeepTheirNumbersAndUndoLeavesNoNamesHeld)
{
    ASSERT_TRUE(doc.ReplacePoints({0, 1, 1, 3, 2, 5, 4, 9}, Line, "Load"));
    EXPECT_EQ(ShownNames(doc), (Names{"1", "2", "3", "4"}));
    EXPECT_TRUE(doc.m_pointData.Empty());
    ASSERT_TRUE(doc.RemovePoint(1));
    EXPECT_EQ(ShownNames(doc), (Names{"1", "3", "4"}));
    ASSERT_TRUE(doc.AddObservation(5, 11));
    EXPECT_EQ(ShownNames(doc), (Names{"1", "3", "4", "5"}));
    ASSERT_TRUE(doc.AddPoints({6, 13, 7, 15}, "Paste"));
    EXPECT_EQ(ShownNames(doc), (Names{"1", "3", "4", "5", "6", "7"}));
    for (int k = 0; k < 3; ++k)
        ASSERT_TRUE(doc.Undo());
    EXPECT_EQ(ShownNames(doc), (Names{"1", "2", "3", "4"}));
    EXPECT_TRUE(doc.m_pointData.Empty());
    // The last point goes without any name being written out.
    ASSERT_TRUE(doc.RemovePoint(3));
    EXPECT_TRUE(doc.m_pointData.ids.empty());
    EXPECT_FALSE(doc.RemovePoint(3)) << "no such point";
}

// Of two points at one place the grid names one by its index: that one
// goes, with its name, not the first one found at the place.
TEST_F(DocumentPointDataTest, RemovingByIndexTakesThatPointAmongPointsAtOnePlace)
{
    PointData data;
    data.ids = {"P", "Q", "R"};
    ASSERT_TRUE(doc.ReplacePoints({1, 1, 1, 1, 3, 4}, std::move(data), Line, "Load"));
    ASSERT_TRUE(doc.RemovePoint(1));
    EXPECT_EQ(ShownNames(doc), (Names{"P", "R"}));
    ASSERT_TRUE(doc.Undo());
    EXPECT_EQ(ShownNames(doc), (Names{"P", "Q", "R"}));
}

// A point added to points with standard deviations and none of its own
// gets the largest of theirs, and pasted points with them give the
// document's the largest of theirs; undoing takes the filled-in values
// away again.
TEST_F(DocumentPointDataTest, PrecisionIsFilledInForTheSideWithoutAndUndoneWithIt)
{
    PointData data;
    data.precision.sx = {0.1, 0.3, 0.2};
    data.precision.sy = {0.05, 0.01, 0.02};
    ASSERT_TRUE(doc.ReplacePoints({0, 1, 1, 3, 2, 5}, data, Line, "Load"));
    ASSERT_TRUE(doc.AddObservation(3, 7));
    EXPECT_EQ(doc.m_pointData.precision.sx, (std::vector<double>{0.1, 0.3, 0.2, 0.3}));
    EXPECT_EQ(doc.m_pointData.precision.sy, (std::vector<double>{0.05, 0.01, 0.02, 0.05}));
    EXPECT_TRUE(doc.m_pointData.precision.sxy.empty());
    ASSERT_TRUE(doc.Undo());
    EXPECT_EQ(doc.m_pointData.precision.sx, data.precision.sx);

    ASSERT_TRUE(doc.ReplacePoints({0, 1, 1, 3}, Line, "Plain"));
    PointData pasted;
    pasted.precision.sx = {0.4, 0.7};
    pasted.precision.sy = {0.6, 0.5};
    pasted.precision.sxy = {0.01, -0.02};
    pasted.ids = {"X1", "X2"};
    ASSERT_TRUE(doc.AddPoints({2, 5, 3, 7}, pasted, "Paste"));
    EXPECT_EQ(doc.m_pointData.precision.sx, (std::vector<double>{0.7, 0.7, 0.4, 0.7}));
    EXPECT_EQ(doc.m_pointData.precision.sy, (std::vector<double>{0.6, 0.6, 0.6, 0.5}));
    EXPECT_EQ(doc.m_pointData.precision.sxy, (std::vector<double>{0, 0, 0.01, -0.02}));
    EXPECT_EQ(ShownNames(doc), (Names{"1", "2", "X1", "X2"}));
    ASSERT_TRUE(doc.Undo());
    EXPECT_TRUE(doc.m_pointData.Empty()) << "the document had nothing before the paste";
}

// A part that is not one per point says nothing about these points and is
// dropped, rather than read past its end.
TEST_F(DocumentPointDataTest, PartsOfAnotherLengthAreDropped)
{
    PointData data;
    data.ids = {"A", "B"};
    data.used = {1, 0, 1};
    data.precision.sx = {0.1, 0.2, 0.3};
    data.precision.sy = {0.1, 0.2};
    ASSERT_TRUE(doc.ReplacePoints({0, 1, 1, 3, 2, 5}, std::move(data), Line, "Load"));
    EXPECT_TRUE(doc.m_pointData.ids.empty());
    EXPECT_EQ(doc.m_pointData.used, (Flags{1, 0, 1}));
    EXPECT_TRUE(doc.m_pointData.precision.Empty());
}

TEST_F(DocumentPointDataTest, ExcludingSeveralPointsIsOneStepThatFitsAgain)
{
    ASSERT_TRUE(doc.ReplacePoints({0, 1, 1, 3, 2, 5, 4, 9, 5, 11}, Line, "Load"));
    const int steps = doc.UndoStack()->count();
    const auto resultBefore = doc.Result();
    // One named twice and one already left out change nothing more.
    ASSERT_TRUE(doc.SetPointsUsed({3, 1, 3}, false));
    EXPECT_EQ(doc.m_pointData.used, (Flags{1, 0, 1, 0, 1}));
    EXPECT_EQ(doc.UndoStack()->count(), steps + 1);
    EXPECT_EQ(doc.UndoStack()->undoText().toStdString(), "Exclude 2 Points");
    EXPECT_NE(doc.Result(), resultBefore) << "the change fits again";
    EXPECT_FALSE(doc.SetPointsUsed({1, 3}, false)) << "nothing changes";
    ASSERT_TRUE(doc.SetPointsUsed({1, 0, 3}, true));
    EXPECT_EQ(doc.UndoStack()->undoText().toStdString(), "Include 2 Points");
    EXPECT_TRUE(doc.m_pointData.used.empty());
    ASSERT_TRUE(doc.Undo());
    EXPECT_EQ(doc.m_pointData.used, (Flags{1, 0, 1, 0, 1}));
    ASSERT_TRUE(doc.Undo());
    EXPECT_TRUE(doc.m_pointData.used.empty());
}

// The Gander-Golub-Strebel circle with one point thrown far off and a
// tight a priori sigma: the orthogonal method's outlier test flags it, and
// the command leaves exactly the flagged points out, as one step.
TEST_F(DocumentPointDataTest, ExcludingTheFlaggedPointsLeavesOutWhatTheResultFlags)
{
    doc.m_settings.method = FitMethod::Orthogonal;
    doc.m_settings.aprioriSigma = 0.05;
    ASSERT_TRUE(doc.ReplacePoints({1, 7, 2, 6, 5, 8, 7, 7, 9, 5, 3, 7, 6, 3}, Circle, "Load"));
    ASSERT_NE(doc.Result(), nullptr);
    ASSERT_TRUE(doc.Result()->Solved());
    const std::vector<std::int32_t> flagged = doc.Result()->Outliers();
    ASSERT_FALSE(flagged.empty()) << "no point flagged: the case tests nothing";
    const int steps = doc.UndoStack()->count();
    ASSERT_TRUE(doc.ExcludeFlaggedPoints());
    EXPECT_EQ(doc.UndoStack()->count(), steps + 1);
    EXPECT_EQ(doc.UndoStack()->undoText().toStdString(), "Exclude Flagged Points");
    Flags expected(7, 1);
    for (const std::int32_t i : flagged)
        expected[std::size_t(i)] = 0;
    EXPECT_EQ(doc.m_pointData.used, expected);
    ASSERT_TRUE(doc.Undo());
    EXPECT_TRUE(doc.m_pointData.used.empty());
}

TEST_F(DocumentPointDataTest, ExcludingFlaggedPointsWithoutAnyChangesNothing)
{
    EXPECT_FALSE(doc.ExcludeFlaggedPoints()) << "no result";
    ASSERT_TRUE(doc.ReplacePoints({0, 1, 1, 3, 2, 5}, Line, "Load"));
    const int steps = doc.UndoStack()->count();
    EXPECT_FALSE(doc.ExcludeFlaggedPoints()) << "the condition method flags none";
    EXPECT_EQ(doc.UndoStack()->count(), steps);
}

// New and another set of points leave nothing of the old data behind;
// undoing the replacement brings it back.
TEST_F(DocumentPointDataTest, ReplacingAndNewTakeTheDataAlong)
{
    LoadNamed();
    ASSERT_TRUE(doc.ReplacePoints({5, 5, 6, 7}, Line, "Generate"));
    EXPECT_TRUE(doc.m_pointData.Empty());
    ASSERT_TRUE(doc.Undo());
    EXPECT_EQ(ShownNames(doc), (Names{"A", "B", "C", "D"}));
    EXPECT_EQ(doc.m_pointData.used, (Flags{1, 0, 1, 1}));
    ASSERT_TRUE(doc.OnNewDocument());
    EXPECT_TRUE(doc.m_pointData.Empty());
}

// A document whose points carry nothing but their numbers saves exactly
// the plain points file, also after points were left out and taken back
// in, or taken out and put back.
TEST_F(DocumentPointDataTest, ADocumentWithoutDataSavesThePlainFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("plain.txt");
    ASSERT_TRUE(doc.ReplacePoints({0, 1, 1, 3, 2, 5, 4, 9}, Line, "Load"));
    ASSERT_TRUE(doc.SetPointsUsed({1, 2}, false));
    ASSERT_TRUE(doc.SetPointsUsed({2, 1}, true));
    ASSERT_TRUE(doc.RemovePoint(1));
    ASSERT_TRUE(doc.Undo());
    EXPECT_TRUE(doc.m_pointData.Empty());
    ASSERT_TRUE(doc.OnSaveDocument(path));
    EXPECT_EQ(ReadAll(path), "4\n0,1\n1,3\n2,5\n4,9\n");
}

// Saved with its data and opened again, a document has the same names and
// use flags; a name the file cannot hold is refused before anything is
// written, and the old file stays.
TEST_F(DocumentPointDataTest, SavedDataOpensAgainAndAnUnwritableNameKeepsTheOldFile)
{
    PointData data;
    data.ids = {"A", "B 2", "C,3"};
    data.used = {1, 0, 1};
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("named.txt");
    ASSERT_TRUE(doc.ReplacePoints({0, 1, 1, 3, 2, 5}, data, Line, "Load"));
    ASSERT_TRUE(doc.OnSaveDocument(path));
    CHalvemorrinDoc other;
    ASSERT_TRUE(other.OnOpenDocument(path));
    EXPECT_EQ(other.m_pointData.ids, data.ids);
    EXPECT_EQ(other.m_pointData.used, data.used);
    EXPECT_EQ(other.m_points, doc.m_points);

    const QByteArray before = ReadAll(path);
    data.ids[1][1] = '\n';
    ASSERT_TRUE(doc.ReplacePoints({0, 1, 1, 3, 2, 5}, data, Line, "Load"));
    QString shown;
    doc.SetErrorHook([&](const QString& text) { shown = text; });
    EXPECT_FALSE(doc.OnSaveDocument(path));
    EXPECT_TRUE(shown.contains("line break")) << shown.toStdString();
    EXPECT_EQ(ReadAll(path), before);
}

// A step keeps the data it would bring back: the undo history's memory
// counts it, and a step that holds many long names falls out of a bound
// that its points alone would fit.
TEST_F(DocumentPointDataTest, TheUndoHistoryCountsTheDataItKeeps)
{
    constexpr std::size_t kCount = 1000;
    std::vector<double> points(2 * kCount);
    PointData data;
    for (std::size_t i = 0; i < kCount; ++i) {
        points[2 * i] = double(i);
        points[2 * i + 1] = double(i % 7);
        data.ids.push_back("a rather long point name number " + std::to_string(i));
    }
    const std::size_t pointBytes = kCount * 2 * sizeof(double);
    // At least the names' characters beyond the strings themselves.
    std::size_t nameBytes = kCount * sizeof(std::string);
    for (const std::string& id : data.ids)
        nameBytes += id.size();
    ASSERT_TRUE(doc.ReplacePoints(points, data, Line, "Named"));
    ASSERT_TRUE(doc.ReplacePoints({0, 1, 1, 3}, Line, "Plain"));
    EXPECT_GE(UndoStackBytes(*doc.UndoStack()), pointBytes + nameBytes);
    // Room for the named set with its names: both steps stay.
    doc.SetUndoMemoryLimit(pointBytes + 2 * nameBytes + 4096);
    EXPECT_EQ(doc.UndoStack()->index(), 2);
    // Room for its points and a little, not for its names: the step that
    // holds them goes, and the one below it first.
    doc.SetUndoMemoryLimit(pointBytes + nameBytes / 2);
    EXPECT_EQ(doc.UndoStack()->index(), 0) << "the step holding the names stayed";
}

struct NextNumberCase {
    const char* name;
    Names ids;
    std::size_t points;
    std::size_t next;
};

void PrintTo(const NextNumberCase& c, std::ostream* os) { *os << c.name; }

class NextFreeNumberTest : public ::testing::TestWithParam<NextNumberCase> {};

TEST_P(NextFreeNumberTest, IsBeyondEveryNumberAndThePointCount)
{
    const NextNumberCase& c = GetParam();
    PointData data;
    data.ids = c.ids;
    EXPECT_EQ(NextFreeNumber(data, c.points), c.next);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NextFreeNumberTest,
    ::testing::Values(NextNumberCase{"Unnamed", {}, 3, 4}, NextNumberCase{"NoPoints", {}, 0, 1},
                      NextNumberCase{"LargestNumber", {"1", "17", "4"}, 3, 18},
                      NextNumberCase{"NamesAreNoNumbers", {"P1", "B", "12a", " 9"}, 4, 5},
                      NextNumberCase{"CountBeyondNumbers", {"2", "x", "y", "z", "w"}, 5, 6},
                      NextNumberCase{"LeadingZeros", {"007", "a"}, 2, 8},
                      NextNumberCase{"SignedIsNoNumber", {"-50", "+60"}, 2, 3}),
    [](const ::testing::TestParamInfo<NextNumberCase>& info) { return info.param.name; });

} // namespace
