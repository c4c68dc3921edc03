#include "views/NumberFormat.h"

#include <QLocale>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>

bool GroupsDigits(const QLocale& locale)
{
    // The system locale under LANG=C is Qt's C locale without the option
    // that QLocale::c() carries, and would group with commas; the C
    // locale has no thousands separator.
    return locale.language() != QLocale::C
           && !locale.numberOptions().testFlag(QLocale::OmitGroupSeparator);
}

QLocale DisplayLocale()
{
    QLocale locale;
    if (!GroupsDigits(locale))
        locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    return locale;
}

// By hand rather than QLocale::toString: Qt rounds a value that lies exactly
// between two decimals away from zero (0.125 to 2 places gives 0.13), where
// the cells round as "%.*f" does, to even (0.12).
QString FormatNumber(double value, int decimals, const QLocale& locale)
{
    const int places = std::clamp(decimals, 0, kMaxDecimals);

    // The largest double has 309 integer digits; with a sign, the point and
    // 17 decimals that stays well inside this buffer.
    char buffer[400];
    const auto printed = std::to_chars(buffer, buffer + sizeof buffer, value,
                                       std::chars_format::fixed, places);
    if (printed.ec != std::errc())
        return QString();
    std::string_view fixed(buffer, std::size_t(printed.ptr - buffer));
    if (!std::isfinite(value))
        return QString::fromLatin1(fixed.data(), qsizetype(fixed.size()));

    const bool negative = fixed.front() == '-';
    if (negative)
        fixed.remove_prefix(1);
    const std::size_t point = fixed.find('.');
    const std::string_view whole = fixed.substr(0, point);
    const std::string_view fraction =
        point == std::string_view::npos ? std::string_view() : fixed.substr(point + 1);

    // Some locales write their own digits (Arabic-Indic, Devanagari, ...);
    // their zero may lie outside the basic plane, hence UCS-4.
    const QList<uint> zero = locale.zeroDigit().toUcs4();
    const char32_t zeroCode = zero.isEmpty() ? U'0' : char32_t(zero.front());
    const QString group = GroupsDigits(locale) ? locale.groupSeparator() : QString();

    QString text;
    text.reserve(qsizetype(fixed.size() + whole.size() / 3 + 4));
    auto appendDigit = [&](char digit) {
        const char32_t code = zeroCode + char32_t(digit - '0');
        if (code < 0x10000)
            text.append(QChar(char16_t(code)));
        else
            text.append(QString::fromUcs4(&code, 1));
    };

    if (negative)
        text.append(locale.negativeSign());
    for (std::size_t i = 0; i < whole.size(); ++i) {
        if (i > 0 && (whole.size() - i) % 3 == 0)
            text.append(group);
        appendDigit(whole[i]);
    }
    if (!fraction.empty()) {
        text.append(locale.decimalPoint());
        for (const char digit : fraction)
            appendDigit(digit);
    }
    return text;
}

QString FormatNumber(double value, int decimals)
{
    return FormatNumber(value, decimals, QLocale());
}
