/*
 * Keeps a bounded list of file paths and words its menu entries. Adding, removing and replacing
 * build a candidate list and hand it to Set, which alone changes the stored list and signals it.
 */
#include "shell/RecentFileList.h"

#include <QDir>
#include <QFileInfo>

RecentFileList::RecentFileList(int maxCount, QObject* parent)
    : QObject(parent)
    , m_maxCount(maxCount)
{
}

QString RecentFileList::Normalised(const QString& path)
{
    if (path.isEmpty())
        return path;
    // Relative paths are resolved against the current directory; symbolic links are not resolved.
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

void RecentFileList::Set(QStringList files)
{
    QStringList kept;
    for (const QString& file : files) {
        const QString path = Normalised(file);
        // The first occurrence wins, which lets Add simply prepend: c added to a, b, c gives c, a,
        // b.
        if (path.isEmpty() || kept.contains(path))
            continue;
        kept << path;
        if (kept.size() == m_maxCount)
            break;
    }
    if (kept == m_files)
        return;
    m_files = kept;
    emit changed();
}

void RecentFileList::SetFiles(const QStringList& files)
{
    Set(files);
}

void RecentFileList::Add(const QString& path)
{
    QStringList files = m_files;
    files.prepend(path);
    Set(files);
}

void RecentFileList::Remove(const QString& path)
{
    QStringList files = m_files;
    // Stored entries are normalised, so the argument must be too.
    files.removeAll(Normalised(path));
    Set(files);
}

QString RecentFileList::MenuText(int index) const
{
    // Long paths keep their start and the file name, as a user reads them.
    constexpr int kShown = 60;
    QString shown = QDir::toNativeSeparators(m_files.at(index));
    if (shown.size() > kShown) {
        const QString name = QFileInfo(m_files.at(index)).fileName();
        // A name of 20 characters leaves 60 - 20 - 4 = 36 for the start; the 4 are the dots and
        // the separator.
        const int head = std::max(8, kShown - int(name.size()) - 4);
        shown = shown.left(head) + QStringLiteral("...") + QDir::separator() + name;
    }
    // A "&" in a file name is shown, not taken as a mnemonic.
    shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return QStringLiteral("&%1 %2").arg(index + 1).arg(shown);
}
