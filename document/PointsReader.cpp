#include "document/PointsFile.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

#include <string.h>
#include <sys/mman.h>

#include "document/PointsColumns.h"
#include "document/PointsLine.h"
#include "engine/parallel/ThreadPool.h"

using namespace points_file;

namespace {

// Checking and collecting in one pass, in chunks of lines that the shared
// thread pool checks side by side.

constexpr std::int64_t kAllLines = std::numeric_limits<std::int64_t>::max();

// The points of a large file fill megabytes that the system hands out page
// by page as they are first written, on the one thread that gathers the
// blocks: asked for in pages of 2 MiB, a thousandth of those faults is left.
void AskForLargePages(const std::vector<double>& points)
{
    constexpr std::uintptr_t kLargePage = std::uintptr_t(1) << 21;
    const auto begin = (reinterpret_cast<std::uintptr_t>(points.data()) + kLargePage - 1) & ~(kLargePage - 1);
    const auto end = reinterpret_cast<std::uintptr_t>(points.data() + points.capacity()) & ~(kLargePage - 1);
    // Only a wish: without large pages the points are just as good.
    if (end > begin)
        ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

// A run of complete lines (each ended by LF), checked by one thread.
struct Chunk {
    const char* begin = nullptr;
    const char* end = nullptr;
    std::int64_t lines = 0;
    // 1-based number within the chunk of its first bad line; 0 when none.
    std::int64_t badLine = 0;
    std::string_view badText;
    std::string badReason;
    bool outOfMemory = false;
    std::vector<double> points;
    // Of those, the values that are loaded, and where among the points.
    std::size_t taken = 0;
    std::size_t offset = 0;
    // With declared columns: what the points carry, the number of point
    // lines, and whether the bad line's reason came from its fields.
    PointData data;
    std::int64_t pointLines = 0;
    bool declaredFault = false;
};

// Checks every line of the chunk; the points of its first `keep` lines go
// to points.
void CheckLines(Chunk& chunk, std::int64_t keep, std::size_t maxLine, std::vector<double>& out)
{
    // The points go into a vector of this thread's own: appending to the
    // chunk's, which shares cache lines with its neighbours', would make the
    // threads fight over them at every point.
    std::vector<double> points;
    points.swap(out);
    const struct GiveBack {
        std::vector<double>& from;
        std::vector<double>& to;
        ~GiveBack() { to.swap(from); }
    } giveBack{points, out};
    const char* p = chunk.begin;
    std::int64_t line = 0;
    try {
        while (p != chunk.end) {
            const char* const lineFeed = static_cast<const char*>(std::memchr(p, '\n', std::size_t(chunk.end - p)));
            ++line;
            std::string_view text(p, std::size_t(lineFeed - p));
            p = lineFeed + 1;
            if (!text.empty() && text.back() == '\r')
                text.remove_suffix(1);
            if (text.size() > maxLine) {
                chunk.badLine = line;
                chunk.badText = text.substr(0, kKeptTextOfLongLine);
                chunk.badReason = TooLongReason(maxLine);
                break;
            }
            if (IsIgnoredLine(text))
                continue;
            double x = 0;
            double y = 0;
            const PointFault fault = ScanPointLine(text, x, y);
            if (fault != PointFault::None) {
                chunk.badLine = line;
                chunk.badText = text;
                chunk.badReason = PointFaultText(fault);
                break;
            }
            if (line <= keep) {
                points.push_back(x);
                points.push_back(y);
            }
        }
    } catch (const std::bad_alloc&) {
        chunk.outOfMemory = true;
    }
    chunk.lines = line;
}

// CheckLines for a file with declared columns: the fields after y of the
// first `keep` lines go to data, those of the rest are checked only. A bad
// use flag's reason names the point by its number within the chunk; the
// reader names it again once the chunk's place is known.
void CheckDeclaredLines(Chunk& chunk, std::int64_t keep, std::size_t maxLine, const DeclaredColumns& columns,
                        std::vector<double>& points, PointData& data)
{
    DeclaredScratch scratch;
    PointData spare;
    const char* p = chunk.begin;
    std::int64_t line = 0;
    try {
        while (p != chunk.end) {
            const char* const lineFeed = static_cast<const char*>(std::memchr(p, '\n', std::size_t(chunk.end - p)));
            ++line;
            std::string_view text(p, std::size_t(lineFeed - p));
            p = lineFeed + 1;
            if (!text.empty() && text.back() == '\r')
                text.remove_suffix(1);
            if (text.size() > maxLine) {
                chunk.badLine = line;
                chunk.badText = text.substr(0, kKeptTextOfLongLine);
                chunk.badReason = TooLongReason(maxLine);
                break;
            }
            if (IsIgnoredLine(text))
                continue;
            ++chunk.pointLines;
            const bool kept = line <= keep;
            if (!kept)
                ClearPointData(spare);
            double x = 0;
            double y = 0;
            if (!ReadDeclaredLine(text, columns, chunk.pointLines, x, y, kept ? data : spare, scratch,
                                  chunk.badReason)) {
                chunk.badLine = line;
                chunk.badText = text;
                chunk.declaredFault = true;
                break;
            }
            if (kept) {
                points.push_back(x);
                points.push_back(y);
            }
        }
    } catch (const std::bad_alloc&) {
        chunk.outOfMemory = true;
    }
    chunk.lines = line;
}

// The number of point lines among the first `lines` lines of a chunk in
// which every line passed the check.
std::size_t PointLinesAmongFirst(const Chunk& chunk, std::int64_t lines)
{
    std::size_t points = 0;
    const char* p = chunk.begin;
    for (std::int64_t i = 0; i < lines; ++i) {
        const char* const lineFeed = static_cast<const char*>(std::memchr(p, '\n', std::size_t(chunk.end - p)));
        std::string_view text(p, std::size_t(lineFeed - p));
        if (!text.empty() && text.back() == '\r')
            text.remove_suffix(1);
        if (!IsIgnoredLine(text))
            ++points;
        p = lineFeed + 1;
    }
    return points;
}

int ThreadsFor(const PointsReadOptions& options)
{
    if (options.threads > 0)
        return std::min(options.threads, 256);
    return std::min(ThreadPool::Shared().DefaultThreads(), 256);
}

} // namespace

// ---------------------------------------------------------------------------

struct PointsReader::State {
    PointsReadOptions options;
    int threads = 1;
    std::string partial;  // the start of a line that a piece split
    std::int64_t lineNumber = 0;  // lines checked so far
    // The last line whose point is loaded: the count line's count plus one.
    std::int64_t lastCounted = 0;
    bool rejected = false;
    bool macLineEnds = false;
    // The first line reads as a point too: most likely a plain list
    // without a count line, of which the count then takes only part.
    bool firstLineIsPoint = false;
    std::int32_t count = 0;
    PointsFileError error;
    std::string warning;
    std::vector<double> points;
    std::uint64_t sizeHint = 0;
    std::vector<Chunk> chunks;
    // Until the first point line, lines are read one at a time, so that a
    // columns line before it is seen; after it only where one was.
    bool beforePoints = true;
    bool columnsLine = false;
    DeclaredColumns columns;
    PointData data;
    // The point lines read so far, in a file with declared columns.
    std::int64_t pointLines = 0;
    // What a declared line read on this thread needs, and the data of a
    // line beyond the count, which is checked but not kept.
    DeclaredScratch scratch;
    PointData uncounted;

    void Reject(std::int64_t line, std::string_view text, std::string reason)
    {
        rejected = true;
        error.lineNumber = line;
        error.lineText.assign(text.data(), text.size());
        error.reason = std::move(reason);
        points.clear();
        data = PointData();
    }

    void CheckLine(std::string_view line);
    void CheckComment(std::string_view line);
    void CheckDeclaredLine(std::string_view line);
    void CheckFirstLine(std::string_view line);
    void CheckRegion(std::string_view region);
    void NameDeclaredFault(Chunk& chunk);
    void AppendPartial(std::string_view piece);
};

void PointsReader::State::CheckFirstLine(std::string_view line)
{
    macLineEnds = LooksLikeOldMacLineEnds(line);
    line = WithoutByteOrderMark(line);
    std::int32_t count = 0;
    if (line.empty())
        Reject(1, line, "the first line is empty: it must give the number of points");
    else if (line.front() == '#')
        Reject(1, line, "the first line is a comment: it must give the number of points");
    else if (const CountFault fault = ScanCount(line, count); fault == CountFault::NotANumber)
        Reject(1, line, "the first line does not begin with the number of points");
    else if (fault == CountFault::OutOfRange)
        Reject(1, line, "the number of points on the first line is out of range");
    if (rejected)
        return;
    double x = 0;
    double y = 0;
    firstLineIsPoint = ScanPointLine(line, x, y) == PointFault::None;
    this->count = count;
    lastCounted = std::int64_t(count) + 1;
    if (options.collect && count > 0) {
        // The count is only a promise: a damaged one must not reserve more
        // than the text could hold ("1,2" and a line end per point).
        std::uint64_t expected = std::uint64_t(count);
        expected = std::min<std::uint64_t>(expected, sizeHint > 0 ? sizeHint / 4 + 1 : 1 << 16);
        points.reserve(std::size_t(2 * expected));
        AskForLargePages(points);
    }
}

void PointsReader::State::CheckLine(std::string_view line)
{
    ++lineNumber;
    if (line.size() > options.maxLineLength) {
        Reject(lineNumber, line.substr(0, kKeptTextOfLongLine), TooLongReason(options.maxLineLength));
        return;
    }
    if (lineNumber == 1) {
        CheckFirstLine(line);
        return;
    }
    if (IsIgnoredLine(line)) {
        CheckComment(line);
        return;
    }
    beforePoints = false;
    if (columns.extra > 0) {
        CheckDeclaredLine(line);
        return;
    }
    double x = 0;
    double y = 0;
    const PointFault fault = ScanPointLine(line, x, y);
    if (fault != PointFault::None) {
        Reject(lineNumber, line, PointFaultText(fault));
    } else if (options.collect && lineNumber <= lastCounted) {
        points.push_back(x);
        points.push_back(y);
    }
}

void PointsReader::State::CheckComment(std::string_view line)
{
    if (!beforePoints || !IsColumnsLine(line))
        return;
    std::string reason;
    if (columnsLine)
        Reject(lineNumber, line, "a second columns line: the columns are declared once, before the first point");
    else if (!ParseColumnsLine(line, columns, reason))
        Reject(lineNumber, line, reason);
    columnsLine = true;
}

// A point line with the declared columns after y.
void PointsReader::State::CheckDeclaredLine(std::string_view line)
{
    double x = 0;
    double y = 0;
    const bool counted = options.collect && lineNumber <= lastCounted;
    if (!counted)
        ClearPointData(uncounted);
    std::string reason;
    if (!ReadDeclaredLine(line, columns, ++pointLines, x, y, counted ? data : uncounted, scratch, reason)) {
        Reject(lineNumber, line, reason);
        return;
    }
    if (counted) {
        points.push_back(x);
        points.push_back(y);
    }
}

void PointsReader::State::AppendPartial(std::string_view piece)
{
    // One byte more than the limit may still be the CR of a CR LF.
    if (partial.size() + piece.size() > options.maxLineLength + 1) {
        std::string text = partial.substr(0, kKeptTextOfLongLine);
        text.append(piece.substr(0, kKeptTextOfLongLine - text.size()));
        Reject(lineNumber + 1, text, TooLongReason(options.maxLineLength));
        partial.clear();
        return;
    }
    partial.append(piece.data(), piece.size());
}

void PointsReader::State::CheckRegion(std::string_view region)
{
    const std::size_t minChunk = std::max<std::size_t>(options.minChunkBytes, 1);
    // A few chunks per thread, taken as threads come free, so that a thread
    // the system lets wait holds up no more than a small chunk; and threads
    // only for a region that repays starting them.
    const std::size_t wanted = threads > 1 && region.size() >= 16 * minChunk
                                   ? std::min<std::size_t>(4 * std::size_t(threads), region.size() / minChunk)
                                   : 1;
    const std::int64_t first = lineNumber;  // lines before the region
    const std::int64_t keepFirst = options.collect ? lastCounted - first : 0;

    chunks.resize(std::max<std::size_t>(wanted, 1));
    std::size_t used = 0;
    const char* begin = region.data();
    const char* const end = region.data() + region.size();
    for (std::size_t i = 0; i < chunks.size() && begin != end; ++i) {
        const char* stop = end;
        if (i + 1 < chunks.size()) {
            const char* target = region.data() + region.size() * (i + 1) / chunks.size();
            target = std::max(target, begin);
            stop = static_cast<const char*>(std::memchr(target, '\n', std::size_t(end - target))) + 1;
        }
        Chunk& chunk = chunks[used++];
        chunk.begin = begin;
        chunk.end = stop;
        chunk.lines = 0;
        chunk.badLine = 0;
        chunk.outOfMemory = false;
        chunk.points.clear();
        ClearPointData(chunk.data);
        chunk.pointLines = 0;
        chunk.declaredFault = false;
        begin = stop;
    }

    const std::size_t maxLine = options.maxLineLength;
    const bool declared = columns.extra > 0;
    const auto check = [&](Chunk& chunk, std::int64_t keep, std::vector<double>& into, PointData& dataInto) {
        if (declared)
            CheckDeclaredLines(chunk, keep, maxLine, columns, into, dataInto);
        else
            CheckLines(chunk, keep, maxLine, into);
    };
    if (used == 1) {
        check(chunks[0], keepFirst, points, data);
    } else {
        // Only the first chunk knows which of its lines are counted; the
        // others collect all and are cut below once their place is known.
        const std::int64_t keepRest = keepFirst > 0 ? kAllLines : 0;
        // Room for the points of lines of 16 bytes or more, made here: in a
        // worker it would come from an arena of that thread's own, which
        // the C library makes and trims at a cost in system calls.
        if (keepRest > 0)
            for (std::size_t i = 1; i < used; ++i)
                chunks[i].points.reserve(std::size_t(chunks[i].end - chunks[i].begin) / 8);
        const std::function<void(std::size_t)> task = [&](std::size_t i) {
            Chunk& chunk = chunks[i];
            if (i == 0)
                check(chunk, keepFirst, points, data);
            else
                check(chunk, keepRest, chunk.points, chunk.data);
        };
        ParallelFor(used, threads, task);
    }

    // Where the chunks' points go is found in chunk order; the copying is
    // shared out, since a block holds a hundred thousand points.
    std::int64_t before = first;
    std::size_t total = points.size();
    for (std::size_t i = 0; i < used; ++i) {
        Chunk& chunk = chunks[i];
        if (chunk.outOfMemory)
            throw std::bad_alloc();
        if (chunk.badLine != 0) {
            if (chunk.declaredFault)
                NameDeclaredFault(chunk);
            Reject(before + chunk.badLine, chunk.badText, std::move(chunk.badReason));
            break;
        }
        pointLines += chunk.pointLines;
        chunk.offset = total;
        chunk.taken = 0;
        if (i > 0 && !chunk.points.empty()) {
            const std::int64_t counted = lastCounted - before;
            chunk.taken = counted >= chunk.lines ? chunk.points.size()
                                                 : 2 * PointLinesAmongFirst(chunk, std::max<std::int64_t>(counted, 0));
            total += chunk.taken;
        }
        before += chunk.lines;
    }
    lineNumber = before;
    if (!rejected && total > points.size()) {
        points.resize(total);
        ParallelFor(used, threads, [this](std::size_t i) {
            const Chunk& chunk = chunks[i];
            std::copy_n(chunk.points.data(), chunk.taken, points.data() + chunk.offset);
        });
    }
    for (std::size_t i = 1; i < used && !rejected && declared; ++i)
        AppendPointData(data, chunks[i].data, chunks[i].taken / 2);
    for (Chunk& chunk : chunks) {
        chunk.points.clear();
        ClearPointData(chunk.data);
    }
}

// The reason for a chunk's bad declared line once the number of point lines
// before the chunk is known: the line read again with its own number.
void PointsReader::State::NameDeclaredFault(Chunk& chunk)
{
    const std::int64_t point = pointLines + std::int64_t(PointLinesAmongFirst(chunk, chunk.badLine - 1)) + 1;
    double x = 0;
    double y = 0;
    ClearPointData(uncounted);
    ReadDeclaredLine(chunk.badText, columns, point, x, y, uncounted, scratch, chunk.badReason);
}

PointsReader::PointsReader(const PointsReadOptions& options)
    : m_state(std::make_unique<State>())
{
    m_state->options = options;
    m_state->threads = ThreadsFor(options);
}

PointsReader::~PointsReader() = default;

void PointsReader::SetSizeHint(std::uint64_t bytes)
{
    m_state->sizeHint = bytes;
}

void PointsReader::Feed(std::string_view piece)
{
    State& s = *m_state;
    while (!s.rejected && !piece.empty()) {
        // Line 1, and the rest of a line that an earlier piece began, one
        // at a time; then all complete lines of the piece at once.
        if (s.lineNumber == 0 || !s.partial.empty() || s.beforePoints) {
            const void* lineFeed = std::memchr(piece.data(), '\n', piece.size());
            if (lineFeed == nullptr) {
                s.AppendPartial(piece);
                return;
            }
            const std::size_t length = std::size_t(static_cast<const char*>(lineFeed) - piece.data());
            std::string_view line;
            if (s.partial.empty()) {
                line = piece.substr(0, length);
            } else {
                s.AppendPartial(piece.substr(0, length));
                if (s.rejected)
                    return;
                line = s.partial;
            }
            if (!line.empty() && line.back() == '\r')
                line.remove_suffix(1);
            s.CheckLine(line);
            s.partial.clear();
            piece.remove_prefix(length + 1);
            continue;
        }
        const void* lastLineFeed = ::memrchr(piece.data(), '\n', piece.size());
        if (lastLineFeed == nullptr) {
            s.AppendPartial(piece);
            return;
        }
        const std::size_t length = std::size_t(static_cast<const char*>(lastLineFeed) - piece.data()) + 1;
        s.CheckRegion(piece.substr(0, length));
        piece.remove_prefix(length);
    }
}

bool PointsReader::Finish()
{
    State& s = *m_state;
    if (!s.rejected && !s.partial.empty()) {
        // The last line, without a line end: a CR at its end is its own.
        s.CheckLine(s.partial);
        s.partial.clear();
    }
    if (!s.rejected && s.lineNumber == 0)
        s.Reject(1, "", "the file is empty: its first line must give the number of points");
    if (s.macLineEnds) {
        s.warning = "the lines seem to end in CR alone (old Mac line ends), which are not line ends in a "
                    "points file, so the whole text reads as one line";
        if (!s.rejected)
            s.warning += ": no point after the count on line 1 is loaded";
    } else if (s.firstLineIsPoint && !s.rejected) {
        s.warning = "its first line holds more than one number, so it is read as the number of points (" +
                    std::to_string(s.count) +
                    ") and the rest of that line is ignored; a plain list of points without a count line "
                    "is read by Import points (halvemorrin-fit --import)";
    }
    return !s.rejected;
}

bool PointsReader::Rejected() const
{
    return m_state->rejected;
}

const PointsFileError& PointsReader::Error() const
{
    return m_state->error;
}

const std::string& PointsReader::Warning() const
{
    return m_state->warning;
}

std::vector<double>& PointsReader::Points()
{
    return m_state->points;
}

PointData& PointsReader::Data()
{
    return m_state->data;
}
