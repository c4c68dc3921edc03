// Numbers of more significant digits than a 64-bit integer holds, as the
// points file and the pasted or imported lists give them: each must be the
// double nearest to its decimal value, as the C library's strtod in the C
// locale (an independent reader) makes it.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <locale.h>

#include "document/PointList.h"
#include "document/PointsFile.h"

namespace {

double CLocaleStrtod(const std::string& text)
{
    static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    char* end = nullptr;
    const double value = strtod_l(text.c_str(), &end, c);
    EXPECT_EQ(*end, '\0') << text;
    return value;
}

// Mantissas of 20 digits and more whose integer passes 2^64 (so that one
// accumulated in 64 bits would wrap), and neighbours of that limit.
const char* const kNumbers[] = {
    "18446744073709551617.5",      // 2^64 + 1.5
    "12345678901234567890123e-3",  // 23 digits scaled back
    "18446744073709551616",        // 2^64
    "18446744073709551617",        // 2^64 + 1
    "18446744073709551615",        // 2^64 - 1, still 20 digits
    "99999999999999999999",
    "-98765432109876543210",
    "36893488147419103232.25",     // 2^65 + 0.25
    "0.18446744073709551617e20",
    "1844674407370955.1617",       // 20 digits with a point inside
    "-1.8446744073709551617",
    "000018446744073709551617",    // leading zeros do not count
    "98765432109876543210e-10",
};

void ExpectSameDouble(double value, double expected)
{
    EXPECT_EQ(std::memcmp(&value, &expected, sizeof value), 0) << value << " vs " << expected;
}

TEST(PointNumbers, ThePointsFileReadsLongMantissasExactly)
{
    for (const char* number : kNumbers) {
        SCOPED_TRACE(number);
        const double expected = CLocaleStrtod(number);
        double x = 0, y = 0;
        ASSERT_TRUE(ParsePointLine(std::string(number) + ",7", x, y));
        ExpectSameDouble(x, expected);
        ASSERT_TRUE(ParsePointLine(std::string("7 ") + number, x, y));
        ExpectSameDouble(y, expected);

        const PointsRead read = LoadPointsFromText("1\n" + std::string(number) + "," + number + "\n");
        ASSERT_EQ(read.status, PointsReadStatus::Loaded);
        ASSERT_EQ(read.points.size(), 2u);
        ExpectSameDouble(read.points[0], expected);
        ExpectSameDouble(read.points[1], expected);
    }
}

TEST(PointNumbers, ImportAndPasteReadLongMantissasExactly)
{
    for (const char* number : kNumbers) {
        SCOPED_TRACE(number);
        const double expected = CLocaleStrtod(number);
        // As a list with points, and with decimal commas in fields split by
        // semicolons.
        const PointListResult plain = ReadPointList(std::string(number) + "\t1\n2\t" + number + "\n");
        ASSERT_FALSE(plain.failed) << plain.error.reason;
        ASSERT_EQ(plain.points.size(), 4u);
        ExpectSameDouble(plain.points[0], expected);
        ExpectSameDouble(plain.points[3], expected);

        std::string withComma = number;
        const auto point = withComma.find('.');
        if (point != std::string::npos)
            withComma[point] = ',';
        PointListOptions comma;
        comma.separator = PointListSeparator::Semicolon;
        comma.decimal = PointListDecimal::Comma;
        const PointListResult european = ReadPointList("x;y\n" + withComma + ";0,5\n", comma);
        ASSERT_FALSE(european.failed) << european.error.reason;
        ASSERT_EQ(european.points.size(), 2u);
        ExpectSameDouble(european.points[0], expected);
    }
}

} // namespace
