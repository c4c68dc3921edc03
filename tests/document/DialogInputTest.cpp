/*
 * Runs tables of texts through two parsers that differ in strictness: ParseDialogInteger must
 * account for the whole text, while ParseStreamDouble takes a leading number and ignores what
 * follows. Both return whether they parsed and write the number through a reference. The last test
 * repeats the reading of doubles under a changed global locale, which it has to put back itself.
 */
#include "document/DialogInput.h"

#include <gtest/gtest.h>

#include <limits>
#include <locale>
#include <string>

namespace {

struct IntegerCase {
    std::string text;
    bool parses;
    std::int32_t value;
};

TEST(ParseDialogInteger, AcceptsBlanksSignAndDigitsOnly)
{
    // Blanks may surround the number but not split it, and a minus is accepted where a plus is
    // not. The limits of int32 parse, and one step beyond either is refused, not wrapped or
    // clamped.
    const IntegerCase cases[] = {
        {"20", true, 20},
        {"  20  ", true, 20},
        {"\t-7\t", true, -7},
        {"0", true, 0},
        {"-0", true, 0},
        {"007", true, 7},
        {"2147483647", true, std::numeric_limits<std::int32_t>::max()},
        {"-2147483648", true, std::numeric_limits<std::int32_t>::min()},
        {"", false, 0},
        {"   ", false, 0},
        {"-", false, 0},
        {"+5", false, 0},
        {"- 5", false, 0},
        {"--5", false, 0},
        {"1.0", false, 0},
        {"1e3", false, 0},
        {"12abc", false, 0},
        {"abc", false, 0},
        {"5 5", false, 0},
        {"0x10", false, 0},
        {"1,000", false, 0},
        {"2147483648", false, 0},
        {"-2147483649", false, 0},
        {"99999999999999999999999999", false, 0},
        {"\xef\xbc\x91\xef\xbc\x92", false, 0},  // full-width digits
    };
    for (const auto& c : cases) {
        // A value no case expects, so a refused text that still wrote a 0 would show.
        std::int32_t value = 12345;
        EXPECT_EQ(ParseDialogInteger(c.text, value), c.parses) << '"' << c.text << '"';
        EXPECT_EQ(value, c.parses ? c.value : 12345) << '"' << c.text << '"';
    }
}

struct DoubleCase {
    std::string text;
    bool parses;
    double value;
};

// "12abc" gives 12 here, though the integer parser refuses it; 1e999 is refused as too large for a
// double.
const DoubleCase kDoubleCases[] = {
    {"12abc", true, 12},
    {"  3.5", true, 3.5},
    {"\n\t-0.25 m", true, -0.25},
    {"100.000000", true, 100},
    {"0.500000", true, 0.5},
    {".5", true, 0.5},
    {"+2", true, 2},
    {"1e3", true, 1000},
    {"-1.5E-2", true, -0.015},
    {"1,5", true, 1},  // a comma is no decimal point
    {"3 4", true, 3},
    {"", false, 0},
    {"   ", false, 0},
    {"abc", false, 0},
    {"-", false, 0},
    {".", false, 0},
    {"e5", false, 0},
    {"+-1", false, 0},
    {"1e999", false, 0},
    {"-1e999", false, 0},
};

TEST(ParseStreamDouble, ReadsTheLeadingNumber)
{
    for (const auto& c : kDoubleCases) {
        double value = 12345;
        EXPECT_EQ(ParseStreamDouble(c.text, value), c.parses) << '"' << c.text << '"';
        EXPECT_EQ(value, c.parses ? c.value : 12345) << '"' << c.text << '"';
    }
}

// A global locale with a decimal comma, as a user's environment may set one.
struct CommaDecimal : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    std::string do_grouping() const override { return "\3"; }
};

TEST(ParseStreamDouble, IgnoresTheGlobalLocale)
{
    // The locale owns the new facet and deletes it.
    const std::locale previous =
        std::locale::global(std::locale(std::locale::classic(), new CommaDecimal));
    double point = 0;
    double comma = 0;
    const bool pointParses = ParseStreamDouble("2.5", point);
    const bool commaParses = ParseStreamDouble("2,5", comma);
    // Restored before the checks, since the global locale is shared by the whole process.
    std::locale::global(previous);

    EXPECT_TRUE(pointParses);
    EXPECT_EQ(point, 2.5);
    EXPECT_TRUE(commaParses);
    // Reading stops at the comma; had the global locale counted, this would be 2.5.
    EXPECT_EQ(comma, 2);
}

} // namespace
