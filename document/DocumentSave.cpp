// The document's Save: the points written as long work that Cancel stops
// before the file is replaced, after a look at whether someone else has
// changed the file since the document read or wrote it.
#include "document/CHalvemorrinDoc.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <algorithm>

#include "document/DocumentText.h"
#include "document/FileStamp.h"
#include "document/PointsFile.h"
#include "document/SaveFile.h"

bool CHalvemorrinDoc::OnSaveDocument(const QString& path)
{
    if (m_busy)
        return false;
    m_cancelled = false;
    if (m_points.empty()) {
        ShowError(tr("Nothing was saved to \"%1\": the document holds no points.").arg(path));
        return false;
    }
    if (const std::string problem = PointsSaveProblem(m_points, m_pointData); !problem.empty()) {
        SaveFileResult refused;
        refused.reason = problem;
        ShowSaveFailure(path, refused, false);
        return false;
    }
    if (!MayOverwrite(path))
        return false;

    // The window must not freeze on a named pipe that nobody reads.
    SaveFileOptions options;
    options.waitForReader = false;
    const std::string native = NativePath(path);
    const std::string saving = tr("Saving %1 points to %2...")
                                   .arg(Count(m_points.size() / 2), QFileInfo(path).fileName())
                                   .toStdString();
    const auto lines = std::int64_t(m_points.size() / 2 + 1);
    SaveFileResult result;
    QByteArray hash;
    std::int64_t bytes = 0;
    bool stopped = false;
    RunWork(tr("Save"), [&](WorkProgress& progress) {
        progress.BeginStep(saving, lines);
        FileHasher hasher;
        std::int64_t written = 0;
        // Cancel stops between pieces of a megabyte, before the file is
        // put in place: the old one stays as it was.
        result = SaveFile(native, [&](const SaveSink& sink) {
            return WritePointsText(m_points, m_pointData, [&](std::string_view piece) {
                if (progress.Cancelled()) {
                    stopped = true;
                    return false;
                }
                hasher.Add(piece);
                bytes += std::int64_t(piece.size());
                written += std::int64_t(std::count(piece.begin(), piece.end(), '\n'));
                progress.SetDone(written);
                return sink(piece);
            });
        }, options);
        hash = hasher.Result();
    });
    // A Cancel that came once everything was written is too late: the file
    // holds the points.
    m_cancelled = !result.saved && stopped;
    if (!result.saved) {
        if (!m_cancelled || !result.unchanged)
            ShowSaveFailure(path, result, m_cancelled);
        return false;
    }
    m_stampPath = QFileInfo(path).absoluteFilePath();
    m_stamp = StatFile(path);
    if (m_stamp.regular && m_stamp.size == bytes)
        m_stamp.hash = hash;
    m_stampSaved = true;
    SetPathName(path);
    SetModifiedFlag(false);
    return true;
}

void CHalvemorrinDoc::ShowSaveFailure(const QString& path, const SaveFileResult& result, bool cancelled) const
{
    const QString reason = cancelled ? tr("the save was cancelled") : QString::fromStdString(result.reason);
    ShowError(result.unchanged
                  ? tr("Cannot save the file \"%1\":\n%2.\n\nThe file on disk is unchanged.").arg(path, reason)
                  : tr("Cannot save the file \"%1\":\n%2.\n\nThe file was being written in place (its folder "
                       "cannot be written) and is now incomplete.")
                        .arg(path, reason));
}

bool CHalvemorrinDoc::MayOverwrite(const QString& path)
{
    if (m_stampPath.isEmpty() || QFileInfo(path).absoluteFilePath() != m_stampPath || !m_stamp.regular)
        return true;
    DiskState state = DiskState::Unchanged;
    bool stopped = false;
    // Only a file that kept its size but not its time is read, to tell a
    // mere touch from new bytes; that can take a while.
    if (StatFile(path).SameFile(m_stamp)) {
        state = DiskState::Unchanged;
    } else {
        RunWork(tr("Save"), [&](WorkProgress& progress) {
            progress.BeginStep(tr("Checking %1...").arg(QFileInfo(path).fileName()).toStdString(), 0);
            state = CompareWithDisk(path, m_stamp, [&progress] { return progress.Cancelled(); }, &stopped);
        });
    }
    if (stopped) {
        m_cancelled = true;
        return false;
    }
    if (state != DiskState::Changed)
        return true;
    const QString question =
        tr("The file \"%1\" has been changed on disk since it was %2.\n\nOverwrite it with the document's points?")
            .arg(path, m_stampSaved ? tr("saved") : tr("opened"));
    if (m_askOverwriteChanged && m_askOverwriteChanged(question))
        return true;
    if (!m_askOverwriteChanged)
        ShowError(tr("The file \"%1\" was not saved: it has been changed on disk since it was %2.")
                      .arg(path, m_stampSaved ? tr("saved") : tr("opened")));
    m_cancelled = true;
    return false;
}
