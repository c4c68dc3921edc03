#include "document/PointsFile.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <istream>
#include <limits>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <locale.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include "document/IntegerText.h"
#include "engine/parallel/ThreadPool.h"

namespace {

// ---------------------------------------------------------------------------
// Reading numbers the way classic-locale stream extraction does, without a
// stream: a string stream per line would dominate the time of a large file,
// and the streams follow the global locale, which a German user's program
// may well have set.

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

const char* SkipBlanks(const char* p, const char* end)
{
    while (p != end && IsBlank(*p))
        ++p;
    return p;
}

enum class NumberStatus {
    Ok,
    NotANumber,   // no number here (nothing, a word, "1e", "-", ...)
    OutOfRange,   // a number too large for a double
};

// The C locale for strtod_l, made once; never the global one.
locale_t ClassicCLocale()
{
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    return locale;
}

// Skips blanks, then reads the number at p. On Ok, p is just after the
// number. The characters taken are exactly those that extraction of a double
// takes: an optional sign, then digits with at most one ".", then, after at
// least one digit, an "e" or "E" with an optional sign and more digits. All
// of them must then form a number, as for extraction: "1e" and "." are no
// numbers, and "0x1p3" is the number 0 followed by "x1p3".
// When the eight bytes at p are all decimal digits, their value; the usual
// trick of treating them as one 64-bit word (little-endian), which takes a
// coordinate's ten decimals in two steps instead of ten.
bool EightDigits(const char* p, std::uint32_t& value)
{
    std::uint64_t word = 0;
    std::memcpy(&word, p, sizeof word);
    // Each byte 0x30 ... 0x39: its high nibble is 3, and adding 6 keeps it 3.
    const std::uint64_t high = word & 0xF0F0F0F0F0F0F0F0u;
    const std::uint64_t carried = (word + 0x0606060606060606u) & 0xF0F0F0F0F0F0F0F0u;
    if ((high | (carried >> 4)) != 0x3333333333333333u)
        return false;
    word -= 0x3030303030303030u;
    word = word * 10 + (word >> 8);  // pairs of digits, in every other byte
    const std::uint64_t mask = 0x000000FF000000FFu;
    word = ((word & mask) * 0x000F424000000064u + ((word >> 16) & mask) * 0x0000271000000001u) >> 32;
    value = std::uint32_t(word);
    return true;
}

// Appends the digits at q to mantissa, eight at a time where it can.
inline __attribute__((always_inline)) const char* ScanDigits(const char* q, const char* end, std::uint64_t& mantissa)
{
    std::uint32_t eight = 0;
    while (end - q >= 8 && EightDigits(q, eight)) {
        mantissa = mantissa * 100000000u + eight;
        q += 8;
    }
    while (q != end && IsDigit(*q)) {
        mantissa = mantissa * 10 + std::uint64_t(*q - '0');
        ++q;
    }
    return q;
}

// Powers of ten that a double holds exactly.
constexpr double kExactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                        1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

NumberStatus ScanNumber(const char*& p, const char* end, double& value)
{
    const char* const begin = SkipBlanks(p, end);
    const char* q = begin;
    const bool negative = q != end && *q == '-';
    if (q != end && (*q == '+' || *q == '-'))
        ++q;
    // The digits, with at most one ".", as one integer: exact while there
    // are no more than 19 of them.
    std::uint64_t mantissa = 0;
    const char* const integerStart = q;
    q = ScanDigits(q, end, mantissa);
    std::size_t digitCount = std::size_t(q - integerStart);
    std::int64_t decimalExponent = 0;
    if (q != end && *q == '.') {
        ++q;
        const char* const fractionStart = q;
        q = ScanDigits(q, end, mantissa);
        digitCount += std::size_t(q - fractionStart);
        decimalExponent = -std::int64_t(q - fractionStart);
    }
    if (digitCount == 0)
        return NumberStatus::NotANumber;
    // An exponent after digits belongs to the number, as extraction takes
    // it: "1e" and "1e+" are no numbers.
    if (q != end && (*q == 'e' || *q == 'E')) {
        const char* r = q + 1;
        bool exponentNegative = false;
        if (r != end && (*r == '+' || *r == '-')) {
            exponentNegative = *r == '-';
            ++r;
        }
        const char* const exponentStart = r;
        std::int64_t exponent = 0;
        while (r != end && IsDigit(*r)) {
            if (exponent < 100000)
                exponent = exponent * 10 + (*r - '0');
            ++r;
        }
        if (r == exponentStart)
            return NumberStatus::NotANumber;
        decimalExponent += exponentNegative ? -exponent : exponent;
        q = r;
    }

    // Most coordinates have few enough digits for a double to hold them and
    // the power of ten exactly: then one multiplication or division, which
    // rounds correctly, gives the nearest double, as from_chars would, at a
    // fraction of its cost (the fast path of Clinger's algorithm). Trailing
    // zeros ("5712345.0100000000") need not stand in its way.
    if (digitCount <= 19) {
        constexpr std::uint64_t kExact = std::uint64_t(1) << 53;
        while (mantissa > kExact && mantissa % 10 == 0) {
            mantissa /= 10;
            ++decimalExponent;
        }
        if (mantissa <= kExact && decimalExponent >= -22 && decimalExponent <= 22) {
            const double digits = double(mantissa);
            value = decimalExponent < 0 ? digits / kExactPowersOfTen[-decimalExponent]
                                        : digits * kExactPowersOfTen[decimalExponent];
            if (negative)
                value = -value;
            p = q;
            return NumberStatus::Ok;
        }
    }

    // from_chars is exact and fast but takes no "+", and reports underflow
    // as an error where extraction quietly gives 0 or a subnormal.
    const char* digits = (*begin == '+') ? begin + 1 : begin;
    const std::from_chars_result result = std::from_chars(digits, q, value);
    if (result.ec != std::errc() || result.ptr != q) {
        // Out of range one way or the other (or an input from_chars would
        // not take whole): decide exactly as extraction does, which converts
        // with strtod in the C locale and refuses only an infinite result.
        const std::string token(begin, q);
        char* tokenEnd = nullptr;
        value = strtod_l(token.c_str(), &tokenEnd, ClassicCLocale());
        if (tokenEnd != token.c_str() + token.size())
            return NumberStatus::NotANumber;
        if (std::isinf(value))
            return NumberStatus::OutOfRange;
    }
    p = q;
    return NumberStatus::Ok;
}

enum class CountFault {
    None,
    NotANumber,
    OutOfRange,
};

// Extraction of an int: blanks, an optional sign, decimal digits (no "0x"),
// refused when the value does not fit.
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

PointFault ScanPointLine(std::string_view line, double& x, double& y)
{
    const char* p = line.data();
    const char* const end = line.data() + line.size();
    switch (ScanNumber(p, end, x)) {
    case NumberStatus::Ok:
        break;
    case NumberStatus::OutOfRange:
        return PointFault::XOutOfRange;
    case NumberStatus::NotANumber: {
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
        case NumberStatus::Ok:
            return PointFault::None;
        case NumberStatus::OutOfRange:
            return PointFault::YOutOfRange;
        case NumberStatus::NotANumber:
            break;
        }
    }
    p = SkipBlanks(p, end);
    if (p == end)
        return PointFault::NoSeparator;
    ++p;  // the separator: any character at all
    switch (ScanNumber(p, end, y)) {
    case NumberStatus::Ok:
        return PointFault::None;
    case NumberStatus::OutOfRange:
        return PointFault::YOutOfRange;
    case NumberStatus::NotANumber:
        break;
    }
    return PointFault::NoY;
}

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

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

std::string_view WithoutByteOrderMark(std::string_view line)
{
    if (line.substr(0, kByteOrderMark.size()) == kByteOrderMark)
        line.remove_prefix(kByteOrderMark.size());
    return line;
}

bool IsIgnoredLine(std::string_view line)
{
    return line.empty() || line.front() == '#';
}

// ---------------------------------------------------------------------------
// Writing.

// Lays out the digits of value in "%.Pg" form: scientific when the decimal
// exponent is below -4 or not below P, else fixed; no trailing zeros.
char* LayOutGeneral(char* out, bool negative, const char* digits, int count, int exponent, int precision)
{
    if (negative)
        *out++ = '-';
    if (exponent < -4 || exponent >= precision) {
        *out++ = digits[0];
        if (count > 1) {
            *out++ = '.';
            std::memcpy(out, digits + 1, std::size_t(count - 1));
            out += count - 1;
        }
        *out++ = 'e';
        *out++ = exponent < 0 ? '-' : '+';
        const int magnitude = exponent < 0 ? -exponent : exponent;
        if (magnitude >= 100)
            *out++ = char('0' + magnitude / 100);
        *out++ = char('0' + magnitude / 10 % 10);
        *out++ = char('0' + magnitude % 10);
        return out;
    }
    if (exponent < 0) {
        *out++ = '0';
        *out++ = '.';
        for (int i = -1; i > exponent; --i)
            *out++ = '0';
        std::memcpy(out, digits, std::size_t(count));
        return out + count;
    }
    for (int i = 0; i <= exponent; ++i)
        *out++ = i < count ? digits[i] : '0';
    if (count > exponent + 1) {
        *out++ = '.';
        std::memcpy(out, digits + exponent + 1, std::size_t(count - exponent - 1));
        out += count - exponent - 1;
    }
    return out;
}

// By hand rather than printf or a stream: several times faster at 10^6
// points, never the locale's decimal comma, and still exactly what "%.Pg"
// writes, so that files stay readable by tools that expect "%g".
//
// The smallest precision P >= 6 whose "%.Pg" reads back as value, written to
// out. Only P >= D, the digits of the shortest round-trip form, can read back
// (a shorter "%.Pg" reading back would be a shorter round-trip form).
//
// Usually "%.Pg" with P = max(6, D) is the shortest form itself: "%.Dg" is
// the nearest D-digit decimal, and when the doubles next to value are equally
// far on both sides that nearest one reads back whenever the shortest does,
// and is then the one the shortest form picks; below six digits the shortest
// form is far from any point where six digits would round differently. So
// the shortest digits are laid out directly, which is several times faster
// than printing with a precision. The search is left for a power of two,
// whose lower neighbour is nearer than its upper one (2^-44 has a 16-digit
// shortest form, yet "%.16g" does not read back), and for subnormals, whose
// neighbours are so far apart that six digits round differently ("5e-324" is
// the shortest form of the smallest double, "%.6g" gives 4.94066e-324).
char* FormatNumberTo(char* out, double value)
{
    if (!std::isfinite(value)) {
        const char* text = std::isnan(value) ? "nan" : (value < 0 ? "-inf" : "inf");
        const std::size_t length = std::strlen(text);
        std::memcpy(out, text, length);
        return out + length;
    }
    char shortest[kMaxPointsNumberText];
    const std::to_chars_result written =
        std::to_chars(shortest, shortest + sizeof shortest, std::fabs(value), std::chars_format::scientific);
    // d[.ddd]e(+|-)xx
    char digits[20];
    int count = 0;
    const char* p = shortest;
    for (; p != written.ptr && *p != 'e'; ++p)
        if (*p != '.')
            digits[count++] = *p;
    int exponent = 0;
    std::from_chars(p + (p[1] == '+' ? 2 : 1), written.ptr, exponent);

    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    const std::uint64_t fraction = bits & ((std::uint64_t(1) << 52) - 1);
    const unsigned biasedExponent = unsigned(bits >> 52) & 0x7FF;
    const bool powerOfTwo = fraction == 0 && biasedExponent > 1;
    const bool subnormal = biasedExponent == 0 && fraction != 0;
    if (!powerOfTwo && !subnormal)
        return LayOutGeneral(out, std::signbit(value), digits, count, exponent, std::max(6, count));

    char* const last = out + kMaxPointsNumberText;
    for (int precision = std::max(6, count); precision <= 17; ++precision) {
        const std::to_chars_result printed = std::to_chars(out, last, value, std::chars_format::general, precision);
        double back = 0;
        const std::from_chars_result read = std::from_chars(out, printed.ptr, back);
        if (precision == 17 || (read.ec == std::errc() && back == value))
            return printed.ptr;
    }
    return out;  // not reached: 17 digits always read back
}


std::string SystemText(int error)
{
    return std::generic_category().message(error);
}

// ---------------------------------------------------------------------------
// Checking and collecting in one pass.

// Of a line that is too long, the error keeps this much: enough for any
// message, little enough to copy.
constexpr std::size_t kKeptTextOfLongLine = 1024;

// The input is read in blocks of this size; a block's complete lines are
// checked in parallel chunks.
constexpr std::size_t kBlockBytes = std::size_t(4) << 20;

constexpr std::int64_t kAllLines = std::numeric_limits<std::int64_t>::max();

std::string TooLongReason(std::size_t limit)
{
    return "the line is longer than " + std::to_string(limit) + " bytes, the most a points file's line may have";
}

// A run of complete lines (each ended by LF), checked by one thread.
struct Chunk {
    const char* begin = nullptr;
    const char* end = nullptr;
    std::int64_t lines = 0;
    // 1-based number within the chunk of its first bad line; 0 when none.
    std::int64_t badLine = 0;
    std::string_view badText;
    std::string badReason;
    bool outOfMemory = false;
    std::vector<double> points;
};

// Checks every line of the chunk; the points of its first `keep` lines go
// to points.
void CheckLines(Chunk& chunk, std::int64_t keep, std::size_t maxLine, std::vector<double>& out)
{
    // The points go into a vector of this thread's own: appending to the
    // chunk's, which shares cache lines with its neighbours', would make the
    // threads fight over them at every point.
    std::vector<double> points;
    points.swap(out);
    const struct GiveBack {
        std::vector<double>& from;
        std::vector<double>& to;
        ~GiveBack() { to.swap(from); }
    } giveBack{points, out};
    const char* p = chunk.begin;
    std::int64_t line = 0;
    try {
        while (p != chunk.end) {
            const char* const lineFeed = static_cast<const char*>(std::memchr(p, '\n', std::size_t(chunk.end - p)));
            ++line;
            std::string_view text(p, std::size_t(lineFeed - p));
            p = lineFeed + 1;
            if (!text.empty() && text.back() == '\r')
                text.remove_suffix(1);
            if (text.size() > maxLine) {
                chunk.badLine = line;
                chunk.badText = text.substr(0, kKeptTextOfLongLine);
                chunk.badReason = TooLongReason(maxLine);
                break;
            }
            if (IsIgnoredLine(text))
                continue;
            double x = 0;
            double y = 0;
            const PointFault fault = ScanPointLine(text, x, y);
            if (fault != PointFault::None) {
                chunk.badLine = line;
                chunk.badText = text;
                chunk.badReason = PointFaultText(fault);
                break;
            }
            if (line <= keep) {
                points.push_back(x);
                points.push_back(y);
            }
        }
    } catch (const std::bad_alloc&) {
        chunk.outOfMemory = true;
    }
    chunk.lines = line;
}

// The number of point lines among the first `lines` lines of a chunk in
// which every line passed the check.
std::size_t PointLinesAmongFirst(const Chunk& chunk, std::int64_t lines)
{
    std::size_t points = 0;
    const char* p = chunk.begin;
    for (std::int64_t i = 0; i < lines; ++i) {
        const char* const lineFeed = static_cast<const char*>(std::memchr(p, '\n', std::size_t(chunk.end - p)));
        std::string_view text(p, std::size_t(lineFeed - p));
        if (!text.empty() && text.back() == '\r')
            text.remove_suffix(1);
        if (!IsIgnoredLine(text))
            ++points;
        p = lineFeed + 1;
    }
    return points;
}

int ThreadsFor(const PointsReadOptions& options)
{
    if (options.threads > 0)
        return std::min(options.threads, 256);
    return std::min(ThreadPool::Shared().DefaultThreads(), 256);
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
    const std::string_view first = WithoutByteOrderMark(line.substr(0, firstCr));
    std::string_view rest = line.substr(firstCr + 1);
    const std::string_view second = rest.substr(0, rest.find('\r'));
    std::int32_t count = 0;
    double x = 0;
    double y = 0;
    if (!first.empty() && first.front() == '#')
        return !second.empty() && second.front() != '#' && ScanCount(second, count) == CountFault::None;
    return !first.empty() && ScanCount(first, count) == CountFault::None &&
           (IsIgnoredLine(second) || ScanPointLine(second, x, y) == PointFault::None) &&
           rest.find_first_not_of(" \t\n\v\f\r") != std::string_view::npos;
}

} // namespace

// ---------------------------------------------------------------------------

struct PointsReader::State {
    PointsReadOptions options;
    int threads = 1;
    std::string partial;  // the start of a line that a piece split
    std::int64_t lineNumber = 0;  // lines checked so far
    // The last line whose point is loaded: the count line's count plus one.
    std::int64_t lastCounted = 0;
    bool rejected = false;
    bool macLineEnds = false;
    PointsFileError error;
    std::string warning;
    std::vector<double> points;
    std::uint64_t sizeHint = 0;
    std::vector<Chunk> chunks;

    void Reject(std::int64_t line, std::string_view text, std::string reason)
    {
        rejected = true;
        error.lineNumber = line;
        error.lineText.assign(text.data(), text.size());
        error.reason = std::move(reason);
        points.clear();
    }

    void CheckLine(std::string_view line);
    void CheckFirstLine(std::string_view line);
    void CheckRegion(std::string_view region);
    void AppendPartial(std::string_view piece);
};

void PointsReader::State::CheckFirstLine(std::string_view line)
{
    macLineEnds = LooksLikeOldMacLineEnds(line);
    line = WithoutByteOrderMark(line);
    std::int32_t count = 0;
    if (line.empty())
        Reject(1, line, "the first line is empty: it must give the number of points");
    else if (line.front() == '#')
        Reject(1, line, "the first line is a comment: it must give the number of points");
    else if (const CountFault fault = ScanCount(line, count); fault == CountFault::NotANumber)
        Reject(1, line, "the first line does not begin with the number of points");
    else if (fault == CountFault::OutOfRange)
        Reject(1, line, "the number of points on the first line is out of range");
    if (rejected)
        return;
    lastCounted = std::int64_t(count) + 1;
    if (options.collect && count > 0) {
        // The count is only a promise: a damaged one must not reserve more
        // than the text could hold ("1,2" and a line end per point).
        std::uint64_t expected = std::uint64_t(count);
        expected = std::min<std::uint64_t>(expected, sizeHint > 0 ? sizeHint / 4 + 1 : 1 << 16);
        points.reserve(std::size_t(2 * expected));
    }
}

void PointsReader::State::CheckLine(std::string_view line)
{
    ++lineNumber;
    if (line.size() > options.maxLineLength) {
        Reject(lineNumber, line.substr(0, kKeptTextOfLongLine), TooLongReason(options.maxLineLength));
        return;
    }
    if (lineNumber == 1) {
        CheckFirstLine(line);
        return;
    }
    if (IsIgnoredLine(line))
        return;
    double x = 0;
    double y = 0;
    const PointFault fault = ScanPointLine(line, x, y);
    if (fault != PointFault::None) {
        Reject(lineNumber, line, PointFaultText(fault));
    } else if (options.collect && lineNumber <= lastCounted) {
        points.push_back(x);
        points.push_back(y);
    }
}

void PointsReader::State::AppendPartial(std::string_view piece)
{
    // One byte more than the limit may still be the CR of a CR LF.
    if (partial.size() + piece.size() > options.maxLineLength + 1) {
        std::string text = partial.substr(0, kKeptTextOfLongLine);
        text.append(piece.substr(0, kKeptTextOfLongLine - text.size()));
        Reject(lineNumber + 1, text, TooLongReason(options.maxLineLength));
        partial.clear();
        return;
    }
    partial.append(piece.data(), piece.size());
}

void PointsReader::State::CheckRegion(std::string_view region)
{
    const std::size_t minChunk = std::max<std::size_t>(options.minChunkBytes, 1);
    // A few chunks per thread, taken as threads come free, so that a thread
    // the system lets wait holds up no more than a small chunk; and threads
    // only for a region that repays starting them.
    const std::size_t wanted = threads > 1 && region.size() >= 16 * minChunk
                                   ? std::min<std::size_t>(4 * std::size_t(threads), region.size() / minChunk)
                                   : 1;
    const std::int64_t first = lineNumber;  // lines before the region
    const std::int64_t keepFirst = options.collect ? lastCounted - first : 0;

    chunks.resize(std::max<std::size_t>(wanted, 1));
    std::size_t used = 0;
    const char* begin = region.data();
    const char* const end = region.data() + region.size();
    for (std::size_t i = 0; i < chunks.size() && begin != end; ++i) {
        const char* stop = end;
        if (i + 1 < chunks.size()) {
            const char* target = region.data() + region.size() * (i + 1) / chunks.size();
            target = std::max(target, begin);
            stop = static_cast<const char*>(std::memchr(target, '\n', std::size_t(end - target))) + 1;
        }
        Chunk& chunk = chunks[used++];
        chunk.begin = begin;
        chunk.end = stop;
        chunk.lines = 0;
        chunk.badLine = 0;
        chunk.outOfMemory = false;
        chunk.points.clear();
        begin = stop;
    }

    const std::size_t maxLine = options.maxLineLength;
    if (used == 1) {
        CheckLines(chunks[0], keepFirst, maxLine, points);
    } else {
        // Only the first chunk knows which of its lines are counted; the
        // others collect all and are cut below once their place is known.
        const std::int64_t keepRest = keepFirst > 0 ? kAllLines : 0;
        // Room for the points of lines of 16 bytes or more, made here: in a
        // worker it would come from an arena of that thread's own, which
        // the C library makes and trims at a cost in system calls.
        if (keepRest > 0)
            for (std::size_t i = 1; i < used; ++i)
                chunks[i].points.reserve(std::size_t(chunks[i].end - chunks[i].begin) / 8);
        const std::function<void(std::size_t)> task = [&](std::size_t i) {
            Chunk& chunk = chunks[i];
            CheckLines(chunk, i == 0 ? keepFirst : keepRest, maxLine, i == 0 ? points : chunk.points);
        };
        ParallelFor(used, threads, task);
    }

    std::int64_t before = first;
    for (std::size_t i = 0; i < used; ++i) {
        Chunk& chunk = chunks[i];
        if (chunk.outOfMemory)
            throw std::bad_alloc();
        if (chunk.badLine != 0) {
            Reject(before + chunk.badLine, chunk.badText, std::move(chunk.badReason));
            break;
        }
        if (i > 0 && !chunk.points.empty()) {
            const std::int64_t counted = lastCounted - before;
            const std::size_t values =
                counted >= chunk.lines ? chunk.points.size() : 2 * PointLinesAmongFirst(chunk, std::max<std::int64_t>(counted, 0));
            points.insert(points.end(), chunk.points.begin(), chunk.points.begin() + std::ptrdiff_t(values));
        }
        before += chunk.lines;
    }
    lineNumber = before;
    for (Chunk& chunk : chunks)
        chunk.points.clear();
}

PointsReader::PointsReader(const PointsReadOptions& options)
    : m_state(std::make_unique<State>())
{
    m_state->options = options;
    m_state->threads = ThreadsFor(options);
}

PointsReader::~PointsReader() = default;

void PointsReader::SetSizeHint(std::uint64_t bytes)
{
    m_state->sizeHint = bytes;
}

void PointsReader::Feed(std::string_view piece)
{
    State& s = *m_state;
    while (!s.rejected && !piece.empty()) {
        // Line 1, and the rest of a line that an earlier piece began, one
        // at a time; then all complete lines of the piece at once.
        if (s.lineNumber == 0 || !s.partial.empty()) {
            const void* lineFeed = std::memchr(piece.data(), '\n', piece.size());
            if (lineFeed == nullptr) {
                s.AppendPartial(piece);
                return;
            }
            const std::size_t length = std::size_t(static_cast<const char*>(lineFeed) - piece.data());
            std::string_view line;
            if (s.partial.empty()) {
                line = piece.substr(0, length);
            } else {
                s.AppendPartial(piece.substr(0, length));
                if (s.rejected)
                    return;
                line = s.partial;
            }
            if (!line.empty() && line.back() == '\r')
                line.remove_suffix(1);
            s.CheckLine(line);
            s.partial.clear();
            piece.remove_prefix(length + 1);
            continue;
        }
        const void* lastLineFeed = ::memrchr(piece.data(), '\n', piece.size());
        if (lastLineFeed == nullptr) {
            s.AppendPartial(piece);
            return;
        }
        const std::size_t length = std::size_t(static_cast<const char*>(lastLineFeed) - piece.data()) + 1;
        s.CheckRegion(piece.substr(0, length));
        piece.remove_prefix(length);
    }
}

bool PointsReader::Finish()
{
    State& s = *m_state;
    if (!s.rejected && !s.partial.empty()) {
        // The last line, without a line end: a CR at its end is its own.
        s.CheckLine(s.partial);
        s.partial.clear();
    }
    if (!s.rejected && s.lineNumber == 0)
        s.Reject(1, "", "the file is empty: its first line must give the number of points");
    if (s.macLineEnds) {
        s.warning = "the lines seem to end in CR alone (old Mac line ends), which are not line ends in a "
                    "points file, so the whole text reads as one line";
        if (!s.rejected)
            s.warning += ": no point after the count on line 1 is loaded";
    }
    return !s.rejected;
}

bool PointsReader::Rejected() const
{
    return m_state->rejected;
}

const PointsFileError& PointsReader::Error() const
{
    return m_state->error;
}

const std::string& PointsReader::Warning() const
{
    return m_state->warning;
}

std::vector<double>& PointsReader::Points()
{
    return m_state->points;
}

// ---------------------------------------------------------------------------
// The roads in: a descriptor, a stream, text in memory.

namespace {

enum class BlockResult { Data, End, Failed, Cancelled };

// Feeds the reader block by block from next(buffer, capacity, got, reason)
// until the end, the first bad line, a failure or a cancel.
PointsRead CannotRead(std::string reason)
{
    PointsRead read;
    read.status = PointsReadStatus::CannotRead;
    read.error.reason = std::move(reason);
    return read;
}

PointsRead Cancelled()
{
    PointsRead read;
    read.status = PointsReadStatus::Cancelled;
    return read;
}

// What a reader that saw the whole text found.
PointsRead FinishRead(PointsReader& reader)
{
    PointsRead read;
    const bool accepted = reader.Finish();
    read.warning = reader.Warning();
    if (accepted) {
        read.status = PointsReadStatus::Loaded;
        read.points = std::move(reader.Points());
    } else {
        read.status = PointsReadStatus::Rejected;
        read.error = reader.Error();
    }
    return read;
}

const char kNoMemory[] = "there is not enough memory for its points";

template <typename Next>
PointsRead ReadBlocks(Next&& next, std::uint64_t total, const PointsReadOptions& options)
{
    try {
        PointsReader reader(options);
        reader.SetSizeHint(total);
        std::uint64_t bytes = 0;
        // A small file needs no large buffer, and input of unknown size
        // starts small and grows to the block size as it keeps coming.
        std::size_t capacity =
            total > 0 ? std::size_t(std::min<std::uint64_t>(total + 1, kBlockBytes)) : std::size_t(64) << 10;
        std::unique_ptr<char[]> buffer(new char[capacity]);
        for (;;) {
            std::size_t got = 0;
            std::string reason;
            if (bytes > 0 && capacity < kBlockBytes && total == 0) {
                capacity = std::min(2 * capacity, kBlockBytes);
                buffer.reset();
                buffer.reset(new char[capacity]);
            }
            const BlockResult result = next(buffer.get(), capacity, got, reason);
            if (result == BlockResult::Failed)
                return CannotRead(std::move(reason));
            if (result == BlockResult::Cancelled)
                return Cancelled();
            if (result == BlockResult::End)
                break;
            bytes += got;
            reader.Feed(std::string_view(buffer.get(), got));
            // A rejected text need not be read any further.
            if (reader.Rejected())
                break;
            if (options.progress && !options.progress(bytes, total))
                return Cancelled();
        }
        return FinishRead(reader);
    } catch (const std::bad_alloc&) {
        return CannotRead(kNoMemory);
    }
}

// waitForData: the descriptor is a non-blocking named pipe, which is polled
// so that the progress callback can stop a wait for a writer.
PointsRead ReadDescriptor(int fd, bool waitForData, std::uint64_t total, const PointsReadOptions& options)
{
    std::uint64_t bytes = 0;
    bool ended = false;
    // Fills the buffer: a pipe gives a few kilobytes per read, and the
    // threads only pay off on a block of some size.
    const auto next = [&](char* buffer, std::size_t capacity, std::size_t& got, std::string& reason) {
        while (!ended && got < capacity) {
            if (waitForData) {
                pollfd request{fd, POLLIN, 0};
                const int ready = ::poll(&request, 1, options.progress ? 100 : -1);
                if (ready < 0 && errno != EINTR) {
                    reason = SystemText(errno);
                    return BlockResult::Failed;
                }
                if (ready == 0 && !options.progress(bytes + got, total))
                    return BlockResult::Cancelled;
                if (ready <= 0)
                    continue;
            }
            const ssize_t count = ::read(fd, buffer + got, capacity - got);
            if (count < 0) {
                if (errno == EINTR || (waitForData && errno == EAGAIN))
                    continue;
                reason = SystemText(errno);
                return BlockResult::Failed;
            }
            if (count == 0)
                ended = true;
            got += std::size_t(count);
        }
        bytes += got;
        return got > 0 ? BlockResult::Data : BlockResult::End;
    };
    return ReadBlocks(next, total, options);
}

} // namespace

PointsRead LoadPointsFile(const std::string& path, const PointsReadOptions& options)
{
    // Non-blocking so that opening a named pipe without a writer cannot
    // hang; a pipe is then polled, a regular file read as usual.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return CannotRead(SystemText(errno));
    struct stat status {};
    PointsRead read;
    if (::fstat(fd, &status) != 0) {
        read = CannotRead(SystemText(errno));
    } else if (S_ISDIR(status.st_mode)) {
        read = CannotRead(SystemText(EISDIR));
    } else if (S_ISFIFO(status.st_mode)) {
        read = ReadDescriptor(fd, true, 0, options);
    } else if (!S_ISREG(status.st_mode)) {
        // A device such as /dev/zero or a terminal is not a file to open.
        read = CannotRead("not a regular file");
    } else {
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
        read = ReadDescriptor(fd, false, std::uint64_t(status.st_size), options);
    }
    ::close(fd);
    return read;
}

PointsRead LoadPointsFromDescriptor(int fd, const PointsReadOptions& options)
{
    struct stat status {};
    std::uint64_t total = 0;
    bool pipe = false;
    if (::fstat(fd, &status) == 0) {
        if (S_ISDIR(status.st_mode))
            return CannotRead(SystemText(EISDIR));
        if (S_ISREG(status.st_mode)) {
            const off_t at = ::lseek(fd, 0, SEEK_CUR);
            total = std::uint64_t(status.st_size - std::max<off_t>(at, 0));
        }
        pipe = S_ISFIFO(status.st_mode);
    }
    const int flags = ::fcntl(fd, F_GETFL);
    return ReadDescriptor(fd, pipe && flags >= 0 && (flags & O_NONBLOCK) != 0, total, options);
}

PointsRead LoadPointsFromStream(std::istream& stream, const PointsReadOptions& options)
{
    const auto next = [&stream](char* buffer, std::size_t capacity, std::size_t& got, std::string& reason) {
        if (stream.good()) {
            stream.read(buffer, std::streamsize(capacity));
            got = std::size_t(stream.gcount());
        }
        if (stream.bad()) {
            reason = "a read error occurred";
            return BlockResult::Failed;
        }
        return got > 0 ? BlockResult::Data : BlockResult::End;
    };
    return ReadBlocks(next, 0, options);
}

PointsRead LoadPointsFromText(std::string_view text, const PointsReadOptions& options)
{
    // Block by block as from a file, for the progress callback; without a
    // copy.
    std::size_t at = 0;
    try {
        PointsReader reader(options);
        reader.SetSizeHint(text.size());
        while (at < text.size() && !reader.Rejected()) {
            const std::string_view block = text.substr(at, kBlockBytes);
            reader.Feed(block);
            at += block.size();
            if (options.progress && !options.progress(at, text.size()))
                return Cancelled();
        }
        return FinishRead(reader);
    } catch (const std::bad_alloc&) {
        return CannotRead(kNoMemory);
    }
}

bool CheckPointsFile(const std::string& path, PointsFileError* error)
{
    PointsReadOptions options;
    options.collect = false;
    PointsRead read = LoadPointsFile(path, options);
    if (read.status == PointsReadStatus::Loaded)
        return true;
    if (error)
        *error = std::move(read.error);
    return false;
}

bool CheckPointsText(std::string_view text, PointsFileError* error)
{
    PointsReadOptions options;
    options.collect = false;
    PointsRead read = LoadPointsFromText(text, options);
    if (read.status == PointsReadStatus::Loaded)
        return true;
    if (error)
        *error = std::move(read.error);
    return false;
}

// ---------------------------------------------------------------------------

bool ParsePointsCount(std::string_view line, std::int32_t& count)
{
    return ScanCount(line, count) == CountFault::None;
}

bool ParsePointLine(std::string_view line, double& x, double& y)
{
    return ScanPointLine(line, x, y) == PointFault::None;
}

std::string RejectedLineText(const PointsFileError& error)
{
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
        if (c >= 0xC2 && c <= 0xF4) {
            length = c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
            bool valid = i + length <= line.size();
            for (std::size_t k = 1; valid && k < length; ++k)
                valid = (static_cast<unsigned char>(line[i + k]) & 0xC0) == 0x80;
            // C1 controls (U+0080 ... U+009F) steer some terminals as ESC does.
            if (!valid || (c == 0xC2 && static_cast<unsigned char>(line[i + 1]) < 0xA0))
                length = 0;
        } else if (c >= 0x80) {
            length = 0;
        }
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
    if (i < line.size())
        shown += "...";
    return shown;
}

void ReadPoints(std::istream& stream, std::vector<double>& points)
{
    if (!stream.good())
        return;
    std::string line;
    // A CR is part of the line end only when an LF followed it, that is when
    // getline stopped at a delimiter rather than at the end of the text.
    const auto readLine = [&stream, &line]() {
        if (!std::getline(stream, line))
            return false;
        if (!stream.eof() && !line.empty() && line.back() == '\r')
            line.pop_back();
        return true;
    };

    if (!readLine())
        return;
    std::int32_t remaining = 0;
    ParsePointsCount(WithoutByteOrderMark(line), remaining);
    // The count is only a promise: a damaged one must not reserve gigabytes.
    const std::size_t expected = std::size_t(std::clamp<std::int32_t>(remaining, 0, 1 << 20));
    points.reserve(points.size() + 2 * expected);

    while (stream.good() && remaining > 0) {
        --remaining;
        if (!readLine())
            break;
        if (IsIgnoredLine(line))
            continue;
        double x = 0;
        double y = 0;
        if (ScanPointLine(line, x, y) == PointFault::None) {
            points.push_back(x);
            points.push_back(y);
        }
    }
}

char* FormatPointsNumberTo(char* out, double value)
{
    return FormatNumberTo(out, value);
}

std::string FormatPointsNumber(double value)
{
    char text[kMaxPointsNumberText];
    return std::string(text, FormatNumberTo(text, value));
}

std::string PointsSaveProblem(const std::vector<double>& points)
{
    const std::size_t count = points.size() / 2;
    if (count == 0)
        return "There are no points to save";
    if (count > std::size_t(std::numeric_limits<std::int32_t>::max()))
        return "There are too many points for one points file";
    for (std::size_t i = 0; i < 2 * count; ++i)
        if (!std::isfinite(points[i]))
            return "Point " + std::to_string(i / 2 + 1) +
                   " has a coordinate that is not a finite number";
    return std::string();
}

bool WritePointsText(const std::vector<double>& points, const std::function<bool(std::string_view)>& write)
{
    constexpr std::size_t kPiece = std::size_t(1) << 20;
    const std::size_t count = points.size() / 2;
    std::string buffer;
    buffer.reserve(kPiece + 2 * kMaxPointsNumberText + 2);
    buffer += std::to_string(count);
    buffer += '\n';
    char number[kMaxPointsNumberText];
    for (std::size_t i = 0; i < count; ++i) {
        buffer.append(number, FormatNumberTo(number, points[2 * i]));
        buffer += ',';
        buffer.append(number, FormatNumberTo(number, points[2 * i + 1]));
        buffer += '\n';
        if (buffer.size() >= kPiece) {
            if (!write(buffer))
                return false;
            buffer.clear();
        }
    }
    return write(buffer);
}
