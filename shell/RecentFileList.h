#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

// The File menu's most recently used files, newest first, at most a fixed
// number of them, each file once. Paths are kept absolute, so opening the
// same file through another relative path does not list it twice.
class RecentFileList : public QObject {
    Q_OBJECT

public:
    explicit RecentFileList(int maxCount, QObject* parent = nullptr);

    const QStringList& Files() const { return m_files; }

    // Replaces the list, e.g. with the saved one; empty entries and
    // duplicates are dropped and the list is cut to the maximum.
    void SetFiles(const QStringList& files);

    // Moves the path to the top, adding it if new.
    void Add(const QString& path);
    // Removes the path if listed (a file that no longer opens).
    void Remove(const QString& path);

    // The text of entry `index` in the menu: "&1 name" with the path
    // shortened in the middle when long.
    QString MenuText(int index) const;

    static QString Normalised(const QString& path);

signals:
    void changed();

private:
    void Set(QStringList files);

    int m_maxCount;
    QStringList m_files;
};
