#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "document/PointsFile.h"

// The points of one input of halvemorrin-fit.
struct PointsInput {
    bool loaded = false;
    std::vector<double> points;
    // When not loaded: one line that names the file ("standard input" for
    // "-") and says why, for a rejected file with the number and text of the
    // first bad line: "survey.txt: not a points file: line 4: ...".
    std::string error;
    // A note for an odd file (old Mac line ends), naming the file; or empty.
    std::string warning;
};

// Reads the points file `file`, or `standardInput` when the file is "-",
// once, checking every line as the program does when it opens a file. A
// named pipe (`<(command)`) is read until its writer closes it.
PointsInput LoadPointsInput(const std::string& file, std::istream& standardInput,
                            const PointsReadOptions& options = {});
