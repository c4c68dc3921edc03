// What the README shows of halvemorrin-fit is what the program does: the
// sample orthogonal report comes from the command printed above it, and a
// negative verbosity writes what the option table says.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tests/cli/CliTestSupport.h"

namespace {

// Cuts fenced samples out of the README and checks that each one equals the last lines of what the
// command writes now. A test first finds its section heading, because the block searches start
// there or later, then runs either the command printed in the README or arguments kept in the test
// itself. The last test takes nothing from the README and pins what negative verbosities write. A
// changed heading, sample or report layout therefore has to be changed here and in the README
// together.
std::string ReadReadme()
{
    // Binary mode keeps the bytes as stored, since the searches below spell out "\n" themselves. A
    // file that cannot be opened gives an empty string, not an error.
    std::ifstream in(HALVEMORRIN_README, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The body of the fenced block of the given language that follows `from`.
std::string FencedBlock(const std::string& text, const std::string& language, std::size_t from,
                        std::size_t* end = nullptr)
{
    // The newline belongs to the fence, so "sh" does not match a block opened as "shell".
    const std::string fence = "```" + language + "\n";
    const std::size_t open = text.find(fence, from);
    if (open == std::string::npos)
        return std::string();
    const std::size_t body = open + fence.size();
    // The match begins at the newline that ends the last body line, so that newline can be kept.
    // In "```sh\na b\n```\n" the body starts at 6 and the match is at 9, and the 4 characters
    // returned are "a b\n".
    const std::size_t close = text.find("\n```\n", body);
    if (close == std::string::npos)
        return std::string();
    // Set only when a whole block was found; on either empty return the caller's value is
    // untouched.
    if (end != nullptr)
        *end = close;
    return text.substr(body, close + 1 - body);
}

std::vector<std::string> Words(const std::string& line)
{
    // Splits on white space alone, newlines included, and knows nothing of shell quoting: a README
    // command with quotes or a continuation backslash would pass them on as plain characters.
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

// The arguments of a README command "halvemorrin-fit ... examples/FILE",
// its file named from the top of the source tree.
void ExampleArguments(const std::string& command, std::vector<std::string>& arguments)
{
    arguments = Words(command);
    // Two words at least, so that an argument is left for back() once the program's name is
    // erased. The ASSERT macros need a void function, which is why the result goes out through a
    // reference.
    ASSERT_GE(arguments.size(), 2u);
    ASSERT_EQ(arguments.front(), "halvemorrin-fit");
    arguments.erase(arguments.begin());
    ASSERT_EQ(arguments.back().rfind("examples/", 0), 0u) << arguments.back();
    // Only the word "examples" is replaced and the slash stays: "examples/a.txt" becomes the
    // examples folder followed by "/a.txt".
    arguments.back() = HALVEMORRIN_EXAMPLES + arguments.back().substr(std::string("examples").size());
}

// The run succeeded and its report ends in the README's sample.
void ExpectReportEndsIn(const CommandRun& run, const std::string& sample)
{
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> report = Lines(run.out);
    const std::vector<std::string> shown = Lines(sample);
    // Guards the subtraction from end() below. An empty sample would pass here unnoticed, so the
    // tests first look for a heading inside their sample.
    ASSERT_LE(shown.size(), report.size());
    EXPECT_EQ(std::vector<std::string>(report.end() - std::ptrdiff_t(shown.size()), report.end()), shown);
}

TEST(Readme, TheSampleOrthogonalReportIsTheEndOfItsCommandsReport)
{
    const std::string readme = ReadReadme();
    ASSERT_FALSE(readme.empty()) << HALVEMORRIN_README;
    const std::size_t section = readme.find("## The orthogonal-distance method");
    ASSERT_NE(section, std::string::npos);

    // The command stands in a shell block right before the report's block.
    std::size_t commandEnd = 0;
    // Both blocks are searched for from the same heading, independently of each other; commandEnd
    // is kept so that their order can be checked afterwards.
    const std::string command = FencedBlock(readme, "sh", section, &commandEnd);
    const std::string sample = FencedBlock(readme, "text", section);
    ASSERT_FALSE(command.empty());
    ASSERT_NE(sample.find("Orthogonal distances: precision of the unknowns"), std::string::npos);
    // The sample has to start after the command's block ends, or the report could belong to some
    // other command.
    ASSERT_LT(commandEnd, readme.find(sample, section));
    const std::vector<std::string> commandLines = Lines(command);
    ASSERT_EQ(commandLines.size(), 1u) << command;
    std::vector<std::string> arguments;
    // A failed ASSERT leaves only the helper it stands in. Without this wrapper the test would go
    // on with half-prepared arguments.
    ASSERT_NO_FATAL_FAILURE(ExampleArguments(commandLines[0], arguments));
    ASSERT_NO_FATAL_FAILURE(ExpectReportEndsIn(RunCommand(arguments), sample));

    // Its critical values are the published ones: the chi-square quantile
    // of 21 degrees of freedom (24 points, 3 unknowns) at 0.95, 32.6706,
    // and the normal quantile at 1 - 0.001 / 2, 3.2905.
    EXPECT_NE(sample.find("Global test critical value         32.6705"), std::string::npos);
    // A substring search: further digits may follow the ones given here.
    EXPECT_NE(sample.find("Outlier test critical value        3.2905"), std::string::npos);
}

TEST(Readme, TheSampleTestOfADesignValueIsTheEndOfItsReport)
{
    const std::string readme = ReadReadme();
    const std::size_t section = readme.find("### Held values and tests of design values");
    ASSERT_NE(section, std::string::npos);
    const std::string sample = FencedBlock(readme, "text", section);
    ASSERT_NE(sample.find("Tests of design values"), std::string::npos);
    // The README does not print these points as a command's file, so they are kept here: the count
    // first, then one "x,y" pair a line. They go in as RunCommand's second argument, with "-" in
    // the place of a path.
    const std::string points = "6\n1,7\n2,6\n5,8\n7,7\n9,5\n3,7\n";
    const CommandRun run =
        RunCommand({"--shape", "circle", "--method", "orthogonal", "--test", "r=4", "-"}, points);
    ASSERT_NO_FATAL_FAILURE(ExpectReportEndsIn(run, sample));

    // And the held radius as the text after it says.
    const CommandRun held =
        RunCommand({"--shape", "circle", "--method", "orthogonal", "--hold", "r=4", "-"}, points);
    ASSERT_EQ(held.status, 0) << held.err;
    // Holding the radius leaves 2 of the circle's 3 unknowns, so 6 points give 6 - 2 = 4 degrees
    // of freedom.
    for (const char* line : {"Adj. circle centre X               4.845433", "Adj. circle centre Y               3.891350",
                             "Degrees of freedom                 4", "Held unknowns (standard deviation 0)",
                             "Held circle radius                 4.000000"})
        EXPECT_NE(held.out.find(line), std::string::npos) << line;
    // The sentence is matched with its line break, so rewrapping that README paragraph fails the
    // test even when the figures are unchanged.
    EXPECT_NE(readme.find("the centre is (4.845433, 3.891350) with\nstandard deviations 0.3643 and 0.3374 on 4 "
                          "degrees of freedom", section),
              std::string::npos);
}

TEST(Readme, TheSamplePrecisionPerPointIsTheEndOfItsReport)
{
    const std::string readme = ReadReadme();
    const std::size_t section = readme.find("### A precision per point");
    ASSERT_NE(section, std::string::npos);
    const std::string sample = FencedBlock(readme, "text", section);
    ASSERT_NE(sample.find("Orthogonal distances: precision per point"), std::string::npos);
    // The coordinates of the design-value test again, now as a table with a header line, no count,
    // and two more columns that differ from point to point.
    const std::string list = "x,y,sx,sy\n1,7,.1,.3\n2,6,.1,.3\n5,8,.2,.2\n7,7,.2,.2\n9,5,.3,.1\n3,7,.3,.1\n";
    const CommandRun run = RunCommand({"--import", "--shape", "circle", "--method", "orthogonal", "-"}, list);
    ASSERT_NO_FATAL_FAILURE(ExpectReportEndsIn(run, sample));
}

TEST(Readme, TheSampleRobustReportIsTheEndOfItsCommandsReport)
{
    const std::string readme = ReadReadme();
    const std::size_t section = readme.find("## Robust estimation against gross errors");
    ASSERT_NE(section, std::string::npos);
    const std::string command = FencedBlock(readme, "sh", section);
    // Searching from the command's own position makes the sample the first text block after it, so
    // no separate check of the order is needed.
    const std::string sample = FencedBlock(readme, "text", readme.find(command, section));
    ASSERT_NE(sample.find("Robust estimation against gross errors"), std::string::npos) << sample;
    std::vector<std::string> arguments;
    ASSERT_NO_FATAL_FAILURE(ExampleArguments(command, arguments));
    ASSERT_NO_FATAL_FAILURE(ExpectReportEndsIn(RunCommand(arguments), sample));
}

TEST(Readme, ANegativeVerbosityWritesOnlyTheNoSolutionLine)
{
    const std::string circle = std::string(HALVEMORRIN_EXAMPLES) + "/circle.txt";
    // A solved fit at -1 is silent on both streams, leaving the exit status as the only sign of
    // success.
    const CommandRun solved = RunCommand({"--shape", "circle", "--verbosity", "-1", circle});
    EXPECT_EQ(solved.status, 0);
    EXPECT_EQ(solved.out, "");
    EXPECT_EQ(solved.err, "");

    // The JSON itself is still written at a negative verbosity; only its report array is empty.
    const CommandRun json = RunCommand({"--shape", "circle", "--verbosity", "-3", "--json", circle});
    EXPECT_EQ(json.status, 0);
    EXPECT_NE(json.out.find("\"report\": []"), std::string::npos) << json.out;
    EXPECT_NE(json.out.find("\"converged\": true"), std::string::npos) << json.out;

    // Two points cannot fix a circle's three unknowns. The failure line goes to standard output,
    // not to the error stream, and the status is 1.
    const CommandRun failed = RunCommand({"--shape", "circle", "--verbosity", "-1", "-"}, "2\n0,0\n1,1\n");
    EXPECT_EQ(failed.status, 1);
    const std::vector<std::string> lines = Lines(failed.out);
    ASSERT_EQ(lines.size(), 1u) << failed.out;
    EXPECT_EQ(lines[0].rfind("No solution.", 0), 0u) << lines[0];
}

} // namespace
