// halvemorrin-fit with a list's columns of standard deviations: the text
// and the JSON of the weighted orthogonal fit against the engine's own
// result for the same points, the chosen columns, and the refusals.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <string>
#include <vector>

#include "engine/Fit.h"
#include "tests/cli/CliTestSupport.h"

namespace {

using Args = std::vector<std::string>;

// The same points and deviations as in EngineFit, row for row; a change to one needs the same
// change in the other, or the reports no longer agree.
const std::string kList = "x,y,sx,sy\n1,7,.1,.3\n2,6,.1,.3\n5,8,.2,.2\n7,7,.2,.2\n9,5,.3,.1\n3,7,.3,.1\n";

// The result the command has to reproduce. The ids are empty unless the input names its points,
// since the names appear in the report.
FitResult EngineFit(std::vector<std::string> ids = {})
{
    PointData data;
    data.precision.sx = {.1, .1, .2, .2, .3, .3};
    data.precision.sy = {.3, .3, .2, .2, .1, .1};
    data.ids = std::move(ids);
    FitSettings settings;
    settings.method = FitMethod::Orthogonal;
    return Fit({1, 7, 2, 6, 5, 8, 7, 7, 9, 5, 3, 7}, data, Circle, 1, settings);
}

QJsonObject ParseObject(const std::string& text)
{
    // Text that is not JSON gives an empty object rather than an exception, so lookups in it find
    // no values.
    return QJsonDocument::fromJson(QByteArray::fromStdString(text)).object();
}

TEST(PrecisionCommand, ReportIsTheEnginesWeightedFit)
{
    const CommandRun run = RunCommand({"--import", "--shape", "circle", "--method", "orthogonal", "-"}, kList);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, EngineFit().Report());
    // Fixes the number itself, which agreement between command and engine alone would not.
    EXPECT_NE(run.out.find("Weighted sum of squares (Omega)    25.1173"), std::string::npos) << run.out;
}

TEST(PrecisionCommand, JsonGivesBothStandardDeviationsAndOmega)
{
    const CommandRun run =
        RunCommand({"--import", "--json", "--shape", "circle", "--method", "orthogonal", "-"}, kList);
    ASSERT_EQ(run.status, 0) << run.err;
    const QJsonObject json = ParseObject(run.out);
    const FitResult fit = EngineFit();
    const QJsonObject precision = json["point_precision"].toObject();
    EXPECT_DOUBLE_EQ(precision["weighted_sum_of_squares"].toDouble(), fit.WeightedSumOfSquares());
    EXPECT_NEAR(precision["weighted_sum_of_squares"].toDouble(), 25.1173, 5e-5);
    EXPECT_EQ(precision["sigma0"].toDouble(), 1);
    const QJsonArray apriori = precision["std_devs_a_priori"].toArray();
    const QJsonArray aposteriori = json["std_devs"].toArray();
    ASSERT_EQ(apriori.size(), 3);
    // The second row is the first times the square root of Omega over the degrees of freedom: six
    // points less three unknowns leave 3, and the root of 25.1173 / 3 is about 2.8935, so 0.1798
    // becomes 0.5204. The tolerance is half a unit of the fourth decimal.
    const double expectedApriori[] = {0.1798, 0.6429, 0.5509};
    const double expectedAposteriori[] = {0.5204, 1.8603, 1.5941};
    for (int j = 0; j < 3; ++j) {
        EXPECT_NEAR(apriori[j].toDouble(), expectedApriori[j], 5e-5);
        EXPECT_NEAR(aposteriori[j].toDouble(), expectedAposteriori[j], 5e-5);
    }
    EXPECT_NE(precision["covariance_scaled_by"].toString().indexOf("a posteriori"), -1);
    // Without the columns there is no such part.
    const CommandRun plain = RunCommand({"--import", "--json", "--shape", "circle", "--method", "orthogonal", "-"},
                                        "x,y\n1,7\n2,6\n5,8\n7,7\n9,5\n3,7\n");
    EXPECT_TRUE(ParseObject(plain.out)["point_precision"].isNull());
}

TEST(PrecisionCommand, ChosenColumnsReadTheSameFit)
{
    // The list has no header line, so --columns alone says what each field means.
    const std::string bare = "P1 1 7 .1 .3\nP2 2 6 .1 .3\nP3 5 8 .2 .2\nP4 7 7 .2 .2\nP5 9 5 .3 .1\nP6 3 7 .3 .1\n";
    const CommandRun run =
        RunCommand({"--columns", "id,x,y,sx,sy", "--shape", "circle", "--method", "orthogonal", "-"}, bare);
    EXPECT_EQ(run.status, 0) << run.err;
    // The engine needs the same names here, because the report writes them beside the point
    // numbers.
    EXPECT_EQ(run.out, EngineFit({"P1", "P2", "P3", "P4", "P5", "P6"}).Report());
    EXPECT_NE(run.out.find("Outlier: point 1 (P1)"), std::string::npos) << run.out;
}

TEST(PrecisionCommand, UnusableColumnsAreRefusedWithTheReason)
{
    // The message is a piece of the error text that must name the reason, not the whole of it.
    struct Case {
        const char* name;
        Args arguments;
        std::string input;
        const char* message;
    };
    const Case cases[] = {
        {"condition method, robust", {"--import", "--shape", "circle", "--robust", "msac", "-"}, kList, "robust"},
        {"robust", {"--import", "--shape", "circle", "--method", "orthogonal", "--robust", "msac", "-"}, kList,
         "robust"},
        {"bad line", {"--import", "--shape", "circle", "--method", "orthogonal", "-"}, "x,y,s\n1,7,0\n",
         "line 2"},
        {"both s and sx", {"--columns", "x,y,s,sx", "-"}, kList, "both s and sx"},
        {"sx twice", {"--columns", "x,y,sx,sx", "-"}, kList, "twice"},
    };
    for (const Case& c : cases) {
        const CommandRun run = RunCommand(c.arguments, c.input);
        EXPECT_NE(run.status, 0) << c.name;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << c.name << ": " << run.err;
        // Each refusal must begin with the program's name, so that a script's log shows where it
        // came from.
        EXPECT_EQ(run.err.rfind("halvemorrin-fit: ", 0), 0u) << c.name;
    }
}

} // namespace
