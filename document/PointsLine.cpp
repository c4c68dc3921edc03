/*
 * Turns one line of a points file into numbers or a fault, and faults into text a user can read.
 * The scanning functions work on a view of the line and report by enum, so the reader can pick its
 * own wording, while the two Parse functions reduce the same scans to a yes or no. Rejected lines
 * are quoted through an escaping step that keeps control bytes and broken UTF-8 out of messages.
 */
#include "document/PointsLine.h"

#include "document/IntegerText.h"
#include "document/PointsFile.h"

namespace points_file {

// The scanned length is dropped, so text after the digits is no fault: "12,5" gives the count 12.
CountFault ScanCount(std::string_view line, std::int32_t& count)
{
    const char* const end = line.data() + line.size();
    const char* const p = SkipBlanks(line.data(), end);
    std::size_t length = 0;
    switch (ScanInteger(std::string_view(p, std::size_t(end - p)), true, count, length)) {
    case IntegerScan::Ok:
        return CountFault::None;
    case IntegerScan::NoDigits:
        return CountFault::NotANumber;
    case IntegerScan::OutOfRange:
        break;
    }
    return CountFault::OutOfRange;
}

// Returns string literals, so the pointer stays valid for the whole run; None gives an empty text,
// not null.
const char* PointFaultText(PointFault fault)
{
    switch (fault) {
    case PointFault::None:
        break;
    case PointFault::Blanks:
        return "the line holds only blanks";
    case PointFault::IndentedComment:
        return "a comment must begin with \"#\" as the very first character of the line";
    case PointFault::NoX:
        return "the line does not begin with a number (x)";
    case PointFault::XOutOfRange:
        return "x is too large for a double";
    case PointFault::NoSeparator:
        return "nothing follows x: a separator and y are missing";
    case PointFault::NoY:
        return "no number (y) follows the separator";
    case PointFault::YOutOfRange:
        return "y is too large for a double";
    }
    return "";
}

std::string TooLongReason(std::size_t limit)
{
    return "the line is longer than " + std::to_string(limit) + " bytes, the most a points file's line may have";
}

// The first line holds CRs that end no line, and the text reads as a points
// file when they are taken as line ends: a count, then a point (or the same
// after a comment). Most likely a file with old Mac line ends, which reads as
// one line; random bytes that happen to hold a CR do not look like that.
bool LooksLikeOldMacLineEnds(std::string_view line)
{
    const std::size_t firstCr = line.find('\r');
    if (firstCr == std::string_view::npos)
        return false;
    // The reader calls this before it strips the byte order mark itself, so the mark must go here
    // or the count would not scan.
    const std::string_view first = WithoutByteOrderMark(line.substr(0, firstCr));
    std::string_view rest = line.substr(firstCr + 1);
    const std::string_view second = rest.substr(0, rest.find('\r'));
    std::int32_t count = 0;
    double x = 0;
    double y = 0;
    if (!first.empty() && first.front() == '#')
        return !second.empty() && second.front() != '#' && ScanCount(second, count) == CountFault::None;
    // "2\r1,2\r3,4" passes: count 2, then the point (1, 2). "5\r" fails on the last condition,
    // since nothing but blanks follows its CR.
    return !first.empty() && ScanCount(first, count) == CountFault::None &&
           (IsIgnoredLine(second) || ScanPointLine(second, x, y) == PointFault::None) &&
           rest.find_first_not_of(" \t\n\v\f\r") != std::string_view::npos;
}

} // namespace points_file

using namespace points_file;

bool ParsePointsCount(std::string_view line, std::int32_t& count)
{
    return ScanCount(line, count) == CountFault::None;
}

// On false x may already be overwritten: "5" stores 5 in x before the missing separator is found.
bool ParsePointLine(std::string_view line, double& x, double& y)
{
    return ScanPointLine(line, x, y) == PointFault::None;
}

std::string RejectedLineText(const PointsFileError& error)
{
    // Lines are numbered from 1, so 0 means that no line was rejected.
    if (error.lineNumber == 0)
        return std::string();
    std::string text = "line " + std::to_string(error.lineNumber) + ": " + error.reason;
    if (!error.lineText.empty())
        text += ": \"" + ShownLine(error.lineText) + "\"";
    return text;
}

std::string ShownLine(std::string_view line)
{
    constexpr std::size_t kShown = 80;
    static const char kHex[] = "0123456789ABCDEF";
    std::string shown;
    std::size_t characters = 0;
    std::size_t i = 0;
    while (i < line.size() && characters < kShown) {
        const unsigned char c = static_cast<unsigned char>(line[i]);
        std::size_t length = 1;
        // No valid UTF-8 sequence starts with C0, C1 or a byte above F4.
        if (c >= 0xC2 && c <= 0xF4) {
            length = c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
            // Checked first, so that a sequence cut off by the end of the line is never read past
            // it.
            bool valid = i + length <= line.size();
            for (std::size_t k = 1; valid && k < length; ++k)
                valid = (static_cast<unsigned char>(line[i + k]) & 0xC0) == 0x80;
            // C1 controls (U+0080 ... U+009F) steer some terminals as ESC does.
            if (!valid || (c == 0xC2 && static_cast<unsigned char>(line[i + 1]) < 0xA0))
                length = 0;
        } else if (c >= 0x80) {
            length = 0;
        }
        // Only one byte is escaped and the next is judged afresh: C2 85 comes out as \xC2\x85,
        // counted as two characters.
        if (length == 0 || c < 0x20 || c == 0x7F) {
            shown += "\\x";
            shown += kHex[c >> 4];
            shown += kHex[c & 0xF];
            i += 1;
        } else {
            shown.append(line.data() + i, length);
            i += length;
        }
        ++characters;
    }
    // Exactly 80 characters get no dots, as nothing was left out.
    if (i < line.size())
        shown += "...";
    return shown;
}
