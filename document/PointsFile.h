#pragma once

#include "engine/PointData.h"
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The points file: plain text, the number of points on the first line, then
// one point per line as x, a separator and y.
//
//   4
//   # lines that begin with "#" are ignored, and so are empty lines
//   412345.678,5712345.01
//   412350.5;5712351
//   412360 5712360.25
//
// Line 1 is always the count line: blanks, an integer that fits a signed
// 32-bit int, then anything. It says how many of the following lines (comment
// and empty lines included, hence 4 above) are loaded; it is not compared
// with the number of point lines, and a count of 0 or less loads nothing.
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
// No line may be longer than kMaxPointsLineLength bytes (line end not
// counted), so that endless or binary input is refused after a bounded read.
//
// A comment line "# columns: x y id sx sy ..." before the first point line
// declares fields after y (document/PointsColumns.h): a name, the precision,
// a group, a use flag, separated as x and y are or by blanks, read into
// PointsRead::data; a bad or missing one rejects the line. Without such a
// line whatever follows y is a remark.
//
// Every line takes part in the check, also point lines beyond the count, so
// that a file that was damaged anywhere is refused rather than half loaded.
//
// Opening reads the text once: LoadPointsFile (or LoadPointsFromStream, ...)
// checks every line and collects the counted points in the same pass, block
// by block, so that what was checked is what is loaded, a pipe is read only
// once, and bad input is refused at its first bad line without holding the
// rest. Saving is in document/SaveFile.h.

// The longest line a points file may have, without its line end: 1 MiB. A
// real point line is a few dozen bytes; a remark of a megabyte is already
// far beyond anything a survey file holds.
constexpr std::size_t kMaxPointsLineLength = std::size_t(1) << 20;

// Why a text was refused, or why a file could not be read.
struct PointsFileError {
    // 1-based number of the first rejected line; 0 when the file itself could
    // not be opened or read (reason then says why, e.g. the system's text).
    std::int64_t lineNumber = 0;
    // The rejected line as read, without its line end; of a line longer than
    // the limit, only its first bytes. It can be a megabyte long: shorten it
    // with ShownLine for display.
    std::string lineText;
    // Short human text: why the line or the file was rejected.
    std::string reason;
};

// A rejected line for a message, the same in the window and on the console:
// "line 4: no number (y) follows the separator: \"412350.5,\"" (without the
// quoted text when the line is empty). Empty for an error without a line.
std::string RejectedLineText(const PointsFileError& error);

// A line of a file for a message: at most 80 characters, "..." when cut;
// control characters and bytes that are not UTF-8 are shown as \xHH, so
// that a damaged file cannot garble a terminal or a message box.
std::string ShownLine(std::string_view line);

// How a text is read.
struct PointsReadOptions {
    // Threads that check and collect large blocks in parallel; 0 means one
    // per core, 1 reads on the calling thread only. The result is the same
    // whatever the number.
    int threads = 0;

    // Called on the calling thread after every block of the input, with the
    // bytes read so far and the size of the whole input (0 when unknown, as
    // for a pipe); also about ten times a second while a named pipe has
    // nothing to read yet. Returning false stops the read, which then ends
    // as PointsReadStatus::Cancelled. Blocks are a few megabytes.
    std::function<bool(std::uint64_t bytesRead, std::uint64_t bytesTotal)> progress;

    // False only checks: no point is kept.
    bool collect = true;

    // Lines longer than this are refused; tests lower it.
    std::size_t maxLineLength = kMaxPointsLineLength;

    // The least number of bytes one thread is given; less than 16 times this
    // is read on the calling thread alone. Tests lower it to make small
    // texts take the parallel road.
    std::size_t minChunkBytes = std::size_t(64) << 10;
};

enum class PointsReadStatus {
    Loaded,      // accepted; points holds the counted points
    Rejected,    // not a points file; error names the first bad line
    CannotRead,  // the file could not be opened or read; error.reason says why
    Cancelled,   // the progress callback asked to stop
};

// What reading a text gave.
struct PointsRead {
    PointsReadStatus status = PointsReadStatus::Loaded;
    // The counted points as x, y pairs; empty unless Loaded.
    std::vector<double> points;
    PointsFileError error;
    // Something the user should know about an accepted (or rejected) text:
    // today only that its lines seem to end in CR alone (old Mac line ends),
    // which reads as one long line. Empty otherwise.
    std::string warning;
    // What the points carry beside x and y, from the columns a
    // "# columns:" comment line declares; empty without one.
    PointData data;
};

// Reads the points file at path once, checking and collecting as it goes. A
// named pipe is read until its writer closes it (without blocking on the
// open); a directory or a device is refused without being read.
PointsRead LoadPointsFile(const std::string& path, const PointsReadOptions& options = {});

// The same for an open descriptor (standard input), read to its end; it is
// not closed.
PointsRead LoadPointsFromDescriptor(int fd, const PointsReadOptions& options = {});

// The same for a stream, read to its end.
PointsRead LoadPointsFromStream(std::istream& stream, const PointsReadOptions& options = {});

// The same for text in memory.
PointsRead LoadPointsFromText(std::string_view text, const PointsReadOptions& options = {});

// True when the file at path is a valid points file. Loads nothing; reads the
// file once, keeping no more of it in memory than a block and a line.
bool CheckPointsFile(const std::string& path, PointsFileError* error = nullptr);

// The same rules for text already in memory.
bool CheckPointsText(std::string_view text, PointsFileError* error = nullptr);

// Appends the points of a text that the check accepted (or that a generator
// wrote) to points as x, y pairs. The stream must be positioned at the count
// line; it is read up to and including the last counted line and no further.
// Reports nothing: a line that does not parse, which the check would have
// refused, adds no point.
void ReadPoints(std::istream& stream, std::vector<double>& points);

// Writes points (x, y pairs; an odd last value is ignored) in the points
// file format: the count, then "x,y" per point, each number with
// FormatPointsNumber, "\n" line ends; in pieces of about a megabyte, each
// handed to write, which returns false to stop. False when write failed.
// PointsSaveProblem must have found nothing first.
bool WritePointsText(const std::vector<double>& points, const std::function<bool(std::string_view)>& write);

// The same with what the points carry beside x and y: a document without
// such data (data.Empty(), or names that are only the points' numbers, all
// points used) is written byte for byte as above. Otherwise the count
// includes a "# columns: x y ..." line after it, and each point line holds
// the declared fields after y, separated by ","; a name or a group that
// holds a blank, a comma or a quote, or is empty, is written in double
// quotes with its quotes doubled, as the reader takes it back.
// PointsSaveProblem(points, data) must have found nothing first (else
// nothing is written and the result is false).
bool WritePointsText(const std::vector<double>& points, const PointData& data,
                     const std::function<bool(std::string_view)>& write);

// Why points cannot be saved as a points file (no point, too many, a
// coordinate that is not finite), or empty when they can.
std::string PointsSaveProblem(const std::vector<double>& points);

// The same with what the points carry: also a vector of it that has not one
// entry per point, a precision that is not finite, a name or a group that
// holds a line break or is longer than 4096 bytes.
std::string PointsSaveProblem(const std::vector<double>& points, const PointData& data);

// value in printf's "%g" form with the smallest precision from 6 up to 17 that
// reads back to the same double: 100, 0.5, 1e+06, 1e-05 and 412345.678 stay
// as six digits (or fewer) write them; 0.1 + 0.2 becomes 0.30000000000000004.
// "inf", "-inf" and "nan" for values that are not finite. Locale-independent.
std::string FormatPointsNumber(double value);

// The same into out, which must hold kMaxPointsNumberText characters;
// returns the end of the text (no terminating NUL). For writers of millions
// of numbers.
constexpr std::size_t kMaxPointsNumberText = 32;
char* FormatPointsNumberTo(char* out, double value);

// The pieces of the check, one line at a time; the reader is built from
// these. line is without its line end.

// Extracts the count from a count line. False when it does not begin with an
// integer (after blanks) or the integer does not fit a signed 32-bit int.
bool ParsePointsCount(std::string_view line, std::int32_t& count);

// Extracts x and y from a point line. False when it is not a point line.
bool ParsePointLine(std::string_view line, double& x, double& y);

// Checks and collects a text that arrives in pieces of any size: the pieces
// may split lines, CR LF pairs and the byte-order mark anywhere. The Load
// functions are Feed and Finish. Memory stays within the largest piece, one
// line and the points collected.
class PointsReader {
public:
    explicit PointsReader(const PointsReadOptions& options = {});
    ~PointsReader();
    PointsReader(const PointsReader&) = delete;
    PointsReader& operator=(const PointsReader&) = delete;

    // A guess of the whole text's size, to reserve room for the points.
    void SetSizeHint(std::uint64_t bytes);

    // Checks every line that the piece completes and collects its point
    // when the line is counted. Does nothing once a line was rejected.
    void Feed(std::string_view piece);

    // Checks the last line if the text did not end with LF. True when the
    // whole text was acceptable.
    bool Finish();

    // True as soon as a line was rejected: the rest need not be fed.
    bool Rejected() const;
    // The first rejected line; meaningful once Rejected().
    const PointsFileError& Error() const;
    // See PointsRead::warning.
    const std::string& Warning() const;
    // The points collected so far (all of them after Finish).
    std::vector<double>& Points();
    // What they carry beside x and y, from the columns a columns line
    // declares; empty without one.
    PointData& Data();

private:
    struct State;
    std::unique_ptr<State> m_state;
};
