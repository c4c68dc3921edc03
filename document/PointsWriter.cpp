#include "document/PointsFile.h"
#include "document/PointDataColumns.h"

#include <algorithm>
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

namespace {

// Whether the names are only the points' numbers from 1 in order, which is
// what a point without a name is called anyway.
bool OnlyNumbers(const std::vector<std::string>& ids)
{
    for (std::size_t i = 0; i < ids.size(); ++i)
        if (ids[i] != std::to_string(i + 1))
            return false;
    return true;
}

bool HasData(const PointData& data)
{
    const bool anyUnused = std::any_of(data.used.begin(), data.used.end(), [](std::uint8_t u) { return u == 0; });
    return !data.precision.Empty() || !data.groups.empty() || anyUnused ||
           (!data.ids.empty() && !OnlyNumbers(data.ids));
}

// A name as the reader takes it back: bare when it holds nothing that ends a
// field, else in double quotes with each quote doubled.
void AppendText(std::string& out, const std::string& text)
{
    const bool bare = !text.empty() && text.front() != '"' &&
                      text.find_first_of(" \t\v\f\r\n,\"") == std::string::npos;
    if (bare) {
        out += text;
        return;
    }
    out += '"';
    for (const char c : text) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
}

// The most bytes a name or a group may have in a file: far beyond any
// field book's, and well inside the longest line the reader takes.
constexpr std::size_t kMaxSavedText = 4096;

std::string TextProblem(const std::vector<std::string>& texts, const char* what)
{
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (texts[i].find_first_of("\r\n") != std::string::npos)
            return "The " + std::string(what) + " of point " + std::to_string(i + 1) +
                   " holds a line break, which a points file cannot keep";
        if (HasControlCharacter(texts[i]))
            return "The " + std::string(what) + " of point " + std::to_string(i + 1) +
                   " holds a control character, which a points file does not keep";
        if (texts[i].size() > kMaxSavedText)
            return "The " + std::string(what) + " of point " + std::to_string(i + 1) + " is longer than " +
                   std::to_string(kMaxSavedText) + " bytes";
    }
    return std::string();
}

} // namespace

std::string PointsSaveProblem(const std::vector<double>& points, const PointData& data)
{
    std::string problem = PointsSaveProblem(points);
    if (!problem.empty())
        return problem;
    const std::size_t count = points.size() / 2;
    const auto wrong = [count](std::size_t size) { return size != 0 && size != count; };
    const PointPrecision& p = data.precision;
    if (wrong(data.ids.size()) || wrong(data.groups.size()) || wrong(data.used.size()) || wrong(p.sx.size()) ||
        wrong(p.sxy.size()) || p.sx.size() != p.sy.size() || (p.sx.empty() && !p.sxy.empty()))
        return "What the points carry beside x and y does not have one entry per point";
    for (const std::vector<double>* values : {&p.sx, &p.sy, &p.sxy})
        for (std::size_t i = 0; i < values->size(); ++i)
            if (!std::isfinite((*values)[i]))
                return "Point " + std::to_string(i + 1) + " has a precision that is not a finite number";
    problem = TextProblem(data.ids, "name");
    return problem.empty() ? TextProblem(data.groups, "group") : problem;
}

bool WritePointsText(const std::vector<double>& points, const PointData& data,
                     const std::function<bool(std::string_view)>& write)
{
    if (!HasData(data))
        return WritePointsText(points, write);
    if (!PointsSaveProblem(points, data).empty())
        return false;
    const std::size_t count = points.size() / 2;
    const bool ids = !data.ids.empty() && !OnlyNumbers(data.ids);
    const bool precision = !data.precision.Empty();
    const bool covariance = !data.precision.sxy.empty();
    const bool groups = !data.groups.empty();
    const bool used = !data.used.empty();

    constexpr std::size_t kPiece = std::size_t(1) << 20;
    std::string buffer;
    buffer.reserve(kPiece + 2 * kMaxSavedText + 8 * kMaxPointsNumberText);
    // The columns line is one of the counted lines.
    buffer += std::to_string(count + 1);
    buffer += "\n# columns: x y";
    buffer += ids ? " id" : "";
    buffer += precision ? " sx sy" : "";
    buffer += covariance ? " sxy" : "";
    buffer += groups ? " group" : "";
    buffer += used ? " use" : "";
    buffer += '\n';
    char number[kMaxPointsNumberText];
    const auto appendNumber = [&](double value) {
        buffer += ',';
        buffer.append(number, FormatNumberTo(number, value));
    };
    for (std::size_t i = 0; i < count; ++i) {
        buffer.append(number, FormatNumberTo(number, points[2 * i]));
        appendNumber(points[2 * i + 1]);
        if (ids) {
            buffer += ',';
            AppendText(buffer, data.ids[i]);
        }
        if (precision) {
            appendNumber(data.precision.sx[i]);
            appendNumber(data.precision.sy[i]);
        }
        if (covariance)
            appendNumber(data.precision.sxy[i]);
        if (groups) {
            buffer += ',';
            AppendText(buffer, data.groups[i]);
        }
        if (used)
            buffer += data.used[i] != 0 ? ",1" : ",0";
        buffer += '\n';
        if (buffer.size() >= kPiece) {
            if (!write(buffer))
                return false;
            buffer.clear();
        }
    }
    return write(buffer);
}
