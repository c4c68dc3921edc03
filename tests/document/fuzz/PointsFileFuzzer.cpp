// libFuzzer target for the points file: whatever the bytes, the check and the
// reader must not crash or hang, and must agree with the reference rules
// (tests/document/PointsReference.h), which read with classic-locale string
// streams. In particular every text the check accepts reads without error.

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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);

    PointsFileError error;
    const bool accepted = CheckPointsText(text, &error);
    const reference::Outcome expected = reference::CheckAndRead(text);
    Require(accepted == (expected.rejectedLine == 0), "verdict differs from the reference");
    Require(accepted || error.lineNumber == expected.rejectedLine, "rejected line differs from the reference");
    Require(accepted || !error.reason.empty(), "rejection without a reason");

    // The same text in pieces, as a file is read in blocks.
    const std::size_t pieceSize = size == 0 ? 1 : std::size_t(data[0] % 13) + 1;
    PointsChecker checker;
    for (std::size_t at = 0; at < size; at += pieceSize)
        checker.Feed(std::string_view(text).substr(at, pieceSize));
    PointsFileError pieceError;
    Require(checker.Finish(&pieceError) == accepted, "verdict depends on the pieces");
    Require(pieceError.lineNumber == error.lineNumber && pieceError.lineText == error.lineText,
            "rejected line depends on the pieces");

    // Reading never fails on accepted text: every counted point loads, and
    // loads as the reference reads it. Saved again, every value comes back.
    std::istringstream in(text);
    std::vector<double> points;
    ReadPoints(in, points);
    if (accepted) {
        Require(points.size() == expected.points.size(), "read a different number of points");
        for (std::size_t i = 0; i < points.size(); ++i) {
            Require(SameBits(points[i], expected.points[i]), "read a different value");
            double x = 0;
            double y = 0;
            Require(ParsePointLine(FormatPointsNumber(points[i]) + "," + FormatPointsNumber(-points[i]), x, y) &&
                        SameBits(x, points[i]) && SameBits(y, -points[i]),
                    "written number does not read back the same");
        }
    }

    CompareLines(text);
    CompareNumberForms(data, size);
    return 0;
}
