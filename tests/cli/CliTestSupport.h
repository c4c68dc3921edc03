#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "cli/FitCommand.h"
#include "document/TestPoints.h"
#include "tests/document/PointsTestSupport.h"

// One in-process run of halvemorrin-fit.
struct CommandRun {
    int status = -1;
    std::string out;
    std::string err;
};

inline CommandRun RunCommand(const std::vector<std::string>& arguments, const std::string& input = "")
{
    std::istringstream in(input);
    std::ostringstream out;
    std::ostringstream err;
    CommandRun run;
    run.status = RunFitCommand(arguments, in, out, err);
    run.out = out.str();
    run.err = err.str();
    return run;
}

// Points-file text from a generator with a fixed seed.
inline std::string GeneratedText(TestPoints&& generator, int count, double error, std::uint32_t seed)
{
    generator.randomError = error;
    generator.SetSeed(seed);
    std::ostringstream text;
    generator.Generate(count, text);
    return text.str();
}

// Points-file text of the given points, "x,y" per line.
inline std::string PointsText(const std::vector<double>& points)
{
    std::string text = std::to_string(points.size() / 2) + "\n";
    for (std::size_t i = 0; i + 1 < points.size(); i += 2)
        text += FormatPointsNumber(points[i]) + "," + FormatPointsNumber(points[i + 1]) + "\n";
    return text;
}

inline std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}
