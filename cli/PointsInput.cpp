#include "cli/PointsInput.h"

#include <iostream>
#include <istream>

#include <unistd.h>

PointsInput LoadPointsInput(const std::string& file, std::istream& standardInput, const PointsReadOptions& options)
{
    const bool fromInput = file == "-";
    const std::string name = fromInput ? std::string("standard input") : file;
    // The process's own standard input is read from its descriptor, in
    // blocks as large as a file's and with its size when it is one.
    PointsRead read = !fromInput                       ? LoadPointsFile(file, options)
                      : &standardInput == &std::cin ? LoadPointsFromDescriptor(STDIN_FILENO, options)
                                                     : LoadPointsFromStream(standardInput, options);

    PointsInput input;
    if (!read.warning.empty())
        input.warning = name + ": " + read.warning;
    switch (read.status) {
    case PointsReadStatus::Loaded:
        input.loaded = true;
        input.points = std::move(read.points);
        break;
    case PointsReadStatus::Rejected:
        input.error = name + ": not a points file: " + RejectedLineText(read.error);
        break;
    case PointsReadStatus::CannotRead:
        input.error = name + ": cannot read the file: " + read.error.reason;
        break;
    case PointsReadStatus::Cancelled:
        input.error = name + ": reading was stopped";
        break;
    }
    return input;
}
