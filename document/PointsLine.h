#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "document/DecimalText.h"

// The rules for one line of a points file (document/PointsFile.h), shared
// by the reader, the roads in and ReadPoints. Not for use elsewhere: the
// public pieces are ParsePointsCount and ParsePointLine.
namespace points_file {

inline bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

inline const char* SkipBlanks(const char* p, const char* end)
{
    while (p != end && IsBlank(*p))
        ++p;
    return p;
}

// Skips blanks, then reads the number at p. On Ok, p is just after the
// number.
inline __attribute__((always_inline)) DecimalScan ScanNumber(const char*& p, const char* end, double& value)
{
    const char* const begin = SkipBlanks(p, end);
    return ScanDouble(begin, end, value, p);
}

enum class CountFault {
    None,
    NotANumber,
    OutOfRange,
};

// Extraction of an int: blanks, an optional sign, decimal digits (no "0x"),
// refused when the value does not fit.
CountFault ScanCount(std::string_view line, std::int32_t& count);

enum class PointFault {
    None,
    Blanks,
    IndentedComment,
    NoX,
    XOutOfRange,
    NoSeparator,
    NoY,
    YOutOfRange,
};

// Reads a point line into x and y, or says why it is none; with `after`,
// also where y ends and what separated x from y (' ' for blanks alone).
// Inline: it is the reader's inner loop.
inline __attribute__((always_inline)) PointFault ScanPointLineWith(std::string_view line, double& x, double& y,
                                                                   const char** after, char* separator)
{
    const char* p = line.data();
    const char* const end = line.data() + line.size();
    switch (ScanNumber(p, end, x)) {
    case DecimalScan::Ok:
        break;
    case DecimalScan::OutOfRange:
        return PointFault::XOutOfRange;
    case DecimalScan::NoNumber: {
        const char* first = SkipBlanks(p, end);
        if (first == end)
            return PointFault::Blanks;
        return *first == '#' ? PointFault::IndentedComment : PointFault::NoX;
    }
    }

    // Blanks alone may separate x and y. Only when no number follows them is
    // the first non-blank character the separator, so "1 - 2" stays (1, 2),
    // while "3 4" is (3, 4) rather than 3, a separator "4" and no y. A number
    // that follows but overflows is refused, not read as a separator digit
    // and the rest of the number ("1 10e400" is not (1, 0)).
    if (p != end && IsBlank(*p)) {
        const char* q = p;
        switch (ScanNumber(q, end, y)) {
        case DecimalScan::Ok:
            if (after != nullptr) {
                *after = q;
                *separator = ' ';
            }
            return PointFault::None;
        case DecimalScan::OutOfRange:
            return PointFault::YOutOfRange;
        case DecimalScan::NoNumber:
            break;
        }
    }
    p = SkipBlanks(p, end);
    if (p == end)
        return PointFault::NoSeparator;
    const char mark = *p++;  // the separator: any character at all
    switch (ScanNumber(p, end, y)) {
    case DecimalScan::Ok:
        if (after != nullptr) {
            *after = p;
            *separator = mark;
        }
        return PointFault::None;
    case DecimalScan::OutOfRange:
        return PointFault::YOutOfRange;
    case DecimalScan::NoNumber:
        break;
    }
    return PointFault::NoY;
}

inline PointFault ScanPointLine(std::string_view line, double& x, double& y)
{
    return ScanPointLineWith(line, x, y, nullptr, nullptr);
}

const char* PointFaultText(PointFault fault);

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

inline std::string_view WithoutByteOrderMark(std::string_view line)
{
    if (line.substr(0, kByteOrderMark.size()) == kByteOrderMark)
        line.remove_prefix(kByteOrderMark.size());
    return line;
}

inline bool IsIgnoredLine(std::string_view line)
{
    return line.empty() || line.front() == '#';
}

// Of a line that is too long, the error keeps this much: enough for any
// message, little enough to copy.
constexpr std::size_t kKeptTextOfLongLine = 1024;

std::string TooLongReason(std::size_t limit);

// The first line holds CRs that end no line, and the text reads as a points
// file when they are taken as line ends (old Mac line ends, most likely).
bool LooksLikeOldMacLineEnds(std::string_view line);

} // namespace points_file
