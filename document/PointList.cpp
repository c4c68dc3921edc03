#include "document/PointList.h"

#include <algorithm>
#include <optional>

#include "document/DecimalText.h"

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

// Whether a field's text was written in double quotes: the first character
// before it that is no blank is one (a field is a view into its line).
bool WasQuoted(std::string_view field, std::string_view content)
{
    const char* p = field.data();
    while (p > content.data() && IsBlank(p[-1]))
        --p;
    return p > content.data() && p[-1] == '"';
}

// A name or a group in double quotes writes a quote inside as two, as
// spreadsheets do ("12"" pipe"): the text has one.
void CollapseQuotes(std::string& text)
{
    for (std::size_t at = text.find("\"\""); at != std::string::npos; at = text.find("\"\"", at + 1))
        text.erase(at, 1);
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
void SplitInto(std::string_view line, PointListSeparator separator, std::vector<std::string_view>& fields)
{
    fields.clear();
    if (separator == PointListSeparator::Blanks) {
        // A blank inside double quotes ("corner of wall") separates nothing
        // here either.
        std::size_t at = 0;
        while (at < line.size()) {
            while (at < line.size() && IsBlank(line[at]))
                ++at;
            const std::size_t start = at;
            bool quoted = false;
            while (at < line.size() && (quoted || !IsBlank(line[at]))) {
                if (line[at] == '"')
                    quoted = !quoted;
                ++at;
            }
            if (at > start)
                fields.push_back(Unquoted(line.substr(start, at - start)));
        }
        return;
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
}

std::vector<std::string_view> Split(std::string_view line, PointListSeparator separator)
{
    std::vector<std::string_view> fields;
    SplitInto(line, separator, fields);
    return fields;
}

enum class NumberFault { None, NotANumber, OutOfRange };

// The whole field as a number with `decimal` as its decimal mark.
NumberFault ParseNumber(std::string_view field, char decimal, double& value)
{
    if (field.empty() || field.size() > 400)
        return NumberFault::NotANumber;
    std::string token(field);
    if (decimal != '.') {
        // The other mark is no decimal mark here; the first of this one is.
        if (token.find('.') != std::string::npos)
            return NumberFault::NotANumber;
        const std::size_t mark = token.find(decimal);
        if (mark != std::string::npos)
            token[mark] = '.';
    }
    switch (ScanWholeDouble(token, value)) {
    case DecimalScan::Ok:
        return NumberFault::None;
    case DecimalScan::OutOfRange:
        return NumberFault::OutOfRange;
    case DecimalScan::NoNumber:
        break;
    }
    return NumberFault::NotANumber;
}

bool LooksNumeric(std::string_view field)
{
    double value = 0;
    return ParseNumber(field, '.', value) != NumberFault::NotANumber ||
           ParseNumber(field, ',', value) != NumberFault::NotANumber;
}

// The name of a column: a field that is no number and holds a letter. A
// line of mangled numbers is a bad line instead of a header.
bool IsName(std::string_view field)
{
    return !LooksNumeric(field) && std::any_of(field.begin(), field.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (unsigned char)c >= 0x80;
    });
}

// The headings that name the x and the y column, lowered: the survey names
// as well as the points grid's own.
bool IsXHeading(const std::string& name)
{
    return name == "x" || name == "prov. x" || name == "easting" || name == "east" || name == "e";
}

bool IsYHeading(const std::string& name)
{
    return name == "y" || name == "prov. y" || name == "northing" || name == "north" || name == "n";
}

} // namespace

bool IsHeightHeading(const std::string& name)
{
    return name == "z" || name == "height" || name == "h" || name == "elevation";
}

bool IsGroupHeading(const std::string& name)
{
    return name == "group" || name == "section" || name == "ring";
}

namespace {

// Whether a line may be the header, whatever separates its fields: the
// separator is settled on the rows below it.
bool LooksLikeHeader(std::string_view content)
{
    std::size_t start = 0;
    for (std::size_t at = 0; at <= content.size(); ++at) {
        if (at == content.size() || IsBlank(content[at]) || content[at] == ';' || content[at] == ',') {
            if (IsName(Unquoted(content.substr(start, at - start))))
                return true;
            start = at + 1;
        }
    }
    return false;
}

// Whether `separator` can separate x from y in a line. A comma that
// separates cannot be a decimal mark; two blank-separated fields holding
// commas ("1,5 2,5") are read as decimal commas.
bool Holds(std::string_view content, PointListSeparator separator, PointListDecimal decimal)
{
    switch (separator) {
    case PointListSeparator::Tab:
        return content.find('\t') != std::string_view::npos;
    case PointListSeparator::Semicolon:
        return content.find(';') != std::string_view::npos;
    case PointListSeparator::Comma: {
        if (decimal == PointListDecimal::Comma || content.find(',') == std::string_view::npos)
            return false;
        const std::size_t commaFields = Split(content, PointListSeparator::Comma).size();
        return commaFields >= 2 && !(Split(content, PointListSeparator::Blanks).size() == 2 && commaFields > 2);
    }
    case PointListSeparator::Automatic:
    case PointListSeparator::Blanks:
        break;
    }
    return false;
}

// The first of tab, semicolon and comma that every row holds, else the
// first that the first row holds, else blanks.
PointListSeparator SettleSeparator(const std::vector<std::string_view>& rows, PointListDecimal decimal)
{
    constexpr PointListSeparator kOrder[] = {PointListSeparator::Tab, PointListSeparator::Semicolon,
                                             PointListSeparator::Comma};
    for (const PointListSeparator separator : kOrder)
        if (!rows.empty() && std::all_of(rows.begin(), rows.end(), [&](std::string_view row) {
                return Holds(row, separator, decimal);
            }))
            return separator;
    for (const PointListSeparator separator : kOrder)
        if (!rows.empty() && Holds(rows.front(), separator, decimal))
            return separator;
    return PointListSeparator::Blanks;
}

// Whether the x and y of the rows hold a decimal comma (and no point):
// only fields that read as numbers with that mark count.
PointListDecimal SettleDecimal(const std::vector<std::string_view>& rows, PointListSeparator separator,
                               int xColumn, int yColumn)
{
    bool comma = false;
    bool point = false;
    double value = 0;
    for (const std::string_view row : rows) {
        const std::vector<std::string_view> fields = Split(row, separator);
        for (const int column : {xColumn, yColumn}) {
            if (std::size_t(column) >= fields.size())
                continue;
            const std::string_view field = fields[std::size_t(column)];
            if (field.find(',') != std::string_view::npos && ParseNumber(field, ',', value) != NumberFault::NotANumber)
                comma = true;
            if (field.find('.') != std::string_view::npos && ParseNumber(field, '.', value) != NumberFault::NotANumber)
                point = true;
        }
    }
    return comma && !point ? PointListDecimal::Comma : PointListDecimal::Point;
}

} // namespace

PointListReader::PointListReader(PointListOptions options) : m_options(options)
{
    m_result.separator = options.separator;
    m_result.decimal = options.decimal;
    m_result.pointData = options.pointData;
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
        const bool tooLong = m_partialTooLong;
        m_partialTooLong = false;
        ++m_lineNumber;
        // The line is read in place, so that its buffer serves every line.
        if (tooLong)
            TooLong(m_partial);
        else
            Line(m_partial);
        m_partial.clear();
    }
}

PointListResult PointListReader::Finish()
{
    if (!m_result.failed && (!m_partial.empty() || m_partialTooLong)) {
        ++m_lineNumber;
        std::string line;
        line.swap(m_partial);
        if (m_partialTooLong)
            TooLong(line);
        else
            Line(line);
    }
    if (!m_result.failed && !m_settled)
        Settle();
    m_partial.clear();
    m_sample.clear();
    // Callers that asked for the precision alone find it where they always did.
    if (m_options.pointData && m_options.precisionColumns)
        m_result.precision = m_result.data.precision;
    return std::move(m_result);
}

void PointListReader::Fail(std::int64_t lineNumber, std::string_view line, std::string reason)
{
    m_result.failed = true;
    m_result.error.lineNumber = lineNumber;
    m_result.error.lineText = std::string(line);
    m_result.error.reason = std::move(reason);
    m_sample.clear();
}

void PointListReader::TooLong(std::string_view line)
{
    // The lines before it come first: one of them may be bad already.
    if (!m_settled)
        Settle();
    if (!m_result.failed)
        Fail(m_lineNumber, line, "the line is longer than " + std::to_string(kMaxLineLength) + " characters");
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
    if (m_settled) {
        Read(m_lineNumber, content, line);
        return;
    }
    m_sample.push_back(SampledLine{m_lineNumber, std::string(line)});
    if (m_sample.size() >= kSampleLines)
        Settle();
}

void PointListReader::Settle()
{
    m_settled = true;
    std::vector<SampledLine> sample;
    sample.swap(m_sample);
    if (sample.empty())
        return;
    std::vector<std::string_view> contents;
    for (const SampledLine& line : sample)
        contents.push_back(Trimmed(line.text));

    PointListSeparator& separator = m_result.separator;
    // The rows below a header say what separates their numbers.
    const bool mayBeHeader = contents.size() > 1 && LooksLikeHeader(contents.front());
    if (separator == PointListSeparator::Automatic)
        separator = SettleSeparator({contents.begin() + (mayBeHeader ? 1 : 0), contents.end()}, m_result.decimal);

    // Only the first line can be a header, and it may name the columns to
    // read. With chosen columns, a first line is a header when those
    // fields are names: other fields may be names on every line (a point's
    // name in front of its coordinates).
    std::size_t first = 0;
    const std::vector<std::string_view> headerFields = Split(contents.front(), separator);
    const bool chosen = m_options.xColumn >= 0 && m_options.yColumn >= 0;
    const auto chosenIsName = [&](int column) {
        return std::size_t(column) < headerFields.size() && IsName(headerFields[std::size_t(column)]);
    };
    if (chosen) {
        m_xColumn = m_options.xColumn;
        m_yColumn = m_options.yColumn;
        m_namedColumns = true;
    }
    if (chosen ? chosenIsName(m_xColumn) || chosenIsName(m_yColumn)
               : std::any_of(headerFields.begin(), headerFields.end(), IsName)) {
        first = 1;
        m_result.headerLine = sample.front().lineNumber;
        int x = -1;
        int y = -1;
        for (std::size_t i = 0; i < headerFields.size() && !chosen; ++i) {
            const std::string name = Lowered(Unquoted(headerFields[i]));
            if (x < 0 && IsXHeading(name))
                x = int(i);
            else if (y < 0 && IsYHeading(name))
                y = int(i);
        }
        if (x >= 0 && y >= 0) {
            m_xColumn = x;
            m_yColumn = y;
            m_namedColumns = true;
        }
        for (std::size_t i = 0; i < headerFields.size() && !chosen && m_options.precisionColumns && !m_options.pointData;
             ++i)
            if (int* column = PrecisionColumnFor(Lowered(Unquoted(headerFields[i])), m_precision))
                *column = int(i);
        if (!chosen && m_options.pointData && m_namedColumns)
            ReadDataHeadings(headerFields);
    }
    if (chosen && (m_options.precisionColumns || m_options.pointData))
        m_precision = m_options.chosenPrecision;
    if (chosen && m_options.pointData)
        m_data = m_options.chosenData;
    m_result.precisionColumns = m_precision;
    m_result.dataColumns = m_data;
    const std::string precisionProblem = PrecisionColumnsProblem(m_precision);
    if (!precisionProblem.empty()) {
        Fail(sample.front().lineNumber, sample.front().text, precisionProblem);
        return;
    }
    m_result.xColumn = m_xColumn;
    m_result.yColumn = m_yColumn;
    SettleHeightAndGroup(headerFields, first == 1);
    if (m_result.decimal == PointListDecimal::Automatic)
        m_result.decimal = SettleDecimal({contents.begin() + std::ptrdiff_t(first), contents.end()}, separator,
                                         m_xColumn, m_yColumn);

    for (std::size_t row = first; row < sample.size() && !m_result.failed; ++row)
        Read(sample[row].lineNumber, contents[row], sample[row].text);
}

void PointListReader::Read(std::int64_t lineNumber, std::string_view content, std::string_view line)
{
    // One vector for every line's fields.
    std::vector<std::string_view>& fields = m_fields;
    SplitInto(content, m_result.separator, fields);
    if (!m_namedColumns && fields.size() != 2) {
        if (fields.size() < 2)
            Fail(lineNumber, line, "a second number (y) is missing");
        else
            Fail(lineNumber, line, std::to_string(fields.size()) + " values where two, x and y, were expected");
        return;
    }
    const std::size_t need = std::size_t(std::max(m_xColumn, m_yColumn)) + 1;
    if (fields.size() < need) {
        Fail(lineNumber, line,
             fields.size() <= std::size_t(m_xColumn) ? "the x column is missing" : "the y column is missing");
        return;
    }
    const char mark = m_result.decimal == PointListDecimal::Comma ? ',' : '.';
    double xy[2] = {0, 0};
    const int columns[2] = {m_xColumn, m_yColumn};
    for (int i = 0; i < 2; ++i) {
        const std::string name = i == 0 ? "x" : "y";
        switch (ParseNumber(fields[std::size_t(columns[i])], mark, xy[i])) {
        case NumberFault::NotANumber:
            Fail(lineNumber, line, name + " is not a number");
            return;
        case NumberFault::OutOfRange:
            Fail(lineNumber, line, name + " is too large for a double");
            return;
        case NumberFault::None:
            break;
        }
    }
    if (m_options.keepHeightAndGroup && !ReadHeightAndGroup(lineNumber, line, mark))
        return;
    if (m_options.pointData) {
        std::string reason;
        if ((m_precision.Any() || m_data.Any()) &&
            !ReadPointDataFields(fields, mark, m_data, m_precision, m_result.PointCount() + 1, m_result.data,
                                 reason)) {
            Fail(lineNumber, line, reason);
            return;
        }
        if (m_data.id >= 0 && WasQuoted(fields[std::size_t(m_data.id)], content))
            CollapseQuotes(m_result.data.ids.back());
        if (m_data.group >= 0 && WasQuoted(fields[std::size_t(m_data.group)], content))
            CollapseQuotes(m_result.data.groups.back());
    } else if (m_precision.Any()) {
        std::string reason;
        if (!ReadPrecisionFields(fields, mark, m_precision, m_result.precision, reason)) {
            Fail(lineNumber, line, reason);
            return;
        }
    }
    m_result.points.push_back(xy[0]);
    m_result.points.push_back(xy[1]);
}

// The columns of names, precision, groups and use flags a header names
// beside x and y; of a name given twice, the first.
void PointListReader::ReadDataHeadings(const std::vector<std::string_view>& headerFields)
{
    for (std::size_t i = 0; i < headerFields.size(); ++i) {
        if (int(i) == m_xColumn || int(i) == m_yColumn)
            continue;
        int* column = DataColumnFor(Lowered(Unquoted(headerFields[i])), m_data, m_precision);
        if (column != nullptr && *column < 0)
            *column = int(i);
    }
}

void PointListReader::SettleHeightAndGroup(const std::vector<std::string_view>& headerFields, bool header)
{
    if (!m_options.keepHeightAndGroup)
        return;
    int z = m_options.zColumn;
    int group = m_options.groupColumn;
    // Chosen columns leave the header unread; so does a list of only x and y.
    const bool chosen = m_options.xColumn >= 0 && m_options.yColumn >= 0;
    for (std::size_t i = 0; header && !chosen && m_namedColumns && i < headerFields.size(); ++i) {
        if (int(i) == m_xColumn || int(i) == m_yColumn)
            continue;
        const std::string name = Lowered(Unquoted(headerFields[i]));
        if (z < 0 && IsHeightHeading(name))
            z = int(i);
        else if (group < 0 && IsGroupHeading(name))
            group = int(i);
    }
    m_result.zColumn = z;
    m_result.groupColumn = group;
}

// The height and the group of the line just split, kept together so that
// they stay one per point; false (the line refused) when one is missing.
bool PointListReader::ReadHeightAndGroup(std::int64_t lineNumber, std::string_view line, char mark)
{
    const std::vector<std::string_view>& fields = m_fields;
    double z = 0;
    if (m_result.zColumn >= 0) {
        if (std::size_t(m_result.zColumn) >= fields.size()) {
            Fail(lineNumber, line, "the z column is missing");
            return false;
        }
        switch (ParseNumber(fields[std::size_t(m_result.zColumn)], mark, z)) {
        case NumberFault::NotANumber:
            Fail(lineNumber, line, "z is not a number");
            return false;
        case NumberFault::OutOfRange:
            Fail(lineNumber, line, "z is too large for a double");
            return false;
        case NumberFault::None:
            break;
        }
    }
    if (m_result.groupColumn >= 0) {
        if (std::size_t(m_result.groupColumn) >= fields.size() ||
            fields[std::size_t(m_result.groupColumn)].empty()) {
            Fail(lineNumber, line, "the group column is missing");
            return false;
        }
        const std::string name(fields[std::size_t(m_result.groupColumn)]);
        const auto found = m_groupIndex.emplace(name, std::uint32_t(m_result.groupNames.size()));
        if (found.second)
            m_result.groupNames.push_back(name);
        m_result.groups.push_back(found.first->second);
    }
    if (m_result.zColumn >= 0)
        m_result.heights.push_back(z);
    return true;
}

PointListResult ReadPointList(std::string_view text, PointListOptions options)
{
    PointListReader reader(options);
    reader.Feed(text);
    return reader.Finish();
}

std::size_t MostFields(std::string_view text, PointListSeparator separator)
{
    std::size_t most = 0;
    std::vector<std::string_view> fields;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find_first_of("\r\n", at);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view line = Trimmed(text.substr(at, end - at));
        if (!line.empty() && line.front() != '#') {
            SplitInto(line, separator, fields);
            most = std::max(most, fields.size());
        }
        at = end + 1;
    }
    return most;
}
