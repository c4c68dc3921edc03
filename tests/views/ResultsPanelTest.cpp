// The results panel: the unknowns with their standard deviations, the
// precision, the global test in words and colour, the flagged points, and
// the reason of a fit without a solution.
#include <gtest/gtest.h>

#include <QLabel>

#include <memory>

#include "engine/Fit.h"
#include "views/ResultsPanel.h"

namespace {

// Gander, Golub and Strebel's circle; its geometric fit has the centre
// (4.7398, 2.9835) and the radius 4.7142.
const std::vector<double> kGgs = {1, 7, 2, 6, 5, 8, 7, 7, 9, 5, 3, 7};

std::shared_ptr<const FitResult> Orthogonal(const std::vector<double>& points, double sigma)
{
    FitSettings settings;
    settings.method = FitMethod::Orthogonal;
    settings.aprioriSigma = sigma;
    return std::make_shared<const FitResult>(Fit(points, Circle, 1, settings));
}

const ResultsPanel::Row* Find(const std::vector<ResultsPanel::Row>& rows, const QString& name)
{
    for (const ResultsPanel::Row& row : rows)
        if (row.name == name)
            return &row;
    return nullptr;
}

QColor TextColour(const QLabel* label)
{
    return label->palette().color(QPalette::WindowText);
}

TEST(ResultsPanelTest, ASolvedFitShowsEachUnknownWithItsStandardDeviation)
{
    const auto result = Orthogonal(kGgs, 1.0);
    ASSERT_TRUE(result->Solved());
    ResultsPanel panel;
    panel.SetResult(result, 4);
    const ResultsPanel::Summary& shown = panel.Shown();
    ASSERT_EQ(shown.unknowns.size(), 3u);
    const char* const published[3] = {"4.7398 ± ", "2.9835 ± ", "4.7142 ± "};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(shown.unknowns[std::size_t(i)].value.startsWith(QString::fromUtf8(published[i])))
            << shown.unknowns[std::size_t(i)].value.toStdString();
        // The deviation after "±" is the result's, to the same decimals.
        const double sd = shown.unknowns[std::size_t(i)].value.section(QStringLiteral("± "), 1).toDouble();
        EXPECT_NEAR(sd, result->StdDevs()[std::size_t(i)], 0.5e-4);
        EXPECT_GT(sd, 0.0);
    }
    EXPECT_EQ(shown.unknowns[0].name, "Centre X");
    EXPECT_EQ(shown.unknowns[2].name, "Circle radius");

    const ResultsPanel::Row* f = Find(shown.statistics, "Degrees of freedom");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->value, "3");  // six points, three unknowns
    const ResultsPanel::Row* posteriori = Find(shown.statistics, "s0 a posteriori");
    ASSERT_NE(posteriori, nullptr);
    EXPECT_NEAR(posteriori->value.toDouble(), std::sqrt(result->Variance()), 0.5e-4);
    const ResultsPanel::Row* priori = Find(shown.statistics, QString::fromUtf8("σ0 a priori"));
    ASSERT_NE(priori, nullptr);
    EXPECT_EQ(priori->value, "1.0000");
    EXPECT_TRUE(shown.headline.startsWith("Solved in")) << shown.headline.toStdString();
    EXPECT_EQ(panel.ValueLabel("Centre X")->text(), shown.unknowns[0].value);
}

// The global test passes for a generous a priori precision and fails for a
// strict one; the words say so, and the colour repeats them.
TEST(ResultsPanelTest, TheGlobalTestIsSaidInWordsAndColoured)
{
    struct Case {
        double sigma;
        const char* word;
        ResultsPanel::Verdict verdict;
    };
    for (const Case& c : {Case{10.0, "passed", ResultsPanel::Verdict::Passed},
                          Case{0.01, "FAILED", ResultsPanel::Verdict::Failed}}) {
        SCOPED_TRACE(c.sigma);
        const auto result = Orthogonal(kGgs, c.sigma);
        ASSERT_TRUE(result->Solved());
        ASSERT_EQ(result->GlobalModelTest().passed, c.verdict == ResultsPanel::Verdict::Passed);
        ResultsPanel panel;
        panel.SetResult(result, 3);
        const ResultsPanel::Row* test = Find(panel.Shown().statistics, "Global test");
        ASSERT_NE(test, nullptr);
        EXPECT_TRUE(test->value.startsWith(QString::fromLatin1(c.word))) << test->value.toStdString();
        EXPECT_EQ(test->verdict, c.verdict);
        const QLabel* label = panel.ValueLabel("Global test");
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(TextColour(label), ResultsPanel::VerdictColour(c.verdict));
        EXPECT_NE(ResultsPanel::VerdictColour(c.verdict), TextColour(panel.ValueLabel("Centre X")));
    }
    EXPECT_NE(ResultsPanel::kPassed, ResultsPanel::kFailed);
    EXPECT_GT(ResultsPanel::kPassed.green(), ResultsPanel::kPassed.red());
    EXPECT_GT(ResultsPanel::kFailed.red(), ResultsPanel::kFailed.green());
}

TEST(ResultsPanelTest, FlaggedPointsAreCountedAndNamedByTheirNumbers)
{
    // A gross error on the fifth of many points around a circle.
    std::vector<double> points;
    for (int i = 0; i < 24; ++i) {
        const double t = 6.283185307179586 * i / 24;
        const double r = 10.0 + (i == 4 ? 2.0 : 0.01 * ((i % 3) - 1));
        points.insert(points.end(), {r * std::cos(t), r * std::sin(t)});
    }
    const auto result = Orthogonal(points, 0.01);
    ASSERT_TRUE(result->Solved());
    ASSERT_EQ(result->Outliers(), (std::vector<std::int32_t>{4}));
    ResultsPanel panel;
    panel.SetResult(result, 3);
    const ResultsPanel::Row* flagged = Find(panel.Shown().statistics, "Flagged points");
    ASSERT_NE(flagged, nullptr);
    EXPECT_EQ(flagged->value, "1 (point 5)");
    EXPECT_EQ(flagged->verdict, ResultsPanel::Verdict::Failed);

    // The condition method makes no tests, and says so.
    panel.SetResult(std::make_shared<const FitResult>(Fit(points, Circle, 1, FitSettings())), 3);
    flagged = Find(panel.Shown().statistics, "Flagged points");
    ASSERT_NE(flagged, nullptr);
    EXPECT_TRUE(flagged->value.startsWith("not tested"));
    EXPECT_EQ(flagged->verdict, ResultsPanel::Verdict::None);
    EXPECT_TRUE(Find(panel.Shown().statistics, "Global test")->value.startsWith("not made"));
}

TEST(ResultsPanelTest, AFitWithoutSolutionShowsItsReasonInRed)
{
    // Points sharing one x have no line y = a·x + b.
    const auto result = std::make_shared<const FitResult>(Fit({2, 1, 2, 5, 2, 9}, Line, 1, FitSettings()));
    ASSERT_EQ(result->Status(), FitStatus::SameX);
    ResultsPanel panel;
    panel.SetResult(result, 4);
    EXPECT_EQ(panel.Headline()->text().toStdString(), result->Message());
    EXPECT_TRUE(panel.Headline()->text().startsWith("No solution."));
    EXPECT_EQ(TextColour(panel.Headline()), ResultsPanel::kFailed);
    EXPECT_TRUE(panel.Shown().unknowns.empty());
    EXPECT_TRUE(panel.Shown().statistics.empty());
    EXPECT_EQ(panel.ValueLabel("Centre X"), nullptr);

    // A later success takes the reason and its colour away.
    panel.SetResult(Orthogonal(kGgs, 1.0), 4);
    EXPECT_TRUE(panel.Headline()->text().startsWith("Solved"));
    EXPECT_NE(TextColour(panel.Headline()), ResultsPanel::kFailed);
    panel.SetResult(nullptr, 4);
    EXPECT_EQ(panel.Headline()->text(), "No fit yet.");
}

} // namespace
