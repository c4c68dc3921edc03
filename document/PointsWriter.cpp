#include "document/PointsFile.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <system_error>

namespace {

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

} // namespace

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

bool WritePointsText(const std::vector<double>& points, const PointData& data,
                     const std::function<bool(std::string_view)>& write)
{
    // Only x and y are written so far.
    (void)data;
    return WritePointsText(points, write);
}
