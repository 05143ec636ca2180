#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QString>

// Copies the shipped sample morph and its two pictures into the folder; the layout's path, or
// an empty string where a copy failed.
inline QString CopySampleMorph(const QString& folder) {
    const QDir samples(QCoreApplication::applicationDirPath() + "/data/Samples");
    for (const char* name : {"astronaut-to-cat.tvl", "astronaut.jpg", "cat.jpg"}) {
        if (!QFile::copy(samples.filePath(name), QDir(folder).filePath(name))) return QString();
    }
    return QDir(folder).filePath("astronaut-to-cat.tvl");
}
