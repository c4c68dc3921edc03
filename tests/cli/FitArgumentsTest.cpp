// Reading the arguments: what each form means and what is refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/FitArguments.h"
#include "tests/cli/CliTestSupport.h"

namespace {

using Args = std::vector<std::string>;

// Feeds argument lists to ParseFitArguments and checks either the FitArguments it fills in or,
// when it returns false, the exact error text; two tests run the whole command instead, to see the
// exit status and which stream gets the text. Most tests walk a table of cases, one argument list
// and its expected result per row. Parsed serves the lists that must be accepted: it starts from a
// fresh FitArguments, so nothing carries over between calls. It uses EXPECT_TRUE because an ASSERT
// macro cannot stand in a function that returns a value, so after a refusal the caller's
// comparisons still run.
FitArguments Parsed(const Args& arguments)
{
    FitArguments command;
    std::string error;
    EXPECT_TRUE(ParseFitArguments(arguments, command, error)) << error;
    return command;
}

// A row states all the expected fields, not only those its arguments set, so it also shows that
// options left out keep their defaults: a line, verbosity 1, no JSON and no plot.
TEST(FitArguments, FitOptionsInEveryForm)
{
    struct Case {
        Args arguments;
        FitShape shape;
        int verbosity;
        bool json;
        PlotFormat plot;
        std::string plotPath;
        std::string file;
    };
    // In the third row "Ellipse" is matched without regard to case, "-1" is joined to its option
    // by "=", and "a.PNG" selects Png by its ending while plotPath keeps the capitals as typed.
    // The last row is the largest value an int holds; one more is refused in the table of usage
    // errors.
    const Case cases[] = {
        {{"points.txt"}, Line, 1, false, PlotFormat::None, "", "points.txt"},
        {{"--shape", "circle", "--verbosity", "3", "--json", "p"}, Circle, 3, true, PlotFormat::None, "", "p"},
        {{"--shape=Ellipse", "--verbosity=-1", "--plot", "a.PNG", "-"}, Ellipse, -1, false, PlotFormat::Png,
         "a.PNG", "-"},
        {{"p", "--plot=out/b.svg", "--verbosity", "+0"}, Line, 0, false, PlotFormat::Svg, "out/b.svg", "p"},
        {{"--plot", "c.PDF", "p"}, Line, 1, false, PlotFormat::Pdf, "c.PDF", "p"},
        // The last of a repeated option counts.
        {{"--shape", "circle", "--shape", "line", "p"}, Line, 1, false, PlotFormat::None, "", "p"},
        // After "--" even a name that looks like an option is the file.
        {{"--verbosity", "2", "--", "-odd"}, Line, 2, false, PlotFormat::None, "", "-odd"},
        {{"--", "--help"}, Line, 1, false, PlotFormat::None, "", "--help"},
        {{"--verbosity", "2147483647", "p"}, Line, 2147483647, false, PlotFormat::None, "", "p"},
    };
    for (const Case& c : cases) {
        // The same checks run for all rows, so the failing line alone would not tell which row
        // failed; the trace adds its arguments.
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        const FitArguments command = Parsed(c.arguments);
        EXPECT_EQ(command.mode, CommandMode::Fit);
        EXPECT_EQ(command.fit.shape, c.shape);
        EXPECT_EQ(command.fit.verbosity, c.verbosity);
        EXPECT_EQ(command.fit.json, c.json);
        EXPECT_EQ(command.fit.plotFormat, c.plot);
        EXPECT_EQ(command.fit.plotPath, c.plotPath);
        // The whole list is compared, so an option's value wrongly taken for a points file would
        // show up here as an extra entry.
        EXPECT_EQ(command.fit.files, std::vector<std::string>{c.file});
    }
}

// The option uses two values: the format, separate or joined by "=", and then the next argument as
// the path. That argument is taken even when it begins with a dash, as "-r.pdf" does.
TEST(FitArguments, ReportTakesAFormatAndTheFileItWrites)
{
    struct Case {
        Args arguments;
        ReportFormat format;
        std::string path;
        std::vector<std::string> files;
    };
    // In the last row "a" belongs to the first --report and is dropped along with it. It must not
    // turn into a points file, so files holds "-" alone.
    const Case cases[] = {
        {{"p"}, ReportFormat::None, "", {"p"}},
        {{"--report", "html", "r.html", "p"}, ReportFormat::Html, "r.html", {"p"}},
        {{"p", "--report=PDF", "-r.pdf"}, ReportFormat::Pdf, "-r.pdf", {"p"}},
        // The last one counts, as for every option.
        {{"--report", "pdf", "a", "--report", "html", "b", "-"}, ReportFormat::Html, "b", {"-"}},
    };
    for (const Case& c : cases) {
        FitArguments command;
        std::string error;
        // A refused list ends the test here, with the parser's own message, before fields of a
        // half-filled command are compared.
        ASSERT_TRUE(ParseFitArguments(c.arguments, command, error)) << error;
        EXPECT_EQ(command.fit.reportFormat, c.format);
        EXPECT_EQ(command.fit.reportPath, c.path);
        EXPECT_EQ(command.fit.files, c.files);
    }
}

TEST(FitArguments, TheMethodAndItsTestSettings)
{
    const FitArguments defaults = Parsed({"p"});
    EXPECT_EQ(defaults.fit.settings.method, FitMethod::Condition);
    EXPECT_EQ(defaults.fit.settings.aprioriSigma, 1);
    // The numbers are compared exactly, without a tolerance. That works because the option's text
    // must be rounded to the same double as the literal: "1e-3" further down has to equal 0.001 to
    // the last bit.
    EXPECT_EQ(defaults.fit.settings.alpha, 0.05);
    EXPECT_EQ(defaults.fit.settings.alphaOutlier, 0.001);
    const FitArguments command = Parsed({"--method", "Orthogonal", "--sigma=0.002", "--alpha", "1e-3", "p"});
    EXPECT_EQ(command.fit.settings.method, FitMethod::Orthogonal);
    EXPECT_EQ(command.fit.settings.aprioriSigma, 0.002);
    EXPECT_EQ(command.fit.settings.alpha, 0.001);
    EXPECT_EQ(command.fit.settings.alphaOutlier, 0.001);
    EXPECT_EQ(Parsed({"--alpha0=0.05", "p"}).fit.settings.alphaOutlier, 0.05);
    // For a repeated option the earlier value is replaced, not combined: 0.2 leaves no trace and
    // 1e-6 stands.
    EXPECT_EQ(Parsed({"--alpha0", "0.2", "--alpha0", "1e-6", "p"}).fit.settings.alphaOutlier, 1e-6);
    EXPECT_EQ(Parsed({"--method=orthogonal", "--method", "condition", "p"}).fit.settings.method, FitMethod::Condition);
    // A number's sign may be "+", as in a points file.
    const FitArguments plus = Parsed({"--method", "orthogonal", "--sigma", "+0.5", "--alpha=+.01", "p"});
    // "+0.5" and "+.01" must lose their sign before conversion or have it accepted by it; the
    // second also has no digit in front of the point.
    EXPECT_EQ(plus.fit.settings.aprioriSigma, 0.5);
    EXPECT_EQ(plus.fit.settings.alpha, 0.01);

    EXPECT_EQ(defaults.fit.settings.outlierTest, OutlierTest::Baarda);
    EXPECT_EQ(defaults.fit.settings.power, 0.8);
    // The names are matched without regard to case, so "POPE" and "pope" have to give the same
    // test. A new OutlierTest value needs a row here as well as its name in the message for
    // "grubbs" below.
    const struct {
        const char* value;
        OutlierTest test;
    } tests[] = {{"baarda", OutlierTest::Baarda}, {"pope", OutlierTest::Pope}, {"Sidak", OutlierTest::Sidak},
                 {"POPE", OutlierTest::Pope}};
    for (const auto& t : tests)
        EXPECT_EQ(Parsed({"--outlier-test", t.value, "p"}).fit.settings.outlierTest, t.test) << t.value;
    // Both forms of the option write the same setting, so a later separate value replaces an
    // earlier joined one.
    EXPECT_EQ(Parsed({"--outlier-test=pope", "--outlier-test", "baarda", "p"}).fit.settings.outlierTest,
              OutlierTest::Baarda);
    EXPECT_EQ(Parsed({"--power", "0.9", "p"}).fit.settings.power, 0.9);
    EXPECT_EQ(Parsed({"--power=0.5", "p"}).fit.settings.power, 0.5);
}

TEST(FitArguments, SeveralFilesInTheOrderGiven)
{
    // "3" is used up by --jobs and must not appear among the files. "-" keeps its place in the
    // order, and "-c" is a file only because it follows "--"; before it, it would be read as an
    // option.
    const FitArguments command = Parsed({"b.txt", "--jobs", "3", "a.txt", "-", "--", "-c"});
    EXPECT_EQ(command.fit.files, (std::vector<std::string>{"b.txt", "a.txt", "-", "-c"}));
    EXPECT_EQ(command.fit.jobs, 3);
    // 0 stands for an option that was not given. It cannot be confused with a typed value, since
    // "--jobs 0" is refused as outside 1 to 1024.
    EXPECT_EQ(Parsed({"a"}).fit.jobs, 0);
}

TEST(FitArguments, GenerateTakesTheDialogDefaults)
{
    // Generating reads no points, so a list without any file is accepted here, while a fit without
    // one is a usage error.
    const FitArguments command = Parsed({"--generate", "ellipse"});
    EXPECT_EQ(command.mode, CommandMode::Generate);
    const TestPointsSettings& s = command.generate.settings;
    EXPECT_EQ(s.figure, Ellipse);
    EXPECT_EQ(s.count, 20);
    // All five parameters are compared one by one, with the index printed on failure.
    const double defaults[5] = {0, 100, 50, 25, 0.5};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(s.parameters[i], defaults[i]) << i;
    EXPECT_EQ(command.generate.randomError, 1.0);
    // The seed is optional and has no value when it is not given. That differs from a seed of 0,
    // which the next test passes explicitly.
    EXPECT_FALSE(command.generate.seed.has_value());
    EXPECT_TRUE(command.generate.outPath.empty());
}

TEST(FitArguments, GenerateOptionsOverrideTheDefaults)
{
    // The count and the seed are the largest values accepted: 10000001 and 4294967296 are refused
    // in the table of usage errors. "--params" gives only three of five numbers, in a mixture of
    // notations, with "3e2" read as 300.
    const FitArguments command = Parsed({"--generate=circle", "--count", "10000000", "--params", "1,2.5,3e2",
                                        "--error", "0.25", "--seed", "4294967295", "--out", "o.txt"});
    EXPECT_EQ(command.mode, CommandMode::Generate);
    const TestPointsSettings& s = command.generate.settings;
    EXPECT_EQ(s.figure, Circle);
    EXPECT_EQ(s.count, 10000000);
    // Parameters not given keep their defaults.
    const double expected[5] = {1, 2.5, 300, 25, 0.5};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(s.parameters[i], expected[i]) << i;
    EXPECT_EQ(command.generate.randomError, 0.25);
    // An optional without a value never equals a number, so this checks at once that the seed was
    // set and that it kept all 32 bits; stored as a signed int it would not fit.
    EXPECT_EQ(command.generate.seed, 4294967295u);
    EXPECT_EQ(command.generate.outPath, "o.txt");

    // A negative first parameter is a value, not an option.
    const FitArguments negative = Parsed({"--params", "-1,-2", "--generate", "line", "--seed=0", "--count=0"});
    // Here --params comes before --generate, so the parser may not judge it until the whole list
    // is read: refusing it on sight as an option for generating only would break this case.
    EXPECT_EQ(negative.generate.settings.parameters[0], -1);
    EXPECT_EQ(negative.generate.settings.parameters[1], -2);
    EXPECT_EQ(negative.generate.seed, 0u);
    // A count of 0 is the lower limit and is accepted; -1 is refused.
    EXPECT_EQ(negative.generate.settings.count, 0);
}

// The mode must win over errors elsewhere in the list: Parsed also expects success, so "--bogus"
// may not be reported when --help is there. The exception is "--help" after "--", which the first
// test expects to be a file name.
TEST(FitArguments, HelpAndVersionAnswerWhateverElseIsGiven)
{
    EXPECT_EQ(Parsed({"--help"}).mode, CommandMode::Help);
    EXPECT_EQ(Parsed({"--bogus", "--help"}).mode, CommandMode::Help);
    EXPECT_EQ(Parsed({"points.txt", "--version"}).mode, CommandMode::Version);
}

// A list's columns by name, as a heading would name them: x and y are
// found among the others, in any order.
TEST(FitArguments, ImportAndItsColumns)
{
    struct Case {
        Args arguments;
        bool import;
        int x;
        int y;
    };
    // Columns are numbered from 0. In "Point,N,E" the name N means y and E means x, so x is column
    // 2 and y column 1. The rows with --columns alone also expect import to be true: naming
    // columns turns importing on by itself.
    const Case cases[] = {
        {{"p"}, false, PointListOptions::kNamedOrTwo, PointListOptions::kNamedOrTwo},
        {{"--import", "p"}, true, PointListOptions::kNamedOrTwo, PointListOptions::kNamedOrTwo},
        {{"--columns", "id,x,y,z", "p"}, true, 1, 2},
        {{"--columns=Point,N,E", "p"}, true, 2, 1},
        {{"--import", "--columns", "northing,easting", "p"}, true, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        FitArguments command;
        std::string error;
        // The columns of a refused list would mean nothing, so the test stops here with the
        // message.
        ASSERT_TRUE(ParseFitArguments(c.arguments, command, error)) << error;
        EXPECT_EQ(command.fit.import, c.import);
        EXPECT_EQ(command.fit.listOptions.xColumn, c.x);
        EXPECT_EQ(command.fit.listOptions.yColumn, c.y);
    }
}

TEST(FitArguments, VarianceComponentsWithTheOrthogonalMethod)
{
    EXPECT_FALSE(Parsed({"--method", "orthogonal", "p"}).fit.settings.varianceComponents);
    // The option stands in front of the method it depends on and is still accepted. The check that
    // it goes with the orthogonal method therefore has to wait until all arguments are read.
    EXPECT_TRUE(Parsed({"--variance-components", "--method", "orthogonal", "p"}).fit.settings.varianceComponents);
}

// Each list is refused with one message, and the texts are compared whole, including the offending
// value in quotes. Rewording a message in the parser means changing its row here too.
TEST(FitArguments, UsageErrorsSayWhatIsWrong)
{
    struct Case {
        Args arguments;
        std::string message;
    };
    // Many rows sit just beyond a limit: 2147483648 is one more than an int holds, and 0 and 1 are
    // both outside the open range of --alpha0 and --power. In "x,e,y" the name e also means x, so
    // x is named twice. ".png" is refused because nothing stands before the ending. A value such
    // as "-1" after --sigma is still read as its value and then refused for its range, not
    // reported as an unknown option.
    const Case cases[] = {
        {{}, "no points file given (use - for standard input)"},
        {{"-", "a", "-"}, "standard input (-) can be read only once"},
        {{"--plot", "a.png", "a", "b"}, "--plot draws one fit: give one points file with it"},
        {{"--report", "html", "r.html", "a", "b"}, "--report writes one fit's report: give one points file with it"},
        {{"--report", "odt", "r.odt", "p"}, "--report takes html or pdf and a file name, not \"odt\""},
        {{"p", "--report", "html"}, "--report needs a file name after its format: --report html|pdf OUT"},
        {{"--report", "pdf", "", "p"}, "--report needs a file name after its format: --report html|pdf OUT"},
        {{"--report"}, "--report needs a value"},
        {{"--generate", "line", "--report", "html", "r.html"}, "--report cannot be used with --generate"},
        {{"--jobs", "0", "a", "b"}, "--jobs takes a whole number from 1 to 1024, not \"0\""},
        {{"--jobs", "many", "a"}, "--jobs takes a whole number from 1 to 1024, not \"many\""},
        {{"--generate", "line", "--jobs", "2"}, "--jobs cannot be used with --generate"},
        {{"--shape", "square", "p"}, "--shape takes line, circle or ellipse, not \"square\""},
        {{"--shape"}, "--shape needs a value"},
        {{"p", "--verbosity"}, "--verbosity needs a value"},
        {{"--verbosity", "1.5", "p"}, "--verbosity takes a whole number, not \"1.5\""},
        {{"--verbosity", "", "p"}, "--verbosity takes a whole number, not \"\""},
        {{"--verbosity", "2147483648", "p"}, "--verbosity takes a whole number, not \"2147483648\""},
        {{"--verbosity", " 1", "p"}, "--verbosity takes a whole number, not \" 1\""},
        {{"--plot", "out.jpg", "p"}, "--plot needs a file name ending in .png, .svg or .pdf, not \"out.jpg\""},
        {{"--plot", ".png", "p"}, "--plot needs a file name ending in .png, .svg or .pdf, not \".png\""},
        {{"--json=yes", "p"}, "--json takes no value"},
        {{"--method", "gauss", "p"}, "--method takes condition or orthogonal, not \"gauss\""},
        {{"--sigma", "0", "p"}, "--sigma takes a standard deviation greater than 0, not \"0\""},
        {{"--sigma", "-1", "p"}, "--sigma takes a standard deviation greater than 0, not \"-1\""},
        {{"--sigma", "nan", "p"}, "--sigma takes a standard deviation greater than 0, not \"nan\""},
        {{"--alpha", "1", "p"}, "--alpha takes a significance between 0 and 1 (such as 0.05), not \"1\""},
        {{"--alpha", "5%", "p"}, "--alpha takes a significance between 0 and 1 (such as 0.05), not \"5%\""},
        {{"--alpha0", "0", "p"}, "--alpha0 takes a significance between 0 and 1 (such as 0.001), not \"0\""},
        {{"--alpha0", "1", "p"}, "--alpha0 takes a significance between 0 and 1 (such as 0.001), not \"1\""},
        {{"--alpha0", "-0.1", "p"}, "--alpha0 takes a significance between 0 and 1 (such as 0.001), not \"-0.1\""},
        {{"--alpha0", "x", "p"}, "--alpha0 takes a significance between 0 and 1 (such as 0.001), not \"x\""},
        {{"--generate", "line", "--alpha0", "0.01"}, "--alpha0 cannot be used with --generate"},
        {{"--outlier-test", "grubbs", "p"}, "--outlier-test takes baarda, pope or sidak, not \"grubbs\""},
        {{"--outlier-test", "", "p"}, "--outlier-test takes baarda, pope or sidak, not \"\""},
        {{"--power", "1", "p"}, "--power takes a probability between 0 and 1 (such as 0.80), not \"1\""},
        {{"--power", "0", "p"}, "--power takes a probability between 0 and 1 (such as 0.80), not \"0\""},
        {{"--power", "80%", "p"}, "--power takes a probability between 0 and 1 (such as 0.80), not \"80%\""},
        {{"--generate", "line", "--power", "0.9"}, "--power cannot be used with --generate"},
        {{"--generate", "line", "--outlier-test", "pope"}, "--outlier-test cannot be used with --generate"},
        {{"--generate", "line", "--sigma", "2"}, "--sigma cannot be used with --generate"},
        {{"-j", "p"}, "unknown option \"-j\""},
        {{"--frobnicate", "p"}, "unknown option \"--frobnicate\""},
        {{"--generate", "square"}, "--generate takes line, circle or ellipse, not \"square\""},
        {{"--generate", "line", "p"},
         "--generate reads no points file (\"p\"); use --out to name the file to write"},
        {{"--generate", "line", "--json"}, "--json cannot be used with --generate"},
        {{"--plot", "a.png", "--generate", "line"}, "--plot cannot be used with --generate"},
        {{"--count", "1", "p"}, "--count can only be used with --generate"},
        {{"p", "--out", "o"}, "--out can only be used with --generate"},
        {{"--verbosity", "+-1", "p"}, "--verbosity takes a whole number, not \"+-1\""},
        {{"--generate", "line", "--count", "-1"},
         "--count takes a whole number of points from 0 to 10000000, not \"-1\""},
        // The dialog's limit: more would take the adjustment minutes and
        // gigabytes.
        {{"--generate", "line", "--count", "10000001"},
         "--count takes a whole number of points from 0 to 10000000, not \"10000001\""},
        {{"--generate", "line", "--count", "2147483648"},
         "--count takes a whole number of points from 0 to 10000000, not \"2147483648\""},
        {{"--generate", "line", "--error", "-0.5"}, "--error takes a number, 0 or more, not \"-0.5\""},
        {{"--generate", "line", "--error", "inf"}, "--error takes a number, 0 or more, not \"inf\""},
        {{"--generate", "line", "--seed", "4294967296"},
         "--seed takes a whole number from 0 to 4294967295, not \"4294967296\""},
        {{"--generate", "line", "--seed", "-1"}, "--seed takes a whole number from 0 to 4294967295, not \"-1\""},
        {{"--generate", "line", "--out", ""}, "--out needs a file name"},
        {{"--import=yes", "p"}, "--import takes no value"},
        {{"--columns", "id,x,z", "p"},
         "--columns takes the names of the columns separated by commas, x and y among them, e.g. id,x,y,z; got "
         "\"id,x,z\""},
        {{"--columns", "x,,y", "p"},
         "--columns takes the names of the columns separated by commas, x and y among them, e.g. id,x,y,z; got "
         "\"x,,y\""},
        {{"--columns", "x,e,y", "p"}, "--columns names the x column twice: \"x,e,y\""},
        {{"--generate", "line", "--import"}, "--import cannot be used with --generate"},
        {{"--variance-components", "p"},
         "--variance-components needs --method orthogonal: the condition method's residuals are not the points' "
         "own, so their groups' variances cannot be estimated from them"},
        {{"--method", "orthogonal", "--variance-components", "--reweight", "huber", "p"},
         "--variance-components cannot be combined with --robust or --reweight"},
        {{"--variance-components=yes", "p"}, "--variance-components takes no value"},
        {{"--generate", "line", "--variance-components"}, "--variance-components cannot be used with --generate"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        FitArguments command;
        std::string error;
        // A false return and the message are checked separately, so a list that is wrongly
        // accepted and one refused for another reason give different failures.
        EXPECT_FALSE(ParseFitArguments(c.arguments, command, error));
        EXPECT_EQ(error, c.message);
    }
}

TEST(FitArguments, ParametersMustBeOneToFiveNumbers)
{
    // The loop variable is a std::string because the list holds plain character pointers, which
    // the + below could not join. The values cover empty entries at the start, middle and end, a
    // sixth number, "1e999", which is too large for a double, and "nan" and "0x10", which the C
    // library's strtod would accept.
    for (const std::string params : {"", "1,,2", ",1", "1,", "1,2,3,4,5,6", "nan", "1e999", "1;2", "0x10"}) {
        FitArguments command;
        std::string error;
        EXPECT_FALSE(ParseFitArguments({"--generate", "line", "--params", params}, command, error)) << params;
        EXPECT_EQ(error, "--params takes 1 to 5 numbers separated by commas, e.g. 0,100,50,25,0.5; got \"" +
                             params + "\"");
    }
}

TEST(FitArguments, UsageErrorExitsWithTwoAndAHint)
{
    // This goes through the whole command, to see that the parser's message gets the program's
    // name in front and a hint behind it.
    const CommandRun run = RunCommand({"--shape", "square", "p"});
    EXPECT_EQ(run.status, 2);
    // Nothing may reach standard output on a usage error, or a program reading the results would
    // take the message for one.
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "halvemorrin-fit: --shape takes line, circle or ellipse, not \"square\"\n"
                       "Try 'halvemorrin-fit --help' for more information.\n");
}

TEST(FitArguments, HelpAndVersionGoToStandardOutput)
{
    const CommandRun help = RunCommand({"--help"});
    EXPECT_EQ(help.status, 0);
    // Asked for, the help is a result: it goes to standard output with status 0, and standard
    // error stays empty.
    EXPECT_EQ(help.out, UsageText());
    EXPECT_EQ(help.err, "");
    EXPECT_NE(help.out.find("Usage: halvemorrin-fit [--shape line|circle|ellipse]"), std::string::npos);

    // The help fits a terminal of 80 columns: every line, counted in
    // characters (UTF-8 continuation bytes take no column), and no tab
    // whose width would depend on the terminal.
    std::size_t line = 1;
    std::size_t columns = 0;
    for (const char byte : UsageText()) {
        // The length is checked when the line end is reached, and the line end itself takes no
        // column; the count then starts afresh for the next line.
        if (byte == '\n') {
            EXPECT_LE(columns, 80u) << "line " << line;
            ++line;
            columns = 0;
            continue;
        }
        EXPECT_NE(byte, '\t') << "line " << line;
        // Continuation bytes have the bits 10 on top, which the mask 0xC0 singles out as 0x80. For
        // an e with an acute accent, bytes C3 A9, the first gives 0xC0 and is counted, the second
        // gives 0x80 and is not: one column.
        if ((static_cast<unsigned char>(byte) & 0xC0) != 0x80)
            ++columns;
    }
    // Text after the last line end would leave columns above 0. It would also have escaped the
    // limit of 80, which is checked only at a line end.
    EXPECT_EQ(columns, 0u) << "the help ends with a line end";
    EXPECT_GT(line, 20u);

    const CommandRun version = RunCommand({"--version"});
    EXPECT_EQ(version.status, 0);
    // The version macro must be a string literal, since it is joined to its neighbours by standing
    // between them.
    EXPECT_EQ(version.out, "halvemorrin-fit (Halvemorrin) " HALVEMORRIN_VERSION "\n");
}

} // namespace

namespace {

// --hold and --test: for the figure of --shape wherever it stands, adding
// up over repeats, and refused with the unknowns' names when they do not fit.
TEST(FitArguments, HeldAndTestedValues)
{
    // --hold comes before --shape here, so "r" cannot be looked up when it is read: at that point
    // the figure would still be the line, which has no r.
    const FitArguments before =
        Parsed({"--hold", "r=4", "--method", "orthogonal", "--shape", "circle", "p"});
    const DesignValues& circle = before.fit.settings.designValues[Circle];
    // The index follows the order of the circle's unknowns, xc, yc, r, so r is 2. An entry without
    // a value means the unknown is free.
    EXPECT_EQ(circle.held[2], 4.0);
    EXPECT_FALSE(circle.held[0]);
    // The line is the default figure; its values must stay empty although --hold was read before
    // the circle was chosen.
    EXPECT_TRUE(before.fit.settings.designValues[Line].Empty());

    // The two --hold options add up to three held unknowns, and one option may set several. Names
    // are matched without regard to case, so "XC" is index 0. The ellipse's entries run xc, yc, a,
    // b, t, which puts t at index 4.
    const FitArguments several = Parsed({"--shape=ellipse", "--method=orthogonal", "--hold=XC=5,yc=3",
                                         "--hold", "t=0", "--test", "a=6.5,b=2e0", "p"});
    const DesignValues& ellipse = several.fit.settings.designValues[Ellipse];
    EXPECT_EQ(ellipse.held[0], 5.0);
    EXPECT_EQ(ellipse.held[1], 3.0);
    // Holding t at 0 is not the same as leaving it free: an entry without a value would not equal
    // 0.0.
    EXPECT_EQ(ellipse.held[4], 0.0);
    EXPECT_EQ(ellipse.tested[2], 6.5);
    EXPECT_EQ(ellipse.tested[3], 2.0);
    EXPECT_EQ(ellipse.HeldCount(), 3);
    EXPECT_FALSE(ellipse.testRound);
    const FitArguments round = Parsed({"--shape", "ellipse", "--method", "orthogonal", "--test", "a=4,B=A", "p"});
    // "B=A" has a name where a number is expected, yet it is valid for --test: it sets a flag of
    // its own, in either order of the names, and leaves "a=4" beside it in force.
    EXPECT_TRUE(round.fit.settings.designValues[Ellipse].testRound);
    EXPECT_EQ(round.fit.settings.designValues[Ellipse].tested[2], 4.0);

    // The last word on one unknown counts: tested, then held.
    const FitArguments last = Parsed({"--method", "orthogonal", "--test", "m=1", "--hold", "m=2", "p"});
    // An unknown is either tested or held, not both, so the later --hold has to clear the tested
    // value as well as set its own.
    EXPECT_EQ(last.fit.settings.designValues[Line].held[0], 2.0);
    EXPECT_FALSE(last.fit.settings.designValues[Line].tested[0]);
}

TEST(FitArguments, HeldAndTestedValuesThatCannotBeUsed)
{
    struct Case {
        Args arguments;
        std::string message;
    };
    // The names allowed depend on the figure, so "r" is refused without --shape circle and "t" is
    // refused with it. A trailing comma spoils the whole value, as in "xc=1,". For the line,
    // holding m and c already leaves nothing free, although bearing is listed as a third name.
    const Case cases[] = {
        {{"--shape", "circle", "--hold", "r=4", "p"},
         "--hold and --test need --method orthogonal: the condition equations neither hold unknowns nor test "
         "design values"},
        {{"--method", "orthogonal", "--hold", "r=4", "p"},
         "--hold: the line has no unknown \"r\" (its unknowns are m, c, bearing; --shape chooses the figure)"},
        {{"--method", "orthogonal", "--shape", "circle", "--test", "xc=1,t=0", "p"},
         "--test: the circle has no unknown \"t\" (its unknowns are xc, yc, r; --shape chooses the figure)"},
        {{"--method", "orthogonal", "--shape", "circle", "--hold", "r", "p"},
         "--hold takes NAME=VALUE, several separated by commas (such as r=4 or xc=5,yc=3), not \"r\""},
        {{"--method", "orthogonal", "--shape", "circle", "--hold", "r=four", "p"},
         "--hold takes NAME=VALUE, several separated by commas (such as r=4 or xc=5,yc=3), not \"r=four\""},
        {{"--method", "orthogonal", "--shape", "circle", "--hold", "xc=1,", "p"},
         "--hold takes NAME=VALUE, several separated by commas (such as r=4 or xc=5,yc=3), not \"xc=1,\""},
        {{"--method", "orthogonal", "--shape", "circle", "--hold", "r=-4", "p"},
         "--hold r=-4: The held value of the circle radius (r) must be greater than 0."},
        {{"--method", "orthogonal", "--shape", "ellipse", "--test", "b=0", "p"},
         "--test b=0: The tested value of the ellipse semi-minor axis (b) must be greater than 0."},
        {{"--method", "orthogonal", "--hold", "m=1,c=2", "p"},
         "--hold m=1,c=2: At least one unknown of the line must stay free."},
        {{"--generate", "line", "--hold", "m=1"}, "--hold cannot be used with --generate"},
        {{"--method", "orthogonal", "--shape", "circle", "--test", "a=b", "p"},
         "--test a=b: the test of a = b is an ellipse's (--shape ellipse, --test a=b); to hold the semi-axes "
         "equal, fit a circle"},
        {{"--method", "orthogonal", "--shape", "ellipse", "--hold", "a=b", "p"},
         "--hold a=b: the test of a = b is an ellipse's (--shape ellipse, --test a=b); to hold the semi-axes "
         "equal, fit a circle"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        FitArguments command;
        std::string error;
        EXPECT_FALSE(ParseFitArguments(c.arguments, command, error));
        // Where a value is well formed but cannot be used, the option and its text come first and
        // the reason after it, so the message shows which option to change.
        EXPECT_EQ(error, c.message);
    }
}

} // namespace
