// Plain x,y lists: what Import points and Paste read.
#include "document/PointList.h"
#include "document/PointListFile.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <ostream>
#include <random>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/document/PointsTestSupport.h"

namespace {

using Sep = PointListSeparator;
using Dec = PointListDecimal;

// An aggregate whose last members have defaults, so a case that reads whole can stop after its
// points. Members added in the middle would shift the values in the whole table.
struct ListCase {
    // Also becomes part of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    std::string text;
    // The cases fill it by position: separator, decimal mark, x column, y column. Columns count
    // from 0.
    PointListOptions options;
    std::vector<double> points;
    std::int64_t headerLine = 0;
    // 0 for a list that reads whole; else the first bad line and why.
    std::int64_t badLine = 0;
    const char* reason = "";
};

// GoogleTest finds this by argument type when it prints a parameter. Without it a failure would
// show the raw bytes of the struct.
void PrintTo(const ListCase& c, std::ostream* os) { *os << c.name; }

class PointListTable : public ::testing::TestWithParam<ListCase> {};

TEST_P(PointListTable, ReadsThePointsOrNamesTheFirstBadLine)
{
    const ListCase& c = GetParam();
    const PointListResult result = ReadPointList(c.text, c.options);
    // Checked for failing lists too, because the points in front of the first bad line have to be
    // kept.
    EXPECT_EQ(result.points, c.points);
    EXPECT_EQ(result.headerLine, c.headerLine);
    EXPECT_EQ(result.failed, c.badLine != 0);
    if (c.badLine != 0) {
        EXPECT_EQ(result.error.lineNumber, c.badLine);
        EXPECT_EQ(result.error.reason, c.reason);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Lists, PointListTable,
    ::testing::Values(
        ListCase{"Csv", "1,2\n3.5,-4e2\n", {}, {1, 2, 3.5, -400}},
        ListCase{"CsvWithBlanks", " 1 , 2 \n3 ,4", {}, {1, 2, 3, 4}},
        ListCase{"Tsv", "1\t2\r\n3\t4\r\n", {}, {1, 2, 3, 4}},
        ListCase{"Semicolons", "1;2\n3;4\n", {}, {1, 2, 3, 4}},
        ListCase{"Blanks", "  1   2\n3 \t 4\n", {}, {1, 2, 3, 4}},
        ListCase{"OldMacLineEnds", "1,2\r3,4\r", {}, {1, 2, 3, 4}},
        ListCase{"ByteOrderMark", "\xEF\xBB\xBFx,y\n1,2\n", {}, {1, 2}, 1},
        ListCase{"QuotedCsv", "\"x\",\"y\"\n\"1.5\",\"2\"\n", {}, {1.5, 2}, 1},
        ListCase{"SkipsEmptyCommentAndBlankLines", "# survey\n\n   \n1,2\n\n3,4\n", {}, {1, 2, 3, 4}},
        ListCase{"TrailingSeparator", "1,2,\n3,4,\n", {}, {1, 2, 3, 4}},
        ListCase{"PlusSignAndExponent", "+1e-3,-2.5E+2\n", {}, {0.001, -250}},
        ListCase{"Underflow", "1e-400,1\n", {}, {0, 1}},
        // Decimal commas: found by themselves where the separator allows,
        // or asked for.
        ListCase{"DecimalCommaSemicolons", "412345,678;5712345,01\n1;2\n", {}, {412345.678, 5712345.01, 1, 2}},
        ListCase{"DecimalCommaTabs", "X\tY\n1,5\t2,5\n", {}, {1.5, 2.5}, 1},
        ListCase{"DecimalCommaBlanks", "1,5 2,5\n3,25 4\n", {}, {1.5, 2.5, 3.25, 4}},
        // The mark and the separator are settled on the sampled rows, not
        // on the first one alone.
        ListCase{"DecimalCommaAfterAPlainFirstRow", "0;0\n1,5;2,5\n", {}, {0, 0, 1.5, 2.5}},
        ListCase{"DecimalCommaAfterPlainRowsBlanks", "0 0\n# later\n\n7 8\n1,5 2,5\n", {}, {0, 0, 7, 8, 1.5, 2.5}},
        ListCase{"QuotedDecimalCommasInCsv", "0,0\n\"1,5\",\"-2,25\"\n", {}, {0, 0, 1.5, -2.25}},
        ListCase{"HeaderSeparatedOtherwise", "x y\n1;2\n3;4\n", {}, {1, 2, 3, 4}, 1},
        ListCase{"SeparatorEveryRowHolds", "1;2\t3\n4\t5\n", {}, {}, 0, 1, "x is not a number"},
        ListCase{"MixedMarksReadAsPoints", "1.5;2\n1,5;2\n", {}, {1.5, 2}, 0, 2, "x is not a number"},
        ListCase{"DecimalCommaAskedFor", "1,5 2\n", {Sep::Automatic, Dec::Comma}, {1.5, 2}},
        ListCase{"PointAskedFor", "1,5;2\n", {Sep::Automatic, Dec::Point}, {}, 0, 1, "x is not a number"},
        ListCase{"SeparatorAskedFor", "1 2;3 4\n", {Sep::Semicolon, Dec::Point}, {}, 0, 1, "x is not a number"},
        // Headers: skipped, and read for the columns they name.
        ListCase{"Header", "East,North\n1,2\n", {}, {1, 2}, 1},
        ListCase{"HeaderAfterComments", "# from the field book\n\nx;y\n1;2\n", {}, {1, 2}, 3},
        ListCase{"NamedColumns", "id,y,x,z\n7,2,1,9\n8,4,3,9\n", {}, {1, 2, 3, 4}, 1},
        ListCase{"ThePointsGridsOwnCopy",
                 "Point\tProv. X\tProv. Y\tAdj. X\tAdj. Y\tResidual\n1\t3.5\t4\t\t\t\n2\t5\t6\t5.1\t6.1\t0.1\n",
                 {},
                 {3.5, 4, 5, 6},
                 1},
        // Survey headings name the columns too, in any order.
        ListCase{"SurveyHeadings",
                 "Point,Easting,Northing,Height\nP1,412345.6,5712345.1,101.2\nP2,412350,5712350,101\n",
                 {},
                 {412345.6, 5712345.1, 412350, 5712350},
                 1},
        ListCase{"NorthingBeforeEasting", "Name;N;E\nA;5712345,1;412345,6\n", {}, {412345.6, 5712345.1}, 1},
        // Chosen columns: lines with other fields, names in front of the
        // numbers that are no header, a header that is.
        ListCase{"ChosenColumns", "P1 412345.6 5712345.1 101.2\nP2 412350 5712350 101\n",
                 {Sep::Automatic, Dec::Automatic, 1, 2},
                 {412345.6, 5712345.1, 412350, 5712350}},
        ListCase{"ChosenColumnsSkipAHeader", "Pt E N\nP1 1 2\n", {Sep::Automatic, Dec::Automatic, 1, 2}, {1, 2}, 1},
        ListCase{"ChosenColumnsInAnyOrder", "1,2,3\n4,5,6\n", {Sep::Automatic, Dec::Automatic, 2, 0}, {3, 1, 6, 4}},
        ListCase{"AChosenColumnMissing", "1,2,3\n4,5\n", {Sep::Automatic, Dec::Automatic, 2, 0}, {3, 1}, 0, 2,
                 "the x column is missing"},
        // A quoted remark with blanks in it is one field, whatever separates.
        ListCase{"QuotedRemarkWithBlanks", "x,y,remark\n1.5,2,\"a b\"\n3,4,\"c d\"\n", {},
                 {1.5, 2, 3, 4}, 1},
        ListCase{"QuotedRemarkWithBlanksChosen", "P1 1.5 2 \"a b\"\n", {Sep::Automatic, Dec::Automatic, 1, 2},
                 {1.5, 2}},
        ListCase{"OnlyAHeader", "x,y\n", {}, {}, 1},
        ListCase{"Empty", "", {}, {}},
        // Bad lines: the first one is named, the points before it kept.
        ListCase{"ThreeValues", "1,2\n1,2,3\n", {}, {1, 2}, 0, 2, "3 values where two, x and y, were expected"},
        ListCase{"OneValue", "1\n", {}, {}, 0, 1, "a second number (y) is missing"},
        ListCase{"NotANumber", "1,2\n3,four\n", {}, {1, 2}, 0, 2, "y is not a number"},
        ListCase{"InfinityIsNoNumber", "inf,1\n", {}, {}, 1, 0},
        ListCase{"NanAfterData", "1,2\nnan,1\n", {}, {1, 2}, 0, 2, "x is not a number"},
        ListCase{"HexIsNoNumber", "1,2\n0x10,1\n", {}, {1, 2}, 0, 2, "x is not a number"},
        ListCase{"TooLarge", "1e999,1\n", {}, {}, 0, 1, "x is too large for a double"},
        ListCase{"ProseAfterAHeader", "Dear colleague,\nhere are the points\n", {}, {}, 1, 2,
                 "4 values where two, x and y, were expected"},
        ListCase{"MangledNumbersAreNoHeader", "1 2 3\n", {}, {}, 0, 1, "3 values where two, x and y, were expected"},
        ListCase{"ANamedColumnMissing", "x,y,z\n1,2,3\n4\n", {}, {1, 2}, 1, 3, "the y column is missing"},
        ListCase{"IndentedCommentIsNoComment", "1,2\n #3,4\n", {}, {1, 2}, 0, 2, "x is not a number"}),
    [](const ::testing::TestParamInfo<ListCase>& info) { return info.param.name; });

TEST(PointList, SettlesTheSeparatorAndDecimalMarkOnTheSampledLines)
{
    // The first row fits either decimal mark; only the second one, 1,5;2,5, decides for the comma.
    const PointListResult comma = ReadPointList("0;0\n1,5;2,5\n");
    EXPECT_EQ(comma.separator, Sep::Semicolon);
    EXPECT_EQ(comma.decimal, Dec::Comma);
    // A row that holds no tab, semicolon or comma leaves the first row's.
    const PointListResult csv = ReadPointList("1.5,2\n3;4\n");
    EXPECT_EQ(csv.separator, Sep::Comma);
    EXPECT_EQ(csv.decimal, Dec::Point);
    EXPECT_TRUE(csv.failed);
    EXPECT_EQ(csv.error.lineNumber, 2);

    // Rows past the sample do not change what was settled; skipped lines
    // are not sampled.
    const std::size_t sampled = PointListReader::kSampleLines;
    // Two lines that are skipped. They count in line numbers but not towards the sample.
    std::string text = "# header comment\n\n";
    // Adds one row less than the sample holds, so that the next row appended is the last one
    // sampled.
    for (std::size_t i = 0; i + 1 < sampled; ++i)
        text += "0;0\n";
    const std::string last = text + "2,5;1\n";
    const PointListResult inSample = ReadPointList(last);
    EXPECT_FALSE(inSample.failed) << inSample.error.reason;
    EXPECT_EQ(inSample.decimal, Dec::Comma);
    EXPECT_EQ(inSample.PointCount(), sampled);
    // One more plain row fills the sample, and the decimal comma comes one row too late. Its line
    // number is the 2 skipped lines, the sampled rows and itself, sampled + 3.
    const PointListResult pastSample = ReadPointList(text + "0;0\n2,5;1\n");
    EXPECT_EQ(pastSample.decimal, Dec::Point);
    ASSERT_TRUE(pastSample.failed);
    EXPECT_EQ(pastSample.error.lineNumber, std::int64_t(sampled) + 3);
    EXPECT_EQ(pastSample.error.reason, "x is not a number");
    EXPECT_EQ(pastSample.PointCount(), sampled);
}

TEST(PointList, ABadSampledLineIsNamedBeforeALaterLongLine)
{
    const PointListResult result = ReadPointList("1;2\n3;x\n" + std::string(PointListReader::kMaxLineLength + 1, '5'));
    ASSERT_TRUE(result.failed);
    EXPECT_EQ(result.error.lineNumber, 2);
    EXPECT_EQ(result.error.reason, "y is not a number");
}

TEST(PointList, ReadsTheSameWhateverPiecesTheTextArrivesIn)
{
    // More lines than the sample, so that pieces end inside it and after.
    std::string text = "\xEF\xBB\xBF# list\r\nEast;North\r\n1;2\r3;4\n\n";
    // The row for i = 60 is "60,5;120", the only one of these with a decimal comma. It must fall
    // within the sample, or the mark would be settled as a point. Line ends alternate between CRLF
    // and LF to mix them across the pieces.
    for (int i = 0; i < 120; ++i)
        text += std::to_string(i) + (i == 60 ? ",5;" : ";") + std::to_string(2 * i) + (i % 3 == 0 ? "\r\n" : "\n");
    // The last line has no line end, so only Finish can tell that it is complete.
    text += "412345,678;5712345,01";
    const PointListResult whole = ReadPointList(text);
    ASSERT_FALSE(whole.failed) << whole.error.reason;
    // Two points before the loop, 120 from it and the last line make 123. The row for i = 60 is
    // therefore point 62 counted from 0, and its x is at index 2 * 62.
    ASSERT_EQ(whole.PointCount(), 123u);
    ASSERT_EQ(whole.decimal, Dec::Comma);
    EXPECT_EQ(whole.points[2 * 62], 60.5);
    // A fixed seed makes a failing trial repeatable.
    std::mt19937 random(11);
    for (int trial = 0; trial < 200; ++trial) {
        PointListReader reader;
        std::size_t at = 0;
        while (at < text.size()) {
            // The first hundred trials use pieces of 1 to 5 bytes, which cut through the byte
            // order mark, CRLF pairs and numbers. The others, of up to 400 bytes, hold many lines
            // in one piece.
            const std::size_t size = std::uniform_int_distribution<std::size_t>(1, trial < 100 ? 5 : 400)(random);
            // substr shortens the last piece at the end of the text. at may then step past the
            // end, which just ends the loop.
            reader.Feed(std::string_view(text).substr(at, size));
            at += size;
        }
        const PointListResult pieces = reader.Finish();
        ASSERT_EQ(pieces.points, whole.points) << "trial " << trial;
        ASSERT_EQ(pieces.headerLine, whole.headerLine);
        ASSERT_FALSE(pieces.failed);
    }
}

TEST(PointList, ALongLineIsRefusedWithoutBeingHeldWhole)
{
    PointListReader reader;
    reader.Feed("1,2\n");
    // One mebibyte without a line end, 16 times the limit of 65536 characters.
    const std::string block(1 << 20, '7');
    // Ends as soon as the reader reports the failure; the count of 8 bounds the test if it never
    // does.
    for (int i = 0; i < 8 && !reader.Failed(); ++i)
        reader.Feed(block);
    const PointListResult result = reader.Finish();
    ASSERT_TRUE(result.failed);
    EXPECT_EQ(result.error.lineNumber, 2);
    EXPECT_EQ(result.error.reason, "the line is longer than 65536 characters");
    // The text kept for the message must stay within the limit too, however much was fed.
    EXPECT_LE(result.error.lineText.size(), PointListReader::kMaxLineLength);
    EXPECT_EQ(result.points, (std::vector<double>{1, 2}));
}

// A named pipe whose writer keeps it open and writes nothing more: the open
// and the preview return at once, and a read on the side stops soon after
// Cancel. Each wait has its own limit; past it the writer goes away, which
// ends even a read that blocks.
TEST(PointListFile, APipeNeverHoldsThePreviewAndItsReadSeesCancel)
{
    TemporaryFolder folder;
    const std::string fifo = (folder.Path() / "points.fifo").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    PointListFile file;
    std::string error;
    // Runs on another thread so that the wait can be timed. It uses file and error by reference,
    // so neither may be touched here until the future is ready.
    auto opened = std::async(std::launch::async, [&] { return file.Open(fifo, &error); });
    if (opened.wait_for(std::chrono::seconds(3)) != std::future_status::ready) {
        // Give the blocked open its writer so that the test can end.
        const int unblock = ::open(fifo.c_str(), O_WRONLY);
        // The writer may be closed only after the open has returned. The future from std::async
        // also waits in its destructor, so leaving the test with the open still blocked would hang
        // it.
        opened.wait();
        ::close(unblock);
        FAIL() << "the open waited for a writer";
    }
    ASSERT_TRUE(opened.get()) << error;
    EXPECT_TRUE(file.IsPipe());
    // A non-blocking open for writing fails on a pipe that nobody reads, so success also shows
    // that the file holds the reading end.
    const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(::write(writer, "x;y\n0;0\n", 8), 8);

    // The limit is far above the 8 bytes in the pipe, so the preview has to return with what is
    // there instead of waiting for more.
    auto start = std::async(std::launch::async, [&] { return file.Start(64 * 1024); });
    if (start.wait_for(std::chrono::seconds(3)) != std::future_status::ready) {
        ::close(writer);
        // Closing the writer gives the blocked read its end of file; the wait then lets the thread
        // finish before the test leaves its locals.
        start.wait();
        FAIL() << "the preview waited for the pipe";
    }
    EXPECT_EQ(start.get(), "x;y\n0;0\n");

    // Atomic because this thread sets it while the callback reads it on the other one.
    std::atomic<bool> cancelled{false};
    PointListReader reader;
    auto read = std::async(std::launch::async, [&] {
        // The callback is asked whether to go on, and false means cancel. It must be asked even
        // while no bytes arrive, since nothing more is written.
        return file.ReadInto(reader, [&](std::uint64_t) { return !cancelled.load(); }, &error);
    });
    // Gives the read time to use up what the pipe held and start waiting, so that the cancel meets
    // an idle read.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    cancelled = true;
    // Noted before the writer is closed, because closing ends even a read that never looked at the
    // callback.
    const bool stopped = read.wait_for(std::chrono::seconds(3)) == std::future_status::ready;
    ::close(writer);
    // The thread uses reader, cancelled and error, so it must be done before a failed assertion
    // leaves the test.
    read.wait();
    ASSERT_TRUE(stopped) << "Cancel was not seen while the pipe had nothing to give";
    EXPECT_EQ(read.get(), PointListFile::ReadStatus::Cancelled);
}

TEST(PointListFile, ReadsWhatThePreviewTookAndTheRestOnce)
{
    TemporaryFolder folder;
    const std::string fifo = (folder.Path() / "points.fifo").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The writer comes first, so that not even a blocking open could wait.
    const int writer = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(writer, 0);
    PointListFile file;
    std::string error;
    ASSERT_TRUE(file.Open(fifo, &error)) << error;
    // The 10 bytes stop in the middle of the number 1,5. The preview takes them out of the pipe
    // for good, so ReadInto has to feed them to the reader again, ahead of what follows.
    ASSERT_EQ(::write(writer, "x;y\n0;0\n1,", 10), 10);
    EXPECT_EQ(file.Start(64 * 1024), "x;y\n0;0\n1,");
    // Completes the row: "1," and "5;2,5" join to 1,5;2,5, the point 1.5, 2.5. The writer is
    // closed next, so the read finds an end; the bytes already written stay readable.
    ASSERT_EQ(::write(writer, "5;2,5\n", 6), 6);
    ::close(writer);
    PointListReader reader;
    // An empty callback is accepted and means that nothing can cancel the read.
    auto read = std::async(std::launch::async, [&] { return file.ReadInto(reader, {}, &error); });
    ASSERT_EQ(read.wait_for(std::chrono::seconds(3)), std::future_status::ready);
    EXPECT_EQ(read.get(), PointListFile::ReadStatus::Read) << error;
    const PointListResult result = reader.Finish();
    EXPECT_FALSE(result.failed) << result.error.reason;
    EXPECT_EQ(result.points, (std::vector<double>{0, 0, 1.5, 2.5}));

    // A regular file: its start is read once, whatever the limit.
    const std::string path = (folder.Path() / "list.csv").string();
    {
        // The inner block closes the stream, so the 12 bytes are in the file before it is opened
        // below.
        std::ofstream out(path, std::ios::binary);
        out << "1,2\n3,4\n5,6\n";
    }
    PointListFile regular;
    ASSERT_TRUE(regular.Open(path, &error)) << error;
    EXPECT_FALSE(regular.IsPipe());
    EXPECT_EQ(regular.Size(), 12u);
    // A limit of 5 bytes cuts into the second line. The read afterwards must still give all three
    // points, with neither a gap nor a repeat at the cut.
    EXPECT_EQ(regular.Start(5), "1,2\n3");
    PointListReader fileReader;
    ASSERT_EQ(regular.ReadInto(fileReader, {}, &error), PointListFile::ReadStatus::Read);
    EXPECT_EQ(fileReader.Finish().points, (std::vector<double>{1, 2, 3, 4, 5, 6}));
}

TEST(PointListFile, RefusesWhatIsNeitherAFileNorAPipe)
{
    TemporaryFolder folder;
    // A device is turned down with the class's own message, while a folder and a missing path give
    // the system's error texts. A refused open must leave the object closed.
    const struct {
        std::string path;
        const char* reason;
    } table[] = {
        {"/dev/null", PointListFile::kNotAFile},
        {folder.Path().string(), "Is a directory"},
        {(folder.Path() / "missing.csv").string(), "No such file or directory"},
    };
    for (const auto& row : table) {
        PointListFile file;
        std::string error;
        EXPECT_FALSE(file.Open(row.path, &error)) << row.path;
        EXPECT_EQ(error, row.reason) << row.path;
        EXPECT_FALSE(file.IsOpen());
    }
}

} // namespace
