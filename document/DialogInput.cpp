/*
 * Both parsers skip leading blanks, hand the rest to the shared scanners and write the caller's
 * value only on success; they differ in whether trailing text is refused.
 */
#include "document/DialogInput.h"

#include "document/DecimalText.h"
#include "document/IntegerText.h"

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

} // namespace

bool ParseDialogInteger(std::string_view text, std::int32_t& value)
{
    std::size_t i = 0;
    while (i < text.size() && IsBlank(text[i]))
        ++i;

    std::int32_t parsed = 0;
    std::size_t length = 0;
    if (ScanInteger(text.substr(i), false, parsed, length) != IntegerScan::Ok)
        return false;
    // The scanner counted from the substring's start, so its length is added to the blanks already
    // skipped: "  42 " gives 2 + 2 = 4.
    i += length;

    while (i < text.size() && IsBlank(text[i]))
        ++i;
    if (i != text.size())
        return false;

    value = parsed;
    return true;
}

bool ParseStreamDouble(std::string_view text, double& value)
{
    // Extraction skips the classic locale's white space, takes the longest
    // number it can and leaves the rest.
    std::size_t i = 0;
    // The range from tab to carriage return also covers line feed, vertical tab and form feed.
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    double parsed = 0;
    std::size_t length = 0;
    if (ScanDouble(text.substr(i), parsed, length) != DecimalScan::Ok)
        return false;
    value = parsed;
    return true;
}
