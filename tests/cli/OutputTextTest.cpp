// What reaches a terminal and what a JSON reader gets, whatever the bytes of
// the file names and whatever the numbers: names and messages quoted on the
// terminal, JSON that a strict reader takes, one JSON shape for any number
// of files.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "document/ConsoleText.h"
#include "tests/cli/CliTestSupport.h"
#include "tests/cli/StrictJson.h"

namespace {

const std::string kCircle = "5\n0,10\n10,0\n0,-10\n-10,0\n6,8\n";

// A byte a terminal acts on, or a character that reverses the text around
// it; text shown to the user must hold none.
bool Steers(const std::string& text)
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if ((c < 0x20 && c != '\n') || c == 0x7F || c >= 0x80)
            return true;
    }
    return false;
}

TEST(ConsoleText, QuotesWhatCouldSteerTheTerminal)
{
    struct Case {
        std::string text;
        std::string shown;
    };
    const Case cases[] = {
        {"survey.txt", "survey.txt"},
        {"a\\x1B b", "a\\x1B b"},  // already shown that way: unchanged
        {"\x1b[2J\x1b]0;title\x07", "\\x1B[2J\\x1B]0;title\\x07"},
        {"line\nnext\ttab\r", "line\\x0Anext\\x09tab\\x0D"},
        {std::string("nul\0del\x7f", 8), "nul\\x00del\\x7F"},
        // C1 controls: CSI as one character.
        {"\xC2\x9B" "31m \xC2\x85", "\\xC2\\x9B31m \\xC2\\x85"},
        // The bidirectional embeddings, overrides and isolates, at both
        // ends of their ranges; their neighbours stay.
        {"gpj.\xE2\x80\xAEtxt", "gpj.\\xE2\\x80\\xAEtxt"},
        {"\xE2\x80\xAA|\xE2\x80\xAB|\xE2\x80\xAC|\xE2\x80\xAD",
         "\\xE2\\x80\\xAA|\\xE2\\x80\\xAB|\\xE2\\x80\\xAC|\\xE2\\x80\\xAD"},
        {"\xE2\x81\xA6|\xE2\x81\xA7|\xE2\x81\xA8|\xE2\x81\xA9",
         "\\xE2\\x81\\xA6|\\xE2\\x81\\xA7|\\xE2\\x81\\xA8|\\xE2\\x81\\xA9"},
        {"\xE2\x80\xA9 \xE2\x80\xAF \xE2\x81\xA5 \xE2\x81\xAA", "\xE2\x80\xA9 \xE2\x80\xAF \xE2\x81\xA5 \xE2\x81\xAA"},
        // Text in any script stays as it is.
        {"Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC \xF0\x9F\x98\x80 \xC2\xA0", "Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC \xF0\x9F\x98\x80 \xC2\xA0"},
        // Not UTF-8: a lone continuation byte, a cut sequence, an overlong
        // form, a surrogate, a byte never used.
        {"a\x80z", "a\\x80z"},
        {"\xE2\x82", "\\xE2\\x82"},
        {"\xC0\xAF", "\\xC0\\xAF"},
        {"\xED\xA0\x80", "\\xED\\xA0\\x80"},
        {"\xFF", "\\xFF"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ConsoleText(c.text), c.shown) << c.shown;
}

// A hostile file name, missing, unreadable as points and fitted among
// others: every line on standard error and every header is quoted.
TEST(ConsoleText, NamesInMessagesAndHeadersAreQuoted)
{
    TemporaryFolder folder;
    const std::string hostile = "a\x1b[2J\xE2\x80\xAEtxt.\x1f\n";
    const std::string quoted = "a\\x1B[2J\\xE2\\x80\\xAEtxt.\\x1F\\x0A";
    const std::string good = folder.File(hostile + "good");
    const std::string bad = folder.File(hostile + "bad");
    const std::string missing = folder.File(hostile + "missing");
    WriteFile(good, kCircle);
    WriteFile(bad, "1\n\xE2\x80\xAE" "1,2\n");

    const CommandRun run = RunCommand({"--shape", "circle", good, bad, missing});
    EXPECT_EQ(run.status, 2);
    EXPECT_FALSE(Steers(run.err)) << run.err;
    const std::string folderName = folder.File("");
    EXPECT_EQ(run.err, "halvemorrin-fit: " + folderName + quoted +
                           "bad: not a points file: line 2: the line does not begin with a number (x): "
                           "\"\\xE2\\x80\\xAE1,2\"\n"
                           "halvemorrin-fit: " + folderName + quoted +
                           "missing: cannot read the file: No such file or directory\n");
    EXPECT_EQ(Lines(run.out).front(), "==> " + folderName + quoted + "good <==");
    EXPECT_FALSE(Steers(run.out)) << run.out;

    // An argument in a usage error, and --out's name.
    const CommandRun usage = RunCommand({"--\x1b]0;x\x07"});
    EXPECT_EQ(usage.status, 2);
    EXPECT_EQ(Lines(usage.err).front(), "halvemorrin-fit: unknown option \"--\\x1B]0;x\\x07\"");
    const CommandRun out =
        RunCommand({"--generate", "line", "--out", folder.File("no folder\xE2\x81\xA6/points.txt")});
    EXPECT_EQ(out.status, 2);
    EXPECT_FALSE(Steers(out.err)) << out.err;
    EXPECT_NE(out.err.find("no folder\\xE2\\x81\\xA6/points.txt"), std::string::npos) << out.err;
}

TEST(StrictJson, TellsValidFromInvalid)
{
    for (const char* valid : {"[]", "{}", "[1, -0, 0.5, 1e300, -2.5E-3, null, true, false]",
                              "{\"a\": \"\\u00e9\\n\\ud83d\\ude00\", \"b\": [{}]}", " \"\xC3\xA9\" "})
        EXPECT_TRUE(StrictJson::Valid(valid)) << valid;
    for (const char* invalid : {"[NaN]", "[inf]", "[Infinity]", "[-inf]", "[01]", "[1.]", "[.5]", "[1,]",
                                "\"\x1f\"", "\"\t\"", "\"\xFF\"", "\"\xC0\xAF\"", "\"\\ud800\"", "\"\\x1f\"",
                                "{\"a\" 1}", "[1] [2]", "\"open"})
        EXPECT_FALSE(StrictJson::Valid(invalid)) << invalid;
}

// Every line of --json output is a valid JSON object, for names with
// control characters and bytes that are not UTF-8, for values that are not
// finite (a statistic over a sigma of 1e-300) and for files without a fit.
TEST(FitJson, EveryLineIsStrictlyValid)
{
    TemporaryFolder folder;
    const std::vector<std::string> names = {"unit\x1fsep", "not utf-8 \xFF\xC0\xAF", "quote \" back \\ slash",
                                            "bidi \xE2\x80\xAE", "tab\tnew\nline"};
    std::vector<std::string> files;
    for (const std::string& name : names) {
        files.push_back(folder.File(name));
        WriteFile(files.back(), kCircle);
    }
    files.push_back(folder.File("missing \x1f"));
    files.push_back("-");
    for (const char* method : {"condition", "orthogonal"}) {
        SCOPED_TRACE(method);
        for (std::size_t count : {std::size_t(1), files.size()}) {
            std::vector<std::string> arguments = {"--shape", "circle", "--method", method, "--sigma", "1e-300",
                                                  "--json"};
            arguments.insert(arguments.end(), files.begin(), files.begin() + std::ptrdiff_t(count));
            const CommandRun run = RunCommand(arguments, "4\n1,1\n2,2\n3,1\n# too few for a test\n");
            const std::vector<std::string> lines = Lines(run.out);
            ASSERT_EQ(lines.size(), count) << run.out;
            for (const std::string& line : lines) {
                std::size_t where = 0;
                EXPECT_TRUE(StrictJson::Valid(line, &where)) << "at " << where << ": " << line.substr(0, 300);
                EXPECT_EQ(line.rfind("{\"file\": \"", 0), 0u) << line.substr(0, 100);
            }
        }
    }
    // The orthogonal statistic over 1e-300 squared is not finite: null.
    const CommandRun tiny = RunCommand({"--shape", "circle", "--method", "orthogonal", "--sigma", "1e-300", "--json",
                                        files.front()});
    EXPECT_NE(tiny.out.find("\"global_test\": {\"statistic\": null"), std::string::npos) << tiny.out.substr(0, 600);
}

// One file or many, --json writes the same keys: one object a line with
// "file" first, so a script sees no difference when a glob matches one.
TEST(FitJson, OneFileGivesTheLineItGivesAmongOthers)
{
    TemporaryFolder folder;
    const std::string circle = folder.File("circle.txt");
    const std::string missing = folder.File("missing.txt");
    WriteFile(circle, kCircle);
    for (const std::string& file : {circle, missing}) {
        SCOPED_TRACE(file);
        const CommandRun one = RunCommand({"--shape", "circle", "--json", file});
        const CommandRun several = RunCommand({"--shape", "circle", "--json", file, circle});
        ASSERT_EQ(std::count(one.out.begin(), one.out.end(), '\n'), 1) << one.out.substr(0, 300);
        EXPECT_EQ(one.out, Lines(several.out).front() + "\n");
    }
    const CommandRun input = RunCommand({"--shape", "circle", "--json", "-"}, kCircle);
    EXPECT_EQ(input.out.rfind("{\"file\": \"-\", \"shape\": \"circle\", ", 0), 0u) << input.out.substr(0, 100);
}

} // namespace
