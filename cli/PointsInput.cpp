#include "cli/PointsInput.h"

#include <cerrno>
#include <fstream>
#include <istream>
#include <streambuf>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "document/PointsFile.h"

namespace {

// An input stream's buffer over text already in memory, without a copy.
class TextBuffer : public std::streambuf {
public:
    explicit TextBuffer(std::string& text)
    {
        char* const begin = text.data();
        setg(begin, begin, begin + text.size());
    }
};

std::string SystemText(int code)
{
    return std::generic_category().message(code);
}

std::string CannotRead(const std::string& name, const std::string& reason)
{
    return name + ": cannot read the file: " + reason;
}

std::string Rejected(const std::string& name, const PointsFileError& fault)
{
    std::string message =
        name + ": not a points file: line " + std::to_string(fault.lineNumber) + ": " + fault.reason;
    if (!fault.lineText.empty())
        message += ": \"" + ShownLine(fault.lineText) + "\"";
    return message;
}

bool ReadAll(std::istream& stream, std::string& text)
{
    char block[1 << 16];
    while (stream.read(block, sizeof block) || stream.gcount() > 0)
        text.append(block, std::size_t(stream.gcount()));
    return !stream.bad();
}

bool ReadAll(int fd, std::string& text, int& code)
{
    char block[1 << 16];
    for (;;) {
        const ssize_t got = ::read(fd, block, sizeof block);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            code = errno;
            return false;
        }
        if (got == 0)
            return true;
        text.append(block, std::size_t(got));
    }
}

// Checks text from memory and loads it.
bool LoadText(const std::string& name, std::string& text, std::vector<double>& points, std::string& error)
{
    PointsFileError fault;
    if (!CheckPointsText(text, &fault)) {
        error = Rejected(name, fault);
        return false;
    }
    TextBuffer buffer(text);
    std::istream stream(&buffer);
    ReadPoints(stream, points);
    return true;
}

} // namespace

bool LoadPoints(const std::string& file, std::istream& standardInput, std::vector<double>& points,
                std::string& error)
{
    points.clear();
    if (file == "-") {
        const std::string name = "standard input";
        std::string text;
        if (!ReadAll(standardInput, text)) {
            error = CannotRead(name, "a read error occurred");
            return false;
        }
        return LoadText(name, text, points, error);
    }

    struct stat status {};
    if (::stat(file.c_str(), &status) == 0 && S_ISFIFO(status.st_mode)) {
        // A pipe can be read only once: keep its text for the load.
        const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            error = CannotRead(file, SystemText(errno));
            return false;
        }
        std::string text;
        int code = 0;
        const bool read = ReadAll(fd, text, code);
        ::close(fd);
        if (!read) {
            error = CannotRead(file, SystemText(code));
            return false;
        }
        return LoadText(file, text, points, error);
    }

    // A regular file goes the program's own way: checked as it is read,
    // then read again to load, never all of it in memory.
    PointsFileError fault;
    if (!CheckPointsFile(file, &fault)) {
        error = fault.lineNumber == 0 ? CannotRead(file, fault.reason) : Rejected(file, fault);
        return false;
    }
    std::ifstream stream(file, std::ios::binary);
    if (!stream) {
        error = CannotRead(file, SystemText(errno));
        return false;
    }
    ReadPoints(stream, points);
    if (stream.bad()) {
        error = CannotRead(file, "a read error occurred");
        points.clear();
        return false;
    }
    return true;
}

std::string ShownLine(std::string_view line)
{
    constexpr std::size_t kShown = 80;
    static const char kHex[] = "0123456789ABCDEF";
    std::string shown;
    std::size_t characters = 0;
    std::size_t i = 0;
    while (i < line.size() && characters < kShown) {
        const unsigned char c = static_cast<unsigned char>(line[i]);
        std::size_t length = 1;
        if (c >= 0xC2 && c <= 0xF4) {
            length = c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
            bool valid = i + length <= line.size();
            for (std::size_t k = 1; valid && k < length; ++k)
                valid = (static_cast<unsigned char>(line[i + k]) & 0xC0) == 0x80;
            // C1 controls (U+0080 ... U+009F) steer some terminals as ESC does.
            if (!valid || (c == 0xC2 && static_cast<unsigned char>(line[i + 1]) < 0xA0))
                length = 0;
        } else if (c >= 0x80) {
            length = 0;
        }
        if (length == 0 || c < 0x20 || c == 0x7F) {
            shown += "\\x";
            shown += kHex[c >> 4];
            shown += kHex[c & 0xF];
            i += 1;
        } else {
            shown.append(line.data() + i, length);
            i += length;
        }
        ++characters;
    }
    if (i < line.size())
        shown += "...";
    return shown;
}
