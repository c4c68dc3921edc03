// libFuzzer target for plain point lists (Import points, Paste): whatever
// the bytes, the reader must not crash or hang, and the text read whole and
// fed in small pieces (their sizes taken from the input) must give the same
// points, the same settled choices and the same verdict and bad line. Every
// point read is finite.
//
// The input's first byte picks the options, the next eight the piece sizes;
// the rest is the text.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "document/PointList.h"

namespace {

void Require(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "point list fuzzer: %s\n", what);
        std::abort();
    }
}

bool SameBits(const std::vector<double>& a, const std::vector<double>& b)
{
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
}

void RequireSame(const PointListResult& whole, const PointListResult& pieces)
{
    Require(SameBits(whole.points, pieces.points), "points differ");
    Require(whole.headerLine == pieces.headerLine, "header line differs");
    Require(whole.failed == pieces.failed, "verdict differs");
    Require(whole.separator == pieces.separator, "separator differs");
    Require(whole.decimal == pieces.decimal, "decimal mark differs");
    Require(whole.error.lineNumber == pieces.error.lineNumber, "bad line number differs");
    Require(whole.error.reason == pieces.error.reason, "reason differs");
    Require(whole.error.lineText == pieces.error.lineText, "bad line text differs");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    PointListOptions options;
    options.separator = PointListSeparator(data[0] % 5);
    options.decimal = PointListDecimal((data[0] / 5) % 3);
    std::uint8_t sizes[8] = {1, 2, 3, 5, 7, 11, 13, 64};
    const std::size_t header = std::min<std::size_t>(size, 9);
    for (std::size_t i = 1; i < header; ++i)
        sizes[i - 1] = std::uint8_t(data[i] % 32 + 1);
    const std::string_view text(reinterpret_cast<const char*>(data) + header, size - header);

    const PointListResult whole = ReadPointList(text, options);
    for (std::size_t i = 0; i < whole.points.size(); ++i)
        Require(std::isfinite(whole.points[i]), "a point is not finite");
    Require(whole.points.size() % 2 == 0, "an x without its y");
    Require(!whole.failed || whole.error.lineNumber > 0, "a bad line without a number");
    Require(whole.error.lineText.size() <= PointListReader::kMaxLineLength, "a bad line held whole");

    PointListReader reader(options);
    std::size_t at = 0;
    for (std::size_t piece = 0; at < text.size(); ++piece) {
        const std::size_t length = std::min<std::size_t>(sizes[piece % 8], text.size() - at);
        reader.Feed(text.substr(at, length));
        at += length;
    }
    RequireSame(whole, reader.Finish());
    return 0;
}
