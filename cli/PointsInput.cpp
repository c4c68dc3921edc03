/*
 * Opens one input, a named file or standard input, puts its fstat data before the caller's
 * admission check, and turns what the points reader or the list reader returns into a PointsInput.
 * LoadPointsInput takes points files and LoadPointListInput takes delimited lists; both send "-"
 * to a standard input branch and put the input's name before the error text. That branch reads the
 * process's own descriptor when the stream passed is std::cin, and otherwise the stream itself,
 * for which admission is not asked.
 */
#include "cli/PointsInput.h"

#include "document/PointListFile.h"

#include <cerrno>
#include <iostream>
#include <istream>
#include <memory>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Takes the error by value: callers pass errno itself, which is copied before building the message
// can disturb it.
PointsRead CannotRead(int error)
{
    PointsRead read;
    read.status = PointsReadStatus::CannotRead;
    read.error.reason = std::generic_category().message(error);
    return read;
}

// Opens `path` as the points library does, without blocking on a named pipe
// that has no writer yet, and asks `admit` before reading a byte of it.
PointsRead LoadNamedFile(const std::string& path, const PointsReadOptions& options, const InputAdmission& admit,
                         std::string& refusal)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return CannotRead(errno);
    struct stat status {};
    PointsRead read;
    if (::fstat(fd, &status) != 0) {
        // The message is made here, before the ::close below can set errno anew.
        read = CannotRead(errno);
    } else if (admit && !(refusal = admit(status)).empty()) {
        // The reason stays empty: the refusal text, handed back through the reference, is what
        // LoadPointsInput reports.
        read.status = PointsReadStatus::CannotRead;
    } else if (S_ISDIR(status.st_mode)) {
        // Opening a directory read-only succeeds, so it is turned away here, with the system's own
        // words for EISDIR.
        read = CannotRead(EISDIR);
    } else if (S_ISFIFO(status.st_mode)) {
        read = LoadPointsFromDescriptor(fd, options);
    } else if (!S_ISREG(status.st_mode)) {
        // A device such as /dev/zero or a terminal is not a file to open.
        read.status = PointsReadStatus::CannotRead;
        read.error.reason = "not a regular file";
    } else {
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
        read = LoadPointsFromDescriptor(fd, options);
    }
    ::close(fd);
    return read;
}

PointsRead LoadStandardInput(std::istream& standardInput, const PointsReadOptions& options,
                             const InputAdmission& admit, std::string& refusal)
{
    // The process's own standard input is read from its descriptor, in
    // blocks as large as a file's and with its size when it is one.
    if (&standardInput != &std::cin)
        return LoadPointsFromStream(standardInput, options);
    struct stat status {};
    // If fstat fails, standard input is read without asking admission, whereas a named file is
    // given up at that point.
    if (admit && ::fstat(STDIN_FILENO, &status) == 0 && !(refusal = admit(status)).empty()) {
        PointsRead read;
        read.status = PointsReadStatus::CannotRead;
        return read;
    }
    return LoadPointsFromDescriptor(STDIN_FILENO, options);
}

// The list's points, or why there are none, naming the input.
PointsInput ListInput(const std::string& name, PointListResult list)
{
    PointsInput input;
    if (list.failed) {
        input.error = name + ": not a list of points: " + RejectedLineText(list.error);
        return input;
    }
    input.loaded = true;
    input.points = std::move(list.points);
    // A negative column index means the list had no such column. The flags tell that apart from a
    // list that has the column but no points, where the vectors are empty as well.
    input.hasHeights = list.zColumn >= 0;
    input.hasGroups = list.groupColumn >= 0;
    input.heights = std::move(list.heights);
    input.groups = std::move(list.groups);
    input.groupNames = std::move(list.groupNames);
    input.data = std::move(list.data);
    return input;
}

PointsInput StandardInputList(std::istream& standardInput, const PointListOptions& options,
                              const InputAdmission& admit)
{
    const std::string name = InputName("-");
    PointListReader reader(options);
    std::unique_ptr<char[]> block(new char[1 << 20]);
    if (&standardInput != &std::cin) {
        // The last, partly filled block sets the stream's fail state but still has a count, so the
        // loop tests gcount and not the stream. An input of 1.5 MiB gives 1048576 bytes, then
        // 524288, then 0, which ends it.
        while (!reader.Failed() && standardInput.read(block.get(), 1 << 20).gcount() > 0)
            reader.Feed(std::string_view(block.get(), std::size_t(standardInput.gcount())));
        return ListInput(name, reader.Finish());
    }
    struct stat status {};
    PointsInput input;
    if (::fstat(STDIN_FILENO, &status) == 0 && admit) {
        const std::string refusal = admit(status);
        if (!refusal.empty()) {
            input.error = name + ": " + refusal;
            return input;
        }
    }
    while (!reader.Failed()) {
        const ssize_t count = ::read(STDIN_FILENO, block.get(), 1 << 20);
        // A signal may interrupt the read before a byte arrives; that is no failure, and the same
        // block is asked for again.
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0) {
            input.error = name + ": cannot read the file: " + std::generic_category().message(errno);
            return input;
        }
        if (count == 0)
            break;
        // A pipe may deliver less than a full block, so only `count` bytes are valid, and a line
        // may be split between two calls.
        reader.Feed(std::string_view(block.get(), std::size_t(count)));
    }
    return ListInput(name, reader.Finish());
}

} // namespace

PointsInput LoadPointListInput(const std::string& file, std::istream& standardInput,
                               const PointListOptions& options, const InputAdmission& admit)
{
    if (file == "-")
        return StandardInputList(standardInput, options, admit);
    const std::string name = InputName(file);
    PointsInput input;
    PointListFile list;
    std::string reason;
    if (!list.Open(file, &reason)) {
        input.error = name + ": cannot read the file: " + reason;
        return input;
    }
    struct stat status {};
    // Asks about the descriptor already open, so the answer concerns the very file read below even
    // if the path is replaced meanwhile.
    if (admit && ::fstat(list.Descriptor(), &status) == 0) {
        const std::string refusal = admit(status);
        if (!refusal.empty()) {
            input.error = name + ": " + refusal;
            return input;
        }
    }
    PointListReader reader(options);
    if (list.ReadInto(reader, {}, &reason) != PointListFile::ReadStatus::Read) {
        input.error = name + ": cannot read the file: " + reason;
        return input;
    }
    return ListInput(name, reader.Finish());
}

std::string InputName(const std::string& file)
{
    return file == "-" ? std::string("standard input") : file;
}

PointsInput LoadPointsInput(const std::string& file, std::istream& standardInput, const PointsReadOptions& options,
                            const InputAdmission& admit)
{
    const std::string name = InputName(file);
    std::string refusal;
    PointsRead read = file == "-" ? LoadStandardInput(standardInput, options, admit, refusal)
                                  : LoadNamedFile(file, options, admit, refusal);

    PointsInput input;
    if (!read.warning.empty())
        input.warning = name + ": " + read.warning;
    // Comes before the status: a refused input also carries CannotRead, but with no reason, and
    // its message would end at the colon.
    if (!refusal.empty()) {
        input.error = name + ": " + refusal;
        return input;
    }
    switch (read.status) {
    case PointsReadStatus::Loaded:
        input.loaded = true;
        input.points = std::move(read.points);
        input.data = std::move(read.data);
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
