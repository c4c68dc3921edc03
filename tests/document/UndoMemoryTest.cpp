// The undo history's memory bound: the oldest steps leave the stack once
// the steps keep more than the bound, and undo then stops before them.
#include "document/CHalvemorrinDoc.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QUndoStack>

#include <numeric>

namespace {

// A set of `count` points, all at `value`: each replaced set keeps exactly
// 16 bytes a point in the step that replaced it.
std::vector<double> Set(double value, std::size_t count = 1000)
{
    std::vector<double> points(2 * count, value);
    // Not all on one spot, so that a line can be fitted.
    for (std::size_t i = 0; i < count; ++i)
        points[2 * i] += double(i);
    return points;
}

constexpr std::size_t kSetBytes = 1000 * 2 * sizeof(double);

struct Step {
    double value;
    bool saveAfter;
};

struct BoundCase {
    const char* name;
    std::vector<Step> steps;
    // Room for this many replaced sets (and a little for the steps' own
    // records), or none for the whole of memory.
    double sets;
    // The sets Undo passes through, newest first, and whether the document
    // is then unmodified.
    std::vector<std::pair<double, bool>> undone;
};

void PrintTo(const BoundCase& c, std::ostream* os) { *os << c.name; }

// The first set is what New gives (empty) replaced by set 1, and so on:
// step k keeps set k-1 (the empty set keeps nothing).
const BoundCase kBoundCases[] = {
    {"Unbounded", {{1, false}, {2, false}, {3, false}, {4, false}}, 0,
     {{3, false}, {2, false}, {1, false}, {0, true}}},
    // Steps 2, 3 and 4 keep sets 1, 2 and 3: room for two and a half
    // leaves steps 3 and 4.
    {"TwoAndAHalfSets", {{1, false}, {2, false}, {3, false}, {4, false}}, 2.5, {{3, false}, {2, false}}},
    // Saved at set 3: that state is still on the stack and clears the flag.
    {"SavedStateKept", {{1, false}, {2, false}, {3, true}, {4, false}}, 2.5, {{3, true}, {2, false}}},
    // Saved at set 1, whose state went with step 2: nothing clears the
    // flag any more.
    {"SavedStateDropped", {{1, true}, {2, false}, {3, false}, {4, false}}, 2.5, {{3, false}, {2, false}}},
    {"RoomForOneSet", {{1, false}, {2, false}, {3, false}}, 1.5, {{2, false}}},
    // Not even the newest step fits: no undo at all.
    {"RoomForNone", {{1, false}, {2, false}}, 0.5, {}},
};

class UndoBoundTest : public ::testing::TestWithParam<BoundCase> {};

TEST_P(UndoBoundTest, UndoStopsBeforeTheDroppedSteps)
{
    const BoundCase& c = GetParam();
    CHalvemorrinDoc doc;
    doc.SetErrorHook([](const QString& text) { ADD_FAILURE() << text.toStdString(); });
    if (c.sets > 0)
        doc.SetUndoMemoryLimit(std::size_t(c.sets * double(kSetBytes)));
    QSignalSpy dropped(&doc, &CHalvemorrinDoc::undoStepsDropped);
    const QString saved = QDir::temp().filePath(QStringLiteral("undo-bound-%1.txt").arg(c.name));
    for (const Step& step : c.steps) {
        ASSERT_TRUE(doc.ReplacePoints(Set(step.value), Line, "Replace"));
        if (step.saveAfter) {
            ASSERT_TRUE(doc.OnSaveDocument(saved));
        }
    }
    QFile::remove(saved);

    // Independently: the steps from the newest back whose kept sets fit.
    int expectedKept = 0;
    std::size_t room = c.sets > 0 ? std::size_t(c.sets * double(kSetBytes)) : std::size_t(-1);
    for (std::size_t k = c.steps.size(); k-- > 0;) {
        const std::size_t keeps = k == 0 ? 0 : kSetBytes;
        if (keeps > room)
            break;
        room -= keeps;
        ++expectedKept;
    }
    ASSERT_EQ(int(c.undone.size()), expectedKept);
    EXPECT_EQ(doc.UndoStack()->count(), expectedKept);
    int droppedCount = 0;
    for (const QList<QVariant>& signal : dropped)
        droppedCount += signal.at(0).toInt();
    EXPECT_EQ(droppedCount, int(c.steps.size()) - expectedKept);

    for (const auto& [value, clean] : c.undone) {
        SCOPED_TRACE(value);
        ASSERT_TRUE(doc.Undo());
        EXPECT_EQ(doc.m_points, value == 0 ? std::vector<double>() : Set(value));
        EXPECT_EQ(doc.IsModified(), !clean);
    }
    EXPECT_FALSE(doc.Undo());
    EXPECT_FALSE(doc.UndoStack()->canUndo());
    // And forward again to the newest set.
    while (doc.Redo()) {
    }
    EXPECT_EQ(doc.m_points, Set(c.steps.back().value));
    EXPECT_EQ(doc.IsModified(), !c.steps.back().saveAfter);
}

INSTANTIATE_TEST_SUITE_P(Bounds, UndoBoundTest, ::testing::ValuesIn(kBoundCases),
                         [](const ::testing::TestParamInfo<BoundCase>& info) { return info.param.name; });

// Small steps count too: pasted points keep what they added.
TEST(UndoBound, PastedPointsCountAndTheDefaultIsAQuarterOfMemory)
{
    CHalvemorrinDoc doc;
    EXPECT_GT(doc.UndoMemoryLimit(), std::size_t(64) << 20);
    doc.SetUndoMemoryLimit(std::size_t(3.5 * double(kSetBytes)));
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(doc.AddPoints(Set(i), "Paste"));
    EXPECT_EQ(doc.UndoStack()->count(), 3);
    const auto setsUpTo = [](int last) {
        std::vector<double> points;
        for (int i = 0; i <= last; ++i) {
            const std::vector<double> set = Set(i);
            points.insert(points.end(), set.begin(), set.end());
        }
        return points;
    };
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(doc.Undo());
    EXPECT_FALSE(doc.Undo());
    EXPECT_EQ(doc.m_points, setsUpTo(1));
    // Lowering the bound trims what can be undone at once.
    ASSERT_TRUE(doc.Redo());
    ASSERT_TRUE(doc.UndoStack()->canUndo());
    doc.SetUndoMemoryLimit(kSetBytes / 2);
    EXPECT_FALSE(doc.UndoStack()->canUndo());
    EXPECT_EQ(doc.m_points, setsUpTo(2));
    ASSERT_TRUE(doc.Redo());
    EXPECT_EQ(doc.m_points, setsUpTo(3));
}

} // namespace
