/*
 * Matches lowered headings to columns and turns one line's split fields into a point's name,
 * group, use flag and precision. ReadPointDataFields makes its checks before it appends names,
 * groups and flags, so these lists stay in step with the points. A column index below zero means
 * that the list has no such column.
 */
#include "document/PointDataColumns.h"

bool IsIdHeading(const std::string& name)
{
    return name == "id" || name == "name" || name == "point";
}

bool IsUseHeading(const std::string& name)
{
    return name == "use";
}

// The pointer leads into the caller's own structs, so that the caller can store the column's index
// through it.
int* DataColumnFor(const std::string& name, PointDataColumns& columns, PrecisionColumns& precision)
{
    if (IsIdHeading(name))
        return &columns.id;
    if (name == "group")
        return &columns.group;
    if (IsUseHeading(name))
        return &columns.use;
    return PrecisionColumnFor(name, precision);
}

// The text must match whole, blanks included, and `used` is left alone on false.
bool ParseUseFlag(std::string_view text, std::uint8_t& used)
{
    const std::string lower = Lowered(text);
    if (lower == "1" || lower == "yes" || lower == "true" || lower == "y") {
        used = 1;
        return true;
    }
    if (lower == "0" || lower == "no" || lower == "false" || lower == "n") {
        used = 0;
        return true;
    }
    return false;
}

bool ReadPointDataFields(const std::vector<std::string_view>& fields, char mark, const PointDataColumns& columns,
                         const PrecisionColumns& precision, std::size_t point, PointData& data,
                         std::string& reason)
{
    // True means missing, with the reason set. With three fields, column 2 is there and column 3
    // is missing. Callers test for a negative column first, since its cast to size_t would be
    // huge.
    const auto missing = [&](int column, const char* name) {
        if (std::size_t(column) < fields.size())
            return false;
        reason = std::string("the ") + name + " column is missing";
        return true;
    };
    if ((columns.id >= 0 && missing(columns.id, "id")) || (columns.group >= 0 && missing(columns.group, "group")) ||
        (columns.use >= 0 && missing(columns.use, "use")))
        return false;
    // A name or a group is printed in reports, on a terminal and in the
    // grid: a control character there could steer the terminal or hide
    // what the line says.
    const auto controlled = [&](int column, const char* what) {
        // The index is within the fields because the missing columns were refused above.
        if (column < 0 || !HasControlCharacter(fields[std::size_t(column)]))
            return false;
        reason = std::string("the ") + what + " of point " + std::to_string(point) + " holds a control character";
        return true;
    };
    if (controlled(columns.id, "name") || controlled(columns.group, "group"))
        return false;
    std::uint8_t used = 1;
    if (columns.use >= 0 && !ParseUseFlag(fields[std::size_t(columns.use)], used)) {
        // The message names the point by its id where there is an id column, else by its number.
        const std::string name =
            columns.id >= 0 ? "\"" + std::string(fields[std::size_t(columns.id)]) + "\"" : std::to_string(point);
        reason = "the use of point " + name + " must be 1 or 0 (yes or no, true or false, y or n), not \"" +
                 std::string(fields[std::size_t(columns.use)]) + "\"";
        return false;
    }
    // The precision is checked last and appended by its reader, so that a
    // refusal above leaves it as it was.
    if (precision.Any() && !ReadPrecisionFields(fields, mark, precision, data.precision, reason))
        return false;
    // Nothing is refused from here on, so each list present gains exactly one entry; the list of
    // an absent column gains none.
    if (columns.id >= 0)
        data.ids.emplace_back(fields[std::size_t(columns.id)]);
    if (columns.group >= 0)
        data.groups.emplace_back(fields[std::size_t(columns.group)]);
    if (columns.use >= 0)
        data.used.push_back(used);
    return true;
}

bool HasControlCharacter(std::string_view text)
{
    // Where char is signed, UTF-8 bytes from 0x80 up are negative and would pass for control
    // characters without the cast.
    for (const char c : text)
        if ((static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7f)
            return true;
    return false;
}

std::string Lowered(std::string_view text)
{
    std::string lower(text);
    // Only A to Z change, whatever the locale, so the bytes of UTF-8 letters stay intact.
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return lower;
}
