#pragma once

#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

// Loads the points of the points file `file`, or of `standardInput` when
// the file is "-", after checking the whole text as the program does before
// it opens a file. A named pipe is read once and checked from memory, so
// that `halvemorrin-fit <(command)` works.
//
// False when the file cannot be read or is not a points file; `error` then
// says so in one line that names the file ("standard input" for "-") and,
// for a rejected file, the number and text of the first bad line.
bool LoadPoints(const std::string& file, std::istream& standardInput, std::vector<double>& points,
                std::string& error);

// A line of a file for a message on a terminal: at most 80 characters,
// "..." when cut; control characters and bytes that are not UTF-8 are shown
// as \xHH, so that a damaged file cannot garble the terminal.
std::string ShownLine(std::string_view line);
