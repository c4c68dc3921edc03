#pragma once

#include <QFile>
#include <QLocale>
#include <QString>

#include <cstddef>
#include <string>

// Small conversions the document's parts share between the user's words
// and the system's.

// A path as the user chose it, in the file system's encoding.
inline std::string NativePath(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

// A count as the user's locale writes it: "1,000,000".
inline QString Count(std::size_t n)
{
    return QLocale().toString(qulonglong(n));
}
