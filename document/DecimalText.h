#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include <locale.h>

// The one way the program reads a decimal number: the points file, Import
// and Paste, the dialogs' number fields and the command line's number
// options all go through ScanDouble, beside ScanInteger
// (document/IntegerText.h), and differ only in what they let stand around
// the number and which decimal mark they take.
//
// A number is what classic-locale stream extraction of a double takes: an
// optional "+" or "-", digits with at most one "." (at least one digit),
// then optionally "e" or "E", an optional sign and one or more digits. No
// blanks, never "inf", "nan" or "0x": "0x1p3" is the number 0 followed by
// "x1p3". A number too large for a double is refused; one too small for it
// is 0 or a subnormal, as extraction gives. The user's locale never matters.

enum class DecimalScan {
    Ok,
    NoNumber,    // no number here (nothing, a word, "1e", "-", ".", ...)
    OutOfRange,  // a number too large for a double
};

// The C locale for the C library's *_l functions, made once; never the
// global one, which a German user's program may well have set.
locale_t ClassicCLocale();

namespace decimal_text_detail {

inline bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// When the eight bytes at p are all decimal digits, their value; the usual
// trick of treating them as one 64-bit word (little-endian), which takes a
// coordinate's ten decimals in two steps instead of ten.
inline bool EightDigits(const char* p, std::uint32_t& value)
{
    std::uint64_t word = 0;
    std::memcpy(&word, p, sizeof word);
    // Each byte 0x30 ... 0x39: its high nibble is 3, and adding 6 keeps it 3.
    const std::uint64_t high = word & 0xF0F0F0F0F0F0F0F0u;
    const std::uint64_t carried = (word + 0x0606060606060606u) & 0xF0F0F0F0F0F0F0F0u;
    if ((high | (carried >> 4)) != 0x3333333333333333u)
        return false;
    word -= 0x3030303030303030u;
    word = word * 10 + (word >> 8);  // pairs of digits, in every other byte
    const std::uint64_t mask = 0x000000FF000000FFu;
    word = ((word & mask) * 0x000F424000000064u + ((word >> 16) & mask) * 0x0000271000000001u) >> 32;
    value = std::uint32_t(word);
    return true;
}

// Appends the digits at q to mantissa, eight at a time where it can.
inline __attribute__((always_inline)) const char* ScanDigits(const char* q, const char* end, std::uint64_t& mantissa)
{
    std::uint32_t eight = 0;
    while (end - q >= 8 && EightDigits(q, eight)) {
        mantissa = mantissa * 100000000u + eight;
        q += 8;
    }
    while (q != end && IsDigit(*q)) {
        mantissa = mantissa * 10 + std::uint64_t(*q - '0');
        ++q;
    }
    return q;
}

// Powers of ten that a double holds exactly.
constexpr double kExactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                        1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The number [begin, end), already known to be well formed, converted
// exactly; for the numbers the quick way cannot take.
DecimalScan ConvertExactly(const char* begin, const char* end, double& value);

} // namespace decimal_text_detail

// Reads a number at the very start of [begin, end). On Ok, `stop` is just
// after it and `value` holds it; otherwise both are left alone. Inline,
// since the points file calls it twice for each of millions of lines.
inline __attribute__((always_inline)) DecimalScan ScanDouble(const char* begin, const char* end, double& value,
                                                             const char*& stop)
{
    using namespace decimal_text_detail;
    const char* q = begin;
    const bool negative = q != end && *q == '-';
    if (q != end && (*q == '+' || *q == '-'))
        ++q;
    // The digits, with at most one ".", as one integer: exact while there
    // are no more than 19 of them.
    std::uint64_t mantissa = 0;
    const char* const integerStart = q;
    q = ScanDigits(q, end, mantissa);
    std::size_t digitCount = std::size_t(q - integerStart);
    std::int64_t decimalExponent = 0;
    if (q != end && *q == '.') {
        ++q;
        const char* const fractionStart = q;
        q = ScanDigits(q, end, mantissa);
        digitCount += std::size_t(q - fractionStart);
        decimalExponent = -std::int64_t(q - fractionStart);
    }
    if (digitCount == 0)
        return DecimalScan::NoNumber;
    // An exponent after digits belongs to the number, as extraction takes
    // it: "1e" and "1e+" are no numbers.
    if (q != end && (*q == 'e' || *q == 'E')) {
        const char* r = q + 1;
        bool exponentNegative = false;
        if (r != end && (*r == '+' || *r == '-')) {
            exponentNegative = *r == '-';
            ++r;
        }
        const char* const exponentStart = r;
        std::int64_t exponent = 0;
        while (r != end && IsDigit(*r)) {
            if (exponent < 100000)
                exponent = exponent * 10 + (*r - '0');
            ++r;
        }
        if (r == exponentStart)
            return DecimalScan::NoNumber;
        decimalExponent += exponentNegative ? -exponent : exponent;
        q = r;
    }

    // Most coordinates have few enough digits for a double to hold them and
    // the power of ten exactly: then one multiplication or division, which
    // rounds correctly, gives the nearest double, as from_chars would, at a
    // fraction of its cost (the fast path of Clinger's algorithm). Trailing
    // zeros ("5712345.0100000000") need not stand in its way.
    if (digitCount <= 19) {
        constexpr std::uint64_t kExact = std::uint64_t(1) << 53;
        while (mantissa > kExact && mantissa % 10 == 0) {
            mantissa /= 10;
            ++decimalExponent;
        }
        if (mantissa <= kExact && decimalExponent >= -22 && decimalExponent <= 22) {
            const double digits = double(mantissa);
            value = decimalExponent < 0 ? digits / kExactPowersOfTen[-decimalExponent]
                                        : digits * kExactPowersOfTen[decimalExponent];
            if (negative)
                value = -value;
            stop = q;
            return DecimalScan::Ok;
        }
    }
    const DecimalScan scan = ConvertExactly(begin, q, value);
    if (scan == DecimalScan::Ok)
        stop = q;
    return scan;
}

// The same for the start of `text`; `length` is the number of characters
// the number takes (on Ok only).
inline DecimalScan ScanDouble(std::string_view text, double& value, std::size_t& length)
{
    const char* stop = nullptr;
    const DecimalScan scan = ScanDouble(text.data(), text.data() + text.size(), value, stop);
    if (scan == DecimalScan::Ok)
        length = std::size_t(stop - text.data());
    return scan;
}

// The whole of `text` as a number, nothing before or after it.
inline DecimalScan ScanWholeDouble(std::string_view text, double& value)
{
    double parsed = 0;
    std::size_t length = 0;
    const DecimalScan scan = ScanDouble(text, parsed, length);
    if (scan == DecimalScan::Ok && length != text.size())
        return DecimalScan::NoNumber;
    if (scan == DecimalScan::Ok)
        value = parsed;
    return scan;
}
