#include "document/DialogInput.h"

#include <limits>
#include <locale>
#include <sstream>
#include <string>

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool IsDigit(char c)
{
    // Not std::isdigit: that one follows the C locale and takes an int.
    return c >= '0' && c <= '9';
}

} // namespace

bool ParseDialogInteger(std::string_view text, std::int32_t& value)
{
    std::size_t i = 0;
    while (i < text.size() && IsBlank(text[i]))
        ++i;

    const bool negative = i < text.size() && text[i] == '-';
    if (negative)
        ++i;

    // Accumulated as a magnitude in 64 bits and checked digit by digit, so
    // that no length of input can overflow; the limit of a negative number
    // is one larger than that of a positive one.
    const std::int64_t limit =
        std::int64_t(std::numeric_limits<std::int32_t>::max()) + (negative ? 1 : 0);
    std::int64_t magnitude = 0;
    const std::size_t firstDigit = i;
    while (i < text.size() && IsDigit(text[i])) {
        magnitude = magnitude * 10 + (text[i] - '0');
        if (magnitude > limit)
            return false;
        ++i;
    }
    if (i == firstDigit)
        return false;

    while (i < text.size() && IsBlank(text[i]))
        ++i;
    if (i != text.size())
        return false;

    value = std::int32_t(negative ? -magnitude : magnitude);
    return true;
}

bool ParseStreamDouble(std::string_view text, double& value)
{
    std::istringstream stream{std::string(text)};
    stream.imbue(std::locale::classic());
    double parsed = 0;
    stream >> parsed;
    // An out-of-range number sets failbit too (and stores +-max), so a
    // failed extraction never reaches the caller's value.
    if (stream.fail())
        return false;
    value = parsed;
    return true;
}
