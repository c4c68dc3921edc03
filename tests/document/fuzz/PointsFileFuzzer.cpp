// libFuzzer target for the points file: whatever the bytes, the loader must
// not crash or hang, and must agree with the reference rules
// (tests/document/PointsReference.h), which read with classic-locale string
// streams; sequential, parallel over tiny chunks and fed in pieces it must
// give the same result. In particular every text it accepts loads without
// loss. A text with a columns line is held to the loader's own reads, its
// points and what they carry the same however it is read.

#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "document/PointsFile.h"
#include "tests/document/PointsReference.h"

namespace {

void Require(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "points fuzzer: %s\n", what);
        std::abort();
    }
}

bool SameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Line by line, including lines after the first rejected one, so that a
// difference anywhere in a long text shows.
void CompareLines(const std::string& text)
{
    std::istringstream in(text);
    std::string line;
    bool first = true;
    while (std::getline(in, line)) {
        if (!in.eof() && !line.empty() && line.back() == '\r')
            line.pop_back();
        if (first) {
            first = false;
            std::int32_t count = 0;
            std::int32_t expected = 0;
            const bool parsed = ParsePointsCount(line, count);
            Require(parsed == reference::CountLine(line, expected), "count line verdict differs");
            Require(!parsed || count == expected, "count differs");
        }
        double x = 0;
        double y = 0;
        double expectedX = 0;
        double expectedY = 0;
        const bool parsed = ParsePointLine(line, x, y);
        Require(parsed == reference::PointLine(line, expectedX, expectedY), "point line verdict differs");
        Require(!parsed || (SameBits(x, expectedX) && SameBits(y, expectedY)), "point differs");
        Require(!parsed || (std::isfinite(x) && std::isfinite(y)), "point not finite");
    }
}

// The writer's number form by its definition: the smallest "%.Pg", P from 6
// to 17, that reads back.
std::string ShortestPrintf(double value)
{
    char text[64];
    for (int precision = 6; precision <= 17; ++precision) {
        std::snprintf(text, sizeof text, "%.*g", precision, value);
        if (std::strtod(text, nullptr) == value)
            break;
    }
    return text;
}

// The first bytes taken as doubles, for the number writer.
void CompareNumberForms(const std::uint8_t* data, std::size_t size)
{
    for (std::size_t at = 0; at + 8 <= size && at < 32; at += 8) {
        double value = 0;
        std::memcpy(&value, data + at, sizeof value);
        if (std::isfinite(value))
            Require(FormatPointsNumber(value) == ShortestPrintf(value), "number form differs from %g");
    }
}

// One read of the text through the program's loader.
PointsRead Load(const std::string& text, int threads, std::size_t minChunk, std::size_t maxLine)
{
    PointsReadOptions options;
    options.threads = threads;
    options.minChunkBytes = minChunk;
    options.maxLineLength = maxLine;
    return LoadPointsFromText(text, options);
}

// Whether a comment line before the first point line declares columns
// ("#", blanks, "columns" in any case, blanks, ":"): the reference rules know
// only x and y, so such a text is compared among the loader's own reads.
bool DeclaresColumns(const std::string& text)
{
    std::istringstream in(text);
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
        if (line.empty() || line == "\r")
            continue;
        if (line[0] != '#')
            return false;
        std::size_t at = line.find_first_not_of(" \t\v\f\r\n", 1);
        if (at == std::string::npos || line.size() - at < 7)
            continue;
        std::string word = line.substr(at, 7);
        for (char& c : word)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        at = line.find_first_not_of(" \t\v\f\r\n", at + 7);
        if (word == "columns" && at != std::string::npos && line[at] == ':')
            return true;
    }
    return false;
}

bool SameData(const PointData& a, const PointData& b)
{
    const auto sameValues = [](const std::vector<double>& u, const std::vector<double>& v) {
        if (u.size() != v.size())
            return false;
        for (std::size_t i = 0; i < u.size(); ++i)
            if (!SameBits(u[i], v[i]))
                return false;
        return true;
    };
    return a.ids == b.ids && a.groups == b.groups && a.used == b.used &&
           sameValues(a.precision.sx, b.precision.sx) && sameValues(a.precision.sy, b.precision.sy) &&
           sameValues(a.precision.sxy, b.precision.sxy);
}

void RequireSameRead(const PointsRead& a, const PointsRead& b, const char* what)
{
    Require(SameData(a.data, b.data), what);
    Require(a.status == b.status, what);
    Require(a.error.lineNumber == b.error.lineNumber && a.error.lineText == b.error.lineText &&
                a.error.reason == b.error.reason,
            what);
    Require(a.warning == b.warning, what);
    Require(a.points.size() == b.points.size(), what);
    for (std::size_t i = 0; i < a.points.size(); ++i)
        Require(SameBits(a.points[i], b.points[i]), what);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);

    // The loader, sequential, against the reference.
    const PointsRead read = Load(text, 1, 1 << 16, kMaxPointsLineLength);
    const bool declared = DeclaresColumns(text);
    const reference::Outcome expected = declared ? reference::Outcome{} : reference::CheckAndRead(text);
    const bool accepted = read.status == PointsReadStatus::Loaded;
    Require(read.status == PointsReadStatus::Loaded || read.status == PointsReadStatus::Rejected,
            "text neither loaded nor rejected");
    Require(declared || accepted == (expected.rejectedLine == 0), "verdict differs from the reference");
    Require(declared || accepted || read.error.lineNumber == expected.rejectedLine,
            "rejected line differs from the reference");
    Require(declared || read.data.Empty(), "data without a columns line");
    Require(accepted || read.data.Empty(), "a rejected text kept data");
    Require(accepted || !read.error.reason.empty(), "rejection without a reason");
    Require(accepted || read.points.empty(), "a rejected text kept points");

    // Every text the check accepts reads without loss, as the reference
    // reads it; saved again, every value comes back.
    if (accepted && !declared) {
        Require(read.points.size() == expected.points.size(), "read a different number of points");
        for (std::size_t i = 0; i < read.points.size(); ++i) {
            Require(SameBits(read.points[i], expected.points[i]), "read a different value");
            double x = 0;
            double y = 0;
            Require(ParsePointLine(FormatPointsNumber(read.points[i]) + "," + FormatPointsNumber(-read.points[i]), x,
                                   y) &&
                        SameBits(x, read.points[i]) && SameBits(y, -read.points[i]),
                    "written number does not read back the same");
        }
    }

    // In parallel over chunks as small as a byte, the same result.
    const std::size_t chunk = size == 0 ? 1 : std::size_t(data[0] % 7) + 1;
    RequireSameRead(read, Load(text, 3, chunk, kMaxPointsLineLength), "parallel read differs from sequential");

    // The same text in pieces, as a file is read in blocks.
    const std::size_t pieceSize = size == 0 ? 1 : std::size_t(data[size - 1] % 13) + 1;
    PointsReadOptions options;
    options.threads = 2;
    options.minChunkBytes = 1;
    PointsReader reader(options);
    for (std::size_t at = 0; at < size; at += pieceSize)
        reader.Feed(std::string_view(text).substr(at, pieceSize));
    Require(reader.Finish() == accepted, "verdict depends on the pieces");
    Require(reader.Error().lineNumber == read.error.lineNumber && reader.Error().lineText == read.error.lineText,
            "rejected line depends on the pieces");
    Require(!accepted || reader.Points() == read.points, "points depend on the pieces");
    Require(!accepted || SameData(reader.Data(), read.data), "data depends on the pieces");

    // A short line limit: the first line beyond it is refused, unless an
    // earlier line was.
    const std::size_t limit = size == 0 ? 0 : std::size_t(data[0] % 61);
    const PointsRead limited = Load(text, 2, chunk, limit);
    if (!declared) {
        const reference::Outcome expectedLimited = reference::CheckAndRead(text, limit);
        Require((limited.status == PointsReadStatus::Loaded) == (expectedLimited.rejectedLine == 0),
                "verdict with a line limit differs from the reference");
        Require(limited.status == PointsReadStatus::Loaded ||
                    limited.error.lineNumber == expectedLimited.rejectedLine,
                "rejected line with a line limit differs from the reference");
    }

    // The stream reader ReadPoints, given the same text, loads the same points.
    std::istringstream in(text);
    std::vector<double> points;
    ReadPoints(in, points);
    if (accepted) {
        Require(points.size() == read.points.size(), "ReadPoints read a different number of points");
        for (std::size_t i = 0; i < points.size(); ++i)
            Require(SameBits(points[i], read.points[i]), "ReadPoints read a different value");
    }

    CompareLines(text);
    CompareNumberForms(data, size);
    return 0;
}
