#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "document/PointDataColumns.h"
#include "document/PointListPrecision.h"
#include "document/PointsFile.h"
#include "engine/PointData.h"

// A plain list of points as spreadsheets and other programs write them: one
// point a line, x and y in two fields, no count line. This is what File >
// Import points... reads and what Edit > Paste takes from the clipboard.
//
//   x;y                  a header row is skipped (it may name the columns)
//   412345,678;5712345   decimal commas where asked for, or detected
//   "412350.5","5712351" quoted fields, as CSV writers quote them
//
// Fields are separated by a tab, a comma, a semicolon or blanks. Empty lines,
// lines of blanks and lines whose first character is "#" are skipped; empty
// fields at the end of a line (a trailing separator) are ignored. Line ends
// are LF, CR LF or CR alone, and a UTF-8 byte-order mark at the start is
// skipped.
//
// Only the first line that is not skipped can be a header: it is one when
// one of its fields is not a number. An automatic separator and decimal mark
// are settled on the first kSampleLines lines that are not skipped, before
// any of them is read, so that a first row without a decimal comma ("0;0")
// does not decide for the rows after it. When a header names columns "x" and "y"
// (or "easting" and "northing", "east" and "north", "e" and "n", or the
// points grid's "Prov. X" and "Prov. Y"), or the options choose two columns,
// those columns are read and the lines may hold other fields too (a point
// name, a height); otherwise every line holds exactly two fields. Numbers are an optional sign, digits with one decimal mark,
// an optional exponent; "inf", "nan" and numbers beyond a double are refused.

enum class PointListSeparator : std::uint8_t {
    // per text: the first of tab, semicolon and comma that every sampled
    // row holds, else the first the first row holds, else blanks
    Automatic,
    Tab,
    Comma,
    Semicolon,
    Blanks,
};

enum class PointListDecimal : std::uint8_t {
    // a comma when some sampled x or y holds a comma and none a point
    Automatic,
    Point,
    Comma,
};

struct PointListOptions {
    PointListSeparator separator = PointListSeparator::Automatic;
    PointListDecimal decimal = PointListDecimal::Automatic;
    // The 0-based fields that hold x and y, for lines with other fields too
    // and no header that names them; kNamedOrTwo: the columns a header names,
    // else the only two. A header, if there is one, is still skipped.
    static constexpr int kNamedOrTwo = -1;
    int xColumn = kNamedOrTwo;
    int yColumn = kNamedOrTwo;

    // Sections of a stack (a chimney, a shaft, tunnel rings): also keep each
    // point's height and group, from the columns a header names ("z",
    // "height", "h", "elevation"; "group", "section", "ring") or the ones
    // chosen here. Off for Import and Paste, which read x and y only.
    bool keepHeightAndGroup = false;
    int zColumn = kNamedOrTwo;
    int groupColumn = kNamedOrTwo;
    // Precision per point: read the columns of standard deviations
    // (PointListPrecision.h) that the header names, or, with xColumn and
    // yColumn chosen, those chosen here, into PointListResult::precision.
    // Off (as Import and Paste read): such columns are other fields.
    bool precisionColumns = false;
    PrecisionColumns chosenPrecision{};
    // What a point carries beside x and y: read the columns a heading names
    // (a name: "id", "name", "point"; the precision columns; "group";
    // "use") into PointListResult::data. Off: such columns are other fields.
    // With xColumn and yColumn chosen, the columns chosen here and in
    // chosenPrecision are read instead, and the header is not.
    bool pointData = false;
    PointDataColumns chosenData{};
};

// The headings, lowered, that name a height and a group column.
bool IsHeightHeading(const std::string& name);
bool IsGroupHeading(const std::string& name);

// What came of reading a list.
struct PointListResult {
    // x and y interleaved, in the order of the lines.
    std::vector<double> points;
    // The header row's line number, 0 when there was none.
    std::int64_t headerLine = 0;
    // Set on the first line that is neither skipped nor a point; the
    // points read before it stay in `points`.
    bool failed = false;
    PointsFileError error;
    // What was settled for the text.
    PointListSeparator separator = PointListSeparator::Automatic;
    PointListDecimal decimal = PointListDecimal::Automatic;
    // The 0-based fields x and y were read from.
    int xColumn = 0;
    int yColumn = 1;
    // With PointListOptions::precisionColumns: each point's precision, in
    // the order of the points; empty when the list has no such columns.
    PointPrecision precision;
    PrecisionColumns precisionColumns;
    // What the points carry beside x and y (names, precision, groups, use)
    // from the columns a heading names; empty when there are none.
    PointData data;
    // Whether the list was read with PointListOptions::pointData, and the
    // columns of names, groups and use flags it read (precisionColumns
    // holds those of the precision).
    bool pointData = false;
    PointDataColumns dataColumns;

    // Kept only with keepHeightAndGroup, one per point when the column was
    // found (its 0-based field, else -1): the heights, and the groups as
    // indices into groupNames, which are in the order of first appearance.
    int zColumn = -1;
    int groupColumn = -1;
    std::vector<double> heights;
    std::vector<std::uint32_t> groups;
    std::vector<std::string> groupNames;

    std::size_t PointCount() const { return points.size() / 2; }
    // The options that read the same text the same way without settling
    // anything again.
    PointListOptions Settled() const
    {
        PointListOptions options;
        options.separator = separator;
        options.decimal = decimal;
        options.xColumn = xColumn;
        options.yColumn = yColumn;
        options.precisionColumns = precisionColumns.Any();
        options.chosenPrecision = precisionColumns;
        options.pointData = pointData;
        options.chosenData = dataColumns;
        return options;
    }
};

// Reads a list that arrives in pieces of any size (a file read block by
// block). Stops at the first bad line; a line longer than kMaxLineLength is
// bad without being held whole, so that no input can take more memory than
// its points need.
class PointListReader {
public:
    static constexpr std::size_t kMaxLineLength = 65536;
    // Lines that settle an automatic separator and decimal mark; they are
    // held (at most this many times kMaxLineLength) until then.
    static constexpr std::size_t kSampleLines = 100;

    explicit PointListReader(PointListOptions options = {});

    void Feed(std::string_view piece);
    // Reads the last line if the text did not end with a line end.
    PointListResult Finish();

    // True once a line was refused: the rest need not be fed.
    bool Failed() const { return m_result.failed; }

private:
    struct SampledLine {
        std::int64_t lineNumber;
        std::string text;
    };

    void Line(std::string_view line);
    void TooLong(std::string_view line);
    void Settle();
    void Read(std::int64_t lineNumber, std::string_view content, std::string_view line);
    void Fail(std::int64_t lineNumber, std::string_view line, std::string reason);
    void SettleHeightAndGroup(const std::vector<std::string_view>& headerFields, bool header);
    void ReadDataHeadings(const std::vector<std::string_view>& headerFields);
    bool ReadHeightAndGroup(std::int64_t lineNumber, std::string_view line, char mark);

    PointListOptions m_options;
    PointListResult m_result;
    std::string m_partial;
    bool m_partialTooLong = false;
    bool m_pendingCR = false;
    // Until the separator and the decimal mark are settled, the lines that
    // will settle them.
    bool m_settled = false;
    std::vector<SampledLine> m_sample;
    std::vector<std::string_view> m_fields;
    std::int64_t m_lineNumber = 0;
    int m_xColumn = 0;
    int m_yColumn = 1;
    bool m_namedColumns = false;
    // The groups seen so far, by name.
    std::unordered_map<std::string, std::uint32_t> m_groupIndex;
    // The precision columns read, when any.
    PrecisionColumns m_precision;
    // With pointData: the columns of names, groups and use flags read.
    PointDataColumns m_data;
};

// The whole text at once.
PointListResult ReadPointList(std::string_view text, PointListOptions options = {});

// The most fields a line of `text` holds with `separator` (not Automatic),
// among the lines a list reads (comments and empty lines skipped): how many
// columns there are to choose from.
std::size_t MostFields(std::string_view text, PointListSeparator separator);
