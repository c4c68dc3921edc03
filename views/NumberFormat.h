#pragma once

#include <QLocale>
#include <QString>

// The most decimals a number cell shows; more would only print the binary
// representation error of a double.
constexpr int kMaxDecimals = 17;

// The text of a number cell: the value in fixed notation with `decimals`
// digits after the point (clamped to 0 ... kMaxDecimals), rounded exactly as
// printf's "%.*f" rounds, then written in the conventions of `locale`: its
// minus sign, its digits, its group separator between groups of three
// integer digits (left out when the locale omits group separators) and its
// decimal separator. Infinities and NaNs come out as "inf", "-inf", "nan".
QString FormatNumber(double value, int decimals, const QLocale& locale);

// Whether numbers shown in `locale` group their integer digits: not in the
// C locale, whatever its options say, nor where the options omit groups.
bool GroupsDigits(const QLocale& locale);

// The default locale, QLocale(), set to omit group separators where
// GroupsDigits says it has none, for Qt's own number formatting.
QLocale DisplayLocale();

// The same in the default locale, QLocale(), which is the user's unless the
// program set another with QLocale::setDefault.
QString FormatNumber(double value, int decimals);
