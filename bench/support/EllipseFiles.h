#pragma once

#include <QString>
#include <QTemporaryDir>

#include <cstdint>
#include <fstream>
#include <map>

#include "document/TestPoints.h"

// Points files of generated ellipse points (the Generate dialog's default
// ellipse, seed 1), made once per size and kept for the whole run.
inline const QString& EllipsePointsFile(std::int64_t count)
{
    static QTemporaryDir dir;
    static std::map<std::int64_t, QString> files;
    auto found = files.find(count);
    if (found != files.end())
        return found->second;
    const QString path = dir.filePath(QStringLiteral("ellipse-%1.txt").arg(count));
    TestPointsEllipse generator(0, 100, 50, 25, 0.5);
    generator.SetSeed(1);
    std::ofstream out(path.toStdString(), std::ios::binary);
    generator.Generate(std::int32_t(count), out);
    return files.emplace(count, path).first->second;
}
