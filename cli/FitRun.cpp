#include "cli/FitRun.h"

std::string FailureLine(const std::vector<std::string>& lines)
{
    static const std::string kPrefix = "No solution.";
    for (auto it = lines.rbegin(); it != lines.rend(); ++it)
        if (it->compare(0, kPrefix.size(), kPrefix) == 0)
            return *it;
    return std::string();
}

const std::vector<std::string>& UnknownNames(FitShape shape)
{
    static const std::vector<std::string> line = {"Line gradient", "Y-intercept"};
    static const std::vector<std::string> circle = {"Centre X", "Centre Y", "Circle radius"};
    static const std::vector<std::string> ellipse = {"Centre X", "Centre Y", "Major axis", "Minor axis",
                                                     "Ellipse rotation (radians)"};
    static const std::vector<std::string> none;
    switch (shape) {
    case Line:
        return line;
    case Circle:
        return circle;
    case Ellipse:
        return ellipse;
    }
    return none;
}
