/*
 * Tests the points file format from end to end: a count line, then lines of x and y, read from
 * text, a file, a stream, a named pipe or in pieces. One table of whole texts runs through every
 * road, and the verdict, the rejected line and the points must be the same on each. Tokens, counts
 * and damaged texts are also compared with the independent reading in PointsReference.h, since two
 * roads can share a mistake. Later tests push the limits on line length and memory, then cover
 * progress and cancelling, the warnings, unreadable paths and a German locale. Points are held as
 * a flat list x, y, x, y, so sizes are twice the number of points.
 */
#include "document/PointsFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <clocale>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iostream>
#include <limits>
#include <locale>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>

#include "document/SaveFile.h"
#include "tests/document/PointsReference.h"
#include "tests/document/PointsTestSupport.h"
#include "tests/support/Watchdog.h"

using namespace std::string_literals;

namespace {

const double kMax = std::numeric_limits<double>::max();

// A whole points text: accepted with these points, or rejected at this line.
struct TextCase {
    const char* name;
    // A std::string rather than a char pointer, because some cases hold NUL bytes. Those literals
    // end in s, which keeps their full length; without it the text would stop at the first NUL.
    std::string text;
    std::int64_t rejectedLine;  // 0: accepted
    // Compared only when the text is accepted. A rejected text must give no points at all, even if
    // good lines came before the bad one.
    std::vector<double> points;
};

// googletest finds this operator when it prints a parameter. Without it a failure would show the
// bytes of the struct instead of the case's name.
std::ostream& operator<<(std::ostream& out, const TextCase& c)
{
    return out << c.name;
}

const TextCase kTextCases[] = {
    // The count and the lines it covers.
    {"ThreePoints", "3\n1,2\n3,4\n5,6\n", 0, {1, 2, 3, 4, 5, 6}},
    {"CommentLineIsCounted", "3\n# station\n1,2\n3,4\n5,6\n", 0, {1, 2, 3, 4}},
    {"EmptyLineIsCounted", "3\n1,2\n\n3,4\n5,6\n", 0, {1, 2, 3, 4}},
    {"CountLargerThanLines", "5\n1,2\n3,4\n", 0, {1, 2, 3, 4}},
    {"CountLargerNoFinalLineFeed", "5\n1,2\n3,4", 0, {1, 2, 3, 4}},
    {"CountSmallerThanLines", "1\n1,2\n3,4\n", 0, {1, 2}},
    {"BadLineBeyondCount", "1\n1,2\nthree,4\n", 3, {}},
    {"ZeroCount", "0\n1,2\n", 0, {}},
    {"NegativeCount", "-4\n1,2\n", 0, {}},
    {"CountOnly", "7", 0, {}},
    {"CountFollowedByWords", "2 points\n1,2\n3,4\n", 0, {1, 2, 3, 4}},
    {"CountWithBlanksAndPlus", " \t+2\n1,2\n3,4", 0, {1, 2, 3, 4}},
    {"CountWithFraction", "2.9\n1,2\n3,4\n5,6\n", 0, {1, 2, 3, 4}},
    {"CountWithHexPrefixIsZero", "0x10\n1,2\n", 0, {}},
    {"CountLargestInt", "2147483647\n1,2\n", 0, {1, 2}},
    {"CountSmallestInt", "-2147483648\n1,2\n", 0, {}},
    {"CountTooLarge", "2147483648\n1,2\n", 1, {}},
    {"CountTooSmall", "-2147483649\n1,2\n", 1, {}},
    {"CountHuge", "99999999999999999999999999\n1,2\n", 1, {}},
    {"CountMissing", "points\n1,2\n", 1, {}},
    {"CountSignOnly", "-\n1,2\n", 1, {}},
    {"CountTwoSigns", "+-1\n1,2\n", 1, {}},
    {"EmptyText", "", 1, {}},
    {"EmptyFirstLine", "\n1\n1,2\n", 1, {}},
    {"CommentFirstLine", "# points\n1\n1,2\n", 1, {}},
    {"BlankFirstLine", "   \n1,2\n", 1, {}},

    // Point lines.
    {"Semicolon", "1\n1.5;2.5\n", 0, {1.5, 2.5}},
    {"CommaWithBlanks", "1\n 1.5 , 2.5 \n", 0, {1.5, 2.5}},
    {"TabsAroundSeparator", "1\n\t1.5\t,\t2.5", 0, {1.5, 2.5}},
    {"LetterSeparator", "1\n1.5x2.5\n", 0, {1.5, 2.5}},
    {"Exponent", "1\n-3e2,4\n", 0, {-300, 4}},
    {"ExponentForms", "1\n1E+2,-1e-2\n", 0, {100, -0.01}},
    {"PlusSigns", "1\n+1,+2\n", 0, {1, 2}},
    {"BareFractions", "1\n.5,5.\n", 0, {0.5, 5}},
    {"LeadingZeros", "1\n007,-0002.50\n", 0, {7, -2.5}},
    {"ExactDecimalExpansion", "1\n0.1000000000000000055511151231257827021181583404541015625,3\n", 0, {0.1, 3}},
    {"LargestDouble", "1\n1.7976931348623157e308,-1.7976931348623157e308\n", 0, {kMax, -kMax}},
    {"UnderflowIsZero", "1\n1e-400,-1e-400\n", 0, {0, -0.0}},
    {"RemarkAfterY", "1\n1,2 first station\n", 0, {1, 2}},
    {"ThirdNumberIgnored", "1\n4,5,6\n", 0, {4, 5}},
    {"BlankSeparated", "1\n1.5 2.5\n", 0, {1.5, 2.5}},
    {"BlankSeparatedNegative", "1\n1.5 -2.5\n", 0, {1.5, -2.5}},
    {"BlankSeparatedIntegers", "1\n3 4\n", 0, {3, 4}},
    {"TabSeparated", "1\n3\t4\n", 0, {3, 4}},
    {"BlankSeparatedWithPlus", "1\n1 +2\n", 0, {1, 2}},
    {"BlankMinusBlankIsSeparator", "1\n1 - 2\n", 0, {1, 2}},
    {"BlankLetterBlankIsSeparator", "1\n1 x 2\n", 0, {1, 2}},
    {"PointAfterFractionIsSeparator", "1\n1.5.5,2\n", 0, {1.5, 5}},
    {"SecondExponentIsSeparator", "1\n1e5e3\n", 0, {1e5, 3}},
    {"HexIsZeroAndSeparator", "1\n0x1p3\n", 0, {0, 1}},
    {"EndsAfterSeparator", "1\n1,\n", 2, {}},
    {"EndsAfterX", "1\n5\n", 2, {}},
    {"EndsAfterXAndBlanks", "1\n5   \n", 2, {}},
    {"LettersOnly", "1\nabc\n", 2, {}},
    {"BlanksOnly", "1\n   \n", 2, {}},
    {"IndentedComment", "1\n  # note\n", 2, {}},
    {"WordForY", "1\n1,y\n", 2, {}},
    {"TwoSeparators", "1\n1,,2\n", 2, {}},
    {"ExponentWithoutDigits", "1\n1e,2\n", 2, {}},
    {"ExponentSignWithoutDigits", "1\n1e+,2\n", 2, {}},
    {"YExponentWithoutDigits", "1\n1,2e\n", 2, {}},
    {"SignOnly", "1\n-,2\n", 2, {}},
    {"TwoSigns", "1\n+-1,2\n", 2, {}},
    {"PointOnly", "1\n.,2\n", 2, {}},
    {"Infinity", "1\ninf,1\n", 2, {}},
    {"NotANumber", "1\n1,nan\n", 2, {}},
    {"NegativeInfinityWord", "1\n1,-infinity\n", 2, {}},
    {"XOverflows", "1\n1e400,1\n", 2, {}},
    {"YOverflows", "1\n1,-1e400\n", 2, {}},
    {"BlankSeparatedYOverflows", "1\n1 10e400\n", 2, {}},
    {"JustAboveLargestDouble", "1\n1.7976931348623159e308,1\n", 2, {}},

    // Line ends, marks and odd bytes.
    {"CrLf", "2\r\n1,2\r\n3,4\r\n", 0, {1, 2, 3, 4}},
    {"CrLfEmptyLineIsCounted", "2\r\n\r\n1,2\r\n3,4\r\n", 0, {1, 2}},
    {"CrLfCommentFirstLine", "#\r\n1,2\r\n", 1, {}},
    {"LoneCrIsBlank", "1\n1\r2\n", 0, {1, 2}},
    {"LoneCrDoesNotEndLines", "2\r1,2\r3,4\r", 0, {}},
    {"LoneCrLineAtEnd", "1\n1,2\n\r", 3, {}},
    {"CrCrLf", "1\n1,2\r\r\n", 0, {1, 2}},
    {"ByteOrderMark", "\xEF\xBB\xBF" "1\n1,2\n", 0, {1, 2}},
    {"ByteOrderMarkAndCrLf", "\xEF\xBB\xBF" "1\r\n1,2\r\n", 0, {1, 2}},
    {"ByteOrderMarkThenComment", "\xEF\xBB\xBF" "#\n1,2\n", 1, {}},
    {"ByteOrderMarkOnly", "\xEF\xBB\xBF", 1, {}},
    {"ByteOrderMarkInSecondLine", "1\n\xEF\xBB\xBF" "1,2\n", 2, {}},
    {"NulSeparator", "1\n1\0" "2\n"s, 0, {1, 2}},
    {"NulAfterY", "1\n1,2\0junk\n"s, 0, {1, 2}},
    {"NulAfterCount", "1\0\n1,2"s, 0, {1, 2}},
    {"NulLine", "1\n\0\n"s, 2, {}},
    {"NulBeforeX", "1\n\0" "1,2\n"s, 2, {}},
    {"HighByteSeparator", "1\n1\xFF" "2\n", 0, {1, 2}},
};

// Empty on purpose: it only ties the parameter type to the name that TEST_P and the instantiation
// share.
class PointsText : public testing::TestWithParam<TextCase> {
};

// The case's name becomes part of the test's name, so names in the table must be unique and hold
// only letters, digits and underscores; googletest refuses others.
INSTANTIATE_TEST_SUITE_P(Cases, PointsText, testing::ValuesIn(kTextCases),
                         [](const testing::TestParamInfo<TextCase>& info) { return info.param.name; });

// The text check, the file check and the reader must agree on every case.
TEST_P(PointsText, CheckAndRead)
{
    const TextCase& c = GetParam();
    // The table gives only the number of the rejected line. The text and the reason found by this
    // first check become the standard for the file check and the loader below.
    PointsFileError error;
    const bool accepted = CheckPointsText(c.text, &error);
    EXPECT_EQ(accepted, c.rejectedLine == 0);
    if (!accepted) {
        EXPECT_EQ(error.lineNumber, c.rejectedLine);
    }

    TemporaryFolder folder;
    const std::string path = folder.File("points.txt");
    WriteFile(path, c.text);
    PointsFileError fileError;
    EXPECT_EQ(CheckPointsFile(path, &fileError), accepted);
    if (!accepted) {
        EXPECT_EQ(fileError.lineNumber, error.lineNumber);
        EXPECT_EQ(fileError.lineText, error.lineText);
        EXPECT_EQ(fileError.reason, error.reason);
    }

    if (accepted) {
        const std::vector<double> points = ReadPointsText(c.text);
        // Vectors compare with ==, which takes -0.0 and 0.0 as equal, so UnderflowIsZero with its
        // expected 0 and -0.0 needs the loop over the signs. That loop is bounded by both sizes
        // because EXPECT_EQ lets the test go on after a mismatch in length.
        EXPECT_EQ(points, c.points);
        // The sign of a zero is data too.
        for (std::size_t i = 0; i < points.size() && i < c.points.size(); ++i)
            EXPECT_EQ(std::signbit(points[i]), std::signbit(c.points[i])) << "value " << i;
    }

    // The loader checks and collects in one pass, from a file, a stream or
    // memory, sequentially or in parallel over chunks of a single byte: the
    // same verdict and the same points on every road.
    PointsReadOptions parallel;
    parallel.threads = 4;
    parallel.minChunkBytes = 1;
    std::istringstream stream(c.text);
    // The stream can be read only once, so it serves a single entry. When a comparison below
    // fails, the order here tells which road was at fault: file, text, text in parallel, stream in
    // parallel.
    const PointsRead reads[] = {
        LoadPointsFile(path), LoadPointsFromText(c.text), LoadPointsFromText(c.text, parallel),
        LoadPointsFromStream(stream, parallel),
    };
    for (const PointsRead& read : reads) {
        ASSERT_EQ(read.status, accepted ? PointsReadStatus::Loaded : PointsReadStatus::Rejected);
        EXPECT_EQ(read.error.lineNumber, accepted ? 0 : error.lineNumber);
        EXPECT_EQ(read.error.lineText, accepted ? "" : error.lineText);
        EXPECT_EQ(read.error.reason, accepted ? "" : error.reason);
        EXPECT_EQ(read.points, accepted ? c.points : std::vector<double>());
        for (std::size_t i = 0; i < read.points.size() && i < c.points.size(); ++i)
            EXPECT_EQ(std::signbit(read.points[i]), std::signbit(c.points[i])) << "value " << i;
    }
}

TEST(PointsFileError, NamesTheFirstRejectedLineAndWhy)
{
    struct Case {
        std::string text;
        std::int64_t lineNumber;
        std::string lineText;
        // Only a fragment of the reason, so that its wording can change as long as it still names
        // the cause.
        std::string reasonPart;
    };
    const Case cases[] = {
        {"", 1, "", "empty"},
        {"\n1,2\n", 1, "", "empty"},
        {"# points\n", 1, "# points", "comment"},
        {"\xEF\xBB\xBF" "many\r\n", 1, "many", "number of points"},
        {"2147483648\n", 1, "2147483648", "out of range"},
        {"2\r\n1,2\r\n  \r\n", 3, "  ", "blanks"},
        {"2\n1,2\n  # remark\n", 3, "  # remark", "first character"},
        {"2\n1;2\nfirst;2\n", 3, "first;2", "(x)"},
        {"2\n1e999;2\n", 2, "1e999;2", "x is too large"},
        {"2\n7\n", 2, "7", "separator"},
        {"2\n7,\n", 2, "7,", "(y)"},
        {"2\n7 -8e999\n", 2, "7 -8e999", "y is too large"},
        {"2\n1\0,2\n"s, 2, "1\0,2"s, "(y)"},
        {"1\n1,2\n3,4\nx\n5,6\n", 4, "x", "(x)"},
    };
    for (const Case& c : cases) {
        // PrintToString escapes control bytes and NULs, so the trace of a failed case stays
        // readable and whole.
        SCOPED_TRACE(testing::PrintToString(c.text));
        PointsFileError error;
        ASSERT_FALSE(CheckPointsText(c.text, &error));
        EXPECT_EQ(error.lineNumber, c.lineNumber);
        EXPECT_EQ(error.lineText, c.lineText);
        EXPECT_NE(error.reason.find(c.reasonPart), std::string::npos) << error.reason;
    }
}

TEST(PointsFileError, AcceptedTextLeavesTheErrorAlone)
{
    // Filled beforehand to show that success writes nothing to it. A caller must therefore go by
    // the returned bool; an error kept from an earlier call would still look like a rejection.
    PointsFileError error{5, "kept", "kept"};
    EXPECT_TRUE(CheckPointsText("1\n1,2\n", &error));
    EXPECT_EQ(error.lineNumber, 5);
    // The error argument may be left out, whether the text is accepted or rejected.
    EXPECT_TRUE(CheckPointsText("1\n1,2\n"));
    EXPECT_FALSE(CheckPointsText("x\n"));
}

// The fast reader against the reference, which reads with classic-locale
// stream extraction: each awkward token in each position of a point line.
TEST(PointsNumbers, AgreeWithStreamExtraction)
{
    // Several tokens stand on either side of a rounding border. 2.4703282292062327e-324 lies just
    // below half the smallest double and becomes 0, while the one ending in 8 becomes 4.9e-324.
    // 1.7976931348623158e308 still rounds to the largest double and the one ending in 9 overflows.
    // 9007199254740993 is 2^53 + 1, halfway between two doubles, and goes to the even one,
    // 9007199254740992.
    const char* const tokens[] = {
        "0", "-0", "+0", "00", "0.", ".0", ".", "-.", "+.", "5.", ".5", "-.5", "+.5e1", "1e5", "1E5", "1e+5",
        "1e-5", "1e", "1E", "1e+", "1e-", "e5", ".e5", "0e5", "1.e5", "1..5", "1.5.5", "1e5.5", "1e5e5", "1ee5",
        "0x1p3", "0X10", "-", "+", "+-1", "-+1", "--1", "++1", "inf", "-inf", "nan", "infinity", "1e400",
        "-1e400", "10e400", "1e-400", "-1e-400", "4.9e-324", "2.4703282292062327e-324", "2.4703282292062328e-324",
        "1.7976931348623157e308", "1.7976931348623158e308", "1.7976931348623159e308", "9007199254740993",
        "123456789012345678901234567890", "0.30000000000000004", "1e-5000000000000", "1e5000000000000",
        "0e999999999999", "1,5", "1;5", "7x", "\t\v\f 3", "1_000", "1'000", "\xD9\xA3", "#1", "",
    };
    // Puts the token alone, as x, as y and as both, with blanks and with a written separator,
    // since what ends a number depends on what follows it. A token may itself hold a separator:
    // "1,5" followed by ",7" reads as x = 1 and y = 5, and the 7 is ignored.
    const auto lines = [](const std::string& t) {
        return std::vector<std::string>{t, t + ",7", t + " 7", t + "  ,7", " " + t + ";" + t, "7," + t,
                                        "7 " + t, "7 " + t + " 8", t + " " + t};
    };
    for (const char* token : tokens) {
        for (const std::string& line : lines(token)) {
            SCOPED_TRACE(testing::PrintToString(line));
            double x = 0;
            double y = 0;
            double expectedX = 0;
            double expectedY = 0;
            const bool expected = reference::PointLine(line, expectedX, expectedY);
            // Both readers must also agree on refusing the line. The coordinates are compared only
            // for an accepted line, as a refused one promises nothing about them.
            ASSERT_EQ(ParsePointLine(line, x, y), expected);
            if (expected) {
                // Comparing the bytes tells -0.0 from 0.0 and shows a difference in the last bit,
                // which the printed values in the message may hide.
                EXPECT_EQ(std::memcmp(&x, &expectedX, sizeof x), 0) << x << " vs " << expectedX;
                EXPECT_EQ(std::memcmp(&y, &expectedY, sizeof y), 0) << y << " vs " << expectedY;
            }
        }
    }
}

TEST(PointsCount, AgreesWithStreamExtraction)
{
    // The limits of 32 and 64 bits are each tried at the border and one beyond it.
    // 18446744073709551616 is 2^64, which would wrap to 0 if gathered in 64 bits without a check.
    // The long row of zeros before 42 shows that the number of digits alone must not decide
    // whether a count is out of range.
    const char* const lines[] = {
        "0", "-0", "+0", "12", " \t12", "+12", "-12", "1e5", "12.9", "0x1F", "007", "-", "+", "+-1", "-+1",
        "2147483647", "2147483648", "-2147483648", "-2147483649", "9223372036854775807", "9223372036854775808",
        "18446744073709551616", "-9223372036854775809", "000000000000000000000000000000000042", "x1", "",
        "\v\f\r 3",
    };
    for (const char* line : lines) {
        SCOPED_TRACE(line);
        std::int32_t expected = 0;
        std::int32_t count = 0;
        const bool extracted = reference::CountLine(line, expected);
        ASSERT_EQ(ParsePointsCount(line, count), extracted);
        if (extracted) {
            EXPECT_EQ(count, expected);
        }
    }
}

// Pieces may split a line, a CR LF pair or the byte-order mark anywhere.
TEST(PointsReader, PiecesOfAnySizeGiveTheSameResult)
{
    // The fourth text ends in a lone CR. When a piece ends in CR, only the next byte, or Finish,
    // can tell whether it belongs to a CR LF or is part of the line. The last text is empty, so
    // Feed is never called and Finish alone must give the verdict.
    const std::string texts[] = {
        "\xEF\xBB\xBF" "3\r\n1,2\r\n# c\r\n3 4\r\n",
        "2\r\n1,2\r\n\r\n",
        "2\n1,2\nbad\n3,4",
        "1\n1,2\n\r",
        "\xEF\xBB\xBF" "#\n",
        "4\n1,2\n3,4\n5,6\n7, \n",
        "3\n1,2\n3,4\n5,6\n7,8\n9,10",
        "",
    };
    for (const std::string& text : texts) {
        const PointsRead whole = LoadPointsFromText(text);
        // The byte-order mark is three bytes long: sizes 1 and 2 split it, 3 ends a piece right
        // behind it, and 4 puts the first digit in the same piece.
        for (std::size_t size = 1; size <= 4; ++size) {
            SCOPED_TRACE(testing::PrintToString(text) + " in pieces of " + std::to_string(size));
            PointsReadOptions options;
            options.threads = 2;
            options.minChunkBytes = 1;
            PointsReader reader(options);
            for (std::size_t at = 0; at < text.size(); at += size)
                reader.Feed(std::string_view(text).substr(at, size));
            // Finish has to come before Error and Points are compared, because a last line without
            // a line feed, such as "9,10", is only known to be complete then.
            EXPECT_EQ(reader.Finish(), whole.status == PointsReadStatus::Loaded);
            EXPECT_EQ(reader.Error().lineNumber, whole.error.lineNumber);
            EXPECT_EQ(reader.Error().lineText, whole.error.lineText);
            EXPECT_EQ(reader.Points(), whole.points);
        }
    }
}

// Many lines in parallel chunks: every place of the count's end and of a bad
// line relative to the chunk borders gives what the sequential reader gives.
TEST(PointsReader, ParallelChunksAgreeWithTheSequentialRead)
{
    // The 200 lines hold 12 remarks, 9 empty lines and 179 points, with both kinds of line end
    // mixed in. A count therefore differs from the number of points it yields, and a chunk cannot
    // work out its share of points from its number of lines alone.
    std::string body;
    for (int i = 0; i < 200; ++i) {
        if (i % 17 == 3)
            body += "# remark\n";
        else if (i % 23 == 5)
            body += (i % 2 == 0) ? "\r\n" : "\n";
        else
            body += std::to_string(i) + ".25," + std::to_string(-i) + (i % 3 == 0 ? "\r\n" : "\n");
    }
    std::vector<std::string> texts;
    // The counts lie below, at and beyond the 200 lines of the body, including none at all, so the
    // last counted line falls in the first chunk, in a later one, on the very last line or
    // nowhere.
    for (int count : {-1, 0, 1, 2, 9, 10, 11, 57, 199, 200, 201, 5000})
        texts.push_back(std::to_string(count) + "\n" + body);
    for (std::size_t bad : {std::size_t(0), std::size_t(7), body.size() / 2, body.size() - 2}) {
        std::string damaged = "150\n" + body;
        damaged.insert(damaged.find('\n', 4 + bad) + 1, " x\n");
        texts.push_back(damaged);
    }
    for (const std::string& text : texts) {
        // One thread gives the result that every mix of threads and chunk sizes has to repeat. The
        // lambda called on the spot keeps the options local and the result const.
        const PointsRead sequential = [&] {
            PointsReadOptions options;
            options.threads = 1;
            return LoadPointsFromText(text, options);
        }();
        for (int threads : {2, 3, 8}) {
            for (std::size_t chunk : {std::size_t(1), std::size_t(40), std::size_t(300)}) {
                SCOPED_TRACE(text.substr(0, text.find('\n')) + ", " + std::to_string(threads) + " threads, chunks of " +
                             std::to_string(chunk));
                PointsReadOptions options;
                options.threads = threads;
                options.minChunkBytes = chunk;
                const PointsRead parallel = LoadPointsFromText(text, options);
                EXPECT_EQ(parallel.status, sequential.status);
                EXPECT_EQ(parallel.error.lineNumber, sequential.error.lineNumber);
                EXPECT_EQ(parallel.error.lineText, sequential.error.lineText);
                EXPECT_EQ(parallel.points, sequential.points);
            }
        }
        // Agreement between one thread and many would not show a mistake that both make, so the
        // sequential result is also held against the reference.
        const reference::Outcome expected = reference::CheckAndRead(text);
        EXPECT_EQ(sequential.error.lineNumber, expected.rejectedLine);
        EXPECT_EQ(sequential.points, expected.points);
    }
}

// Lines beyond the count are checked, not kept: memory follows the count,
// not the file.
TEST(PointsReader, KeepsOnlyTheCountedPoints)
{
    std::string text = "2\n";
    for (int i = 0; i < 100000; ++i)
        text += "412345.678,5712345.01\n";
    PointsReadOptions options;
    options.minChunkBytes = 4096;
    const PointsRead read = LoadPointsFromText(text, options);
    ASSERT_EQ(read.status, PointsReadStatus::Loaded);
    EXPECT_EQ(read.points.size(), 4u);
    // Two counted lines give 4 doubles. The bound leaves room for ordinary growth of the vector
    // but not for the 200000 doubles that the whole text holds.
    EXPECT_LE(read.points.capacity(), 16u);
}

// Lines far longer than the blocks of a read, up to the limit of a line;
// numbers of half a megabyte; a rejected line reported whole.
TEST(PointsFileLimits, LongLinesUpToTheLimit)
{
    struct Case {
        const char* name;
        std::string line;
        bool accepted;
        double x;
        double y;
    };
    const std::size_t limit = kMaxPointsLineLength;
    // Each filler is sized so that the line comes to exactly the limit: "1", limit - 3 blanks and
    // ",2" make limit bytes. The long exact number has 524288 zeros behind its point, so its 1 is
    // worth 10^-524289 and the exponent 524289 brings it back to exactly 1. A reader that gave up
    // on the digits or on the exponent alone would get 0 or an overflow.
    const Case cases[] = {
        {"blanks before the separator", "1" + std::string(limit - 3, ' ') + ",2", true, 1, 2},
        {"blanks between the numbers", "1" + std::string(limit - 2, ' ') + "2", true, 1, 2},
        {"a remark after y", "1,2" + std::string(limit - 3, 'r'), true, 1, 2},
        {"a long exact number", "0." + std::string(1 << 19, '0') + "1e524289,-5", true, 1, -5},
        {"a long zero", "-0." + std::string(1 << 19, '0') + ",5", true, -0.0, 5},
        {"a long overflow", "1" + std::string(1 << 19, '0') + ",5", false, 0, 0},
        {"a long run of NUL", std::string(1 << 19, '\0'), false, 0, 0},
        {"blanks only", std::string(limit, ' '), false, 0, 0},
    };
    TemporaryFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The line's CR LF does not count towards the limit. The good line after it shows that
        // reading goes on at the right place behind the long one.
        const std::string text = "2\n" + c.line + "\r\n3,4\n";
        const std::string path = folder.File("long.txt");
        WriteFile(path, text);
        PointsFileError error;
        EXPECT_EQ(CheckPointsFile(path, &error), c.accepted);
        EXPECT_EQ(CheckPointsText(text), c.accepted);
        if (c.accepted) {
            const PointsRead read = LoadPointsFile(path);
            ASSERT_EQ(read.points.size(), 4u);
            EXPECT_EQ(read.points[0], c.x);
            EXPECT_EQ(std::signbit(read.points[0]), std::signbit(c.x));
            EXPECT_EQ(read.points[1], c.y);
            EXPECT_EQ(read.points[3], 4);
            EXPECT_EQ(ReadPointsText(text), read.points);
        } else {
            EXPECT_EQ(error.lineNumber, 2);
            EXPECT_EQ(error.lineText.size(), c.line.size());
            // Written as EXPECT_TRUE over ==, since EXPECT_EQ would print both texts, up to a
            // megabyte each, on failure. The sizes compared just before give a short hint.
            EXPECT_TRUE(error.lineText == c.line);
        }
    }
}

// One byte beyond the limit is refused, wherever the line stands and however
// it ends; the error keeps the line's beginning only.
TEST(PointsFileLimits, ALineBeyondTheLimitIsRefused)
{
    const std::size_t limit = kMaxPointsLineLength;
    const std::string atLimit = "1,2" + std::string(limit - 3, 'r');
    struct Case {
        const char* name;
        std::string text;
        std::int64_t rejectedLine;  // 0: accepted
    };
    // The length is counted without the line's end. An LF or CR LF behind `atLimit` is therefore
    // accepted, while a CR at the very end of the text closes no line, counts as a byte and takes
    // the line one over. The limit also holds for the first line and for lines behind the count.
    const Case cases[] = {
        {"at the limit with LF", "1\n" + atLimit + "\n", 0},
        {"at the limit with CR LF", "1\n" + atLimit + "\r\n", 0},
        {"at the limit, last line", "1\n" + atLimit, 0},
        {"beyond it", "1\n" + atLimit + "r\n", 2},
        {"beyond it by a CR that ends no line", "1\n" + atLimit + "\r", 2},
        {"beyond it after the count", "1\n1,2\n3,4\n" + atLimit + "rr", 4},
        {"a first line beyond it", "1" + std::string(limit, ' ') + "\n1,2\n", 1},
        {"an earlier bad line wins", "1\nbad\n" + atLimit + "r\n", 2},
    };
    TemporaryFolder folder;
    const std::string path = folder.File("long.txt");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(path, c.text);
        // The same text in pieces of 64 KiB, of 1 MiB and as a whole: a line's length has to be
        // added up across calls to Feed, not judged piece by piece.
        for (std::size_t piece : {std::size_t(1) << 16, std::size_t(1) << 20, c.text.size()}) {
            PointsReader reader;
            for (std::size_t at = 0; at < c.text.size(); at += piece)
                reader.Feed(std::string_view(c.text).substr(at, piece));
            EXPECT_EQ(reader.Finish(), c.rejectedLine == 0);
            EXPECT_EQ(reader.Error().lineNumber, c.rejectedLine);
        }
        const PointsRead read = LoadPointsFile(path);
        EXPECT_EQ(read.status, c.rejectedLine == 0 ? PointsReadStatus::Loaded : PointsReadStatus::Rejected);
        EXPECT_EQ(read.error.lineNumber, c.rejectedLine);
        if (c.rejectedLine != 0 && c.rejectedLine != 2) {
            EXPECT_NE(read.error.reason.find("longer than 1048576 bytes"), std::string::npos) << read.error.reason;
            EXPECT_LE(read.error.lineText.size(), 1024u);
        }
    }
}

// Endless input is refused after a bounded read: the reader never holds more
// than a block and a line, however much is offered.
TEST(PointsFileLimits, EndlessInputEndsAtTheFirstBadLine)
{
    // A stream that never ends, counting what was taken from it.
    class Endless : public std::streambuf {
    public:
        explicit Endless(std::string pattern) : m_pattern(std::move(pattern))
        {
            // Only whole patterns are added, so the block can be repeated without a seam; the
            // pattern of 5 bytes gives 65540 bytes. The pattern must not be empty, or this loop
            // would never end.
            while (m_block.size() < (std::size_t(1) << 16))
                m_block += m_pattern;
        }
        // Counts whole blocks as they are handed out, so it may run ahead of what the reader has
        // really consumed, by less than one block.
        std::uint64_t taken = 0;

    protected:
        // Called by the stream whenever the block is used up; it offers the same block again.
        // to_int_type turns the first byte into a non-negative value, so that a high byte such as
        // \x9f is not mistaken for the end of the stream.
        int_type underflow() override
        {
            if (taken > (std::uint64_t(1) << 32))
                return traits_type::eof();  // a failed test must still end
            char* begin = m_block.data();
            setg(begin, begin, begin + m_block.size());
            taken += m_block.size();
            return traits_type::to_int_type(*begin);
        }

    private:
        std::string m_pattern;
        std::string m_block;
    };
    struct Case {
        const char* name;
        std::string pattern;
        std::int64_t line;
        const char* reason;
    };
    // The NUL pattern is built with a length because a plain "\0" literal would convert to an
    // empty string. Only the last pattern holds a line feed, so its first line is complete and
    // fails for lack of a count; the others never end their first line and fail by its length.
    const Case cases[] = {
        {"NUL bytes", std::string(1, '\0'), 1, "longer than"},
        {"one endless line of digits", "7", 1, "longer than"},
        {"endless blanks", " ", 1, "longer than"},
        {"random-looking bytes", "\x9f\x03z\n\xff", 1, "number of points"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Endless source(c.pattern);
        std::istream stream(&source);
        const PointsRead read = LoadPointsFromStream(stream);
        EXPECT_EQ(read.status, PointsReadStatus::Rejected);
        EXPECT_EQ(read.error.lineNumber, c.line);
        EXPECT_NE(read.error.reason.find(c.reason), std::string::npos) << read.error.reason;
        // One block of a few megabytes, and a line, at most.
        EXPECT_LE(source.taken, std::uint64_t(8) << 20);
    }
}

TEST(PointsFileLimits, ManyLinesAcrossBlocks)
{
    // Lines of every length, more than two read blocks of them, so that line
    // feeds and CR LF pairs fall on every side of a block's and a chunk's
    // border.
    std::string text = "2147483647\r\n";
    std::vector<double> expected;
    for (int i = 0; text.size() < (std::size_t(9) << 20); ++i) {
        // For i = 8 the line is "8.5;-8" with three blanks and CR LF. The cycles of 7 and 5 and
        // the growing numbers keep shifting the line ends, so the borders meet them at many
        // different offsets.
        const std::string x = std::to_string(i) + "." + std::string(std::size_t(i % 7), '5');
        text += x + ";" + std::to_string(-i) + std::string(std::size_t(i % 5), ' ') + "\r\n";
        double value = 0;
        // from_chars ignores the locale and gives the nearest double, so the expected x is found
        // without the reader under test. For i = 0 it reads "0.", a number with nothing behind its
        // point.
        std::from_chars(x.data(), x.data() + x.size(), value);
        expected.push_back(value);
        expected.push_back(-i);
    }
    TemporaryFolder folder;
    const std::string path = folder.File("many.txt");
    WriteFile(path, text);
    EXPECT_TRUE(CheckPointsFile(path));
    EXPECT_EQ(LoadPointsFile(path).points, expected);
    std::ifstream in(path);
    std::vector<double> points;
    ReadPoints(in, points);
    EXPECT_EQ(points, expected);

    // Progress after every block, towards the file's size; false stops.
    std::vector<std::uint64_t> reported;
    PointsReadOptions options;
    options.progress = [&](std::uint64_t done, std::uint64_t total) {
        EXPECT_EQ(total, text.size());
        reported.push_back(done);
        return true;
    };
    EXPECT_EQ(LoadPointsFile(path, options).status, PointsReadStatus::Loaded);
    ASSERT_GE(reported.size(), 3u);
    EXPECT_TRUE(std::is_sorted(reported.begin(), reported.end()));
    EXPECT_EQ(reported.back(), text.size());
    int calls = 0;
    // Returns true for the first block and false for the second. The exact count of 2 below shows
    // that the callback is not asked again after it said stop, and the points of the first block
    // must not be handed out.
    options.progress = [&](std::uint64_t, std::uint64_t) { return ++calls < 2; };
    const PointsRead cancelled = LoadPointsFile(path, options);
    EXPECT_EQ(cancelled.status, PointsReadStatus::Cancelled);
    EXPECT_TRUE(cancelled.points.empty());
    EXPECT_EQ(calls, 2);

    // The same file damaged near its end is refused at that line.
    const std::size_t lastLine = text.rfind("\r\n", text.size() - 3) + 2;
    text.insert(lastLine, " #");
    WriteFile(path, text);
    PointsFileError error;
    EXPECT_FALSE(CheckPointsFile(path, &error));
    // There is one line for each point plus the count line, so the last line's number is the
    // number of points plus 1.
    EXPECT_EQ(error.lineNumber, std::int64_t(expected.size() / 2 + 1));
}

TEST(CheckPointsFile, FilesThatCannotBeReadAreNamedAsSuch)
{
    TemporaryFolder folder;
    PointsFileError error{7, "x", "x"};
    EXPECT_FALSE(CheckPointsFile(folder.File("missing.txt"), &error));
    EXPECT_EQ(error.lineNumber, 0);
    EXPECT_EQ(error.lineText, "");
    EXPECT_EQ(error.reason, std::strerror(ENOENT));

    EXPECT_FALSE(CheckPointsFile(folder.Path().string(), &error));
    EXPECT_EQ(error.lineNumber, 0);
    EXPECT_EQ(error.reason, std::strerror(EISDIR));

    // A path under a regular file.
    WriteFile(folder.File("plain.txt"), "1\n1,2\n");
    EXPECT_EQ(LoadPointsFile(folder.File("plain.txt") + "/points.txt").error.reason, std::strerror(ENOTDIR));

    // A device is refused at once, unread.
    EXPECT_FALSE(CheckPointsFile("/dev/zero", &error));
    EXPECT_EQ(error.lineNumber, 0);
    EXPECT_EQ(error.reason, "not a regular file");
}

// A named pipe is read once, until its writer closes it; opening it never
// blocks, and a wait for a writer can be stopped through the progress
// callback.
TEST(LoadPointsFile, ReadsANamedPipeOnceAndCanStopWaitingForIt)
{
    TemporaryFolder folder;
    const std::string fifo = folder.File("pipe");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Opening a pipe for writing waits for a reader, and a reader waits for data, so a mistake on
    // either side would hang the test instead of failing it.
    const Watchdog watchdog("the named pipe's writer and reader");

    std::string text = "3000\n";
    for (int i = 0; i < 3000; ++i)
        text += std::to_string(i) + "," + std::to_string(2 * i) + "\n";
    std::thread writer([&] {
        // A slow writer: the reader has to wait between the pieces.
        std::ofstream out(fifo, std::ios::binary);
        // The 28340 bytes go out in seven pieces, the last of 3764 bytes, which is why the length
        // is capped by what remains.
        for (std::size_t at = 0; at < text.size(); at += 4096) {
            out.write(text.data() + at, std::streamsize(std::min<std::size_t>(4096, text.size() - at)));
            out.flush();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    const PointsRead read = LoadPointsFile(fifo);
    // Must come before the first ASSERT: that returns from the test on failure, and destroying a
    // thread that was not joined ends the whole program. The writer also uses `text` and `fifo` by
    // reference.
    writer.join();
    ASSERT_EQ(read.status, PointsReadStatus::Loaded) << read.error.reason;
    ASSERT_EQ(read.points.size(), 6000u);
    EXPECT_EQ(read.points[5999], 5998);

    // Nobody writes: the callback is asked while the reader waits.
    int asked = 0;
    PointsReadOptions options;
    // A pipe has no size to report, so the total is 0, and nothing has arrived, so done stays 0
    // too. The first writer closed its end when its thread finished, and the third call stops the
    // wait.
    options.progress = [&](std::uint64_t done, std::uint64_t total) {
        EXPECT_EQ(done, 0u);
        EXPECT_EQ(total, 0u);
        return ++asked < 3;
    };
    EXPECT_EQ(LoadPointsFile(fifo, options).status, PointsReadStatus::Cancelled);
    EXPECT_EQ(asked, 3);
}

// A file with old Mac line ends reads as one long line: accepted as the
// rules say, with a warning that says why nothing loaded.
TEST(LoadPointsFile, OldMacLineEndsAreNamed)
{
    struct Case {
        std::string text;
        PointsReadStatus status;
        bool warned;
    };
    // The warning does not depend on the verdict: the third text is rejected for its remark and
    // still warned about. A CR by itself is no sign of old line ends. It may stand before a CR LF,
    // act as a blank inside a line as in "1\n1\r2\n", or part words that are no points, as in
    // "3\rx\ry\r".
    const Case cases[] = {
        {"2\r1,2\r3,4\r", PointsReadStatus::Loaded, true},
        {"\xEF\xBB\xBF" "2\r1,2\r3,4", PointsReadStatus::Loaded, true},
        {"# survey\r2\r1,2\r", PointsReadStatus::Rejected, true},
        {"2\r\n1,2\r\n3,4\r\n", PointsReadStatus::Loaded, false},
        {"2\r\r\n1,2\n3,4\n", PointsReadStatus::Loaded, false},
        {"1\n1\r2\n", PointsReadStatus::Loaded, false},
        {"3 points\r\r", PointsReadStatus::Loaded, false},
        {"\x9f\r\x03\rz\n", PointsReadStatus::Rejected, false},
        {"3\rx\ry\r", PointsReadStatus::Loaded, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        const PointsRead read = LoadPointsFromText(c.text);
        EXPECT_EQ(read.status, c.status);
        EXPECT_EQ(!read.warning.empty(), c.warned) << read.warning;
        if (c.warned) {
            EXPECT_NE(read.warning.find("old Mac line ends"), std::string::npos) << read.warning;
        }
    }
}

// A plain list without a count line is still read as the format says (its
// first point taken as the count), but the reader says what happened.
TEST(LoadPointsFile, AFirstLineOfNumbersIsNamed)
{
    struct Case {
        std::string text;
        const char* count;  // in the warning, or null for none
        std::size_t points;
    };
    // The count is the leading integer only: 412345.678 gives 412345, and 1.5e3 gives 1, not 1500.
    // In the second case the 3 taken from "3,4" keeps three of the four lines below it, so a point
    // is lost without any rejection, which is what the warning is for. Words, a remark or blanks
    // behind the count are no second number and give none.
    const Case cases[] = {
        {"412345.678,5000.1\n412346,5001\n", "(412345)", 1},
        {"3,4\n1,2\n5,6\n7,8\n9,10\n", "(3)", 3},
        {"1.5e3 7\n1 2\n", "(1)", 1},
        {"2\n1,2\n3,4\n", nullptr, 2},
        {"3 points\n1,2\n", nullptr, 1},
        {"2 # count\n1,2\n3,4\n", nullptr, 2},
        {"2\t\n1,2\n3,4\n", nullptr, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        const PointsRead read = LoadPointsFromText(c.text);
        EXPECT_EQ(read.status, PointsReadStatus::Loaded);
        EXPECT_EQ(read.points.size(), 2 * c.points);
        if (c.count == nullptr) {
            EXPECT_EQ(read.warning, "");
        } else {
            EXPECT_NE(read.warning.find("first line holds more than one number"), std::string::npos) << read.warning;
            EXPECT_NE(read.warning.find(c.count), std::string::npos) << read.warning;
            EXPECT_NE(read.warning.find("Import points"), std::string::npos) << read.warning;
        }
    }
}

TEST(PointsFileError, RejectedLineTextIsWhatBothWindowAndConsoleShow)
{
    EXPECT_EQ(RejectedLineText({4, "412350.5,", "no number (y) follows the separator"}),
              "line 4: no number (y) follows the separator: \"412350.5,\"");
    EXPECT_EQ(RejectedLineText({1, "", "the file is empty"}), "line 1: the file is empty");
    // The quoted line is cut after 80 of its own bytes, the 4 of the escape sequence and 76
    // letters; the escape byte counts as one although it is shown as the four characters \x1B.
    // Shown this way it cannot act on a terminal.
    EXPECT_EQ(RejectedLineText({2, "\x1b[2J" + std::string(100, 'z'), "why"}),
              "line 2: why: \"\\x1B[2J" + std::string(76, 'z') + "...\"");
    EXPECT_EQ(RejectedLineText({0, "", "Permission denied"}), "");
}

TEST(ReadPoints, AppendsAndStopsAfterTheCountedLines)
{
    std::istringstream in("2\n1,2\n# c\n3,4\nnot read\n");
    std::vector<double> points = {9, 9};
    ReadPoints(in, points);
    EXPECT_EQ(points, (std::vector<double>{9, 9, 1, 2}));
    std::string next;
    std::getline(in, next);
    // The count 2 covers "1,2" and the remark, so the stream is left right before "3,4". Unlike
    // the loader, ReadPoints does not look at what follows, and "not read" causes no complaint.
    EXPECT_EQ(next, "3,4");
}

TEST(ReadPoints, StreamAtEndOrInErrorLoadsNothing)
{
    std::istringstream failed("1\n1,2\n");
    failed.setstate(std::ios::failbit);
    std::vector<double> points;
    ReadPoints(failed, points);
    EXPECT_TRUE(points.empty());

    std::istringstream atEnd("1\n1,2\n");
    std::string all;
    // The text holds no NUL, so this reads up to the end and sets only the end flag, not the fail
    // flag. The two streams thus test the two states apart.
    std::getline(atEnd, all, '\0');
    ReadPoints(atEnd, points);
    EXPECT_TRUE(points.empty());

    EXPECT_TRUE(ReadPointsText("").empty());
    EXPECT_TRUE(ReadPointsText("rubbish\n1,2\n").empty());
}

TEST(ReadPoints, UncheckedBadLinesAddNoPoint)
{
    EXPECT_EQ(ReadPointsText("4\n1,2\nbad\n3,\n5,6\n"), (std::vector<double>{1, 2, 5, 6}));
}

TEST(ReadPoints, HugeCountWithFewLines)
{
    // Memory must follow the lines that are really there: room for the announced count, two
    // doubles of 8 bytes each, would be about 32 GiB.
    EXPECT_EQ(ReadPointsText("2147483647\n1,2\n"), (std::vector<double>{1, 2}));
}

TEST_F(UnderAGermanLocale, ReadsAndWritesTheDecimalPoint)
{
    // The global locale is in force for new streams.
    std::ostringstream probe;
    probe << 1.5;
    // Makes sure the German locale is really in force; otherwise the checks below would pass
    // without testing anything.
    ASSERT_EQ(probe.str(), "1,5");
    if (!m_realCLocale)
        std::cout << "de_DE.UTF-8 is not installed: only the C++ locale is German\n";

    EXPECT_TRUE(CheckPointsText("1\n1.5,2.5\n"));
    EXPECT_EQ(ReadPointsText("1\n1.5,2.5\n"), (std::vector<double>{1.5, 2.5}));
    // The comma is a separator here, whatever the locale: "1,5;2" is x = 1 and y = 5 with the rest
    // ignored, not 1.5 and 2. In the next text "1.000,5" is 1 and 5, where German grouping would
    // see one number, 1000.5.
    EXPECT_EQ(ReadPointsText("1\n1,5;2\n"), (std::vector<double>{1, 5}));
    EXPECT_EQ(ReadPointsText("1\n1.000,5\n"), (std::vector<double>{1, 5}));
    EXPECT_EQ(FormatPointsNumber(412345.678), "412345.678");
    EXPECT_EQ(FormatPointsNumber(1e6), "1e+06");

    TemporaryFolder folder;
    const std::string path = folder.File("german.txt");
    // 1234 points, so that the count line has four digits: a stream under the German locale could
    // write it as "1.234", which would be read back as a count of 1.
    std::vector<double> points(2 * 1234, 0.5);
    ASSERT_TRUE(WritePoints(path, points));
    const std::string text = ReadFile(path);
    EXPECT_EQ(text.substr(0, 13), "1234\n0.5,0.5\n");
}

} // namespace
