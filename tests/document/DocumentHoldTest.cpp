// Held values in the document: the Options dialog is told the figure shown,
// whose unknowns it offers to hold, and what it holds the next fit keeps.
#include <gtest/gtest.h>

#include "document/CHalvemorrinDoc.h"
#include "tests/document/FakeReportSink.h"

namespace {

TEST(DocumentHolds, OptionsHoldTheUnknownsOfTheFigureShown)
{
    FakeReportSink list;
    CHalvemorrinDoc doc;
    doc.SetReportSink(&list);
    doc.m_points = {1, 7, 2, 6, 5, 8, 7, 7, 9, 5, 3, 7};
    doc.m_shape = Circle;
    FitShape offered = Line;
    doc.SetOptionsDialog([&offered](OptionsSettings& settings) {
        offered = settings.figure;
        settings.fit.method = FitMethod::Orthogonal;
        settings.fit.designValues[Circle].held[2] = 4;
        return true;
    });
    doc.OnOptions();
    EXPECT_EQ(offered, Circle);
    ASSERT_NE(doc.Result(), nullptr);
    ASSERT_TRUE(doc.Result()->Solved()) << doc.Result()->Report();
    EXPECT_EQ(doc.Result()->Solution()[2], 4);
    EXPECT_EQ(doc.Result()->StdDevs()[2], 0);
    EXPECT_EQ(doc.Result()->DegreesOfFreedom(), 4);
}

} // namespace
