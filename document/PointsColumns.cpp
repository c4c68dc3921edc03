/*
 * Reads the fields that follow y in a points file once a comment line has declared them.
 * ParseColumnsLine turns the declaration into field positions and text flags; ReadDeclaredLine
 * then scans x and y, has SplitDeclaredFields cut the remainder by those flags, and passes the
 * pieces on to be read as values. ClearPointData and AppendPointData let data be gathered in one
 * PointData and moved to the end of another.
 */
#include "document/PointsColumns.h"

#include <algorithm>
#include <iterator>

#include "document/DecimalText.h"
#include "document/PointsLine.h"

namespace points_file {

namespace {

// After "#" and blanks, "columns" and blanks: where the ":" stands, or null.
const char* ColumnsColon(std::string_view line)
{
    const char* const end = line.data() + line.size();
    if (line.empty() || line.front() != '#')
        return nullptr;
    const char* p = SkipBlanks(line.data() + 1, end);
    constexpr std::string_view kWord = "columns";
    // The length is compared first, so the view of the word cannot reach past the end of the line.
    if (std::size_t(end - p) < kWord.size() || Lowered(std::string_view(p, kWord.size())) != kWord)
        return nullptr;
    p = SkipBlanks(p + kWord.size(), end);
    return p != end && *p == ':' ? p : nullptr;
}

bool Ends(const char* p, const char* end, char separator)
{
    // The end is tested before *p is read, since p may stand just past the last character.
    return p == end || IsBlank(*p) || *p == separator;
}

} // namespace

bool IsColumnsLine(std::string_view line)
{
    return ColumnsColon(line) != nullptr;
}

bool ParseColumnsLine(std::string_view line, DeclaredColumns& columns, std::string& reason)
{
    const char* const end = line.data() + line.size();
    // Requires a line that IsColumnsLine accepts: for others ColumnsColon returns null and there
    // is no colon to step over.
    const char* p = ColumnsColon(line) + 1;
    std::vector<std::string> names;
    while ((p = SkipBlanks(p, end)) != end) {
        const char* start = p;
        while (p != end && !IsBlank(*p))
            ++p;
        names.push_back(Lowered(std::string_view(start, std::size_t(p - start))));
    }
    const bool x = !names.empty() && (names[0] == "x" || names[0] == "easting" || names[0] == "east" || names[0] == "e");
    const bool y = names.size() > 1 && (names[1] == "y" || names[1] == "northing" || names[1] == "north" ||
                                        names[1] == "n");
    if (!x || !y) {
        reason = "the columns line must name x and y first (\"# columns: x y ...\")";
        return false;
    }
    // Indices left from an earlier declaration would look like repeats below. On a later failure,
    // columns stays partly filled.
    columns = DeclaredColumns();
    for (std::size_t i = 2; i < names.size(); ++i) {
        int* column = DataColumnFor(names[i], columns.data, columns.precision);
        if (column == nullptr) {
            reason = "the columns line names a column \"" + names[i] +
                     "\" that is not one of id, name, point, s, sigma, sx, sy, sxy, rxy, group, use";
            return false;
        }
        // The test looks at the member and not at the spelling, so two names that lead to the same
        // member also count as a repeat.
        if (*column >= 0) {
            reason = "the columns line names the " + names[i] + " column twice";
            return false;
        }
        *column = int(i - 2);
        // The member's address tells whether the field is text. For "x y sx sy id", sx gets 0, sy
        // 1 and id 2, text becomes false, false, true, and extra becomes 3.
        columns.text.push_back(column == &columns.data.id || column == &columns.data.group);
    }
    columns.extra = int(names.size() - 2);
    reason = PrecisionColumnsProblem(columns.precision);
    if (!reason.empty())
        reason = "in the columns line, " + reason;
    return reason.empty();
}

bool SplitDeclaredFields(std::string_view rest, char separator, const DeclaredColumns& columns,
                         std::vector<std::string_view>& fields, std::vector<std::string>& scratch,
                         std::string& reason)
{
    fields.clear();
    // Sized before any view is taken: growing it later could move the strings that earlier fields
    // point to. It is not shrunk, and the views hold only until the next call with the same
    // scratch.
    if (scratch.size() < std::size_t(columns.extra))
        scratch.resize(std::size_t(columns.extra));
    const char* p = rest.data();
    const char* const end = rest.data() + rest.size();
    for (int k = 0; k < columns.extra; ++k) {
        p = SkipBlanks(p, end);
        // At most one separator is skipped per field, so with commas ",1,,2" gives "1", an empty
        // field and "2".
        if (separator != ' ' && p != end && *p == separator)
            p = SkipBlanks(p + 1, end);
        // Running out of text is no error here, and a separator at the very end adds no empty
        // field.
        if (p == end)
            return true;
        const char* const start = p;
        if (columns.text[std::size_t(k)] && *p == '"') {
            std::string& text = scratch[std::size_t(k)];
            text.clear();
            for (++p;; ++p) {
                if (p == end) {
                    reason = "a quoted field has no closing quote";
                    return false;
                }
                if (*p == '"') {
                    // A quote closes the field unless another follows directly; then the first is
                    // skipped and the second kept, so "a""b" in quotes becomes a"b.
                    if (p + 1 == end || p[1] != '"')
                        break;
                    ++p;
                }
                text += *p;
            }
            ++p;
            if (!Ends(p, end, separator)) {
                reason = "a quoted field is followed by more text";
                return false;
            }
            // The view is taken only now that the text is complete, since appending could move its
            // characters.
            fields.emplace_back(text);
            continue;
        }
        // A number is read as a number first, so that a separator that may
        // stand in numbers ("1 - 2 - -0.5") does not cut it.
        double value = 0;
        const char* after = p;
        // Only where the number ends matters; the value is dropped. With "-" as separator, " -
        // -0.5" gives "-0.5", whereas cutting at separators would end the field at its own sign. A
        // number with other text attached falls back to the cut.
        if (!columns.text[std::size_t(k)] && ScanDouble(p, end, value, after) == DecimalScan::Ok &&
            Ends(after, end, separator)) {
            p = after;
        } else {
            while (!Ends(p, end, separator))
                ++p;
        }
        fields.emplace_back(start, std::size_t(p - start));
    }
    return true;
}

bool ReadDeclaredLine(std::string_view line, const DeclaredColumns& columns, std::int64_t point, double& x,
                      double& y, PointData& data, DeclaredScratch& scratch, std::string& reason)
{
    const char* after = nullptr;
    char separator = ' ';
    // Besides x and y, this yields where the text after y begins and which separator the line
    // used, which the split goes on with. x and y may thus already be set when a later field makes
    // the result false.
    const PointFault fault = ScanPointLineWith(line, x, y, &after, &separator);
    if (fault != PointFault::None) {
        reason = PointFaultText(fault);
        return false;
    }
    const std::string_view rest(after, std::size_t(line.data() + line.size() - after));
    // The fields are views into the line and scratch.texts, so they are read at once, before
    // either changes. The decimal mark is fixed as "." here.
    return SplitDeclaredFields(rest, separator, columns, scratch.fields, scratch.texts, reason) &&
           ReadPointDataFields(scratch.fields, '.', columns.data, columns.precision, std::size_t(point), data,
                               reason);
}

void ClearPointData(PointData& data)
{
    data.ids.clear();
    data.groups.clear();
    data.used.clear();
    data.precision.sx.clear();
    data.precision.sy.clear();
    data.precision.sxy.clear();
}

namespace {

template <typename T>
void AppendFirst(std::vector<T>& to, std::vector<T>& from, std::size_t count)
{
    const auto begin = std::make_move_iterator(from.begin());
    // The min covers vectors shorter than count, such as the empty one of a column that was not
    // declared: with count 100 it adds nothing. The source keeps its length with moved-from
    // entries, so it needs ClearPointData before it is filled again.
    to.insert(to.end(), begin, begin + std::ptrdiff_t(std::min(count, from.size())));
}

} // namespace

void AppendPointData(PointData& to, PointData& from, std::size_t count)
{
    AppendFirst(to.ids, from.ids, count);
    AppendFirst(to.groups, from.groups, count);
    AppendFirst(to.used, from.used, count);
    AppendFirst(to.precision.sx, from.precision.sx, count);
    AppendFirst(to.precision.sy, from.precision.sy, count);
    AppendFirst(to.precision.sxy, from.precision.sxy, count);
}

} // namespace points_file
