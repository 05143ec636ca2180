#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>

// The folder the tests keep their screenshots in, made where missing: TAVROLIN_SCREENSHOTS where
// set (the plain-user run gives its user one there), else `screenshots` in the build folder,
// where a developer looks for them. A user who cannot write there (a plain user's run of a tree
// root built) gets a folder of its own in the temporary folder, named on the output.
inline QString ScreenshotFolder() {
    QString folder = qEnvironmentVariable("TAVROLIN_SCREENSHOTS");
    if (folder.isEmpty())
        folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots");
    folder = QDir::cleanPath(folder);
    if (QDir().mkpath(folder) && QFileInfo(folder).isWritable()) return folder;
    static const QString own = [] {
        QTemporaryDir made(QDir::temp().filePath(QStringLiteral("tavrolin-screenshots-XXXXXX")));
        made.setAutoRemove(false);
        std::printf("screenshots kept in %s\n", qPrintable(made.path()));
        return made.path();
    }();
    return own;
}
