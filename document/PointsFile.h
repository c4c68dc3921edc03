#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

// The points file: plain text, the number of points on the first line, then
// one point per line as x, a separator and y.
//
//   3
//   # lines that begin with "#" are ignored, and so are empty lines
//   412345.678,5712345.01
//   412350.5;5712351
//   412360 5712360.25
//
// Line 1 is always the count line: blanks, an integer that fits a signed
// 32-bit int, then anything. It says how many of the following lines (comment
// and empty lines included) are loaded; it is not compared with the number of
// point lines, and a count of 0 or less loads nothing.
//
// A point line is blanks, x, blanks, one separator character, blanks, y,
// then anything. When x is followed by at least one blank and then by a
// number, that number is y ("3 4" is (3, 4)); otherwise the first non-blank
// character after x is the separator ("1 - 2" is (1, 2)). A number is what
// classic-locale stream extraction of a double takes: an optional sign,
// digits with an optional "." fraction, an optional exponent; never "inf" or
// "nan", and a number that overflows a double is rejected. The user's locale
// never matters.
//
// Lines end at LF, and a CR directly before the LF belongs to the line end.
// Any other CR (an old Mac line end) is a blank inside the line. The last
// line need not end with LF. A UTF-8 byte-order mark at the very start of the
// text is skipped. Blanks are space, tab, vertical tab, form feed, CR and LF.
//
// Every line takes part in the check, also point lines beyond the count, so
// that a file that was damaged anywhere is refused rather than half loaded.

// Why CheckPointsFile or CheckPointsText refused a text.
struct PointsFileError {
    // 1-based number of the first rejected line; 0 when the file itself could
    // not be opened or read (reason then says why, e.g. the system's text).
    std::int64_t lineNumber = 0;
    // The rejected line as read, without its line end. It can be megabytes
    // long: shorten it for display.
    std::string lineText;
    // Short human text: why the line or the file was rejected.
    std::string reason;
};

// True when the file at path is a valid points file. Loads nothing; reads the
// file once, keeping no more of it in memory than its longest line.
bool CheckPointsFile(const std::string& path, PointsFileError* error = nullptr);

// The same rules for text already in memory (standard input, a fuzzer).
bool CheckPointsText(std::string_view text, PointsFileError* error = nullptr);

// Appends the points of a text that the check accepted (or that a generator
// wrote) to points as x, y pairs. The stream must be positioned at the count
// line; it is read up to and including the last counted line and no further.
// Reports nothing: a line that does not parse, which the check would have
// refused, adds no point.
void ReadPoints(std::istream& stream, std::vector<double>& points);

// Writes points (x, y pairs; an odd last value is ignored) as a points file:
// the count, then "x,y" per point, each number with FormatPointsNumber, "\n"
// line ends. The file is replaced atomically: the text goes to a temporary
// file in the same folder, which is flushed to disk and then renamed over the
// target, keeping the target's permissions. Returns false, with a message for
// the user, when there is no point, a coordinate is not finite, or anything
// fails; the file at path is then exactly as it was (or still absent).
bool WritePoints(const std::string& path, const std::vector<double>& points,
                 std::string* errorMessage = nullptr);

// value in printf's "%g" form with the smallest precision from 6 up to 17 that
// reads back to the same double: 100, 0.5, 1e+06, 1e-05 and 412345.678 stay
// as six digits (or fewer) write them; 0.1 + 0.2 becomes 0.30000000000000004.
// "inf", "-inf" and "nan" for values that are not finite. Locale-independent.
std::string FormatPointsNumber(double value);

// The pieces of the check, one line at a time; the check and the reader are
// built from these. line is without its line end.

// Extracts the count from a count line. False when it does not begin with an
// integer (after blanks) or the integer does not fit a signed 32-bit int.
bool ParsePointsCount(std::string_view line, std::int32_t& count);

// Extracts x and y from a point line. False when it is not a point line.
bool ParsePointLine(std::string_view line, double& x, double& y);

// Checks a text that arrives in pieces of any size (a file read block by
// block): the pieces may split lines, CR LF pairs and the byte-order mark
// anywhere. CheckPointsText and CheckPointsFile are Feed and Finish.
class PointsChecker {
public:
    // Checks every line that the piece completes. Does nothing once a line
    // was rejected.
    void Feed(std::string_view piece);

    // Checks the last line if the text did not end with LF. True when the
    // whole text was acceptable; otherwise error (when given) is filled.
    bool Finish(PointsFileError* error = nullptr);

    // True as soon as a line was rejected: the rest need not be fed.
    bool Rejected() const { return m_rejected; }

private:
    void CheckLine(std::string_view line);
    void Reject(std::string_view line, const char* reason);

    std::string m_partialLine;  // the start of a line that a piece split
    std::int64_t m_lineNumber = 0;
    bool m_rejected = false;
    PointsFileError m_error;
};
