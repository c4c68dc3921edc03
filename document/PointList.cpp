#include "document/PointList.h"

#include <algorithm>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale.h>
#include <optional>

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r' || c == '\n';
}

std::string_view Trimmed(std::string_view text)
{
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// A field as written: blanks around it and one pair of double quotes
// around its text go.
std::string_view Unquoted(std::string_view field)
{
    field = Trimmed(field);
    if (field.size() >= 2 && field.front() == '"' && field.back() == '"')
        field = Trimmed(field.substr(1, field.size() - 2));
    return field;
}

char SeparatorChar(PointListSeparator separator)
{
    switch (separator) {
    case PointListSeparator::Tab:
        return '\t';
    case PointListSeparator::Comma:
        return ',';
    case PointListSeparator::Semicolon:
        return ';';
    case PointListSeparator::Automatic:
    case PointListSeparator::Blanks:
        break;
    }
    return ' ';
}

// The fields of a line. A separator inside double quotes separates nothing;
// empty fields at the end (a trailing separator) are dropped.
std::vector<std::string_view> Split(std::string_view line, PointListSeparator separator)
{
    std::vector<std::string_view> fields;
    if (separator == PointListSeparator::Blanks) {
        std::size_t at = 0;
        while (at < line.size()) {
            while (at < line.size() && IsBlank(line[at]))
                ++at;
            const std::size_t start = at;
            while (at < line.size() && !IsBlank(line[at]))
                ++at;
            if (at > start)
                fields.push_back(Unquoted(line.substr(start, at - start)));
        }
        return fields;
    }
    const char mark = SeparatorChar(separator);
    bool quoted = false;
    std::size_t start = 0;
    for (std::size_t at = 0; at <= line.size(); ++at) {
        if (at < line.size() && line[at] == '"')
            quoted = !quoted;
        if (at == line.size() || (line[at] == mark && !quoted)) {
            fields.push_back(Unquoted(line.substr(start, at - start)));
            start = at + 1;
        }
    }
    while (!fields.empty() && fields.back().empty())
        fields.pop_back();
    return fields;
}

// The C locale for strtod_l, made once; never the global one.
locale_t ClassicLocale()
{
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    return locale;
}

enum class NumberFault { None, NotANumber, OutOfRange };

// The whole field as a number with `decimal` as its decimal mark.
NumberFault ParseNumber(std::string_view field, char decimal, double& value)
{
    if (field.empty() || field.size() > 400)
        return NumberFault::NotANumber;
    std::string token(field);
    std::size_t i = 0;
    if (token[i] == '+' || token[i] == '-')
        ++i;
    bool digits = false;
    bool mark = false;
    for (; i < token.size(); ++i) {
        const char c = token[i];
        if (c >= '0' && c <= '9') {
            digits = true;
        } else if (c == decimal && !mark) {
            mark = true;
            token[i] = '.';
        } else {
            break;
        }
    }
    if (!digits)
        return NumberFault::NotANumber;
    if (i < token.size() && (token[i] == 'e' || token[i] == 'E')) {
        ++i;
        if (i < token.size() && (token[i] == '+' || token[i] == '-'))
            ++i;
        const std::size_t first = i;
        while (i < token.size() && token[i] >= '0' && token[i] <= '9')
            ++i;
        if (i == first)
            return NumberFault::NotANumber;
    }
    if (i != token.size())
        return NumberFault::NotANumber;

    const char* begin = token.data() + (token[0] == '+' ? 1 : 0);
    const char* end = token.data() + token.size();
    const std::from_chars_result result = std::from_chars(begin, end, value);
    if (result.ec == std::errc() && result.ptr == end)
        return NumberFault::None;
    // Out of range one way or the other: an underflow is a tiny number, an
    // overflow no number at all.
    char* stop = nullptr;
    value = strtod_l(token.c_str(), &stop, ClassicLocale());
    if (stop != token.c_str() + token.size())
        return NumberFault::NotANumber;
    return std::isfinite(value) ? NumberFault::None : NumberFault::OutOfRange;
}

bool LooksNumeric(std::string_view field)
{
    double value = 0;
    return ParseNumber(field, '.', value) != NumberFault::NotANumber ||
           ParseNumber(field, ',', value) != NumberFault::NotANumber;
}

// The header's name for a coordinate column, in lower case.
std::string Lowered(std::string_view text)
{
    std::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return lower;
}

} // namespace

PointListReader::PointListReader(PointListOptions options) : m_options(options)
{
    m_result.separator = options.separator;
    m_result.decimal = options.decimal;
}

void PointListReader::Feed(std::string_view piece)
{
    if (m_result.failed)
        return;
    for (std::size_t at = 0; at < piece.size() && !m_result.failed;) {
        if (m_pendingCR) {
            m_pendingCR = false;
            if (piece[at] == '\n') {
                ++at;
                continue;
            }
        }
        const std::size_t end = piece.find_first_of("\r\n", at);
        const std::string_view part = piece.substr(at, end == std::string_view::npos ? piece.size() - at : end - at);
        if (!m_partialTooLong) {
            if (m_partial.size() + part.size() > kMaxLineLength) {
                m_partialTooLong = true;
                m_partial.append(part.substr(0, kMaxLineLength - std::min(kMaxLineLength, m_partial.size())));
            } else {
                m_partial.append(part);
            }
        }
        if (end == std::string_view::npos)
            break;
        if (piece[end] == '\r')
            m_pendingCR = true;
        at = end + 1;
        std::string line;
        line.swap(m_partial);
        const bool tooLong = m_partialTooLong;
        m_partialTooLong = false;
        ++m_lineNumber;
        if (tooLong)
            Fail(line, "the line is longer than " + std::to_string(kMaxLineLength) + " characters");
        else
            Line(line);
    }
}

PointListResult PointListReader::Finish()
{
    if (!m_result.failed && (!m_partial.empty() || m_partialTooLong)) {
        ++m_lineNumber;
        std::string line;
        line.swap(m_partial);
        if (m_partialTooLong)
            Fail(line, "the line is longer than " + std::to_string(kMaxLineLength) + " characters");
        else
            Line(line);
    }
    m_partial.clear();
    return std::move(m_result);
}

void PointListReader::Fail(std::string_view line, std::string reason)
{
    m_result.failed = true;
    m_result.error.lineNumber = m_lineNumber;
    m_result.error.lineText = std::string(line);
    m_result.error.reason = std::move(reason);
}

void PointListReader::Line(std::string_view line)
{
    // The first line is gathered whole before it is read, however the
    // pieces split the byte-order mark.
    if (m_lineNumber == 1 && line.substr(0, kByteOrderMark.size()) == kByteOrderMark)
        line.remove_prefix(kByteOrderMark.size());
    const std::string_view content = Trimmed(line);
    if (content.empty() || line.front() == '#')
        return;

    PointListSeparator& separator = m_result.separator;
    PointListDecimal& decimal = m_result.decimal;

    if (!m_seenFirst) {
        // Only the first line read can be a header.
        m_seenFirst = true;
        // The first line settles the separator: the first of tab, semicolon
        // and comma it holds, else blanks. A comma that separates cannot be
        // a decimal mark.
        if (separator == PointListSeparator::Automatic) {
            if (content.find('\t') != std::string_view::npos)
                separator = PointListSeparator::Tab;
            else if (content.find(';') != std::string_view::npos)
                separator = PointListSeparator::Semicolon;
            else if (content.find(',') != std::string_view::npos && decimal != PointListDecimal::Comma &&
                     Split(content, PointListSeparator::Comma).size() >= 2 &&
                     !(Split(content, PointListSeparator::Blanks).size() == 2 &&
                       Split(content, PointListSeparator::Comma).size() > 2))
                separator = PointListSeparator::Comma;
            else
                separator = PointListSeparator::Blanks;
        }
        if (separator == PointListSeparator::Comma && decimal == PointListDecimal::Automatic)
            decimal = PointListDecimal::Point;

        // A header names its columns: a field that is no number and holds a
        // letter. A line of mangled numbers is a bad line instead.
        const std::vector<std::string_view> fields = Split(content, separator);
        const auto isName = [](std::string_view field) {
            return !LooksNumeric(field) && std::any_of(field.begin(), field.end(), [](char c) {
                return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (unsigned char)c >= 0x80;
            });
        };
        if (std::any_of(fields.begin(), fields.end(), isName)) {
            // A header: it may name the columns to read.
            m_result.headerLine = m_lineNumber;
            int x = -1;
            int y = -1;
            for (std::size_t i = 0; i < fields.size(); ++i) {
                const std::string name = Lowered(fields[i]);
                if (x < 0 && (name == "x" || name == "prov. x"))
                    x = int(i);
                else if (y < 0 && (name == "y" || name == "prov. y"))
                    y = int(i);
            }
            if (x >= 0 && y >= 0) {
                m_xColumn = x;
                m_yColumn = y;
                m_namedColumns = true;
            }
            return;
        }
    }

    const std::vector<std::string_view> fields = Split(content, separator);
    if (!m_namedColumns && fields.size() != 2) {
        if (fields.size() < 2)
            Fail(line, "a second number (y) is missing");
        else
            Fail(line, std::to_string(fields.size()) + " values where two, x and y, were expected");
        return;
    }
    const std::size_t need = std::size_t(std::max(m_xColumn, m_yColumn)) + 1;
    if (fields.size() < need) {
        Fail(line, fields.size() <= std::size_t(m_xColumn) ? "the x column is missing" : "the y column is missing");
        return;
    }
    const std::string_view xField = fields[std::size_t(m_xColumn)];
    const std::string_view yField = fields[std::size_t(m_yColumn)];

    if (decimal == PointListDecimal::Automatic) {
        const auto commaOnly = [](std::string_view f) {
            return f.find(',') != std::string_view::npos && f.find('.') == std::string_view::npos;
        };
        decimal = (commaOnly(xField) || commaOnly(yField)) ? PointListDecimal::Comma : PointListDecimal::Point;
    }
    const char mark = decimal == PointListDecimal::Comma ? ',' : '.';

    double x = 0;
    double y = 0;
    switch (ParseNumber(xField, mark, x)) {
    case NumberFault::NotANumber:
        Fail(line, "x is not a number");
        return;
    case NumberFault::OutOfRange:
        Fail(line, "x is too large for a double");
        return;
    case NumberFault::None:
        break;
    }
    switch (ParseNumber(yField, mark, y)) {
    case NumberFault::NotANumber:
        Fail(line, "y is not a number");
        return;
    case NumberFault::OutOfRange:
        Fail(line, "y is too large for a double");
        return;
    case NumberFault::None:
        break;
    }
    m_result.points.push_back(x);
    m_result.points.push_back(y);
}

PointListResult ReadPointList(std::string_view text, PointListOptions options)
{
    PointListReader reader(options);
    reader.Feed(text);
    return reader.Finish();
}
