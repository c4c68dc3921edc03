#include "document/DialogInput.h"

#include <locale>
#include <sstream>
#include <string>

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
