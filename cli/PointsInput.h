#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "document/PointList.h"
#include "document/PointsFile.h"
#include "engine/PointData.h"

// The points of one input of halvemorrin-fit.
struct PointsInput {
    bool loaded = false;
    std::vector<double> points;
    // What the points carry beside x and y, in the order of the points: a
    // list's columns (id, s, sx, sy, sxy, rxy, group, use) when it was read
    // with PointListOptions::pointData, a points file's declared columns;
    // empty without them.
    PointData data;
    // When not loaded: one line that names the file ("standard input" for
    // "-") and says why, for a rejected file with the number and text of the
    // first bad line: "survey.txt: not a points file: line 4: ...".
    std::string error;
    // A note for an odd file (old Mac line ends), naming the file; or empty.
    std::string warning;
    // A list read with keepHeightAndGroup: whether it had a height and a
    // group column, and what they held (PointListResult's).
    bool hasHeights = false;
    bool hasGroups = false;
    std::vector<double> heights;
    std::vector<std::uint32_t> groups;
    std::vector<std::string> groupNames;
};

// Asked once the input is open, with what fstat says of it: empty to read
// it, or why it is not read (without the file's name). A named pipe given
// twice is one stream, and two readers would each get part of it.
using InputAdmission = std::function<std::string(const struct stat&)>;

// Reads the points file `file`, or `standardInput` when the file is "-",
// once, checking every line as the program does when it opens a file. A
// named pipe (`<(command)`) is read until its writer closes it; a directory
// or a device is refused without being read.
PointsInput LoadPointsInput(const std::string& file, std::istream& standardInput,
                            const PointsReadOptions& options = {}, const InputAdmission& admit = {});

// Reads `file`, or `standardInput` when the file is "-", as a plain list of
// points (delimited columns, a heading row that names them, no count line)
// as the window's Import reads it, with the same admission and refusals as
// LoadPointsInput.
PointsInput LoadPointListInput(const std::string& file, std::istream& standardInput,
                               const PointListOptions& options, const InputAdmission& admit = {});

// The name an input goes by in messages and headers.
std::string InputName(const std::string& file);
