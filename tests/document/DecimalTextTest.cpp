// One rule for a number wherever the program reads one: the points file's.
// ScanDouble's grammar case by case, and the points file and the point
// list (Import, Paste) taking and refusing the same numbers.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>

#include "document/DecimalText.h"
#include "document/PointList.h"
#include "document/PointsFile.h"

namespace {

struct Case {
    const char* text;
    DecimalScan scan;
    double value;       // on Ok
    std::size_t length;  // on Ok: the characters the number takes
};

const double kTiny = std::numeric_limits<double>::denorm_min();

const Case kCases[] = {
    {"5", DecimalScan::Ok, 5, 1},
    {"+5", DecimalScan::Ok, 5, 2},
    {"-5", DecimalScan::Ok, -5, 2},
    {"+.5", DecimalScan::Ok, 0.5, 3},
    {"-5.", DecimalScan::Ok, -5, 3},
    {"412345.678", DecimalScan::Ok, 412345.678, 10},
    {"+1.5E+2", DecimalScan::Ok, 150, 7},
    {"1e-2x", DecimalScan::Ok, 0.01, 4},
    {"0x1p3", DecimalScan::Ok, 0, 1},
    {"3 4", DecimalScan::Ok, 3, 1},
    {"1,5", DecimalScan::Ok, 1, 1},
    {"1e-400", DecimalScan::Ok, 0, 6},
    {"4.9406564584124654e-324", DecimalScan::Ok, kTiny, 23},
    {"1.7976931348623157e308", DecimalScan::Ok, std::numeric_limits<double>::max(), 22},
    {"1e999", DecimalScan::OutOfRange, 0, 0},
    {"-1e999", DecimalScan::OutOfRange, 0, 0},
    {"", DecimalScan::NoNumber, 0, 0},
    {"+", DecimalScan::NoNumber, 0, 0},
    {"-", DecimalScan::NoNumber, 0, 0},
    {".", DecimalScan::NoNumber, 0, 0},
    {"+-5", DecimalScan::NoNumber, 0, 0},
    {"++5", DecimalScan::NoNumber, 0, 0},
    {" 5", DecimalScan::NoNumber, 0, 0},
    {"1e", DecimalScan::NoNumber, 0, 0},
    {"1e+", DecimalScan::NoNumber, 0, 0},
    {"e5", DecimalScan::NoNumber, 0, 0},
    {"inf", DecimalScan::NoNumber, 0, 0},
    {"nan", DecimalScan::NoNumber, 0, 0},
    {"-infinity", DecimalScan::NoNumber, 0, 0},
};

TEST(ScanDouble, TheGrammarOfANumber)
{
    for (const Case& c : kCases) {
        double value = 12345;
        std::size_t length = 99;
        EXPECT_EQ(ScanDouble(c.text, value, length), c.scan) << '"' << c.text << '"';
        EXPECT_EQ(value, c.scan == DecimalScan::Ok ? c.value : 12345) << '"' << c.text << '"';
        EXPECT_EQ(length, c.scan == DecimalScan::Ok ? c.length : 99) << '"' << c.text << '"';
        // Only what the number takes may be the whole text.
        double whole = 12345;
        const DecimalScan wholeScan = ScanWholeDouble(c.text, whole);
        const bool isWhole = c.scan == DecimalScan::Ok && c.length == std::strlen(c.text);
        EXPECT_EQ(wholeScan == DecimalScan::Ok, isWhole) << '"' << c.text << '"';
        EXPECT_EQ(whole, isWhole ? c.value : 12345) << '"' << c.text << '"';
    }
}

// A number that ends the text is read to its last digit, without reading
// beyond: the points file hands the scanner views into a larger block.
TEST(ScanDouble, StopsAtTheEndOfTheView)
{
    const std::string block = "123456789012345678";
    for (std::size_t n = 1; n <= block.size(); ++n) {
        double value = 0;
        std::size_t length = 0;
        ASSERT_EQ(ScanDouble(std::string_view(block.data(), n), value, length), DecimalScan::Ok);
        EXPECT_EQ(length, n);
        EXPECT_EQ(value, std::stod(block.substr(0, n))) << n;
    }
}

// Whatever the points file takes as a coordinate, Import and Paste take
// too, with the same value, and what one refuses the other refuses.
TEST(ScanDouble, ThePointsFileAndThePointListAgree)
{
    for (const Case& c : kCases) {
        const std::string number = c.text;
        // Blanks, or a number with more after it (the points file's x, a
        // separator and more), are a matter of the line, not of the number.
        if (number.find(' ') != std::string::npos || (c.scan == DecimalScan::Ok && c.length != number.size()))
            continue;
        double x = 0;
        double y = 0;
        const bool inFile = ParsePointLine(number + ";7", x, y);
        const PointListResult list = ReadPointList(number + ";7\n");
        const bool inList = !list.failed && list.PointCount() == 1;
        EXPECT_EQ(inFile, c.scan == DecimalScan::Ok) << '"' << c.text << '"';
        EXPECT_EQ(inList, inFile) << '"' << c.text << '"';
        if (inFile && inList) {
            EXPECT_EQ(list.points[0], x) << '"' << c.text << '"';
            EXPECT_EQ(x, c.value) << '"' << c.text << '"';
        }
    }
}

} // namespace
