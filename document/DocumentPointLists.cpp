// The document's plain point lists: File > Import points... and Edit >
// Paste, read as long work that Cancel stops, before the points replace or
// join the document's.
#include "document/CHalvemorrinDoc.h"

#include <QFileInfo>

#include <algorithm>
#include <new>

#include "document/DocumentText.h"
#include "document/PointListFile.h"
#include "document/PointsFile.h"

namespace {

// Clipboard text is read in pieces of this many characters.
constexpr qsizetype kTextPiece = qsizetype(1) << 20;

} // namespace

// Gives the text RejectedLineText makes for the console, with its first letter in upper case so
// that it can stand as a paragraph of a message box.
QString CHalvemorrinDoc::DescribeRejectedLine(const PointsFileError& error)
{
    // The console's words, as a sentence of their own.
    QString line = QString::fromStdString(RejectedLineText(error));
    // An empty text has no first character to change, and indexing it would be out of range.
    if (!line.isEmpty())
        line[0] = line[0].toUpper();
    return line;
}

// Shows the failure to the user itself, so a caller that gets false only has to give up. A path
// that is not a file gets the reason within the sentence, while other reasons go on a line of
// their own.
bool CHalvemorrinDoc::OpenPointListFile(const QString& path, PointListFile& file)
{
    std::string reason;
    if (file.Open(NativePath(path), &reason))
        return true;
    ShowError(reason == PointListFile::kNotAFile
                  ? tr("Cannot import \"%1\": %2.").arg(path, QString::fromStdString(reason))
                  : tr("Cannot open the file \"%1\":\n%2").arg(path, QString::fromStdString(reason)));
    return false;
}

// Opens and reads in one go: when the open fails, its message has been shown and the read is not
// tried.
bool CHalvemorrinDoc::ReadPointListFile(const QString& path, const PointListOptions& options,
                                        std::vector<double>& points)
{
    PointListFile file;
    return OpenPointListFile(path, file) && ReadPointListFile(path, file, options, points);
}

// Expects `file` to be open already. `points` and `data` are written only once every check has
// passed, so after false the caller still has what it had; true means at least one point.
bool CHalvemorrinDoc::ReadPointListFile(const QString& path, PointListFile& file, const PointListOptions& options,
                                        std::vector<double>& points, PointData* data)
{
    if (m_busy)
        return false;
    // Read on the side like a points file: a large list shows its progress,
    // and it or a pipe that waits for its writer can be cancelled.
    const std::string reading = tr("Reading %1...").arg(QFileInfo(path).fileName()).toStdString();
    // These outlive the work because its outcome is judged, and its messages are shown, only after
    // RunWork has returned.
    std::string readError;
    bool outOfMemory = false;
    PointListResult result;
    const bool finished = RunWork(tr("Import points"), [&](WorkProgress& progress) {
        progress.BeginStep(reading, std::int64_t(file.Size()));
        try {
            PointListReader reader(options);
            const PointListFile::ReadStatus status = file.ReadInto(
                reader,
                [&progress](std::uint64_t done) {
                    progress.SetDone(std::int64_t(done));
                    // Returning false here is how a Cancel reaches the read loop.
                    return !progress.Cancelled();
                },
                &readError);
            if (status == PointListFile::ReadStatus::Read)
                result = reader.Finish();
        } catch (const std::bad_alloc&) {
            outOfMemory = true;
        }
    });
    // The order of these checks matters: a read that broke off or ran out of memory also leaves
    // `result` without points, and must not be reported as a file that holds none.
    if (!finished)
        return false;
    if (!readError.empty()) {
        ShowError(tr("Cannot read the file \"%1\":\n%2").arg(path, QString::fromStdString(readError)));
        return false;
    }
    if (outOfMemory) {
        ShowError(tr("There is not enough memory to import the file \"%1\".").arg(path));
        return false;
    }
    if (result.failed) {
        ShowError(tr("The file \"%1\" is not a list of points: one point a line, x and y separated by a "
                     "tab, a comma, a semicolon or blanks.\n\n%2")
                      .arg(path, DescribeRejectedLine(result.error)));
        return false;
    }
    if (result.points.empty()) {
        ShowError(tr("The file \"%1\" holds no points.").arg(path));
        return false;
    }
    // A caller that passes null wants the coordinates only; the rest of what the list carried is
    // dropped.
    if (data != nullptr)
        *data = std::move(result.data);
    points = std::move(result.points);
    return true;
}

// Unlike the file reader, this returns true for a rejected or empty list too and shows no message
// for it: the caller must look at `result` itself. On false, `result` is untouched.
bool CHalvemorrinDoc::ReadPointListText(const QString& text, const PointListOptions& options,
                                        PointListResult& result)
{
    if (m_busy)
        return false;
    bool outOfMemory = false;
    PointListResult read;
    const bool finished = RunWork(tr("Paste"), [&](WorkProgress& progress) {
        progress.BeginStep(tr("Reading the clipboard...").toStdString(), std::int64_t(text.size()));
        try {
            // In pieces, so that the text is never held twice.
            PointListReader reader(options);
            qsizetype at = 0;
            // A rejected line ends the loop early, since nothing after it can change the outcome.
            while (at < text.size() && !reader.Failed() && !progress.Cancelled()) {
                // A text of 2,500,000 characters is read as 1,048,576, 1,048,576 and 402,848. Only
                // a full piece can be shortened by the line below, so the length never falls to 0
                // and the loop always moves on.
                qsizetype length = std::min<qsizetype>(kTextPiece, text.size() - at);
                // A piece never ends between the halves of a surrogate pair.
                if (at + length < text.size() && text[at + length - 1].isHighSurrogate())
                    --length;
                const QByteArray piece = QStringView(text).mid(at, length).toUtf8();
                reader.Feed(std::string_view(piece.constData(), std::size_t(piece.size())));
                at += length;
                // Counted in characters of the text, as the step's total is, and not in the bytes
                // of the converted piece.
                progress.SetDone(at);
            }
            read = reader.Finish();
        } catch (const std::bad_alloc&) {
            outOfMemory = true;
        }
    });
    if (!finished)
        return false;
    if (outOfMemory) {
        ShowError(tr("There is not enough memory to paste the clipboard's points."));
        return false;
    }
    result = std::move(read);
    return true;
}

// The document's present shape is handed on with the new points, so an import changes the points
// and what they carry but not the kind of figure.
void CHalvemorrinDoc::ImportPoints(std::vector<double> points, PointData data)
{
    ReplacePoints(std::move(points), std::move(data), m_shape, tr("Import Points"));
}
