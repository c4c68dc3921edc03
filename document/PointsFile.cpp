#include "document/PointsFile.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <istream>
#include <limits>
#include <random>
#include <system_error>

#include <fcntl.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

#include "document/IntegerText.h"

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
NumberStatus ScanNumber(const char*& p, const char* end, double& value)
{
    const char* const begin = SkipBlanks(p, end);
    const char* q = begin;
    if (q != end && (*q == '+' || *q == '-'))
        ++q;
    bool mantissaDigits = false;
    bool point = false;
    bool exponent = false;
    bool exponentDigits = false;
    while (q != end) {
        const char c = *q;
        if (IsDigit(c)) {
            (exponent ? exponentDigits : mantissaDigits) = true;
            ++q;
        } else if (c == '.' && !point && !exponent) {
            point = true;
            ++q;
        } else if ((c == 'e' || c == 'E') && !exponent && mantissaDigits) {
            exponent = true;
            ++q;
            if (q != end && (*q == '+' || *q == '-'))
                ++q;
        } else {
            break;
        }
    }
    if (!mantissaDigits || (exponent && !exponentDigits))
        return NumberStatus::NotANumber;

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

// The longest "%g" text of a double: sign, 17 digits, point, "e-308".
constexpr std::size_t kMaxNumberText = 32;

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
    char shortest[kMaxNumberText];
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

    char* const last = out + kMaxNumberText;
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

bool Fail(std::string* errorMessage, std::string message)
{
    if (errorMessage)
        *errorMessage = std::move(message);
    return false;
}

bool WriteAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        size -= std::size_t(written);
    }
    return true;
}

std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

// Saving through a symbolic link replaces the file it points to, as editors
// do, rather than the link itself.
std::string ResolveTarget(const std::string& path)
{
    struct stat linkStatus {};
    if (::lstat(path.c_str(), &linkStatus) != 0 || !S_ISLNK(linkStatus.st_mode))
        return path;
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved)
        return path;  // a dangling link: replace the link
    std::string target(resolved);
    std::free(resolved);
    return target;
}

// Creates a new, empty file next to target with a name nobody else uses.
// The mode is the one a plain create would give (umask applied).
int CreateTemporaryFile(const std::string& target, std::string& temporaryPath)
{
    std::mt19937_64 generator{std::random_device{}()};
    const std::string folder = FolderOf(target);
    const std::size_t slash = target.rfind('/');
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string suffix;
        for (int i = 0; i < 8; ++i)
            suffix += kLetters[generator() % (sizeof kLetters - 1)];
        temporaryPath = (folder == "/" ? "" : folder) + "/." + name + "." + suffix + ".tmp";
        const int fd = ::open(temporaryPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

} // namespace

// ---------------------------------------------------------------------------

bool ParsePointsCount(std::string_view line, std::int32_t& count)
{
    return ScanCount(line, count) == CountFault::None;
}

bool ParsePointLine(std::string_view line, double& x, double& y)
{
    return ScanPointLine(line, x, y) == PointFault::None;
}

void PointsChecker::Feed(std::string_view piece)
{
    while (!m_rejected && !piece.empty()) {
        const void* lineFeed = std::memchr(piece.data(), '\n', piece.size());
        if (!lineFeed) {
            m_partialLine.append(piece);
            return;
        }
        const std::size_t length = std::size_t(static_cast<const char*>(lineFeed) - piece.data());
        std::string_view line;
        if (m_partialLine.empty()) {
            line = piece.substr(0, length);
        } else {
            m_partialLine.append(piece.data(), length);
            line = m_partialLine;
        }
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        CheckLine(line);
        m_partialLine.clear();
        piece.remove_prefix(length + 1);
    }
}

bool PointsChecker::Finish(PointsFileError* error)
{
    if (!m_rejected && !m_partialLine.empty()) {
        CheckLine(m_partialLine);
        m_partialLine.clear();
    }
    if (!m_rejected && m_lineNumber == 0) {
        m_lineNumber = 1;
        Reject("", "the file is empty: its first line must give the number of points");
    }
    if (m_rejected && error)
        *error = m_error;
    return !m_rejected;
}

void PointsChecker::CheckLine(std::string_view line)
{
    ++m_lineNumber;
    if (m_lineNumber == 1) {
        line = WithoutByteOrderMark(line);
        std::int32_t count = 0;
        if (line.empty())
            Reject(line, "the first line is empty: it must give the number of points");
        else if (line.front() == '#')
            Reject(line, "the first line is a comment: it must give the number of points");
        else if (const CountFault fault = ScanCount(line, count); fault == CountFault::NotANumber)
            Reject(line, "the first line does not begin with the number of points");
        else if (fault == CountFault::OutOfRange)
            Reject(line, "the number of points on the first line is out of range");
        return;
    }
    if (IsIgnoredLine(line))
        return;
    double x = 0;
    double y = 0;
    const PointFault fault = ScanPointLine(line, x, y);
    if (fault != PointFault::None)
        Reject(line, PointFaultText(fault));
}

void PointsChecker::Reject(std::string_view line, const char* reason)
{
    m_rejected = true;
    m_error.lineNumber = m_lineNumber;
    m_error.lineText.assign(line.data(), line.size());
    m_error.reason = reason;
}

bool CheckPointsText(std::string_view text, PointsFileError* error)
{
    PointsChecker checker;
    checker.Feed(text);
    return checker.Finish(error);
}

bool CheckPointsFile(const std::string& path, PointsFileError* error)
{
    const auto failure = [error](int code) {
        if (error) {
            *error = PointsFileError{};
            error->reason = code == ENODEV ? "not a regular file" : SystemText(code);
        }
        return false;
    };

    // Non-blocking so that opening a FIFO without a writer cannot hang; the
    // flag is cleared again before reading.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return failure(errno);
    struct stat status {};
    int code = 0;
    if (::fstat(fd, &status) != 0)
        code = errno;
    else if (S_ISDIR(status.st_mode))
        code = EISDIR;
    // A device such as /dev/zero would be read for ever.
    else if (!S_ISREG(status.st_mode) && !S_ISFIFO(status.st_mode))
        code = ENODEV;
    else if (::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0)
        code = errno;
    if (code != 0) {
        ::close(fd);
        return failure(code);
    }

    PointsChecker checker;
    std::vector<char> block(std::size_t(1) << 18);
    while (!checker.Rejected()) {
        const ssize_t got = ::read(fd, block.data(), block.size());
        if (got < 0) {
            if (errno == EINTR)
                continue;
            code = errno;
            ::close(fd);
            return failure(code);
        }
        if (got == 0)
            break;
        checker.Feed(std::string_view(block.data(), std::size_t(got)));
    }
    ::close(fd);
    return checker.Finish(error);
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

std::string FormatPointsNumber(double value)
{
    char text[kMaxNumberText];
    return std::string(text, FormatNumberTo(text, value));
}

bool WritePoints(const std::string& path, const std::vector<double>& points, std::string* errorMessage)
{
    const std::size_t count = points.size() / 2;
    if (count == 0)
        return Fail(errorMessage, "There are no points to save.");
    if (count > std::size_t(std::numeric_limits<std::int32_t>::max()))
        return Fail(errorMessage, "There are too many points for one points file.");
    for (std::size_t i = 0; i < 2 * count; ++i)
        if (!std::isfinite(points[i]))
            return Fail(errorMessage, "Point " + std::to_string(i / 2 + 1) +
                                          " has a coordinate that is not a finite number; nothing was saved.");
    if (path.empty())
        return Fail(errorMessage, "No file name was given.");

    const std::string target = ResolveTarget(path);
    struct stat targetStatus {};
    const bool targetExists = ::stat(target.c_str(), &targetStatus) == 0;
    if (targetExists && S_ISDIR(targetStatus.st_mode))
        return Fail(errorMessage, "Cannot save " + path + ": " + SystemText(EISDIR));
    // The rename could replace a file its owner made read-only; that is
    // taken as a wish not to have it overwritten.
    if (targetExists && ::access(target.c_str(), W_OK) != 0)
        return Fail(errorMessage, "Cannot save " + path + ": " + SystemText(errno));

    std::string temporaryPath;
    const int fd = CreateTemporaryFile(target, temporaryPath);
    if (fd < 0)
        return Fail(errorMessage, "Cannot save " + path + ": cannot create a file in " + FolderOf(target) +
                                      ": " + SystemText(errno));
    const auto abandon = [&](const char* what, int code) {
        ::close(fd);
        ::unlink(temporaryPath.c_str());
        return Fail(errorMessage, "Cannot save " + path + ": " + what + SystemText(code));
    };

    if (targetExists) {
        // Keep who may read the file. The owner is kept where we may (saving
        // as root a file that belongs to someone else); failing that is no
        // reason not to save.
        if (::fchmod(fd, targetStatus.st_mode & 07777) != 0)
            return abandon("cannot set the permissions: ", errno);
        if (::fchown(fd, targetStatus.st_uid, targetStatus.st_gid) != 0) {
            // ignored: the file then belongs to the one who saved it
        }
    }

    std::string buffer;
    buffer.reserve((std::size_t(1) << 20) + 2 * kMaxNumberText + 2);
    const auto flush = [&]() {
        const bool written = WriteAll(fd, buffer.data(), buffer.size());
        buffer.clear();
        return written;
    };
    buffer += std::to_string(count);
    buffer += '\n';
    char number[kMaxNumberText];
    for (std::size_t i = 0; i < count; ++i) {
        buffer.append(number, FormatNumberTo(number, points[2 * i]));
        buffer += ',';
        buffer.append(number, FormatNumberTo(number, points[2 * i + 1]));
        buffer += '\n';
        if (buffer.size() >= (std::size_t(1) << 20) && !flush())
            return abandon("", errno);
    }
    if (!flush())
        return abandon("", errno);
    // On disk before the rename, so that a crash leaves the old file or the
    // new one, never an empty one.
    if (::fsync(fd) != 0)
        return abandon("", errno);
    if (::close(fd) != 0) {
        const int code = errno;
        ::unlink(temporaryPath.c_str());
        return Fail(errorMessage, "Cannot save " + path + ": " + SystemText(code));
    }
    if (::rename(temporaryPath.c_str(), target.c_str()) != 0) {
        const int code = errno;
        ::unlink(temporaryPath.c_str());
        return Fail(errorMessage, "Cannot save " + path + ": " + SystemText(code));
    }
    // Make the rename itself durable; the save has succeeded either way.
    const int folder = ::open(FolderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return true;
}
