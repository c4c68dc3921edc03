#pragma once

#include <cstdint>
#include <limits>
#include <locale>
#include <sstream>
#include <string>
#include <vector>

// The rules of the points file written down once more with classic-locale
// string streams, the way one would first write them: slow, but plainly
// right. The tests and the fuzzer hold the fast reader against these.
namespace reference {

inline bool IsBlank(int c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

inline bool CountLine(const std::string& line, std::int32_t& count)
{
    std::istringstream in(line);
    in.imbue(std::locale::classic());
    int value = 0;
    if (!(in >> value))
        return false;
    count = value;
    return true;
}

inline bool PointLine(const std::string& line, double& x, double& y)
{
    std::istringstream in(line);
    in.imbue(std::locale::classic());
    if (!(in >> x))
        return false;
    const int next = in.peek();
    if (next != std::char_traits<char>::eof() && IsBlank(next)) {
        const std::streampos afterX = in.tellg();
        double value = 0;
        in >> value;
        if (!in.fail()) {
            y = value;
            return true;
        }
        // Extraction gives the largest double when the number overflowed
        // and 0 when there was none: an overflowing y is refused.
        if (value == std::numeric_limits<double>::max() || value == -std::numeric_limits<double>::max())
            return false;
        in.clear();
        in.seekg(afterX);
    }
    char separator = 0;
    return bool(in >> separator >> y);
}

struct Outcome {
    std::int64_t rejectedLine = 0;  // 0: accepted
    std::vector<double> points;     // what reading loads, when accepted
};

// maxLine: a line (without its line end) longer than this is refused.
inline Outcome CheckAndRead(const std::string& text,
                            std::size_t maxLine = std::numeric_limits<std::size_t>::max())
{
    std::istringstream in(text);
    std::string line;
    std::int64_t lineNumber = 0;
    std::int32_t count = 0;
    Outcome outcome;
    while (std::getline(in, line)) {
        if (!in.eof() && !line.empty() && line.back() == '\r')
            line.pop_back();
        ++lineNumber;
        if (line.size() > maxLine)
            return {lineNumber, {}};
        if (lineNumber == 1) {
            if (line.compare(0, 3, "\xEF\xBB\xBF") == 0)
                line.erase(0, 3);
            if (line.empty() || line[0] == '#' || !CountLine(line, count))
                return {1, {}};
            continue;
        }
        if (line.empty() || line[0] == '#')
            continue;
        double x = 0;
        double y = 0;
        if (!PointLine(line, x, y))
            return {lineNumber, {}};
        if (lineNumber - 1 <= count) {
            outcome.points.push_back(x);
            outcome.points.push_back(y);
        }
    }
    if (lineNumber == 0)
        return {1, {}};
    return outcome;
}

} // namespace reference
