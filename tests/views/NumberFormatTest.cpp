#include <gtest/gtest.h>

#include <ostream>

#include <QLocale>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <limits>
#include <random>

#include "tests/views/ViewsTestSupport.h"
#include "views/NumberFormat.h"

namespace {

const QLocale kEnglish(QLocale::English, QLocale::UnitedStates);
const QLocale kGerman(QLocale::German, QLocale::Germany);

// What the system locale is under LANG=C: Qt's C locale without the option
// that QLocale::c() carries to omit group separators.
QLocale SystemCLocale()
{
    QLocale locale(QLocale::C);
    locale.setNumberOptions(QLocale::DefaultNumberOptions);
    return locale;
}

// A locale that groups but whose user asked for no groups.
QLocale EnglishWithoutGroups()
{
    QLocale locale = kEnglish;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale;
}

struct FormatCase {
    const char* name;
    double value;
    int decimals;
    QLocale locale;
    const char16_t* expected;
};

// Listed under its name rather than as raw bytes.
void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.name; }

class FormatNumberTable : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FormatNumberTable, ShowsFixedDecimalsInTheLocale)
{
    const FormatCase& c = GetParam();
    EXPECT_EQ(FormatNumber(c.value, c.decimals, c.locale), QString::fromUtf16(c.expected));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FormatNumberTable,
    ::testing::Values(
        FormatCase{"RoundsToTwoDecimals", 0.126, 2, kEnglish, u"0.13"},
        FormatCase{"NegativeEnglish", -1234.5678, 2, kEnglish, u"-1,234.57"},
        FormatCase{"SixDecimalsGrouped", 1234.5, 6, kEnglish, u"1,234.500000"},
        FormatCase{"ThousandsSeparator", 12345.6789, 2, kEnglish, u"12,345.68"},
        FormatCase{"ThreeDecimals", 2.0, 3, kEnglish, u"2.000"},
        FormatCase{"GermanSeparators", 12345.6789, 2, kGerman, u"12.345,68"},
        FormatCase{"GermanSmall", 0.126, 2, kGerman, u"0,13"},
        FormatCase{"GermanNegativeMillions", -1234567.891, 2, kGerman, u"-1.234.567,89"},
        FormatCase{"NoDecimalsNoSeparator", 1234.9, 0, kEnglish, u"1,235"},
        FormatCase{"NoDecimalsGerman", 0.4, 0, kGerman, u"0"},
        // An exact binary tie rounds to even, as printf does, not up.
        FormatCase{"TieRoundsToEven", 0.125, 2, kEnglish, u"0.12"},
        FormatCase{"TieRoundsToEvenWhole", 2.5, 0, kEnglish, u"2"},
        FormatCase{"ExactlyThreeDigitsUngrouped", 999.5, 1, kEnglish, u"999.5"},
        FormatCase{"SevenDigitsTwoGroups", 1000000.0, 0, kEnglish, u"1,000,000"},
        FormatCase{"BeyondLongLong", 1e20, 0, kEnglish, u"100,000,000,000,000,000,000"},
        // Out-of-range decimals are clamped, never handed on.
        FormatCase{"NegativeDecimalsMeanNone", 3.75, -4, kEnglish, u"4"},
        FormatCase{"TooManyDecimalsMeanSeventeen", 0.1, 40, kEnglish, u"0.10000000000000001"},
        FormatCase{"CLocaleHasNoGroups", 1234.5, 1, QLocale::c(), u"1234.5"},
        FormatCase{"SystemCLocaleHasNoGroups", -1234567.5, 1, SystemCLocale(), u"-1234567.5"},
        FormatCase{"OmittedGroupsStayOmitted", 1234567.5, 1, EnglishWithoutGroups(), u"1234567.5"},
        FormatCase{"Infinity", std::numeric_limits<double>::infinity(), 2, kEnglish, u"inf"},
        FormatCase{"NegativeInfinity", -std::numeric_limits<double>::infinity(), 2, kEnglish,
                   u"-inf"},
        FormatCase{"NotANumber", std::numeric_limits<double>::quiet_NaN(), 2, kEnglish, u"nan"}),
    [](const ::testing::TestParamInfo<FormatCase>& info) { return info.param.name; });

TEST(FormatNumber, UsesTheDefaultLocale)
{
    LocaleScope german(kGerman);
    EXPECT_EQ(FormatNumber(-0.5, 1), QStringLiteral("-0,5"));
}

TEST(FormatNumber, TheDisplayLocaleOfTheCLocaleOmitsGroups)
{
    // Qt's own formatting (the shortest form of a cell without decimals)
    // goes through the display locale and must not group either.
    {
        LocaleScope c(SystemCLocale());
        EXPECT_EQ(FormatNumber(1234567.25, 2), QStringLiteral("1234567.25"));
        EXPECT_EQ(DisplayLocale().toString(1234567.25, 'g', QLocale::FloatingPointShortest),
                  QStringLiteral("1234567.25"));
    }
    LocaleScope english(kEnglish);
    EXPECT_EQ(DisplayLocale().toString(1234567.25, 'g', QLocale::FloatingPointShortest),
              QStringLiteral("1,234,567.25"));
}

TEST(FormatNumber, WritesTheLocalesOwnDigits)
{
    // Arabic as written in Egypt uses the Arabic-Indic digits U+0660 ...
    const QLocale arabic(QLocale::Arabic, QLocale::Egypt);
    const QString text = FormatNumber(1234.5, 1, arabic);
    ASSERT_FALSE(text.isEmpty());
    EXPECT_TRUE(text.contains(QChar(0x0661))) << text.toStdString();
    EXPECT_FALSE(text.contains(QLatin1Char('1'))) << text.toStdString();
    EXPECT_TRUE(text.endsWith(arabic.decimalPoint() + QChar(0x0665))) << text.toStdString();
}

// The C locale's text must be printf's "%.*f" to the digit, whatever the
// value and the number of decimals: the rounding is what users compare
// against a calculator.
TEST(FormatNumber, AgreesWithPrintfDigitForDigit)
{
    std::setlocale(LC_NUMERIC, "C");
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> mantissa(-10.0, 10.0);
    std::uniform_int_distribution<int> exponent(-8, 12);
    std::uniform_int_distribution<int> places(0, kMaxDecimals);
    for (int i = 0; i < 5000; ++i) {
        const double value = mantissa(random) * std::pow(10.0, exponent(random));
        const int decimals = places(random);
        char expected[512];
        std::snprintf(expected, sizeof expected, "%.*f", decimals, value);
        ASSERT_EQ(FormatNumber(value, decimals, QLocale::c()).toStdString(), expected)
            << "value " << value << " decimals " << decimals;
    }
}

} // namespace
