#pragma once

#include <iosfwd>
#include <string>
#include <vector>

// The exit statuses of halvemorrin-fit.
enum ExitStatus : int {
    kExitSolved = 0,      // a solution (or, for --generate, the points written)
    kExitNoSolution = 1,  // the report ends in "No solution."
    kExitFailure = 2,     // a usage error, or a file that cannot be read or
                          // written or is not a points file
};

// All of halvemorrin-fit: runs the command the arguments (without the
// program name) ask for, reading standard input from `input` and writing
// to `output` and `errors`, and returns the exit status. Messages on
// `errors` begin with "halvemorrin-fit: " and name the file concerned.
int RunFitCommand(const std::vector<std::string>& arguments, std::istream& input, std::ostream& output,
                  std::ostream& errors);
