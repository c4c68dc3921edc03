// halvemorrin-fit's robust estimation: its options, and what the text and
// the JSON say of it, against the engine's own result for the same points.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "cli/FitArguments.h"
#include "engine/Fit.h"
#include "tests/cli/CliTestSupport.h"

namespace {

using Args = std::vector<std::string>;

// Parses one command line per row and compares the robust settings, including those the row does
// not mention: without options there is no consensus method and no reweighting, the seed is 1 and
// the threshold 0.
TEST(RobustArguments, OptionsSetTheRobustSettings)
{
    struct Case {
        Args arguments;
        RobustMethod robust;
        Reweighting reweight;
        std::uint64_t seed;
        double threshold;
    };
    // Between them the rows cover both ways of giving a value, "--robust msac" and
    // "--robust=LMedS", names in mixed case, the largest 64-bit seed, a seed of 0, and a repeated
    // option, where the later "none" replaces "msac".
    const Case cases[] = {
        {{"p"}, RobustMethod::None, Reweighting::None, 1, 0},
        {{"--robust", "msac", "p"}, RobustMethod::Msac, Reweighting::None, 1, 0},
        {{"--robust=LMedS", "--reweight", "danish", "p"}, RobustMethod::Lmeds, Reweighting::Danish, 1, 0},
        {{"--reweight=huber", "--seed", "18446744073709551615", "p"}, RobustMethod::None, Reweighting::Huber,
         std::numeric_limits<std::uint64_t>::max(), 0},
        {{"--robust", "msac", "--robust", "none", "--inlier-threshold", "0.05", "--seed=0", "p"},
         RobustMethod::None, Reweighting::None, 0, 0.05},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        // A new object for each row, so that a setting from an earlier row cannot pass for a
        // default.
        FitArguments command;
        std::string error;
        ASSERT_TRUE(ParseFitArguments(c.arguments, command, error)) << error;
        EXPECT_EQ(command.mode, CommandMode::Fit);
        EXPECT_EQ(command.fit.settings.robust, c.robust);
        EXPECT_EQ(command.fit.settings.reweight, c.reweight);
        EXPECT_EQ(command.fit.settings.seed, c.seed);
        EXPECT_EQ(command.fit.settings.robustThreshold, c.threshold);
        // The generator's seed is a separate, optional value and stays empty when a fit is asked
        // for, even if --seed was given.
        EXPECT_FALSE(command.generate.seed.has_value());
    }
    // With --generate the seed is still the generator's.
    FitArguments command;
    std::string error;
    // --seed comes before --generate here, so where the seed belongs cannot be decided until the
    // mode is known.
    ASSERT_TRUE(ParseFitArguments({"--seed", "7", "--generate", "line"}, command, error)) << error;
    EXPECT_EQ(command.generate.seed, 7u);
}

TEST(RobustArguments, BadValuesAreUsageErrors)
{
    // The start shared by the three fit seed messages; each row adds the rejected value in quotes,
    // just as it was typed.
    const std::string seed64 = "--seed takes a whole number from 0 to 18446744073709551615, not ";
    // The seeds sit just outside the limits: 18446744073709551616 is one more than 64 bits hold
    // and 4294967296 one more than 32 bits hold. "-1" must not wrap round to a large number, "1x"
    // must not be read as 1, and "inf" is refused although it can be read as a floating-point
    // number.
    const std::pair<Args, std::string> cases[] = {
        {{"--robust", "ransac", "p"}, "--robust takes msac, lmeds or none, not \"ransac\""},
        {{"--reweight", "tukey", "p"}, "--reweight takes huber, danish or none, not \"tukey\""},
        {{"--inlier-threshold", "-1", "p"}, "--inlier-threshold takes a distance, 0 (automatic) or more, not \"-1\""},
        {{"--inlier-threshold", "inf", "p"},
         "--inlier-threshold takes a distance, 0 (automatic) or more, not \"inf\""},
        {{"--seed", "18446744073709551616", "p"}, seed64 + "\"18446744073709551616\""},
        {{"--seed", "-1", "p"}, seed64 + "\"-1\""},
        {{"--seed", "1x", "p"}, seed64 + "\"1x\""},
        // The generator's seed keeps its range.
        {{"--generate", "line", "--seed", "4294967296"},
         "--seed takes a whole number from 0 to 4294967295, not \"4294967296\""},
        {{"--generate", "line", "--robust", "msac"}, "--robust cannot be used with --generate"},
    };
    for (const auto& [arguments, message] : cases) {
        SCOPED_TRACE(testing::PrintToString(arguments));
        FitArguments command;
        std::string error;
        EXPECT_FALSE(ParseFitArguments(arguments, command, error));
        // The whole message is compared, so any change of wording has to be made here too.
        EXPECT_EQ(error, message);
    }
}

// 24 points of a circle, 6 of them 0.3 to 0.8 off.
std::vector<double> CircleWithGrossErrors()
{
    std::vector<double> points;
    for (int i = 0; i < 24; ++i) {
        // The last angle is 0.25 * 23 = 5.75 radians, short of a full turn, so no two points
        // coincide.
        const double t = 0.25 * i;
        // The indices 2, 6, 10, 14, 18 and 22 are moved outwards by 0.5, 0.3, 0.7, 0.5, 0.3 and
        // 0.7. The others stay within 0.001 of the radius 15, through a sine and not a random
        // number, so each run gets the same points.
        const double r = 15 + (i % 4 == 2 ? 0.3 + 0.1 * (i % 6) : 0.001 * std::sin(7.0 * i));
        points.insert(points.end(), {100 + r * std::cos(t), 200 + r * std::sin(t)});
    }
    return points;
}

TEST(RobustCommand, JsonCarriesTheRejectedPointsAndTheSettings)
{
    TemporaryFolder folder;
    const std::string path = folder.File("circle.txt");
    const std::vector<double> points = CircleWithGrossErrors();
    WriteFile(path, PointsText(points));
    FitSettings settings;
    settings.method = FitMethod::Orthogonal;
    settings.aprioriSigma = 0.001;
    settings.robust = RobustMethod::Lmeds;
    settings.reweight = Reweighting::Huber;
    settings.seed = 18446744073709551615ull;
    // The points go through their text form here as well, so the engine starts from the numbers
    // the command reads from the file, and the results can be compared exactly.
    const FitResult expected = Fit(ReadPointsText(PointsText(points)), Circle, 1, settings);
    ASSERT_TRUE(expected.Solved());
    // Makes sure the engine finds just the displaced points, counted from 0, before its result
    // serves as the expectation.
    ASSERT_EQ(expected.Rejected(), (std::vector<std::int32_t>{2, 6, 10, 14, 18, 22}));

    const CommandRun run = RunCommand({"--shape", "circle", "--method", "orthogonal", "--sigma", "0.001", "--robust",
                                       "lmeds", "--reweight", "huber", "--seed", "18446744073709551615", "--json",
                                       path});
    EXPECT_EQ(run.status, 0) << run.err;
    const QJsonObject json = QJsonDocument::fromJson(QByteArray::fromStdString(run.out)).object();
    std::vector<std::int32_t> rejected;
    for (const QJsonValue& index : json["rejected"].toArray())
        rejected.push_back(index.toInt());
    EXPECT_EQ(rejected, expected.Rejected());
    const QJsonObject robust = json["robust"].toObject();
    // Sorted by name, not in written order: the search for the seed below includes the closing
    // brace, so in the text the seed comes last.
    EXPECT_EQ(robust.keys(), (QStringList{"method", "reweight", "seed", "threshold"}));
    EXPECT_EQ(robust["method"].toString(), "lmeds");
    EXPECT_EQ(robust["reweight"].toString(), "huber");
    EXPECT_EQ(robust["threshold"].toDouble(), expected.RobustThreshold());
    // No threshold is given, so it follows from sigma: 3.290527 * 0.001 is about 0.0033, well
    // below the smallest displacement of 0.3 and above the 0.001 of the other points.
    EXPECT_NEAR(robust["threshold"].toDouble(), 3.290527 * 0.001, 1e-6);
    // The seed exactly, as a JSON integer (a double would round it).
    EXPECT_NE(run.out.find("\"seed\": 18446744073709551615}"), std::string::npos);
    EXPECT_EQ(json["solution"].toArray()[2].toDouble(), expected.Solution()[2]);
    // Rejected points keep their place: there are 24 residuals, not 18.
    EXPECT_EQ(json["residuals"].toArray().size(), 24);

    // Without robust estimation both are null.
    const CommandRun plain = RunCommand({"--shape", "circle", "--json", path});
    const QJsonObject plainJson = QJsonDocument::fromJson(QByteArray::fromStdString(plain.out)).object();
    // Both keys must be present and null; an absent key would fail here.
    EXPECT_TRUE(plainJson["rejected"].isNull());
    EXPECT_TRUE(plainJson["robust"].isNull());
}

TEST(RobustCommand, TextReportEndsWithTheRejectedPoints)
{
    const std::vector<double> points = CircleWithGrossErrors();
    const CommandRun run =
        RunCommand({"--shape", "circle", "--method", "orthogonal", "--sigma", "0.001", "--robust", "msac", "-"},
                   PointsText(points));
    EXPECT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> lines = Lines(run.out);
    // Keeps the step six lines back from the end within the report.
    ASSERT_GT(lines.size(), 12u);
    const std::vector<std::string> tail(lines.end() - 6, lines.end());
    // The text counts points from 1, so the indices 2 and 22 of the JSON appear as 3 and 23. The
    // space after the number keeps "point 3" from matching "point 30".
    EXPECT_EQ(tail.front().rfind("Rejected: point 3 ", 0), 0u) << run.out;
    EXPECT_EQ(tail.back().rfind("Rejected: point 23 ", 0), 0u);
    // The newlines on both sides make this a match of the whole line, column spacing included.
    EXPECT_NE(run.out.find("\nConsensus method                   msac\n"), std::string::npos);
    EXPECT_NE(run.out.find("\nPoints rejected                    6\n"), std::string::npos);
}

} // namespace
