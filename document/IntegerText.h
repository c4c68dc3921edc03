#pragma once

#include <charconv>
#include <cstddef>
#include <string_view>
#include <system_error>

// The one way the program reads a decimal integer: the count line of a
// points file, the command line's whole-number options and the dialogs'
// integer fields all go through ScanInteger, and differ only in what they
// let stand around the number.

enum class IntegerScan {
    Ok,
    NoDigits,    // no digit where the number should begin
    OutOfRange,  // digits, but too many for the type
};

// Reads an optionally signed decimal integer at the very start of `text`:
// "-" (for a signed type) or, when plusAllowed, "+", then one or more digits;
// no blanks, no "0x". On Ok and OutOfRange `length` is the number of
// characters the number takes, all of its digits however many; `value` is
// written only on Ok.
template <typename Integer>
IntegerScan ScanInteger(std::string_view text, bool plusAllowed, Integer& value, std::size_t& length)
{
    std::size_t start = 0;
    if (plusAllowed && !text.empty() && text.front() == '+')
        start = 1;
    // from_chars takes a "-" of its own (for a signed type) but never a "+",
    // so after a "+" the next character must be the first digit.
    const std::size_t firstDigit = start + (text.size() > start && text[start] == '-' ? 1 : 0);
    if (firstDigit >= text.size() || text[firstDigit] < '0' || text[firstDigit] > '9')
        return IntegerScan::NoDigits;
    if (start == 1 && firstDigit != start)
        return IntegerScan::NoDigits;  // "+-5"

    Integer parsed = 0;
    const char* const begin = text.data() + start;
    const std::from_chars_result result = std::from_chars(begin, text.data() + text.size(), parsed);
    if (result.ec == std::errc::invalid_argument)
        return IntegerScan::NoDigits;  // "-5" for an unsigned type
    length = std::size_t(result.ptr - text.data());
    if (result.ec == std::errc::result_out_of_range)
        return IntegerScan::OutOfRange;
    value = parsed;
    return IntegerScan::Ok;
}
