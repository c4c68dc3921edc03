#include "document/DecimalText.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>
#include <system_error>

locale_t ClassicCLocale()
{
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    return locale;
}

namespace decimal_text_detail {

DecimalScan ConvertExactly(const char* begin, const char* end, double& value)
{
    // from_chars is exact and fast but takes no "+", and reports underflow
    // as an error where extraction quietly gives 0 or a subnormal.
    const char* digits = (*begin == '+') ? begin + 1 : begin;
    double parsed = 0;
    const std::from_chars_result result = std::from_chars(digits, end, parsed);
    if (result.ec != std::errc() || result.ptr != end) {
        // Out of range one way or the other (or an input from_chars would
        // not take whole): decide exactly as extraction does, which converts
        // with strtod in the C locale and refuses only an infinite result.
        const std::string token(begin, end);
        char* tokenEnd = nullptr;
        parsed = strtod_l(token.c_str(), &tokenEnd, ClassicCLocale());
        if (tokenEnd != token.c_str() + token.size())
            return DecimalScan::NoNumber;
        if (std::isinf(parsed))
            return DecimalScan::OutOfRange;
    }
    value = parsed;
    return DecimalScan::Ok;
}

} // namespace decimal_text_detail
